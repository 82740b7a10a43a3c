// The choice of which of the ten cursor images the engine's custom cursor shows.
#pragma once

#include "core/base/task.h"
#include "core/render/texture.h"

#include <array>

namespace TS50
{
class TWindow;
}

// Returns the cursor to mode 0 before each frame is drawn unless a claim came in since the last frame.
class MouseResetTask : public TS50::TAnimTask
{
public:
    MouseResetTask() { SetDrawPass(true); }
    // Only the pass before drawing.
    bool ShouldRun(int mode) override { return mode == 1; }
    bool Animate() override;
};

// Modes: 0 normal, 1 seed packet, 2 watering can, 3 open hand, 4 shovel, 5 talk bubble, 6 attack, 7 sell,
// 8 cannot dig, 9 cannot climb. Objects under the mouse claim a mode on every mouse move; the mouse
// watcher releases the claim first, so an unclaimed cursor or a new top modal window gives mode 0.
class TCursorManager
{
public:
    static constexpr int kModeCount = 10;
    static TCursorManager* Get();
    static TCursorManager* Peek();
    static void Destroy();
    ~TCursorManager();

    // Modes outside 0 to 9 are ignored; every call counts as a claim.
    void SetMode(int mode);
    void Release();
    void Update();

    int GetMode() const { return m_mode; }
    int GetHoldCount() const { return m_holdCount; }
    const TS50::TTexturePtr& GetModeTexture(int mode) const { return m_textures[size_t(mode)]; }
    // The texture name of a mode's image.
    static const char* GetModeTextureName(int mode);

private:
    TCursorManager();
    void ShowImage(int mode);

    std::array<TS50::TTexturePtr, kModeCount> m_textures;
    int m_mode = 0;
    TS50::TWindow* m_modal = nullptr;
    MouseResetTask* m_task = nullptr;
    int m_holdCount = -1;
};
