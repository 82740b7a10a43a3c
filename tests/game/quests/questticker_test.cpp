// The quest ticker: panels of missing items, rotation and locking, decrements, obtained quests and its Lua
// functions.
#include "questwindowtestsupport.h"

#include "core/window/text.h"
#include "economy/iconwindow.h"
#include "quests/questticker.h"

using namespace TS50;
using questwindowtest::TQuestWindowTest;

namespace
{
// Tests the quest ticker inside a small game dialog: which quest it shows, when it moves on, what
// its icons and lines say, and what its Lua functions answer. TickerPanel writes the Lua of one
// panel, and Open nests two of them in a QuestTicker once the quests and the world are in place,
// then attaches the world to the game. The tests drive the ticker by ticks, bag changes and Lua
// calls. They read back the windows, the set of obtained quests and the recorded log, which
// TakeLog empties as it reads, so the order of those reads matters.
std::string TickerPanel(int panel)
{
    std::string lua =
        "Window{ name = 'qtpanel" + std::to_string(panel) + "', x = 0, y = 0, w = 300, h = 60,\n";
    // The icons stand at x = 10 and x = 70 and are 40 square. The centre of the first, (10 + 20, 0
    // + 20), is the (30,20) that the decrement test expects.
    for (int i = 0; i < 2; ++i)
        lua += "Window{ name = 'qticon" + std::to_string(i) + "', x = " + std::to_string(10 + 60 * i) +
               ", y = 0, w = 40, h = 40, IconWindow{ name = 'qtitem', x = 0, y = 0, w = 32, h = 32 },"
               " Text{ name = 'qtamount', x = 0, y = 30, w = 40, h = 10, label = '#' },"
               " Window{ name = 'qticonbutton', x = 0, y = 0, w = 8, h = 8 },"
               " Window{ name = 'qtcheckmark', x = 0, y = 0, w = 8, h = 8 } },\n";
    // The two lines share one place, since the ticker shows either who wants something or who is
    // ready. The text ends in a comma, so panels can be chained as children of the ticker.
    return lua + "Text{ name = 'quest_ticker_who_wants', x = 0, y = 40, w = 300, h = 20, label = '#' },\n"
                 "Text{ name = 'quest_ticker_return', x = 0, y = 40, w = 300, h = 20, label = '#' } },\n";
}

// Both quests deliver to molly but ask for different items, so a bag change can touch one without
// the other. Waiting for the delivery keeps them active.
const char* kAppleQuest = "_AddDelivery('molly', 'apple', 3, true)\n_WaitForDelivery('molly')";
const char* kPearQuest = "_AddDelivery('molly', 'pear', 2, true)\n_WaitForDelivery('molly')";

class QuestTickerTest : public TQuestWindowTest
{
protected:
    // The assertions leave only this function when they fail, so tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void Open(const std::vector<std::pair<std::string, std::string>>& quests)
    {
        WriteQuests(quests);
        // The ticker puts the NPC's label in place of %1%: "%1% wants" becomes "Molly wants".
        ASSERT_NO_FATAL_FAILURE(StartWorld({{"questticker_npc_wants", "%1% wants"},
                                            {"questticker_npc_ready", "%1% is ready"},
                                            {"questticker_npc_ready_no_items", "%1% waits"}}));
        // The script gives scroll and cycle in seconds; the getters return them as 1000 and 10000
        // milliseconds. The closing "}()" ends the table and calls the result to create the
        // window.
        ASSERT_TRUE(Build(
            "QuestTicker{ name = 'questticker', x = 0, y = 0, w = 300, h = 60, scroll = 1, cycle = 10,\n"
            "Window{ name = 'quest_ticker_left', x = 0, y = 0, w = 10, h = 10 },\n"
            "Window{ name = 'quest_ticker_right', x = 290, y = 0, w = 10, h = 10 },\n" +
            TickerPanel(0) + TickerPanel(1) + "}()"))
            << Log();
        // Done after the ticker is built. StartWorld has emptied the log by then, so the
        // OnQuestAdded entries that tests read come from later steps.
        World()->AttachToGame();
        m_ticker = World()->GetQuestTicker();
        ASSERT_NE(m_ticker, nullptr);
    }
    TWindow* Panel(int panel) { return Find(panel ? "qtpanel1" : "qtpanel0"); }
    TWindow* Icon(int panel, int index)
    {
        // Searched from the panel, not from the game window, because both panels contain icons
        // with the same names.
        return Panel(panel)->FindChild(TSharedString::Printf("qticon%d", index), -1);
    }
    std::string Amount(int panel, int index)
    {
        return WindowCast<TText>(Icon(panel, index)->FindChild("qtamount", -1))->GetText().CStr();
    }
    std::string Line(int panel, const char* name)
    {
        return WindowCast<TText>(Panel(panel)->FindChild(name, -1))->GetText().CStr();
    }

