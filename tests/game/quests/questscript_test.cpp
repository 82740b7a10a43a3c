// Tests of a quest's script: when steps pay, replay after a restart, waits, deliveries, pre-give and loot.
#include "questtestsupport.h"
#include "support/testfolders.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace TS50;
using questtest::TQuestTest;

namespace
{
// Drives one quest script at a time. What it pays and asks for is read from m_neighbours and from
// the saved preferences.
class QuestScriptTest : public TQuestTest
{
protected:
    // One quest "q" with the body, loaded and activated; answers it.
    TQuestScript* StartQuest(const std::string& body)
    {
        WriteQuest("q", body);
        WriteQuestList({{"q"}});
        Start();
        // Loading runs the body only up to its first yield. This tick resumes it to the next one,
        // so the test finds the first step already set up.
        m_manager->Update(16);
        return Quest("q");
    }
    // Writes a preference as an earlier run would have left it. For saved steps and early gifts
    // this has to come before LoadQuests.
    void SetPref(const std::string& key, int value)
    {
        TUserSettings::Get()->SetIntPreference(TSharedString(key.c_str()), value, false);
    }
    int Money() const { return m_neighbours->money; }
};
} // namespace

TEST_F(QuestScriptTest, ATalkStepPaysWhenTheScriptGoesOnButNotWhenItEndsRightAfter)
{
    // A step gathers its rewards first and then waits. It is closed, paid and saved by the quest
    // command that follows the wait, here the second _AddMoneyReward, whose 7 already belong to
    // the step with silas.
    TQuestScript* quest = StartQuest("coroutine.yield()\n"
                                     "_AddMoneyReward(5)\n_TalkTo('molly')\ncoroutine.yield()\n"
                                     "_AddMoneyReward(7)\n_TalkTo('silas')\ncoroutine.yield()");
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->GetTalkTarget(), TSharedString("molly"));
    EXPECT_EQ(quest->GetStartNPC(), TSharedString("molly"));
    EXPECT_TRUE(m_neighbours->Called("marker+ molly"));
    EXPECT_FALSE(quest->OnTalkTo("silas"));
    EXPECT_EQ(Money(), 0) << "rewards before a talk wait for the talk";
    ASSERT_TRUE(quest->OnTalkTo("molly"));
    // The reward command after the talk closed its step.
    EXPECT_EQ(Money(), 5);
    EXPECT_EQ(quest->GetStepCount(), 1);
    EXPECT_EQ(Pref("quest_quests/q.lua"), 1);
    EXPECT_EQ(quest->GetStepNPC(), TSharedString("silas"));
    EXPECT_EQ(quest->GetStartNPC(), TSharedString("molly"));
    // This talk resumes the script past its last yield and straight off its end. No command
    // follows to close the step, so the 7 stay unpaid and the count stays 1.
    ASSERT_TRUE(quest->OnTalkTo("silas"));
    EXPECT_TRUE(quest->IsFinished());
    EXPECT_EQ(Money(), 5) << "nothing closes the last talk step";
    EXPECT_EQ(quest->GetStepCount(), 1);
}

TEST_F(QuestScriptTest, AfterASpeechTheEndOfTheScriptPaysTheStep)
{
    TQuestScript* quest = StartQuest("coroutine.yield()\n_AddMoneyReward(3)\n_Speech('player', 'hi')\n"
                                     "coroutine.yield()\n_AddMoneyReward(4)\n_Speech('molly', 'hello')\n"
                                     "coroutine.yield()");
    ASSERT_NE(quest, nullptr);
    EXPECT_TRUE(quest->HasSpoken());
    EXPECT_EQ(m_neighbours->speaking, quest);
    // The player's own line names no NPC.
    EXPECT_TRUE(quest->GetStepNPC().IsEmpty());
    EXPECT_TRUE(quest->GetStartNPC().IsEmpty());
    quest->ResumeAfterSpeech();
    EXPECT_EQ(Money(), 3);
    EXPECT_EQ(quest->GetStepNPC(), TSharedString("molly"));
    EXPECT_EQ(quest->GetStartNPC(), TSharedString("molly"));
    // Unlike a talk step, a speech step is closed by the end of the script itself: 3 + 4 = 7 in
    // money and two saved steps.
    quest->ResumeAfterSpeech();
    EXPECT_TRUE(quest->IsFinished());
    EXPECT_EQ(Money(), 7);
    EXPECT_EQ(Pref("quest_quests/q.lua"), 2);
}

