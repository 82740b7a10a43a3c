// The reward window: slots filled from the shown batch, the four delays of the reveal, once-only popups, and
// the tray.
#include "questwindowtestsupport.h"

#include "vtlib/core/image/imagefixtures.h"

#include "core/window/text.h"
#include "economy/iconwindow.h"
#include "quests/rewardwindow.h"

#include <map>

using namespace TS50;
using questwindowtest::TQuestWindowTest;

namespace
{
// A dialog with slots laid out 50 pixels apart, the holders and the continue control.
std::string RewardDialog(int rewardSlots, int deliverySlots)
{
    // Builds the script text of a dialog whose delays all differ, so that a popup time shows which
    // delay produced it. The holder's bottom part is laid out at (40, 0) on purpose: the window
    // has to move it to the left edge and under the middle part, which ends at 10 + 30 = 40,
    // giving (0, 40).
    std::string lua =
        "Window{ name = 'rewardwindow', x = 0, y = 0, w = 400, h = 400,\n"
        "RewardWindow{ name = 'reward_window', x = 0, y = 0, w = 400, h = 400, initialdelay = 500,\n"
        "rewarddelay = 300, deliverytorewardpause = 1000, deliverydelay = 200,\n"
        "Window{ name = 'delivery_holder', x = 0, y = 300, w = 200, h = 60,\n"
        "  Window{ name = 'delivery_holder_mid', x = 0, y = 10, w = 200, h = 30 },\n"
        "  Window{ name = 'delivery_holder_bot', x = 40, y = 0, w = 200, h = 30 } },\n"
        "Window{ name = 'reward_holder', x = 200, y = 300, w = 10, h = 10 },\n"
        "Window{ name = 'rewardcontinue', x = 0, y = 380, w = 50, h = 20 },\n";
    // Slots are found by name, numbered from 0, and each needs an "icon" and a "descrip" child.
    // Delivery i is 40 by 40 at (10, 20 + 50i), so its centre is (30, 40 + 50i). Reward j is 60
    // wide at x 200, so its centre is (230, 40 + 50j). Changing these sizes changes the popup
    // coordinates the tests expect.
    for (int i = 0; i < deliverySlots; ++i)
        lua += "Window{ name = 'delivery" + std::to_string(i) +
               "', x = 10, y = " + std::to_string(20 + 50 * i) +
               ", w = 40, h = 40, IconWindow{ name = 'icon', x = 0, y = 0, w = 32, h = 32 },"
               " Text{ name = 'descrip', x = 0, y = 0, w = 100, h = 20, label = '#' } },\n";
    for (int j = 0; j < rewardSlots; ++j)
        lua += "Window{ name = 'reward" + std::to_string(j) +
               "', x = 200, y = " + std::to_string(20 + 50 * j) +
               ", w = 60, h = 40, IconWindow{ name = 'icon', x = 0, y = 0, w = 32, h = 32 },"
               " Text{ name = 'descrip', x = 0, y = 0, w = 100, h = 20, label = '#' } },\n";
    // Closes the reward window's table and the outer window's, then calls the result to build the
    // dialog.
    return lua + "} }()";
}

TRewardEntry Reward(int kind, const char* name, int amount)
{
    // The hidden flag keeps its default, and the tests count on these entries being shown.
    TRewardEntry entry;
    entry.kind = kind;
    entry.name = name;
    entry.amount = amount;
    return entry;
}

TQuestDelivery Delivery(const char* item, int amount)
{
    TQuestDelivery delivery;
    delivery.npc = "molly";
    delivery.item = item;
    delivery.amount = amount;
    return delivery;
}

class RewardWindowTest : public TQuestWindowTest
{
protected:
    // Shows a batch through the reward scene with the dialog as its "scripts/reward.lua".
    TRewardWindow* ShowBatch(const std::vector<TRewardEntry>& rewards,
                             const std::vector<TQuestDelivery>& deliveries, int rewardSlots = 4,
                             int deliverySlots = 4)
    {
        // The dialog has to be written and indexed before AddRewards, because an idle scene opens
        // it during that call. The pointer returned is good until the batch closes; after that the
        // scene answers null.
        WriteAsset("scripts/reward.lua", RewardDialog(rewardSlots, deliverySlots));
        BuildFileIndex();
        World()->GetRewardScene()->AddRewards("molly", true, -1, rewards, deliveries);
        return World()->GetRewardScene()->GetRewardWindow();
    }
    // The milliseconds at which each popup statement ran, stepping the scene 100 ms at a time.
    std::map<std::string, int> PopupTimes(int until)
    {
        // Throws away what was logged while the dialog was built, so the times cover only the
        // steps below.
        TakeLog();
        std::map<std::string, int> times;
        for (int t = 100; t <= until; t += 100)
        {
            // A popup is filed under the end of the step it ran in, so a delay of 450 ms would
            // read as 500. The delays used here are multiples of 100 and come out exact.
            World()->GetRewardScene()->Update(100);
            std::string log = TakeLog();
            // Cuts each call out of the log, from "On" up to its semicolon, arguments included.
            // The loop header does not advance, so the body has to move the position to the
            // semicolon or the same call would be found again without end.
            for (size_t at = 0; (at = log.find("On", at)) != std::string::npos;)
            {
                const size_t end = log.find(';', at);
                const std::string call = log.substr(at, end - at);
                // The map would quietly overwrite the earlier time of a repeated call, so the
                // repeat is reported here.
                EXPECT_EQ(times.count(call), 0u) << call << " ran twice";
                times[call] = t;
                at = end;
            }
        }
        return times;
    }
};
} // namespace