    // Belongs to the window tree, so it must not be used once the ticker window is deleted.
    TQuestTicker* m_ticker = nullptr;
};
} // namespace

TEST_F(QuestTickerTest, TwoQuestsHoldForTheCycleThenTheNextSlidesInFromTheLeftAndLockingFreezesIt)
{
    ASSERT_NO_FATAL_FAILURE(Open({{"q_a", kAppleQuest}, {"q_b", kPearQuest}}));
    EXPECT_EQ(TakeLog(), "OnQuestAdded(q_a);OnQuestAdded(q_b);");
    EXPECT_EQ(m_ticker->GetScrollTime(), 1000);
    EXPECT_EQ(m_ticker->GetHoldTime(), 10000);
    EXPECT_EQ(m_ticker->GetIconCount(), 2);
    EXPECT_TRUE(Shown(Find("quest_ticker_left")));
    TQuestScript* a = Quest("q_a");
    TQuestScript* b = Quest("q_b");
    ASSERT_EQ(m_ticker->GetCurrentQuest(), a);

    // The first round goes from q_a to q_b, the second from the last quest back to the first. The
    // second needs the same 9999 + 1 ms, which shows that the hold starts in full only after the
    // slide has ended.
    for (int round = 0; round < 2; ++round)
    {
        m_ticker->Tick(9999);
        EXPECT_EQ(m_ticker->GetCurrentQuest(), round ? b : a) << "still holding";
        m_ticker->Tick(1);
        EXPECT_EQ(m_ticker->GetCurrentQuest(), round ? a : b);
        // The tick that ends the hold starts the slide: 499 of 1000 ms are left after the next 500.
        m_ticker->Tick(500);
        // Panel 0 carries the incoming quest. With 501 of 1000 ms done over a width of 300, the
        // slide has covered 150.3: panel 0 is at -300 + 150.3 = -149.7, cut to -149, and the
        // outgoing panel 1 at 150.
        EXPECT_EQ(Panel(0)->GetRect().left, -149);
        EXPECT_EQ(Panel(1)->GetRect().left, 150);
        EXPECT_TRUE(Shown(Panel(1)));
        // More than the 499 ms left, so the slide ends exactly at 0 without overshooting, and the
        // previous quest is forgotten.
        m_ticker->Tick(500);
        EXPECT_EQ(Panel(0)->GetRect().left, 0);
        EXPECT_FALSE(Shown(Panel(1)));
        EXPECT_EQ(m_ticker->GetPreviousQuest(), nullptr);
    }
    // Back at q_a: the tutorial's lock keeps it however long the ticks run.
    m_ticker->SetLocked(true);
    // Three whole cycles in a single tick, which would move an unlocked ticker on.
    m_ticker->Tick(30000);
    EXPECT_EQ(m_ticker->GetCurrentQuest(), a);
    m_ticker->SetLocked(false);

    // The Lua functions: backwards, forwards, and by the first delivery's NPC.
    ASSERT_TRUE(Lua("AdvanceQuestTicker(0)"));
    EXPECT_EQ(m_ticker->GetCurrentQuest(), b);
    ASSERT_TRUE(Lua("AdvanceQuestTicker(1)"));
    EXPECT_EQ(m_ticker->GetCurrentQuest(), a);
    m_ticker->SelectQuest("q_b");
    EXPECT_EQ(m_ticker->GetCurrentQuest(), b);
    // An NPC without a quest leaves the current one in place.
    ASSERT_TRUE(Lua("SetTickerToNPCQuest('nobody')"));
    EXPECT_EQ(m_ticker->GetCurrentQuest(), b);
    ASSERT_TRUE(Lua("SetTickerToNPCQuest('molly')"));
    EXPECT_EQ(m_ticker->GetCurrentQuest(), a);
}