TEST_F(QuestScriptTest, ReplaySkipsTheSavedStepsSilentlyThenPaysAndSavesTheNext)
{
    // Three talk steps, each promising its number in money before the talk.
    const std::string body = "coroutine.yield()\n"
                             "for i = 1, 3 do\n"
                             "  _AddMoneyReward(i)\n  _TalkTo('molly')\n"
                             "  if not _InReplayMode() then coroutine.yield() end\n"
                             "end\n"
                             "_AddMoneyReward(100)\n_TalkTo('silas')\ncoroutine.yield()";
    WriteQuest("q", body);
    WriteQuestList({{"q"}});
    Start(false);
    // Two steps were finished before the restart. The loop passes i = 1 and i = 2 without
    // yielding, because replay is still on after their _TalkTo. The reward command of i = 3 closes
    // step 2 and ends the replay, so the third talk yields and waits.
    SetPref("quest_quests/q.lua", 2);
    m_manager->LoadQuests();
    m_manager->Update(16);
    TQuestScript* quest = Quest("q");
    ASSERT_NE(quest, nullptr);
    // Both saved steps closed within the activation resume and paid nothing; the second wrote 2 again.
    EXPECT_EQ(quest->GetStepCount(), 2);
    EXPECT_EQ(Pref("quest_quests/q.lua"), 2);
    EXPECT_EQ(Money(), 0);
    EXPECT_FALSE(quest->InReplayMode());
    EXPECT_EQ(quest->GetTalkTarget(), TSharedString("molly"));
    // The talk ends the loop; _AddMoneyReward(100) then closes step 3, which pays 3. The 100 are
    // promised for silas and still wait.
    ASSERT_TRUE(quest->OnTalkTo("molly"));
    EXPECT_EQ(Money(), 3) << "the third step pays its own reward only";
    EXPECT_EQ(Pref("quest_quests/q.lua"), 3);

    // A test run starts the quest over and pays every step again.
    m_neighbours->money = 0;
    // The constructor alone sets the saved step count back to 0, before Activate, so creating such
    // a run overwrites the saved progress of the quest with this path.
    TQuestScript test(*m_manager, "quests/q.lua", -1, true, false);
    EXPECT_EQ(Pref("quest_quests/q.lua"), 0);
    test.Activate();
    ASSERT_TRUE(test.OnTalkTo("molly"));
    EXPECT_EQ(Money(), 1);
    EXPECT_EQ(Pref("quest_quests/q.lua"), 1);
}

TEST_F(QuestScriptTest, InReplayTheTutorialWaitStillWaitsWhileTheTimeWaitEndsAtOnce)
{
    // The waits yield only outside replay, except the tutorial wait, which yields in both cases:
    // it is the one that has to hold during replay.
    const std::string body = "coroutine.yield()\n"
                             "_TalkTo('molly')\nif not _InReplayMode() then coroutine.yield() end\n"
                             "_TalkTo('silas')\nif not _InReplayMode() then coroutine.yield() end\n"
                             "_WaitForTime(5)\nif not _InReplayMode() then coroutine.yield() end\n"
                             "_WaitForTutorial('farm')\ncoroutine.yield()\n"
                             "gEnd = true";
    WriteQuest("q", body);
    WriteQuestList({{"q"}});
    Start(false);
    // Three steps are saved, but the script has closed only two, the talks, when it reaches the
    // tutorial wait. Replay is therefore still on there, which is the case under test.
    SetPref("quest_quests/q.lua", 3);
    m_manager->LoadQuests();
    m_manager->Update(16);
    TQuestScript* quest = Quest("q");
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->GetStepCount(), 2);
    EXPECT_TRUE(quest->InReplayMode());
    // The timed wait ended at once; the tutorial wait holds without making the quest busy.
    EXPECT_FALSE(quest->IsBusy());
    m_manager->Update(10000);
    EXPECT_FALSE(quest->IsFinished());
    m_neighbours->tutorialsDone.insert("farm");
    m_manager->Update(16);
    EXPECT_TRUE(quest->IsFinished());
}

