// Tests of the reward scene: the queue of batches, hold, dropped batches, its Lua globals and the waiting
// quest.
#include "questtestsupport.h"

#include <algorithm>

using namespace TS50;
using questtest::TQuestTest;

namespace
{
// Money carries its figure in the amount and leaves the name empty; Item does the reverse, with a
// name and a fixed amount of 1.
TRewardEntry Money(int amount, bool hidden = false)
{
    return TRewardEntry{TRewardEntry::kMoney, hidden, "", amount, {-1, -1, -1, -1}};
}

TRewardEntry Item(const char* name, bool hidden = false)
{
    return TRewardEntry{TRewardEntry::kItem, hidden, name, 1, {-1, -1, -1, -1}};
}

class RewardSceneTest : public TQuestTest
{
protected:
    void SetUp() override
    {
        TQuestTest::SetUp();
        Start();
        // The script's two callbacks write down what they are told, so a test can check the whole
        // order of starts as one string such as "molly;silas;" and the number of closes as a
        // count.
        ASSERT_TRUE(DoWindowScriptString("gStarts = ''; gCloses = 0\n"
                                         "function OnRewardSceneStart(g) gStarts = gStarts .. g .. ';' end\n"
                                         "function OnRewardSceneClose() gCloses = gCloses + 1 end"));
    }
    // Closes through the script, as the dialog does.
    void CloseFromLua() { ASSERT_TRUE(DoWindowScriptString("CloseRewardWindow()")); }
};
} // namespace

TEST_F(RewardSceneTest, BatchesShowOneAtATimeInTheOrderQueued)
{
    m_scene->AddRewards("molly", true, 2, {Money(5)}, {});
    EXPECT_TRUE(m_scene->IsShowing());
    // The first batch started inside AddRewards because nothing was on screen. These two only join
    // the queue, so gStarts still holds one name.
    m_scene->AddRewards("silas", false, -1, {Item("rose")}, {});
    m_scene->AddRewards("o'hara", false, -1, {Item("tulip")}, {});
    EXPECT_EQ(LuaGlobal("gStarts"), "molly;");
    EXPECT_EQ(LuaGlobal("IsQuestReward()"), "true");
    EXPECT_EQ(LuaGlobal("GetRewardGoal()"), "2");
    // Closing starts the next batch before the call returns. The Lua globals then describe that
    // batch: the goal goes from 2 to -1 and the quest flag from true to false.
    CloseFromLua();
    EXPECT_EQ(LuaGlobal("gStarts"), "molly;silas;");
    EXPECT_EQ(LuaGlobal("IsQuestReward()"), "false");
    EXPECT_EQ(LuaGlobal("GetRewardGoal()"), "-1");
    CloseFromLua();
    // The giver's name reaches the script quoted.
    EXPECT_EQ(LuaGlobal("gStarts"), "molly;silas;o'hara;");
    CloseFromLua();
    EXPECT_FALSE(m_scene->IsShowing());
    // The close callback runs once for each batch, not once for the emptied queue, hence 3.
    EXPECT_EQ(LuaGlobal("gCloses"), "3");
    EXPECT_TRUE(m_scene->GetQueue().empty());
}

TEST_F(RewardSceneTest, AHeldBatchGoesBeforeTheWaitingOnesButNeverOverTheOneShown)
{
    m_scene->AddRewards("molly", true, -1, {Money(1)}, {});
    m_scene->AddRewards("silas", false, -1, {Money(2)}, {});
    m_scene->SetHold(true);
    // With molly on screen and silas waiting, this batch goes between them, so the order becomes
    // molly, held, silas.
    m_scene->AddRewards("held", true, -1, {Money(3)}, {});
    m_scene->SetHold(false);
    EXPECT_EQ(m_scene->GetCurrentName(), TSharedString("molly")) << "the batch on screen stays";
    m_scene->Close();
    EXPECT_EQ(m_scene->GetCurrentName(), TSharedString("held"));
    m_scene->Close();
    EXPECT_EQ(m_scene->GetCurrentName(), TSharedString("silas"));
    m_scene->Close();

    // While idle, a held batch waits for the hold to clear, then starts.
    m_scene->SetHold(true);
    m_scene->AddRewards("later", true, -1, {Money(4)}, {});
    EXPECT_FALSE(m_scene->IsShowing());
    // Lifting the hold has to start the batch by itself, as no update runs before the check.
    m_scene->SetHold(false);
    EXPECT_TRUE(m_scene->IsShowing());
    EXPECT_EQ(m_scene->GetCurrentName(), TSharedString("later"));
}