TEST_F(QuestTickerTest, OneQuestShowsNoArrowsAndRestsWhereverTheTicksGo)
{
    ASSERT_NO_FATAL_FAILURE(Open({{"q_a", kAppleQuest}}));
    EXPECT_FALSE(Shown(Find("quest_ticker_left")));
    EXPECT_FALSE(Shown(Find("quest_ticker_right")));
    // Six cycles' worth of time. With a single quest the hold timer does not run down but stays at
    // its full 10000.
    m_ticker->Tick(60000);
    EXPECT_EQ(m_ticker->GetCurrentQuest(), Quest("q_a"));
    EXPECT_EQ(m_ticker->GetHoldTimer(), 10000);
    ASSERT_TRUE(Lua("AdvanceQuestTicker(1)"));
    EXPECT_EQ(m_ticker->GetCurrentQuest(), Quest("q_a"));
}

TEST_F(QuestTickerTest, ThePanelShowsWhatIsMissingAndWhoWantsItOrThatTheNPCIsReady)
{
    ASSERT_NO_FATAL_FAILURE(Open({{"q_a", kAppleQuest}, {"q_visit", "_WaitForDelivery('molly')"}}));
    // Nothing to bring: the visit counts as obtained at once and is shown first.
    EXPECT_EQ(m_ticker->GetCurrentQuest(), Quest("q_visit"));
    m_ticker->SelectQuest("q_a");
    AddItem("apple", 1);
    EXPECT_TRUE(Shown(Panel(0)));
    EXPECT_TRUE(Shown(Icon(0, 0)));
    // The number is what is still missing, not what is wanted: 3 apples asked for less 1 in the
    // bag.
    EXPECT_EQ(Amount(0, 0), "2");
    TIconWindow* item = WindowCast<TIconWindow>(Icon(0, 0)->FindChild("qtitem", -1));
    EXPECT_EQ(item->GetName(), TSharedString("apple"));
    EXPECT_TRUE(item->IsFindHint());
    EXPECT_FALSE(Shown(Icon(0, 0)->FindChild("qticonbutton", -1))) << "apples are no recipe";
    EXPECT_FALSE(Shown(Icon(0, 1))) << "the visit placeholder needs no icon";
    EXPECT_EQ(Line(0, "quest_ticker_who_wants"), "Molly wants");
    EXPECT_FALSE(Shown(Panel(0)->FindChild("quest_ticker_return", -1)));

    // Now 3 of 3 are there and nothing is missing, so the icon goes and the line changes from
    // wanting to ready.
    AddItem("apple", 2);
    EXPECT_FALSE(Shown(Icon(0, 0)));
    EXPECT_EQ(Line(0, "quest_ticker_return"), "Molly is ready");
    EXPECT_FALSE(Shown(Panel(0)->FindChild("quest_ticker_who_wants", -1)));
    // A quest without items to bring only waits for the visit.
    m_ticker->SelectQuest("q_visit");
    EXPECT_EQ(Line(0, "quest_ticker_return"), "Molly waits");
}