TEST_F(QuestScriptTest, TimedAndCameraWaitsKeepTheQuestBusyUntilATickEndsThem)
{
    TQuestScript* quest = StartQuest("coroutine.yield()\n_TalkTo('molly')\ncoroutine.yield()\n"
                                     "_WaitForTime(0.0005)\ncoroutine.yield()\n"
                                     "_MoveCameraTo(700, 300, 100)\ncoroutine.yield()\ngEnd = true");
    ASSERT_NE(quest, nullptr);
    ASSERT_TRUE(quest->OnTalkTo("molly"));
    // 0.0005 s is 0 ms, ended by the next tick.
    EXPECT_TRUE(quest->IsBusy());
    EXPECT_TRUE(m_manager->IsBusy());
    // Even a tick of 0 ms ends a wait of 0 ms. The script goes on in the same tick and starts the
    // camera, which has not moved yet and still shows (400, 300).
    m_manager->Update(0);
    // Now the camera: 100 units a second toward x = 700.
    ASSERT_TRUE(quest->IsBusy());
    EXPECT_EQ(m_neighbours->view, TVec2(400, 300));
    m_manager->Update(1000);
    EXPECT_NEAR(m_neighbours->view.x, 500, 0.01f);
    EXPECT_TRUE(quest->IsBusy());
    // One second took the view from x = 400 to 500, and 200 units are left. Five seconds would be
    // enough for 500, so the movement has to be cut off at the target. Arriving also resumes the
    // script, which then ends.
    m_manager->Update(5000);
    EXPECT_EQ(m_neighbours->view, TVec2(700, 300)) << "the view stops on the target";
    EXPECT_TRUE(quest->IsFinished());
}

