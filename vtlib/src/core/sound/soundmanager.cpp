// The sound manager: the playing instances, volume groups, pauses and its own thread.
#include "core/sound/soundmanager.h"

#include "core/base/system.h"
#include "core/sound/sound.h"
#include "core/sound/soundbackend.h"
#include "core/sound/soundcallback.h"
#include "core/sound/soundinstance.h"

#include <vector>

namespace TS50
{
namespace
{
// Atomic because the main thread and the sound thread both read it.
std::atomic<TSoundManager*> g_Manager{nullptr};
} // namespace

TSoundManager* GetSoundManager()
{
    return g_Manager.load();
}

TSoundThread::~TSoundThread()
{
    // Wait here, while Run still belongs to this class.
    Wait();
}

void TSoundThread::Run(const std::atomic<bool>* stopFlag)
{
    while (!stopFlag->load())
    {
        GetSystem().SleepMilliseconds(TSoundManager::kThreadPeriodMs);
        // Checked again after the sleep, so a stop requested meanwhile does not cost another pass.
        if (stopFlag->load())
            break;
        m_manager->ThreadUpdate();
    }
}

TSoundManager::TSoundManager(bool startThread)
{
    g_Manager.store(this);
    m_mutex.reset(new TMutex());
    m_device = CreateSoundOutput();
    if (startThread)
    {
        // Started last, since the first pass already needs the mutex.
        m_thread.reset(new TSoundThread(this));
        m_thread->Start(0);
    }
}

TSoundManager::~TSoundManager()
{
    // The thread goes first, so no pass can run while the rest is taken down.
    m_thread.reset();
    StopGroup(-1);
    std::deque<std::unique_ptr<TSoundNotice>> notices;
    std::set<std::shared_ptr<TSoundInstance>> registry;
    {
        TMutexLock lock(*m_mutex);
        // Both containers are emptied into locals so that their instances are released outside the
        // lock. This happens before the device closes and while GetSoundManager still answers, as
        // a dying callback may yet call RemoveCallBack.
        notices.swap(m_notices);
        registry.swap(m_registry);
    }
    notices.clear();
    registry.clear();
    m_device.reset();
    g_Manager.store(nullptr);
    m_mutex.reset();
}

float TSoundManager::GetVolume(int group)
{
    if (group == -1)
        return m_masterVolume;
    auto found = m_groupVolumes.find(group);
    return found != m_groupVolumes.end() ? m_masterVolume * found->second : m_masterVolume;
}

// The lookup of GetVolume, under the lock and without the special case for -1. A master of 0.5 and
// a group volume of 0.4 give 0.2.
float TSoundManager::GetInstanceVolume(int group)
{
    TMutexLock lock(*m_mutex);
    auto found = m_groupVolumes.find(group);
    return found != m_groupVolumes.end() ? m_masterVolume * found->second : m_masterVolume;
}

void TSoundManager::SetMasterVolume(float volume)
{
    {
        TMutexLock lock(*m_mutex);
        m_masterVolume = volume;
    }
    ApplyVolumes();
}

void TSoundManager::SetGroupVolume(int group, float volume)
{
    {
        TMutexLock lock(*m_mutex);
        m_groupVolumes[group] = volume;
    }
    ApplyVolumes();
}

// GetInstanceVolume locks the mutex already held here, which relies on it being recursive.
void TSoundManager::ApplyVolumes()
{
    TMutexLock lock(*m_mutex);
    for (const auto& instance : m_registry)
        instance->SetVolume(GetInstanceVolume(instance->GetGroup()));
}

void TSoundManager::AddInstance(const std::shared_ptr<TSoundInstance>& instance)
{
    TMutexLock lock(*m_mutex);
    m_registry.insert(instance);
}

// Reached both from a buffer refill, with the mutex already held by the sound thread, and from
// TSoundInstance::SetCallBack. The queued copy holds a shared pointer, so an instance dropped from
// the registry lives on until its end has been reported.
void TSoundManager::PostNotice(const TSoundNotice& notice)
{
    TMutexLock lock(*m_mutex);
    m_notices.emplace_back(new TSoundNotice(notice));
}

void TSoundManager::Update()
{
    m_mutex->Lock();
    // The count is fixed up front, so notices put back below, or posted by a callback, wait for
    // the next frame instead of keeping this loop running.
    size_t count = m_notices.size();
    while (count-- > 0 && !m_notices.empty())
    {
        std::unique_ptr<TSoundNotice> notice = std::move(m_notices.front());
        m_notices.pop_front();
        // Callbacks run unlocked, so a slow one does not hold up the sound thread's refills.
        m_mutex->Unlock();

        bool keep = false;
        // A notice is dropped undelivered when its sound has gone or RemoveCallBack has cleared
        // its callback.
        if (notice->instance && notice->instance->GetSound() && notice->callback)
        {
            if (notice->timeMs == 0)
            {
                notice->callback->OnNextSound(notice->instance);
            }
            else if (static_cast<int64_t>(notice->timeMs) > notice->instance->GetClock()->GetTime())
            {
                keep = true;
            }
            else
            {
                notice->callback->OnSoundEnd(notice->instance);
            }
        }
        if (!keep)
            notice.reset();

        m_mutex->Lock();
        if (keep)
            m_notices.push_back(std::move(notice));
    }
    m_mutex->Unlock();
}

void TSoundManager::ThreadUpdate()
{
    TMutexLock lock(*m_mutex);
    // The copy lets finished instances be erased from the registry during the walk and keeps them
    // alive until the pass ends.
    std::vector<std::shared_ptr<TSoundInstance>> instances(m_registry.begin(), m_registry.end());
    for (const std::shared_ptr<TSoundInstance>& instance : instances)
    {
        if (instance->IsDonePlaying())
        {
            m_registry.erase(instance);
            continue;
        }
        // Set anew in each pass, so an instance that has moved on to a chained sound takes the
        // volume of that sound's group.
        instance->SetVolume(GetInstanceVolume(instance->GetGroup()));
        instance->Update();
    }
}

void TSoundManager::SetPaused(bool pause)
{
    if (pause == m_paused)
        return;
    // Remembered as well as applied, because TSoundInstance::Start asks for it when a sound begins
    // during the pause.
    m_paused = pause;
    TMutexLock lock(*m_mutex);
    for (const auto& instance : m_registry)
        instance->SetSystemPaused(pause);
}

// Uses the same flag as the instance owner's own pause, so resuming a sound here also lifts a
// pause the owner had set.
void TSoundManager::PauseSound(bool pause, const std::shared_ptr<TSound>& sound)
{
    if (!sound)
        return;
    TMutexLock lock(*m_mutex);
    for (const auto& instance : m_registry)
    {
        if (instance->GetSound() == sound)
            instance->SetPaused(pause, 0.0f);
    }
}

void TSoundManager::PauseGroup(bool pause, int group)
{
    TMutexLock lock(*m_mutex);
    for (const auto& instance : m_registry)
    {
        // Group -1 matches every instance.
        if (group == -1 || instance->GetGroup() == group)
            instance->SetPaused(pause, 0.0f);
    }
}

void TSoundManager::StopSound(const std::shared_ptr<TSound>& sound)
{
    if (!sound)
        return;
    TMutexLock lock(*m_mutex);
    for (auto it = m_registry.begin(); it != m_registry.end();)
    {
        // The copy keeps the instance alive past the erase, which drops the registry's reference.
        // Erase also returns the next position, since the old iterator is no longer valid.
        std::shared_ptr<TSoundInstance> instance = *it;
        if (instance->GetSound() == sound)
        {
            instance->Kill(0.0f);
            it = m_registry.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Killed instances leave the registry at once, so ThreadUpdate does not refill them again. Group
// -1 stops everything, which the destructor uses.
void TSoundManager::StopGroup(int group)
{
    TMutexLock lock(*m_mutex);
    for (auto it = m_registry.begin(); it != m_registry.end();)
    {
        std::shared_ptr<TSoundInstance> instance = *it;
        if (group == -1 || instance->GetGroup() == group)
        {
            instance->Kill(0.0f);
            it = m_registry.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void TSoundManager::RemoveCallBack(TSoundCallBack* callback)
{
    TMutexLock lock(*m_mutex);
    for (const auto& instance : m_registry)
    {
        if (instance->GetCallBack() == callback)
            instance->GetData().SetCallBack(nullptr);
    }
    for (const auto& notice : m_notices)
    {
        if (notice->callback == callback)
            notice->callback = nullptr;
    }
}

void TSoundManager::SetInstanceSound(const std::shared_ptr<TSoundInstance>& instance,
                                     const std::shared_ptr<TSound>& sound)
{
    if (instance)
        instance->SetCurrentSound(sound);
}

size_t TSoundManager::GetInstanceCount()
{
    TMutexLock lock(*m_mutex);
    return m_registry.size();
}

std::vector<std::shared_ptr<TSoundInstance>> TSoundManager::GetInstances()
{
    // The returned pointers keep their instances alive even if the sound thread drops them
    // afterwards.
    TMutexLock lock(*m_mutex);
    return std::vector<std::shared_ptr<TSoundInstance>>(m_registry.begin(), m_registry.end());
}

size_t TSoundManager::GetNoticeCount()
{
    TMutexLock lock(*m_mutex);
    return m_notices.size();
}
} // namespace TS50
