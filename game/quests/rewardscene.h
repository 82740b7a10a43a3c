// The world's queue of reward presentations: one batch of rewards at a time in the reward dialog.
#pragma once

#include "characters/rewardentry.h"
#include "core/base/sharedstring.h"
#include "quests/questdelivery.h"

#include <list>
#include <memory>
#include <vector>

namespace TS50
{
class TWindow;
}
class TQuestNeighbours;
class TQuestScript;
class TRewardWindow;

struct TRewardSceneEntry
{
    TS50::TSharedString giver;
    std::vector<TRewardEntry> rewards;
    std::vector<TQuestDelivery> deliveries;
    bool questReward = false;
    // The quest's progress-medal index; -1 for a friendship batch.
    int goal = -1;
};

class TRewardScene
{
public:
    static constexpr int kStarting = 0;
    static constexpr int kShowing = 1;
    static constexpr int kClosed = 2;

    // Binds the six reward globals in the window script; the neighbours close the floating
    // windows and answer whether a giver's friendship is maxed.
    explicit TRewardScene(std::shared_ptr<TQuestNeighbours> neighbours);
    ~TRewardScene();
    TRewardScene(const TRewardScene&) = delete;
    TRewardScene& operator=(const TRewardScene&) = delete;

    // Hidden rewards are left out; a batch without any shown reward is dropped.
    void AddRewards(const TS50::TSharedString& giver, bool questReward, int goal,
                    const std::vector<TRewardEntry>& rewards, const std::vector<TQuestDelivery>& deliveries);
    // Clearing it starts the front batch when the scene is idle.
    void SetHold(bool hold);
    void SetCloseListener(TQuestScript* quest) { m_closeListener = quest; }
    TQuestScript* GetCloseListener() const { return m_closeListener; }
    bool IsShowing() const { return m_state != kClosed; }
    int GetState() const { return m_state; }
    void Update(int dtMs);
    // "CloseRewardWindow": the shown batch goes, the next starts, or the waiting quest resumes.
    void Close();

    TS50::TSharedString GetCurrentName() const;
    std::vector<TRewardEntry> GetCurrentRewards() const;
    std::vector<TQuestDelivery> GetCurrentDeliveries() const;
    const std::list<TRewardSceneEntry>& GetQueue() const { return m_queue; }
    // The dialog's "reward_window", null when the script made none.
    TRewardWindow* GetRewardWindow() const { return m_rewardWindow; }
    // Called by a reward window that goes away while the scene still points at it.
    void ForgetRewardWindow(TRewardWindow* window);

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    bool StartNext();
    bool IsQuestReward();
    bool IsFriendshipMaxedReward();
    int GetRewardGoal();
    int GetNumPopupRewards();
    int GetNumPopupDeliveries();

    std::shared_ptr<TQuestNeighbours> m_neighbours;
    int m_state = kClosed;
    bool m_hold = false;
    std::list<TRewardSceneEntry> m_queue;
    TQuestScript* m_closeListener = nullptr;
    TRewardWindow* m_rewardWindow = nullptr;
};