TEST_F(QuestScriptTest, DeliveriesAreCheckedForOneNPCAndCompletingThemSettlesAndPays)
{
    TQuestScript* quest = StartQuest("coroutine.yield()\n"
                                     "_AddDelivery('molly', 'apple', 3, true)\n"
                                     "_AddDelivery('molly', 'pear', 2, true)\n"
                                     "_AddDelivery('silas', 'plum', 1, true)\n"
                                     "_AddItemReward('seed', 4, false)\n"
                                     "_WaitForDelivery('molly')\ncoroutine.yield()\ngDone = true\n"
                                     "_WaitForTime(1)\ncoroutine.yield()");
    ASSERT_NE(quest, nullptr);
    // One step delivers to one NPC: the plums for silas are dropped; waiting adds molly's placeholder.
    ASSERT_EQ(quest->GetDeliveries().size(), 3u);
    EXPECT_EQ(quest->GetDeliveries()[1].item, TSharedString("pear"));
    EXPECT_TRUE(quest->GetDeliveries()[2].item.IsEmpty());
    EXPECT_EQ(quest->GetStepNPC(), TSharedString("molly"));
    EXPECT_TRUE(m_neighbours->Called("marker+ molly"));
    EXPECT_FALSE(m_neighbours->Called("ticker q")) << "a wait reached while activating is not announced";
    m_neighbours->giftFriendship = {{"apple", 2}, {"pear", 1}};
    // The answers are 0 for an NPC without a delivery, 1 when something is missing, 2 when
    // everything is there and 3 when it is there but the rewards do not fit. 3 apples and 1 pear
    // give 1, 3 and 2 give 2; with a capacity of 3 the same bag gives 3, as the 4 seeds have no
    // room.
    struct Step
    {
        int apples, pears, capacity, answer;
    } steps[] = {{0, 0, 100, 1}, {3, 1, 100, 1}, {2, 2, 100, 1}, {3, 2, 100, 2}, {3, 2, 3, 3}};
    for (const Step& s : steps)
    {
        m_neighbours->bag = {{"apple", s.apples}, {"pear", s.pears}};
        m_neighbours->capacity = s.capacity;
        EXPECT_EQ(quest->CheckDeliveries("molly", true), s.answer)
            << s.apples << " " << s.pears << " " << s.capacity;
        EXPECT_EQ(quest->CheckDeliveries("silas", true), 0);
    }
    EXPECT_TRUE(quest->WantsItem("apple"));
    EXPECT_FALSE(quest->WantsItem("plum"));
    // No room for the seeds: refused, nothing changes.
    m_neighbours->capacity = 3;
    EXPECT_FALSE(quest->TryCompleteDelivery("molly"));
    EXPECT_EQ(m_neighbours->bag["apple"], 3);
    m_neighbours->capacity = 100;
    m_neighbours->bag = {{"apple", 3}, {"pear", 2}};
    ASSERT_TRUE(quest->TryCompleteDelivery("molly"));
    EXPECT_EQ(m_neighbours->bag["apple"], 0);
    EXPECT_EQ(m_neighbours->bag["pear"], 0);
    EXPECT_EQ(m_neighbours->bag["seed"], 4);
    EXPECT_EQ(m_neighbours->friendship["molly"], 3 * 2 + 2 * 1);
    EXPECT_FALSE(quest->HasDeliveries());
    // The positive friendship shows the scene with the seeds and the friendship; the quest waits for it.
    ASSERT_TRUE(m_scene->IsShowing());
    EXPECT_EQ(m_scene->GetCurrentName(), TSharedString("molly"));
    EXPECT_EQ(m_scene->GetCurrentRewards().size(), 2u);
    EXPECT_EQ(m_scene->GetCurrentDeliveries().size(), 2u);
    // The scene resumes the script through this listener. Closing it also clears the listener, so
    // a later scene does not resume this quest by mistake.
    EXPECT_EQ(m_scene->GetCloseListener(), quest);
    EXPECT_FALSE(quest->IsBusy());
    m_scene->Close();
    EXPECT_TRUE(quest->IsBusy()) << "resumed into its timed wait";
    EXPECT_EQ(m_scene->GetCloseListener(), nullptr);
}

