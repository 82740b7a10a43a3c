// Stand-in for the cursor manager: it keeps the chosen cursor mode until the real one draws the images.
#pragma once

// The choice of one of the ten cursor images; made by Get on first use.
class TCursorManager
{
public:
    static TCursorManager* Get();
    static TCursorManager* Peek();
    static void Destroy();

    // 0 normal, 1 seed packet, 2 watering can, 3 open hand, 4 shovel, 5 talk bubble, 6 attack, 7 sell,
    // 8 cannot dig, 9 cannot climb; other modes are ignored.
    void SetMode(int mode);
    int GetMode() const { return m_mode; }

private:
    TCursorManager() = default;
    int m_mode = 0;
};
