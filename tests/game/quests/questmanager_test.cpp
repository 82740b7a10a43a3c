// Tests of the quest manager: the quest list, unlocking, silent activation, completion and medals.
#include "questtestsupport.h"

#include "core/gamestate/gamestate.h"

using namespace TS50;
using questtest::TQuestTest;

namespace
{
// Waits to be talked to by molly after its set-up, then ends.
const char* kTalkQuest = "coroutine.yield()\n_TalkTo('molly')\ncoroutine.yield()";

// Empty on purpose: TEST_F takes the suite name from the fixture class, so these tests get their
// own name while sharing the set-up of TQuestTest.
class QuestManagerTest : public TQuestTest
{
};
} // namespace

TEST_F(QuestManagerTest, TheListKeepsOnlyPrerequisitesOfRowsAboveAndLogsTheSkipsInDeveloperMode)
{
    m_lateSettings = {{"cheatmode", "1"}};
    for (const char* name : {"a", "b", "c", "late"})
        WriteQuest(name, kTalkQuest);
    // A row is the quest's name, its medal number (empty for none) and then its prerequisites. A
    // prerequisite is kept only if its row stands higher up, as b does for c.
    WriteQuestList({{"a", "", "late"},           // late is below: dropped
                    {"b", "", "b", "a", "gone"}, // itself and a missing file: dropped
                    {""},                        // no name
                    {"missing"},                 // no file
                    {"c", "", "b"},
                    {"late"}});
    Start();
    // A skipped prerequisite costs only itself, the quest stays. A skipped row leaves no gap, so
    // six rows give four quests in row order.
    EXPECT_EQ(m_manager->GetQuestOrder(), (std::vector<TSharedString>{"a", "b", "c", "late"}));
    const std::string text = Log();
    EXPECT_NE(
        text.find("ERROR: Quest quests/missing.lua mentioned in quests.xml does not exist. Skipping it."),
        std::string::npos);
    EXPECT_NE(
        text.find(
            "ERROR: Quest quests/a.lua uses prereq quests/late.lua, but that quest is not completed first. "
            "Quests must be ordered in quests.xml in order of competion. Skipping the prereq."),
        std::string::npos);
    EXPECT_NE(text.find("ERROR: Quest quests/b.lua lists itself as a pre-req. Skipping the prereq."),
              std::string::npos);
    EXPECT_NE(
        text.find("ERROR: Prereq quest quests/gone.lua mentioned for quest quests/b.lua does not exist. "
                  "Skipping the prereq."),
        std::string::npos);
    // a, late have no prerequisite left; b waits for a; c for b.
    EXPECT_TRUE(m_manager->IsQuestActive("a"));
    EXPECT_TRUE(m_manager->IsQuestActive("late"));
    EXPECT_FALSE(m_manager->IsQuestActive("b"));
    // Quests still waiting for a prerequisite count as incomplete too: a and late are active, b
    // and c are not, which makes 4.
    EXPECT_EQ(LuaGlobal("NumIncompleteQuests()"), "4");
    EXPECT_EQ(LuaGlobal("NumCompleteQuests()"), "0");
}

TEST_F(QuestManagerTest, OutsideDeveloperModeTheSkipsAreSilent)
{
    WriteQuest("a", kTalkQuest);
    // Both rows would log an error in developer mode. The skipping itself is the same without it:
    // if a kept itself as a prerequisite, it would wait for its own completion and could not
    // become active.
    WriteQuestList({{"a", "", "a"}, {"missing"}});
    Start();
    EXPECT_EQ(Log().find("ERROR: "), std::string::npos);
    EXPECT_TRUE(m_manager->IsQuestActive("a"));
}

