// The quest tracker: its slots per delivery quest, the selected quest's deliveries and rewards, selection,
// scrolling.
#include "questwindowtestsupport.h"

#include "core/window/button.h"
#include "core/window/slider.h"
#include "core/window/text.h"
#include "economy/iconwindow.h"
#include "quests/questtracker.h"

using namespace TS50;
using questwindowtest::TQuestWindowTest;

namespace
{
// Tests the quest tracker in a dialog built from Lua: one slot per delivery quest on the left, the
// selected quest's deliveries and rewards on the right. This script defines the function that
// makes the slots, and TrackerDialog writes the windows around them. Open starts the world and
// attaches it first, so the quests have taken their first steps, then runs this script and builds
// the dialog, in that order. The tests change the bag, the selection or the scroll position and
// read the result from the named windows.
const char* kSlots = R"(
function MakeQuestTrackerSlots( n )
	for i = 0, n - 1 do
		Window{ name = 'slot' .. i, x = 0, y = i * 40, w = 150, h = 40,
			Button{ name = 'button', type = kRadio, x = 0, y = 0, w = 150, h = 40 },
			IconWindow{ name = 'npcicon', x = 0, y = 0, w = 32, h = 32 },
			Text{ name = 'npctext', x = 40, y = 0, w = 100, h = 20, label = '#' },
			Text{ name = 'questtext', x = 40, y = 20, w = 100, h = 20, label = '#' },
			Window{ name = 'questdone', x = 130, y = 0, w = 10, h = 10 } }()
	end
end
)";

std::string TrackerDialog()
{
    std::string results =
        "Window{ name = 'results', x = 200, y = 0, w = 200, h = 400,\n"
        "Text{ name = 'questtitle', x = 0, y = 0, w = 200, h = 20, label = '#' },\n"
        "Text{ name = 'questdescrip', x = 0, y = 20, w = 200, h = 20, label = '#' },\n"
        "Window{ name = 'wants', x = 0, y = 40, w = 10, h = 10 },\n"
        "Window{ name = 'deliverynpc', x = 0, y = 50, w = 100, h = 40,"
        " IconWindow{ name = 'dnpcicon', x = 0, y = 0, w = 32, h = 32 },"
        " Text{ name = 'deliverynpc_name', x = 40, y = 0, w = 60, h = 20, label = '#' } },\n";
    // Four rows, 40 apart from y = 100, so row 2 lies at 180. Each has its delivery and its
    // reward; progress and done text share one place, as at most one of them shows.
    for (int j = 0; j < 4; ++j)
    {
        const std::string n = std::to_string(j), y = std::to_string(100 + 40 * j);
        results += "IconWindow{ name = 'delivery" + n + "', x = 0, y = " + y +
                   ", w = 32, h = 32, Window{ name = 'checkmark', x = 0, y = 0, w = 8, h = 8 } },\n"
                   "Text{ name = 'deliverytext" +
                   n + "', x = 40, y = " + y +
                   ", w = 60, h = 20, label = '#' },\n"
                   "Text{ name = 'deliverydonetext" +
                   n + "', x = 40, y = " + y +
                   ", w = 60, h = 20, label = '#' },\n"
                   "Window{ name = 'deliverydonehighlight" +
                   n + "', x = 0, y = " + y +
                   ", w = 10, h = 10 },\n"
                   "IconWindow{ name = 'reward" +
                   n + "', x = 120, y = " + y + ", w = 32, h = 32 },\n";
    }
    // The pane is 100 high and a slot 40, so two slots fit and three already need scrolling. The
    // scroller starts at a height of 10 and is expected to grow with the list. The last braces
    // close the results window and the tracker, whose call creates it all.
    return "QuestTracker{ name = 'questtracker', x = 0, y = 0, w = 400, h = 400,\n"
           "Window{ name = 'slotpane', x = 0, y = 0, w = 150, h = 100,"
           " Window{ name = 'slotscroller', x = 0, y = 0, w = 150, h = 10 } },\n"
           "Window{ name = 'slotscrollwindow', x = 150, y = 0, w = 10, h = 100,"
           " Slider{ name = 'slotscrollbar', x = 0, y = 0, w = 10, h = 100 } },\n"
           "Window{ name = 'reward', x = 0, y = 380, w = 10, h = 10 },\n" +
           results + "} }()";
}

std::string DeliveryQuest(const char* item, int amount)
{
    // DeliveryQuest("pear", 3) gives _AddDelivery('molly', 'pear', 3, true) followed by the wait
    // that keeps the quest active.
    return std::string("_AddDelivery('molly', '") + item + "', " + std::to_string(amount) +
           ", true)\n_WaitForDelivery('molly')";
}

