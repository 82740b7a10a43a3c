// An owning list of tasks, run once per pass.
#pragma once

#include <list>

namespace TS50
{
class TTask;

// An owning list of tasks, run once per pass. Tasks may add, remove or clear tasks of the list while it
// runs: removals and deletions asked for during a pass take effect when the pass ends.
class TTaskList
{
public:
    TTaskList() = default;
    TTaskList(const TTaskList&) = delete;
    TTaskList& operator=(const TTaskList&) = delete;
    ~TTaskList();

    // Takes ownership of the task and appends it.
    void Add(TTask* task);
    // Hands ownership back to the caller; false when the task is not in the list.
    bool Remove(TTask* task);
    // Deletes every task (after the pass when called during one).
    void Clear();
    // Runs each task whose ShouldRun(mode) answers true; deletes those whose Run answers false.
    void Run(int mode);

    bool IsRunning() const { return m_running; }
    bool Contains(const TTask* task) const;
    int Count() const { return static_cast<int>(m_tasks.size()); }

private:
    bool m_running = false;
    std::list<TTask*> m_tasks;
    std::list<TTask*> m_pendingRemovals;
    std::list<TTask*> m_pendingDeletions;
};
} // namespace TS50