TEST_F(QuestManagerTest, MedalsLandByNumberAndCountTheirOpenPrerequisites)
{
    for (const char* name : {"p", "q", "two", "one", "done"})
        WriteQuest(name, kTalkQuest);
    // Medal 3 after medal 1 leaves an empty entry before it; medal 2 then comes last, at index 3.
    WriteQuestList({{"done", "1"}, {"p"}, {"q", "", "p"}, {"two", "3", "q"}, {"one", "2", "two"}});
    // False leaves the loading to the LoadQuests call below, so the saved completions of done and
    // p are in place before it runs.
    Start(false);
    TUserSettings::Get()->SetIntPreference("quest_complete_done", 1, false);
    TUserSettings::Get()->SetIntPreference("quest_complete_p", 1, false);
    m_manager->LoadQuests();
    const auto& medals = m_manager->GetProgressMedals();
    ASSERT_EQ(medals.size(), 4u);
    EXPECT_EQ(medals[0].name, TSharedString("done"));
    EXPECT_TRUE(medals[1].name.IsEmpty());
    EXPECT_EQ(medals[2].name, TSharedString("two"));
    EXPECT_EQ(medals[3].name, TSharedString("one"));
    // A complete medal quest has nothing left: 1.0.
    EXPECT_FLOAT_EQ(m_manager->GetProgressMedalFraction(0), 1.0f);
    // two after q after p: both are collected, p (complete) counting as done.
    EXPECT_EQ(medals[2].prerequisites, (std::vector<TSharedString>{"p", "q"}));
    // The quest itself counts along with its prerequisites: of p, q and two only p is complete,
    // hence 1 of 3.
    EXPECT_FLOAT_EQ(m_manager->GetProgressMedalFraction(2), 1.0f / 3.0f);
    // one stops at two, which awards a medal itself.
    EXPECT_TRUE(medals[3].prerequisites.empty());
    // An index past the four entries answers 1.0, the same as a completed medal, so the fraction
    // alone does not tell whether the entry exists.
    EXPECT_FLOAT_EQ(m_manager->GetProgressMedalFraction(9), 1.0f);
    // The search takes the script path, not the bare quest name, and answers the place in the
    // list: two has medal number 3 but sits at index 2.
    EXPECT_EQ(m_manager->FindProgressMedalIndex("quests/two.lua"), 2);
    EXPECT_EQ(m_manager->FindProgressMedalIndex("quests/none.lua"), -1);
}

TEST_F(QuestManagerTest, LoadingActivatesSilentlyAndTheFirstUpdateResumesOnce)
{
    // The part before the first yield is the set-up, run on loading. The part after it starts a
    // one-second wait, so IsBusy shows whether the quest has been resumed.
    WriteQuest("a", "gSetup = true\ncoroutine.yield()\ngActivated = (gActivated or 0) + 1\n"
                    "_WaitForTime(1)\ncoroutine.yield()");
    WriteQuestList({{"a"}});
    Start();
    TQuestScript* quest = Quest("a");
    ASSERT_NE(quest, nullptr);
    // Only the set-up ran; nothing is busy yet.
    EXPECT_FALSE(quest->IsBusy());
    m_manager->Update(16);
    EXPECT_TRUE(quest->IsBusy());
    EXPECT_TRUE(m_manager->IsBusy());
    m_manager->Update(16);
    EXPECT_TRUE(m_manager->IsBusy());
    m_manager->Update(2000);
    EXPECT_FALSE(m_manager->IsBusy());
    // The script has run off its end by now, but this is the call that takes ended quests off the
    // active list and marks them complete.
    m_manager->UpdateQuests(false, false);
    EXPECT_FALSE(m_manager->IsQuestActive("a"));
    EXPECT_TRUE(m_manager->IsQuestComplete("a"));
}

