// An owning list of tasks, run once per pass.
#include "core/base/tasklist.h"

#include "core/base/task.h"

#include <algorithm>
#include <iterator>

namespace TS50
{
namespace
{
bool Holds(const std::list<TTask*>& list, const TTask* task)
{
    return std::find(list.begin(), list.end(), task) != list.end();
}

void AddOnce(std::list<TTask*>& list, TTask* task)
{
    if (!Holds(list, task))
        list.push_back(task);
}
} // namespace

TTaskList::~TTaskList()
{
    m_running = false;
    Clear();
}

void TTaskList::Add(TTask* task)
{
    if (task)
        m_tasks.push_back(task);
}

bool TTaskList::Contains(const TTask* task) const
{
    return Holds(m_tasks, task);
}

bool TTaskList::Remove(TTask* task)
{
    auto it = std::find(m_tasks.begin(), m_tasks.end(), task);
    if (it == m_tasks.end())
        return false;
    if (m_running)
        AddOnce(m_pendingRemovals, task);
    else
        m_tasks.erase(it);
    return true;
}

void TTaskList::Clear()
{
    if (m_running)
    {
        for (TTask* task : m_tasks)
        {
            AddOnce(m_pendingRemovals, task);
            AddOnce(m_pendingDeletions, task);
        }
        return;
    }
    for (TTask* task : m_tasks)
    {
        if (!Holds(m_pendingRemovals, task) && !Holds(m_pendingDeletions, task))
            delete task;
    }
    for (TTask* task : m_pendingDeletions)
        delete task;
    m_tasks.clear();
    m_pendingRemovals.clear();
    m_pendingDeletions.clear();
}

void TTaskList::Run(int mode)
{
    m_running = true;
    auto it = m_tasks.begin();
    while (it != m_tasks.end())
    {
        TTask* task = *it;
        bool finished = false;
        if (!Holds(m_pendingRemovals, task) && task->ShouldRun(mode))
            finished = !task->Run();
        // The successor is taken after the run, so that tasks appended by this one are reached too;
        // nothing but this loop erases from the list while it runs.
        auto next = std::next(it);
        if (finished)
        {
            m_tasks.erase(it);
            m_pendingDeletions.remove(task);
            // A task that asked for its own removal and then finished is gone: nobody may get it back.
            m_pendingRemovals.remove(task);
            delete task;
        }
        it = next;
    }
    m_running = false;

    for (TTask* task : m_pendingRemovals)
        m_tasks.remove(task);
    m_pendingRemovals.clear();
    std::list<TTask*> deletions;
    deletions.swap(m_pendingDeletions);
    for (TTask* task : deletions)
        delete task;
}
} // namespace TS50
