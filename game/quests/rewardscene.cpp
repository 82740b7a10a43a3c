// The reward scene: queueing, showing and closing batches of rewards.
#include "quests/rewardscene.h"
#include "common/dialogparts.h"

#include "common/scriptstate.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "core/window/modalwindow.h"
#include "core/window/window.h"
#include "core/window/windowmanager.h"
#include "quests/questneighbours.h"
#include "quests/questscript.h"
#include "quests/rewardwindow.h"

#include <iterator>

using namespace TS50;

namespace
{
// The window the dialog's script is built in.
constexpr const char* kHostName = "rewardscene";

// Searches by name from the root, so it also reaches windows that were moved out of the dialog.
void RemoveWindow(const char* name)
{
    RemoveAndDestroy(FindUnderRoot(name));
}
} // namespace

TRewardScene::TRewardScene(std::shared_ptr<TQuestNeighbours> neighbours) : m_neighbours(std::move(neighbours))
{
    RegisterLuaApi();
}

TRewardScene::~TRewardScene()
{
    ReleaseLuaBindings(this);
}

void TRewardScene::AddRewards(const TSharedString& giver, bool questReward, int goal,
                              const std::vector<TRewardEntry>& rewards,
                              const std::vector<TQuestDelivery>& deliveries)
{
    // Taken before the new batch is queued. The batch on screen stays at the front of the queue
    // until Close, so an empty queue means that nothing is showing or waiting.
    const bool start = !m_hold && m_queue.empty();
    TRewardSceneEntry entry;
    for (const TRewardEntry& reward : rewards)
        if (!reward.hidden)
            entry.rewards.push_back(reward);
    if (entry.rewards.empty())
        return;
    entry.giver = giver;
    entry.questReward = questReward;
    entry.goal = goal;
    for (const TQuestDelivery& delivery : deliveries)
        if (delivery.item.NotEmpty())
            entry.deliveries.push_back(delivery);
    // Normal batches line up at the back, while held ones go ahead of those waiting. With A on
    // screen and B waiting, a held C gives A, C, B; without the hold it would be A, B, C.
    if (!m_hold)
        m_queue.push_back(entry);
    else if (IsShowing() && !m_queue.empty())
        // The front entry is the one on screen: a held batch goes right behind it, not over it.
        m_queue.insert(std::next(m_queue.begin()), entry);
    else
        m_queue.push_front(entry);
    if (start)
        StartNext();
}

void TRewardScene::SetHold(bool hold)
{
    m_hold = hold;
    // A batch on screen is left alone here; Close goes on to the next one.
    if (!hold && !IsShowing())
        StartNext();
}

// Shows the front batch but leaves it in the queue, because the reward window and the Lua globals
// read it from there. With an empty queue it returns false and changes no state.
bool TRewardScene::StartNext()
{
    if (m_queue.empty())
        return false;
    if (m_neighbours)
        m_neighbours->CloseFloatingWindows();
    // The giver's name becomes part of a Lua statement, so it is quoted first.
    DoWindowScriptString(TSharedString("OnRewardSceneStart(") + LuaQuote(m_queue.front().giver) + ");");
    m_state = kStarting;
    m_state = kShowing;
    m_rewardWindow = nullptr;
    if (TWindow* game = FindUnderRoot("game_win"))
    {
        auto* dialog = new TWindow();
        // Named so that closing removes the host with the dialog: left behind, the empty host would still
        // take the drops over the screen it spans.
        dialog->SetName(kHostName);
        if (game->AddChild(dialog, false))
        {
            // The host must already be in the window tree when the script runs in it. The reward
            // window made by the script fills itself from the front of the queue during this call.
            if (TWindowManager* manager = GetWindowManager())
                manager->RunScriptInWindow(dialog, "scripts/reward.lua");
            dialog->FitToChildren();
            m_rewardWindow = WindowCast<TRewardWindow>(dialog->FindChild("reward_window"));
        }
        else
            delete dialog;
    }
    DoWindowScriptString("OnRewardSceneAnimDone();");
    return true;
}

// An idle scene starts a waiting batch at the next update; a running one passes the time on to the
// window's timed reveal.
void TRewardScene::Update(int dtMs)
{
    if (m_state == kClosed && !m_queue.empty())
        StartNext();
    else if (m_state == kShowing && m_rewardWindow)
        m_rewardWindow->Update(dtMs);
}

void TRewardScene::ForgetRewardWindow(TRewardWindow* window)
{
    // The comparison matters when an old window goes away after the next one is in place: the new
    // pointer must survive.
    if (m_rewardWindow == window)
        m_rewardWindow = nullptr;
}

void TRewardScene::Close()
{
    RemoveWindow(kHostName);
    RemoveWindow("rewardwindow");
    // The reward window moves this control out of the dialog, so removing the host does not take
    // it along.
    RemoveWindow("rewardcontinue");
    m_rewardWindow = nullptr;
    DoWindowScriptString("OnRewardSceneClose();");
    // Set before StartNext, so that the check after it can tell whether another batch began. The
    // finished batch must be popped in between, or it would be shown again.
    m_state = kClosed;
    if (!m_queue.empty())
        m_queue.pop_front();
    StartNext();
    if (m_state == kClosed)
    {
        TQuestScript* listener = m_closeListener;
        // The listener is cleared before it is called, so it resumes only once and may register
        // itself anew while resuming.
        m_closeListener = nullptr;
        if (listener)
            listener->ResumeAfterRewards();
    }
}

TSharedString TRewardScene::GetCurrentName() const
{
    return m_queue.empty() ? TSharedString() : m_queue.front().giver;
}

std::vector<TRewardEntry> TRewardScene::GetCurrentRewards() const
{
    return m_queue.empty() ? std::vector<TRewardEntry>() : m_queue.front().rewards;
}

std::vector<TQuestDelivery> TRewardScene::GetCurrentDeliveries() const
{
    return m_queue.empty() ? std::vector<TQuestDelivery>() : m_queue.front().deliveries;
}

bool TRewardScene::IsQuestReward()
{
    return !m_queue.empty() && m_queue.front().questReward;
}

bool TRewardScene::IsFriendshipMaxedReward()
{
    if (m_queue.empty() || m_queue.front().questReward || !m_neighbours)
        return false;
    const TSharedString& giver = m_queue.front().giver;
    return m_neighbours->HasNPC(giver) && m_neighbours->IsFriendshipMaxed(giver);
}

// The result -1 stands for an empty queue as well as for a friendship batch.
int TRewardScene::GetRewardGoal()
{
    return m_queue.empty() ? -1 : m_queue.front().goal;
}

int TRewardScene::GetNumPopupRewards()
{
    return m_queue.empty() ? 0 : static_cast<int>(m_queue.front().rewards.size());
}

int TRewardScene::GetNumPopupDeliveries()
{
    return m_queue.empty() ? 0 : static_cast<int>(m_queue.front().deliveries.size());
}