TEST_F(QuestManagerTest, AnEndedQuestIsSavedUnlocksTheNextAndAwardsItsMedal)
{
    WriteQuest("first", kTalkQuest);
    WriteQuest("second", "coroutine.yield()\n_Speech('silas', 'hello')\ncoroutine.yield()");
    WriteQuestList({{"first", "1"}, {"second", "", "first"}});
    Start();
    ASSERT_TRUE(DoWindowScriptString("function OnProgressMedal(n) gMedal = n end"));
    m_manager->Update(16);
    ASSERT_TRUE(Quest("first")->OnTalkTo("molly"));
    EXPECT_FALSE(Quest("first")->OnTalkTo("molly"));
    // Nothing ends while the reward scene shows.
    m_scene->AddRewards("molly", true, 0,
                        {TRewardEntry{TRewardEntry::kMoney, false, "", 5, {-1, -1, -1, -1}}}, {});
    ASSERT_TRUE(m_scene->IsShowing());
    m_manager->UpdateQuests(false, false);
    EXPECT_TRUE(m_manager->IsQuestActive("first"));
    m_scene->Close();
    m_manager->UpdateQuests(false, false);
    EXPECT_FALSE(m_manager->IsQuestActive("first"));
    EXPECT_TRUE(m_manager->IsQuestComplete("first"));
    // The same kind of key that the medal test writes by hand to have a quest count as complete on
    // loading.
    EXPECT_EQ(Pref("quest_complete_first"), 1);
    EXPECT_EQ(TGameState::Get()->GetState("LastCompleteQuest"), TSharedString("first"));
    EXPECT_EQ(TGameState::Get()->GetState("QuestsCompleted"), TSharedString("1"));
    EXPECT_EQ(Pref("progress_medal_1"), 1);
    EXPECT_EQ(LuaGlobal("gMedal"), "1");
    // The unlocked quest was activated at once; it appears in the list only once it spoke.
    ASSERT_NE(Quest("second"), nullptr);
    // The speech comes after the second script's first yield, so the unlocking call has resumed it
    // as well, without an Update in between.
    EXPECT_TRUE(m_neighbours->Called("speech silas"));
    m_manager->PublishActiveQuestList();
    EXPECT_EQ(TGameState::Get()->GetState("ActiveQuestList"), TSharedString("second"));
}

TEST_F(QuestManagerTest, FailedQuestsStayOutsideDeveloperModeAndShowTheQuotedErrorInIt)
{
    WriteQuest("bad", "coroutine.yield()\n_LuaError(\"it's broken\")\nerror('boom')");
    WriteQuest("nofunc", "");
    WriteAsset("quests/plain.lua", "gPlain = true");
    WriteQuestList({{"bad"}, {"plain"}});
    Start();
    m_manager->Update(16);
    // Each error line says whose it is.
    const std::string log = Log();
    // This takes the first resume error in the log, so it relies on bad being resumed before
    // plain, in the order of the rows. Cutting at the line's end keeps a match in a later line
    // from counting.
    const size_t bad = log.find("lua_resume ERROR: ");
    ASSERT_NE(bad, std::string::npos) << log;
    EXPECT_NE(log.substr(bad, log.find('\n', bad) - bad).find("boom (quest bad, quests/bad.lua)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("lua_resume ERROR: cannot resume dead coroutine (quest plain, quests/plain.lua)"),
              std::string::npos)
        << log;
    ASSERT_NE(Quest("bad"), nullptr);
    EXPECT_TRUE(Quest("bad")->HasFailed());
    // A file that returns no function fails at its activation.
    ASSERT_NE(Quest("plain"), nullptr);
    EXPECT_TRUE(Quest("plain")->HasFailed());
    m_manager->UpdateQuests(false, false);
    EXPECT_TRUE(m_manager->IsQuestActive("bad"));
    EXPECT_FALSE(m_manager->IsQuestComplete("bad"));
}

TEST_F(QuestManagerTest, DeveloperModeDropsAFailedQuestWithItsErrorDialog)
{
    m_lateSettings = {{"cheatmode", "1"}};
    // The quotes in the message have to survive the trip into the Lua call of DisplayDialog; a
    // plain single-quoted string would end at the first of them.
    WriteQuest("bad", "coroutine.yield()\n_LuaError(\"it's 'quoted'\")\nerror('boom')");
    WriteQuestList({{"bad"}});
    WriteAsset("strings.xml", StringFile({{"quest_error", "%1% failed: %2%"}}));
    Start();
    ASSERT_TRUE(DoWindowScriptString("function DisplayDialog(t) gFile = t[1]; gBody = t.body end"));
    m_manager->Update(16);
    // The Update in which the script fails drops the quest at once, with no UpdateQuests call, and
    // does not count it as complete.
    EXPECT_FALSE(m_manager->IsQuestActive("bad"));
    EXPECT_FALSE(m_manager->IsQuestComplete("bad"));
    EXPECT_EQ(LuaGlobal("gFile"), "scripts/ok.lua");
    EXPECT_EQ(LuaGlobal("gBody"), "#bad failed: it's 'quoted'");
}