TEST_F(RewardSceneTest, HiddenRewardsAndEmptyDeliveriesAreLeftOut)
{
    TQuestDelivery apples;
    apples.npc = "molly";
    apples.item = "apple";
    apples.amount = 3;
    // It names an npc but no item, so it does not count as a delivery.
    TQuestDelivery placeholder;
    placeholder.npc = "molly";
    // Only hidden rewards: dropped, deliveries or not.
    m_scene->AddRewards("molly", true, -1, {Item("secret", true)}, {apples});
    EXPECT_FALSE(m_scene->IsShowing());
    EXPECT_TRUE(m_scene->GetQueue().empty());
    m_scene->AddRewards("molly", true, -1, {Item("secret", true), Money(5)}, {apples, placeholder});
    ASSERT_TRUE(m_scene->IsShowing());
    // Two rewards and two deliveries went in. The hidden item and the delivery without an item are
    // left out, so the script sees one of each.
    EXPECT_EQ(LuaGlobal("GetNumPopupRewards()"), "1");
    EXPECT_EQ(LuaGlobal("GetNumPopupDeliveries()"), "1");
    EXPECT_EQ(m_scene->GetCurrentDeliveries().front().amount, 3);
}

TEST_F(RewardSceneTest, TheWaitingQuestResumesOnceWhenTheLastBatchCloses)
{
    // Each resume switches a feature on, which the neighbours record.
    WriteQuest("w", "coroutine.yield()\nwhile true do _Enable('resumed'); coroutine.yield() end");
    BuildFileIndex();
    TQuestScript quest(*m_manager, "quests/w.lua", -1, false, false);
    quest.Activate();
    auto resumes = [&]
    { return std::count(m_neighbours->calls.begin(), m_neighbours->calls.end(), "enable resumed"); };
    // By now the script has passed its first yield and gone through the loop once, so counting
    // starts from 1.
    ASSERT_EQ(resumes(), 1);
    m_scene->AddRewards("molly", true, -1, {Money(1)}, {});
    m_scene->AddRewards("silas", false, -1, {Money(2)}, {});
    m_scene->SetCloseListener(&quest);
    m_scene->Close();
    EXPECT_EQ(m_scene->GetCloseListener(), &quest) << "the next batch started instead";
    EXPECT_EQ(resumes(), 1);
    // No batch is left, so this close clears the listener and resumes the quest, taking the count
    // from 1 to 2. The further Close below finds neither a batch nor a listener and must change
    // nothing.
    m_scene->Close();
    EXPECT_EQ(m_scene->GetCloseListener(), nullptr);
    EXPECT_EQ(resumes(), 2);
    m_scene->Close();
    EXPECT_EQ(resumes(), 2);
    EXPECT_FALSE(quest.HasFailed());
    {
        // A quest that goes away clears itself from the scene.
        TQuestScript gone(*m_manager, "quests/w.lua", -1, false, false);
        // The scene holds a plain pointer to this local object. The destructor at the end of the
        // block has to clear it, or the scene would later resume a quest that no longer exists.
        m_scene->SetCloseListener(&gone);
    }
    EXPECT_EQ(m_scene->GetCloseListener(), nullptr);
}
