// The reward dialog's native parts: the window that pops the batch's deliveries and rewards up one by one,
// and its tray.
#pragma once

#include "core/render/texture.h"
#include "core/window/window.h"

#include <vector>

struct TQuestDelivery;
struct TRewardEntry;

// Window type "RewardWindow", made by "scripts/reward.lua" as "reward_window". At PostChildrenInit it fills
// its slots "delivery%d" and "reward%d" (each with an "icon" and a "descrip") from the reward scene's front
// batch and hides them; Update then reveals the deliveries, a pause, and the rewards, running
// "OnDeliveryPopup(i, x, y);" or "OnRewardPopup(j, x, y);" once per slot. Style keys, in milliseconds:
// "initialdelay", "rewarddelay" (between deliveries), "deliverytorewardpause", "deliverydelay" (between
// rewards).
class TRewardWindow : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();

    TRewardWindow() = default;
    ~TRewardWindow() override;

    const char* GetClassName() const override { return "TRewardWindow"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;

    // The reward scene's tick while the batch shows.
    void Update(int elapsedMs);

    int GetRewardSlotCount() const { return m_rewardSlots; }
    int GetDeliverySlotCount() const { return m_deliverySlots; }
    int GetElapsed() const { return m_elapsed; }

private:
    void FillReward(int index, const TRewardEntry& reward, const TS50::TSharedString& giver);
    void FillDelivery(int index, const TQuestDelivery& delivery);
    // Shows the slot, running the popup statement when it was hidden; false when its time has not come.
    void Reveal(const char* slotFormat, const char* statement, int index);
    int CountSlots(const char* format);
    void PlaceBelow(const char* upper, const char* lower);

    int m_initialDelay = 0;
    int m_deliverySpacing = 0;
    int m_rewardPause = 0;
    int m_rewardSpacing = 0;
    int m_elapsed = 0;
    int m_rewardSlots = 0;
    int m_deliverySlots = 0;
    // The batch's counts, taken when the slots were filled.
    int m_rewardCount = 0;
    int m_deliveryCount = 0;
};

// Window type "RewardWindowTray": the picture of style key "image", keeping its width and stretched to the
// window's height from the top-left corner.
class TRewardWindowTray : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();

    const char* GetClassName() const override { return "TRewardWindowTray"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void Init(TS50::TWindowStyle& style) override;
    void Draw() override;

    const TS50::TTexturePtr& GetImage() const { return m_image; }
    // The draw parameters Draw uses; the image's own size at the window's height.
    TS50::TDrawParams GetDrawParams() const;

private:
    TS50::TTexturePtr m_image;
};