TEST_F(QuestTickerTest, PickingUpNeededItemsTellsWhereTheCountFellAndAnnouncesQuestsReadyOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open({{"q_a", kAppleQuest}, {"q_b", kPearQuest}}));
    // Drops the OnQuestAdded entries, so that the next read holds the effect of the first apple
    // alone.
    TakeLog();
    AddItem("apple", 1);
    // The apple icon is the first of panel 0: its centre is (30, 20).
    EXPECT_EQ(TakeLog(), "OnQuestTickerItemDecrement(30,20);");
    AddItem("pear", 1);
    EXPECT_EQ(TakeLog(), "") << "pears are not on the quest shown";
    // 1 + 2 reaches the 3 asked for. The decrement is reported before the quest is announced as
    // obtained.
    AddItem("apple", 2);
    EXPECT_EQ(TakeLog(), "OnQuestTickerItemDecrement(30,20);OnQuestItemsObtained(q_a);");
    EXPECT_EQ(m_ticker->GetObtained().count("q_a"), 1u);
    // Items lost again leave the set without a word; regained, they announce again and select the quest.
    m_ticker->SelectQuest("q_b");
    RemoveItem("apple", 1);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(m_ticker->GetObtained().count("q_a"), 0u);
    // q_b is on show while the apples go from 2 to 3, so no decrement is reported; the
    // announcement comes all the same and brings q_a back.
    AddItem("apple", 1);
    EXPECT_EQ(TakeLog(), "OnQuestItemsObtained(q_a);");
    EXPECT_EQ(m_ticker->GetCurrentQuest(), Quest("q_a"));
}

TEST_F(QuestTickerTest, IconsOfRecipesOfferTheRecipeAndEveryOtherPressAnswersNothing)
{
    ASSERT_NO_FATAL_FAILURE(
        Open({{"q_pie", "_AddDelivery('molly', 'pie', 1, true)\n"
                        "_AddDelivery('molly', 'apple', 9, true)\n_WaitForDelivery('molly')"}}));
    Bag()->LearnRecipe("pie", false);
    // Three apples are enough for one pie by the recipe StartWorld writes, yet fewer than the 9 of
    // the second delivery, so both icons stay in use.
    AddItem("apple", 3);
    EXPECT_TRUE(Shown(Icon(0, 0)->FindChild("qticonbutton", -1)));
    EXPECT_TRUE(Shown(Icon(0, 0)->FindChild("qtcheckmark", -1))) << "three apples make a pie";
    EXPECT_FALSE(Shown(Icon(0, 1)->FindChild("qticonbutton", -1)));
    struct TCase
    {
        const char* call;
        const char* answer;
    };
    // Icon 1 is the apple, which has no recipe; 2 and -1 lie outside the two icons; panel 2 does
    // not exist, and panel 1 shows nothing while there is one quest.
    for (const TCase& c :
         {TCase{"QuestTickerIconPressed(0, 0)", "pie"}, TCase{"QuestTickerIconPressed(0, 1)", "nil"},
          TCase{"QuestTickerIconPressed(0, 2)", "nil"}, TCase{"QuestTickerIconPressed(0, -1)", "nil"},
          TCase{"QuestTickerIconPressed(2, 0)", "nil"}, TCase{"QuestTickerIconPressed(1, 0)", "nil"}})
    {
        ASSERT_TRUE(Lua(std::string("gAnswer = ") + c.call));
        EXPECT_EQ(Global("gAnswer"), c.answer) << c.call;
    }
}

TEST_F(QuestTickerTest, AGoneTickerLeavesTheWorldAndItsLuaFunctionsAnswerNil)
{
    ASSERT_NO_FATAL_FAILURE(Open({{"q_a", kAppleQuest}}));
    TWindow* ticker = Find("questticker");
    // Detached first, so that the parent keeps no pointer to the deleted window. From here on
    // m_ticker is stale, and the test asks the world instead.
    ticker->GetParent()->RemoveChild(ticker);
    delete ticker;
    EXPECT_EQ(World()->GetQuestTicker(), nullptr);
    ASSERT_TRUE(Lua("gAnswer = QuestTickerIconPressed(0, 0)"));
    EXPECT_EQ(Global("gAnswer"), "nil");
    // Three apples complete the delivery, a change that a living ticker would announce. The bag
    // and the world's update have to get through it without one.
    AddItem("apple", 3);
    World()->Update(20);
}