TEST_F(RewardWindowTest, DeliveriesComeAtTheirSpacingThenThePauseThenRewardsEachPoppingOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    TRewardWindow* window =
        ShowBatch({Reward(TRewardEntry::kMoney, "", 10), Reward(TRewardEntry::kItem, "pear", 2),
                   Reward(TRewardEntry::kFriendship, "", 5)},
                  {Delivery("apple", 3), Delivery("pear", 1)});
    ASSERT_NE(window, nullptr) << Log();
    EXPECT_EQ(window->GetRewardSlotCount(), 4);
    EXPECT_EQ(window->GetDeliverySlotCount(), 4);
    // Nothing has been updated yet, so the slots that will be used and the holder are still
    // hidden.
    EXPECT_FALSE(Shown(Find("delivery0")));
    EXPECT_FALSE(Shown(Find("delivery_holder")));
    // Slots sit at x 10 (deliveries) and 200 (rewards), 50 pixels apart from y 20; the popups name their
    // centres.
    const std::map<std::string, int> expected = {{"OnDeliveryPopup(0,30,40)", 500},
                                                 {"OnDeliveryPopup(1,30,90)", 800},
                                                 {"OnRewardPopup(0,230,40)", 1800},
                                                 {"OnRewardPopup(1,230,90)", 2000},
                                                 {"OnRewardPopup(2,230,140)", 2200}};
    // The first delivery comes after the initial 500 ms and the second 300 later, at 800. The
    // pause of 1000 counts from the last delivery, so the first reward comes at 1800 and the
    // others follow 200 apart, at 2000 and 2200. Mind the layout's names: the 300 given as
    // rewarddelay spaces the deliveries, and the 200 given as deliverydelay spaces the rewards.
    EXPECT_EQ(PopupTimes(4000), expected);
    EXPECT_TRUE(Shown(Find("delivery1")));
    EXPECT_TRUE(Shown(Find("reward_holder")));
    EXPECT_FALSE(Shown(Find("reward3"))) << "a slot beyond the batch stays hidden";
}

TEST_F(RewardWindowTest, WithoutDeliveriesRewardsStartAtTheInitialDelayAndExtraRewardsAreNeitherShownNorTimed)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    // Three rewards meet a dialog with two reward slots, and the delivery list is empty.
    ASSERT_NE(ShowBatch({Reward(TRewardEntry::kMoney, "", 1), Reward(TRewardEntry::kMoney, "", 2),
                         Reward(TRewardEntry::kMoney, "", 3)},
                        {}, 2, 1),
              nullptr);
    const std::map<std::string, int> expected = {{"OnRewardPopup(0,230,40)", 500},
                                                 {"OnRewardPopup(1,230,90)", 700}};
    // Without deliveries the 1000 ms pause does not apply: the rewards come at 500 and 500 + 200 =
    // 700. A third one would be due at 900, well inside the 3000 ms watched, so its absence is
    // really tested.
    EXPECT_EQ(PopupTimes(3000), expected);
    EXPECT_FALSE(Shown(Find("delivery_holder")));
}