TEST_F(QuestScriptTest, SettlementTakesTheRemainingCountAndCountsFriendshipForWhatWasNotGivenEarly)
{
    // Apples bring 2 friendship and 5 money each. All 3 are worth 6, and 2 is taken off for each
    // apple given early, so one early leaves 4. With a factor of 0.5 they are worth 3; less 4 for
    // two early apples that is -1, which is held at 0. The money formula gives 3 * 5 * 0.5 + 10 =
    // 17.5, cut to 17, and the bonus of 5 makes 6 + 5 = 11.
    struct Case
    {
        const char* name;
        const char* setup;
        bool take;
        int pregiven;
        int applesTaken, applesBack, friendship, money;
    } cases[] = {
        {"take, one handed over early", "", true, 1, 2, 0, 3 * 2 - 1 * 2, 0},
        {"show only: the early apple comes back", "", false, 1, 0, 1, 3 * 2 - 1 * 2, 0},
        {"money formula, truncated", "SetMoneyFormula(0.5, 10)\n", true, 0, 3, 0, 6, 17},
        {"friendship no more than given early", "SetFriendshipFormula(0.5, 0)\n", true, 2, 1, 0, 0, 0},
        {"a bonus on top", "SetFriendshipFormula(1, 5)\n", true, 0, 3, 0, 11, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture is already up when the test starts, so a case first tears it down and then
        // sets it up again. This keeps the calls paired with those the framework makes itself, and
        // starts the case afresh.
        TearDown();
        SetUp();
        TQuestScript* quest =
            StartQuest(std::string("coroutine.yield()\n") + c.setup + "_AddDelivery('molly', 'apple', 3, " +
                       (c.take ? "true" : "false") + ")\n_WaitForDelivery('molly')\ncoroutine.yield()");
        ASSERT_NE(quest, nullptr);
        m_neighbours->giftFriendship = {{"apple", 2}};
        m_neighbours->prices = {{"apple", 5}};
        m_neighbours->bag = {{"apple", 3}};
        for (int i = 0; i < c.pregiven; ++i)
        {
            // The NPC takes the item out of the bag itself.
            ASSERT_TRUE(quest->PreGiveItem("apple"));
            m_neighbours->bag["apple"] -= 1;
        }
        if (c.pregiven > 0)
        {
            EXPECT_EQ(Pref("quest_pregive_quests/q.lua_apple"), c.pregiven);
        }
        ASSERT_TRUE(quest->TryCompleteDelivery("molly"));
        // The bag starts with 3 apples. Taking, with one given early: 3 - 1 - 2 + 0 = 0. Only
        // showing: 3 - 1 - 0 + 1 = 3.
        EXPECT_EQ(m_neighbours->bag["apple"], 3 - c.pregiven - c.applesTaken + c.applesBack);
        EXPECT_EQ(m_neighbours->friendship["molly"], c.friendship);
        EXPECT_EQ(Money(), c.money);
        // Saved early gifts are credited when a delivery is set up again, so the count has to go
        // once the delivery is settled.
        EXPECT_EQ(Pref("quest_pregive_quests/q.lua_apple"), 0);
        EXPECT_FALSE(quest->PreGiveItem("apple")) << "no delivery left";
    }
}

TEST_F(QuestScriptTest, ARestartedQuestRestoresWhatWasHandedOverEarlyWithTheClothingTints)
{
    WriteQuest("q", "coroutine.yield()\n_AddDelivery('molly', 'hat', 3, false)\n"
                    "_AddDelivery('molly', 'apple', 2, true)\n_WaitForDelivery('molly')\ncoroutine.yield()");
    WriteQuestList({{"q"}});
    Start(false);
    m_neighbours->clothing = {"hat"};
    SetPref("quest_pregive_quests/q.lua_hat", 2);
    SetPref("quest_pregive_quests/q.lua_apple", 1);
    // Two early hats with four saved tints each: piece 0 has 1 to 4, piece 1 has 11 to 14. The
    // keys count tints from 1, the delivery from 0, so c1 is tints[0] and c4 is tints[3].
    for (int piece = 0; piece < 2; ++piece)
        for (int tint = 1; tint <= 4; ++tint)
            SetPref("quest_pregive_quests/q.lua_hat_" + std::to_string(piece) + "_c" + std::to_string(tint),
                    10 * piece + tint);
    m_manager->LoadQuests();
    m_manager->Update(16);
    TQuestScript* quest = Quest("q");
    ASSERT_NE(quest, nullptr);
    ASSERT_EQ(quest->GetDeliveries().size(), 3u);
    EXPECT_EQ(quest->GetDeliveries()[0].given, 2);
    // A show-only delivery wears the last piece's tints and owes both pieces back.
    EXPECT_EQ(quest->GetDeliveries()[0].tints[0], 11);
    EXPECT_EQ(quest->GetDeliveries()[0].tints[3], 14);
    EXPECT_EQ(quest->GetDeliveries()[1].given, 1);
    // One reward entry for each hat to be returned. The apple adds none, because that delivery
    // keeps what it gets.
    EXPECT_EQ(quest->GetRewards().size(), 2u);
    EXPECT_EQ(quest->CountQuestItem("apple"), 1);
    // One more of each is enough now.
    m_neighbours->bag = {{"hat", 1}, {"apple", 1}};
    EXPECT_EQ(quest->CheckDeliveries("molly", false), 2);
}

TEST_F(QuestScriptTest, AStepThatPaysNoMoneyOrFriendshipShowsNoRewardScene)
{
    // The timed wait at the end is there to close the step with silas: a script that ends right
    // after a talk does not pay it.
    TQuestScript* quest = StartQuest("coroutine.yield()\n"
                                     "_AddItemReward('seed', 2, false)\n_AddRecipeReward('pie')\n"
                                     "_AddRecipeReward('known')\n_TalkTo('molly')\ncoroutine.yield()\n"
                                     "_AddItemReward('seed', 1, false)\n_AddItemReward('secret', 1, true)\n"
                                     "_AddRecipeReward('known')\n_AddMoneyReward(1)\n_TalkTo('silas')\n"
                                     "coroutine.yield()\n_WaitForTime(1)\ncoroutine.yield()");
    ASSERT_NE(quest, nullptr);
    m_neighbours->recipes = {{"pie", 0}, {"known", 1}};
    m_neighbours->learned = {"known"};
    m_neighbours->seeds = {"seed"};
    ASSERT_TRUE(quest->OnTalkTo("molly"));
    EXPECT_EQ(m_neighbours->bag["seed"], 2);
    EXPECT_TRUE(m_neighbours->Called("recipe pie"));
    EXPECT_FALSE(m_neighbours->Called("pattern known"));
    EXPECT_FALSE(m_scene->IsShowing()) << "items and recipes alone are paid silently";
    // Money is among the rewards this time, which brings the scene up. The hidden item still goes
    // into the bag, it is only left out of what is shown.
    ASSERT_TRUE(quest->OnTalkTo("silas"));
    EXPECT_EQ(Money(), 1);
    EXPECT_EQ(m_neighbours->bag["secret"], 1);
    ASSERT_TRUE(m_scene->IsShowing());
    // The seed and the money; the hidden item and the known recipe are not shown.
    const std::vector<TRewardEntry> shown = m_scene->GetCurrentRewards();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, TSharedString("seed"));
    EXPECT_EQ(shown[1].kind, TRewardEntry::kMoney);
    EXPECT_EQ(m_scene->GetCurrentName(), TSharedString("silas"));
}