class QuestTrackerTest : public TQuestWindowTest
{
protected:
    void Open(const std::vector<std::pair<std::string, std::string>>& quests)
    {
        WriteQuests(quests);
        ASSERT_NO_FATAL_FAILURE(StartWorld({{"todo_status", "%1%/%2%"}}));
        // The game's attachment runs the quests' first steps.
        World()->AttachToGame();
        // Must come before the dialog, as the slots are made by the function this defines.
        ASSERT_TRUE(Lua(kSlots));
        ASSERT_TRUE(Build(TrackerDialog())) << Log();
        m_tracker = Find<TQuestTracker>("questtracker");
        ASSERT_NE(m_tracker, nullptr);
    }
    std::string Text(const char* name) { return WindowCast<TS50::TText>(Find(name))->GetText().CStr(); }
    TButton* Button(int slot)
    {
        // Every slot has a child named "button", so the search starts at the slot itself.
        return WindowCast<TButton>(Find(("slot" + std::to_string(slot)).c_str())->FindChild("button", -1));
    }
    TIconWindow* Icon(const char* name) { return Find<TIconWindow>(name); }

    // Owned by the window tree; the scrolling test deletes it and must not use it afterwards.
    TQuestTracker* m_tracker = nullptr;
};
} // namespace

TEST_F(QuestTrackerTest, WithoutDeliveryQuestsNothingIsListedAndTheDetailsHide)
{
    // Talking is no delivery, so the quest is active but gets no slot. The selected index is 0
    // even with an empty list.
    ASSERT_NO_FATAL_FAILURE(Open({{"q_talk", "_TalkTo('molly')"}}));
    EXPECT_EQ(m_tracker->GetSlotCount(), 0);
    EXPECT_EQ(m_tracker->GetSelected(), 0);
    EXPECT_FALSE(Shown(Find("results")));
    EXPECT_FALSE(Shown(Find("slotscrollwindow")));
}

TEST_F(QuestTrackerTest, DeliveriesCountTheBagAndWhatWasGivenAndShowTheirProgressOrCompletion)
{
    ASSERT_NO_FATAL_FAILURE(
        Open({{"q_a", "_AddDelivery('molly', 'apple', 5, false)\n"
                      "_AddDelivery('molly', 'pear', 0, true)\n_WaitForDelivery('molly')"}}));
    AddItem("apple", 1);
    ASSERT_TRUE(Quest("q_a")->PreGiveItem("apple"));
    AddItem("apple", 2);
    // PreGiveItem notes one apple as given but leaves the bag alone, so the bag holds 1 + 2 = 3.
    // The tracker adds the one given and shows 4/5.
    ASSERT_EQ(Bag()->GetItemCount(TItemAmount("apple", -1)), 3);
    m_tracker->OnInventoryUpdate();
    EXPECT_TRUE(Shown(Find("results")));
    EXPECT_EQ(Icon("delivery0")->GetName(), TSharedString("apple"));
    EXPECT_TRUE(Icon("delivery0")->IsFindHint());
    EXPECT_TRUE(Shown(Find("deliverytext0")));
    EXPECT_EQ(Text("deliverytext0"), "4/5");
    EXPECT_FALSE(Shown(Find("deliverydonetext0")));
    EXPECT_FALSE(Shown(Icon("delivery0")->FindChild("checkmark", -1)));

    // The bag's 4 and the one given make 5 of 5, so the text moves to the "done" window and the
    // marks appear.
    AddItem("apple", 1);
    EXPECT_FALSE(Shown(Find("deliverytext0")));
    EXPECT_TRUE(Shown(Find("deliverydonetext0")));
    EXPECT_EQ(Text("deliverydonetext0"), "5/5");
    EXPECT_TRUE(Shown(Icon("delivery0")->FindChild("checkmark", -1)));
    EXPECT_TRUE(Shown(Find("deliverydonehighlight0")));
    // Nothing asked for: no text, no mark, no highlight.
    EXPECT_FALSE(Shown(Find("deliverytext1")));
    EXPECT_FALSE(Shown(Find("deliverydonetext1")));
    EXPECT_FALSE(Shown(Icon("delivery1")->FindChild("checkmark", -1)));
    EXPECT_FALSE(Shown(Find("deliverydonehighlight1")));
    EXPECT_EQ(Icon("delivery2")->GetKind(), kIconNothing) << "the visit placeholder names no item";
    EXPECT_TRUE(Shown(Find("wants")));
    EXPECT_EQ(Text("deliverynpc_name"), "Molly");
    EXPECT_EQ(Icon("dnpcicon")->GetName(), TSharedString("molly"));
    // The slot: the start NPC, his name and the "done" mark.
    EXPECT_EQ(Icon("npcicon")->GetName(), TSharedString("molly"));
    EXPECT_EQ(Text("npctext"), "Molly");
    // The apples are complete and the pears ask for 0, so neither delivery holds back the mark of
    // the whole quest.
    EXPECT_TRUE(Shown(Find("questdone")));
}