TEST_F(RewardWindowTest, SlotsShowEachKindWithItsCaptionAndTheContinueControlMovesToTheGame)
{
    // Captions are built in two steps. The inner string takes the name and the outer one takes the
    // amount and that result: three apples give "gave Apple" and then "3: gave Apple". A recipe's
    // outer string has no place for an amount, so it reads "learn recipe Pie".
    ASSERT_NO_FATAL_FAILURE(StartWorld({{"reward_string", "%1% x %2%"},
                                        {"reward_string_recipe", "learn %1%"},
                                        {"reward_money", "coins"},
                                        {"reward_friendship", "friends"},
                                        {"reward_item", "item %1%"},
                                        {"reward_recipe", "recipe %1%"},
                                        {"reward_clothing", "wear %1%"},
                                        {"reward_clothing_pattern", "sew %1%"},
                                        {"reward_delivery_item", "gave %1%"},
                                        {"reward_delivered_string", "%1%: %2%"},
                                        {"top_tshirt_blue", "Blue shirt"},
                                        {"hat_cap_red", "Red cap"}}));
    ASSERT_NE(ShowBatch({Reward(TRewardEntry::kMoney, "", 10), Reward(TRewardEntry::kFriendship, "", 5),
                         Reward(TRewardEntry::kItem, "pear", 2), Reward(TRewardEntry::kRecipe, "pie", 1),
                         Reward(TRewardEntry::kRecipe, "top_tshirt_blue", 1),
                         Reward(TRewardEntry::kClothing, "hat_cap_red", 1)},
                        {Delivery("apple", 3)}, 6, 1),
              nullptr);
    struct TCase
    {
        const char* slot;
        int kind;
        const char* name;
        const char* text;
    };
    // The kind of entry does not settle the icon alone: a recipe entry named after a garment
    // becomes a pattern with the "sew" caption, while "pie" stays a recipe. The friendship entry
    // has no name of its own, yet its icon shows molly.
    const TCase cases[] = {
        {"reward0", kIconMoney, "", "10 x coins"},
        {"reward1", kIconFriendship, "molly", "5 x friends"},
        {"reward2", kIconItem, "pear", "2 x item Pear"},
        {"reward3", kIconRecipe, "pie", "learn recipe Pie"},
        {"reward4", kIconPattern, "top_tshirt_blue", "learn sew Blue shirt"},
        // No art for the cap: its icon keeps what it showed.
        {"reward5", kIconNothing, "", "1 x wear Red cap"},
        {"delivery0", kIconItem, "apple", "3: gave Apple"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.slot);
        TWindow* slot = Find(c.slot);
        ASSERT_NE(slot, nullptr);
        TIconWindow* icon = WindowCast<TIconWindow>(slot->FindChild("icon", -1));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetKind(), c.kind);
        EXPECT_EQ(std::string(icon->GetName().CStr()), c.name);
        EXPECT_FALSE(icon->IsRolloverEnabled());
        EXPECT_EQ(std::string(WindowCast<TText>(slot->FindChild("descrip", -1))->GetText().CStr()), c.text);
    }
    // The money icon carries the amount as its value besides the caption.
    EXPECT_EQ(WindowCast<TIconWindow>(Find("reward0")->FindChild("icon", -1))->GetValue(), 10);

    // The search starts at the root because the control no longer lies inside the dialog; its new
    // parent is the game window.
    TWindow* proceed = GetWindowManager()->GetRootWindow()->FindChild("rewardcontinue", -1);
    ASSERT_NE(proceed, nullptr);
    EXPECT_EQ(proceed->GetParent()->GetName(), TSharedString("thegame"));
    // The holder's bottom sits under its middle part, at the left edge.
    EXPECT_EQ(Find("delivery_holder_bot")->GetRect().TopLeft(), TPoint(0, 40));
    // Closing removes the dialog, the window it was built in and the moved control alike: nothing is left
    // over the game to take its clicks and drops.
    World()->GetRewardScene()->Close();
    // The checks follow one tick of the window manager, so they do not demand that the windows
    // vanish during Close itself.
    GetWindowManager()->Update(0.02f);
    EXPECT_EQ(GetWindowManager()->GetRootWindow()->FindChild("rewardcontinue", -1), nullptr);
    EXPECT_EQ(Find("rewardwindow"), nullptr);
    TWindow* under = Game()->FindChildAt(TPoint(100, 100));
    // The point (100, 100) lies inside the 400 by 400 dialog, so a leftover window would be hit
    // there. The message may use the pointer, since it is built only when the check fails and a
    // null pointer passes.
    EXPECT_TRUE(under == nullptr || under == Game()) << under->GetName().CStr();
    EXPECT_EQ(World()->GetRewardScene()->GetRewardWindow(), nullptr);
}

TEST_F(RewardWindowTest, TheTrayKeepsItsImageWidthAndStretchesItToTheWindowHeight)
{
    TPngFixture png;
    png.width = 20;
    png.height = 64;
    png.colorType = PNG_COLOR_TYPE_RGBA;
    // Four bytes for each pixel, 20 * 64 * 4 = 5120 in total, all 0xFF: an opaque white image.
    png.rows.assign(size_t(20 * 64 * 4), 0xFF);
    WriteAsset("ui/tray.png", MakePng(png));
    ASSERT_NO_FATAL_FAILURE(StartWorld());
    BuildFileIndex();
    // The first tray states no size and must take 20 by 64 from its image. The second has a size
    // but no image.
    ASSERT_TRUE(Build("RewardWindowTray{ name = 'tray', x = 0, y = 0, image = 'ui/tray' }()"
                      "RewardWindowTray{ name = 'bare', x = 0, y = 0, w = 30, h = 40 }()"));
    TRewardWindowTray* tray = Find<TRewardWindowTray>("tray");
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->GetWidth(), 20);
    EXPECT_EQ(tray->GetHeight(), 64);
    // The width stays at the image's 20, so x keeps scale 1. The height becomes 256, and 256 / 64
    // gives y scale 4.
    tray->SetSize(20, 256);
    const TDrawParams params = tray->GetDrawParams();
    EXPECT_FLOAT_EQ(params.transform[0].x, 1.0f);
    EXPECT_FLOAT_EQ(params.transform[1].y, 4.0f);
    EXPECT_EQ(params.flags & kDrawRegistration, uint32_t(kDrawRegistration));
    // Without its image a tray keeps its layout size.
    TRewardWindowTray* bare = Find<TRewardWindowTray>("bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->GetImage());
    EXPECT_EQ(bare->GetHeight(), 40);
}