TEST_F(QuestScriptTest, AnItemRewardShowsWhatTheBagTook)
{
    TQuestScript* quest = StartQuest("coroutine.yield()\n"
                                     "_AddItemReward('seed', 5, false)\n_AddItemReward('acorn', 2, false)\n"
                                     "_AddMoneyReward(3)\n_TalkTo('molly')\ncoroutine.yield()\n"
                                     "_WaitForTime(1)\ncoroutine.yield()");
    ASSERT_NE(quest, nullptr);
    m_neighbours->seeds = {"seed"};
    // Room for two more pieces: the seeds come first and use it up, so 2 of the 5 seeds and none
    // of the acorns go in.
    m_neighbours->room = 2;
    ASSERT_TRUE(quest->OnTalkTo("molly"));
    EXPECT_EQ(m_neighbours->bag["seed"], 2);
    EXPECT_EQ(m_neighbours->bag["acorn"], 0);
    ASSERT_TRUE(m_scene->IsShowing());
    const std::vector<TRewardEntry> shown = m_scene->GetCurrentRewards();
    ASSERT_EQ(shown.size(), 2u) << "the acorns never reached the bag, so they are not shown";
    EXPECT_EQ(shown[0].name, TSharedString("seed"));
    EXPECT_EQ(shown[0].amount, 2) << "two of the five seeds fitted";
    EXPECT_EQ(shown[1].kind, TRewardEntry::kMoney);
    EXPECT_EQ(TGameState::Get()->GetState("FlowerseedReceived"), TSharedString("2")) << "counted as received";
    EXPECT_NE(Log().find("the bag took 2 of 5 seed"), std::string::npos);
}