TEST_F(QuestTrackerTest, TheSelectedQuestStaysSelectedAcrossBagChangesUntilItEnds)
{
    ASSERT_NO_FATAL_FAILURE(Open({{"q_a", DeliveryQuest("apple", 3)},
                                  {"q_b", DeliveryQuest("pear", 3)},
                                  {"q_c", DeliveryQuest("apple", 9)}}));
    ASSERT_EQ(m_tracker->GetSlotCount(), 3) << Log();
    EXPECT_TRUE(Button(0)->IsOn());
    // The first slot opens the radio group, so that switching one button on switches the others
    // off.
    EXPECT_NE(Button(0)->GetFlags() & kWinBeginGroup, 0u);
    ASSERT_TRUE(Lua("DoChoice(2)"));
    EXPECT_TRUE(Button(2)->IsOn());
    EXPECT_FALSE(Button(0)->IsOn());
    // A bag change refreshes the tracker, which must not fall back to the first slot while the
    // selected quest is still active.
    AddItem("pear", 1);
    EXPECT_EQ(m_tracker->GetSelected(), 2);
    EXPECT_TRUE(Button(2)->IsOn());
    // The third quest ends: the next change selects the first again.
    Quest("q_c")->ForceStep();
    World()->GetQuestManager()->UpdateQuests(false, false);
    ASSERT_EQ(Quest("q_c"), nullptr);
    // This change makes the tracker notice the ended quest. Index 2 would now lie past the two
    // quests left, so the selection returns to 0.
    AddItem("pear", 1);
    EXPECT_EQ(m_tracker->GetSlotCount(), 2);
    EXPECT_EQ(m_tracker->GetSelected(), 0);
    // Selects by name; q_b is at index 1 of the remaining q_a and q_b.
    ASSERT_TRUE(Lua("SelectQuest('q_b')"));
    EXPECT_EQ(m_tracker->GetSelected(), 1);
    ASSERT_TRUE(Lua("DoChoice(5)"));
    EXPECT_FALSE(Shown(Find("results"))) << "an index past the quests hides the details";
}

TEST_F(QuestTrackerTest, RewardsShowByKindAndAFriendshipWithoutDeliveriesNamesNobody)
{
    // There is no _AddDelivery here, but waiting for a delivery is enough to be listed, unlike the
    // quest that only talks.
    ASSERT_NO_FATAL_FAILURE(Open({{"q_r", "_AddFriendshipReward('molly', 5)\n_AddMoneyReward(20)\n"
                                          "_AddItemReward('pear', 2, true)\n_WaitForDelivery('molly')"}}));
    ASSERT_EQ(m_tracker->GetSlotCount(), 1);
    EXPECT_EQ(Icon("reward0")->GetKind(), kIconFriendship);
    // The reward is for molly, but the name stays empty as no delivery asks for anything on her
    // behalf; the points travel in the icon's value.
    EXPECT_EQ(Icon("reward0")->GetName(), TSharedString(""));
    EXPECT_EQ(Icon("reward0")->GetValue(), 5);
    EXPECT_EQ(Icon("reward1")->GetKind(), kIconMoney);
    EXPECT_EQ(Icon("reward2")->GetKind(), kIconNothing) << "hidden rewards are not shown";
    EXPECT_TRUE(Shown(Find("reward")));
    EXPECT_FALSE(Shown(Find("wants")));
    EXPECT_FALSE(Shown(Find("deliverynpc")));
}

TEST_F(QuestTrackerTest, TheListScrollsByTheSliderAndByLuaWithinItsRangeAndClosingTellsTheScript)
{
    ASSERT_NO_FATAL_FAILURE(Open({{"q_a", DeliveryQuest("apple", 1)},
                                  {"q_b", DeliveryQuest("apple", 2)},
                                  {"q_c", DeliveryQuest("apple", 3)},
                                  {"q_d", DeliveryQuest("apple", 4)}}));
    TWindow* scroller = Find("slotscroller");
    // Four slots of 40. Less the pane's 100, this leaves a scroll range of 60.
    ASSERT_EQ(scroller->GetHeight(), 160);
    EXPECT_TRUE(Shown(Find("slotscrollwindow")));
    // The slider runs from 0 to 1 over that range, so 1 puts the top at -60.
    WindowCast<TSlider>(Find("slotscrollbar"))->SetValue(1.0f, false);
    EXPECT_EQ(scroller->GetRect().top, -60);
    // From -60 this would reach 40, but the list stops at 0. The slider follows scrolling done by
    // Lua.
    ASSERT_TRUE(Lua("AdjustQuestTrackerScroll(100)"));
    EXPECT_EQ(scroller->GetRect().top, 0);
    EXPECT_FLOAT_EQ(WindowCast<TSlider>(Find("slotscrollbar"))->GetValue(), 0.0f);
    // 30 of the range of 60 is half way, hence the slider at 0.5.
    ASSERT_TRUE(Lua("AdjustQuestTrackerScroll(-30)"));
    EXPECT_EQ(scroller->GetRect().top, -30);
    EXPECT_FLOAT_EQ(WindowCast<TSlider>(Find("slotscrollbar"))->GetValue(), 0.5f);
    ASSERT_TRUE(Lua("SelectQuest('q_d')"));
    EXPECT_EQ(m_tracker->GetSelected(), 3);

    // Empties the log, so that what follows can only come from closing the tracker.
    TakeLog();
    m_tracker->GetParent()->RemoveChild(m_tracker);
    delete m_tracker;
    EXPECT_EQ(TakeLog(), "OnGoalTabClosed();");
    // With the tracker gone, a bag change and a choice must still run without error.
    AddItem("apple", 1);
    ASSERT_TRUE(Lua("DoChoice(0)"));
}