TEST_F(QuestScriptTest, LootRulesPickByLevelChanceAndCap)
{
    // The arguments are the item, the lowest and highest level counted from 1, the chance from 0
    // to 100, the smallest and largest count, and the cap on what the bag may already hold. The
    // rule without an item name is stored but is not picked.
    TQuestScript* quest = StartQuest("coroutine.yield()\n"
                                     "_EnableLumpLoot('', 1, 9, 100, 1, 1, 0)\n"
                                     "_EnableLumpLoot('acorn', 3, 4, 100, 2, 2, 2)\n"
                                     "_EnableLumpLoot('pie', 1, 9, 100, 2, 5, 1)\n"
                                     "_EnableCharmLoot('never', 1, 9, 0, 1, 1, 0)\n"
                                     "_WaitForTime(100)\ncoroutine.yield()");
    ASSERT_NE(quest, nullptr);
    m_neighbours->recipes = {{"pie", 0}};
    ASSERT_EQ(quest->GetLumpLootRules().size(), 3u);
    EXPECT_EQ(quest->GetLumpLootRules()[1].lowestLevel, 2) << "levels are stored from 0";
    TSharedString item = "none";
    int count = -1, cost = -1;
    // Levels 2 and 3 (from 0): the acorn, always 2.
    for (int i = 0; i < 20; ++i)
    {
        // Level 2 also falls in the pie's range, with the same chance of 100, but the acorn rule
        // stands before it and wins each time.
        ASSERT_TRUE(m_manager->ChooseLumpLoot(2, item, count, cost));
        EXPECT_EQ(item, TSharedString("acorn"));
        EXPECT_EQ(count, 2);
        EXPECT_EQ(cost, 20);
    }
    // Two acorns in the bag reach the cap; the pie recipe gives 2 to 5 until it is learned.
    m_neighbours->bag = {{"acorn", 2}};
    std::set<int> counts;
    // Enough draws for all four counts to turn up: with equal odds, the chance of missing one is
    // about 4 * 0.75^200, practically nil.
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(m_manager->ChooseLumpLoot(2, item, count, cost));
        EXPECT_EQ(item, TSharedString("pie"));
        counts.insert(count);
    }
    EXPECT_EQ(counts, (std::set<int>{2, 3, 4, 5}));
    m_neighbours->learned = {"pie"};
    item = "unchanged";
    // The acorn is at its cap, the pie is learned and the first rule names no item, so nothing is
    // left to pick. A refusal has to leave the caller's values alone.
    EXPECT_FALSE(m_manager->ChooseLumpLoot(2, item, count, cost));
    EXPECT_EQ(item, TSharedString("unchanged"));
    EXPECT_FALSE(m_manager->ChooseCharmLoot(2, item, count, cost)) << "chance 0 never picks";
}

TEST_F(QuestScriptTest, TheSampleKeyQuestHandsTheKeyOverAndTakesItToBram)
{
    std::ifstream in(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets/quests/q_key.lua");
    std::stringstream text;
    text << in.rdbuf();
    // A file that could not be opened also gives empty text, so this stops the test before it
    // writes an empty quest.
    ASSERT_FALSE(text.str().empty());
    WriteAsset("quests/q_key.lua", text.str());
    WriteQuestList({{"q_key"}});
    Start();
    m_neighbours->npcs.insert("bram");
    m_manager->Update(16);
    TQuestScript* quest = Quest("q_key");
    ASSERT_NE(quest, nullptr) << Log();
    EXPECT_EQ(quest->GetStartNPC(), TSharedString("silas"));
    ASSERT_TRUE(quest->OnTalkTo("silas"));
    // The talk led into a speech; the key is expected in the bag once that is over and the script
    // has gone on.
    quest->ResumeAfterSpeech();
    EXPECT_EQ(m_neighbours->bag["oldkey"], 1) << "Silas has handed the key over";
    EXPECT_TRUE(quest->WantsItem("oldkey"));
    EXPECT_EQ(quest->CheckDeliveries("bram", true), 2);
    ASSERT_TRUE(quest->TryCompleteDelivery("bram"));
    EXPECT_EQ(m_neighbours->bag["oldkey"], 0) << "Bram keeps it";
    EXPECT_EQ(Money(), 30);
    ASSERT_TRUE(m_scene->IsShowing());
    m_scene->Close();
    // Closing the scene resumed the script into a last speech, and only after that does it reach
    // its end.
    quest->ResumeAfterSpeech();
    EXPECT_TRUE(quest->IsFinished());
    EXPECT_FALSE(quest->HasFailed());
}
