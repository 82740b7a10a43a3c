// The sound manager: the playing instances, volume groups, pauses and its own thread.
#include "core/sound/soundmanager.h"

#include "core/sound/sound.h"
#include "core/sound/soundbackend.h"
#include "core/sound/soundcallback.h"
#include "core/base/system.h"
#include "core/sound/soundinstance.h"

#include <vector>

namespace TS50
{
namespace
{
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
        if (stopFlag->load())
            break;
        m_Manager->ThreadUpdate();
    }
}

TSoundManager::TSoundManager(bool startThread)
{
    g_Manager.store(this);
    m_Mutex.reset(new TMutex());
    m_Device = CreateSoundOutput();
    if (startThread)
    {
        m_Thread.reset(new TSoundThread(this));
        m_Thread->Start(0);
    }
}

TSoundManager::~TSoundManager()
{
    m_Thread.reset();
    StopGroup(-1);
    std::deque<std::unique_ptr<TSoundNotice>> notices;
    std::set<std::shared_ptr<TSoundInstance>> registry;
    {
        TMutexLock lock(*m_Mutex);
        notices.swap(m_Notices);
        registry.swap(m_Registry);
    }
    notices.clear();
    registry.clear();
    m_Device.reset();
    g_Manager.store(nullptr);
    m_Mutex.reset();
}

float TSoundManager::GetVolume(int group)
{
    if (group == -1)
        return m_MasterVolume;
    auto found = m_GroupVolumes.find(group);
    return found != m_GroupVolumes.end() ? m_MasterVolume * found->second : m_MasterVolume;
}

float TSoundManager::GetInstanceVolume(int group)
{
    TMutexLock lock(*m_Mutex);
    auto found = m_GroupVolumes.find(group);
    return found != m_GroupVolumes.end() ? m_MasterVolume * found->second : m_MasterVolume;
}

void TSoundManager::SetMasterVolume(float volume)
{
    {
        TMutexLock lock(*m_Mutex);
        m_MasterVolume = volume;
    }
    ApplyVolumes();
}

void TSoundManager::SetGroupVolume(int group, float volume)
{
    {
        TMutexLock lock(*m_Mutex);
        m_GroupVolumes[group] = volume;
    }
    ApplyVolumes();
}

void TSoundManager::ApplyVolumes()
{
    TMutexLock lock(*m_Mutex);
    for (const auto& instance : m_Registry)
        instance->SetVolume(GetInstanceVolume(instance->GetGroup()));
}

void TSoundManager::AddInstance(const std::shared_ptr<TSoundInstance>& instance)
{
    TMutexLock lock(*m_Mutex);
    m_Registry.insert(instance);
}

void TSoundManager::PostNotice(const TSoundNotice& notice)
{
    TMutexLock lock(*m_Mutex);
    m_Notices.emplace_back(new TSoundNotice(notice));
}

void TSoundManager::Update()
{
    m_Mutex->Lock();
    size_t count = m_Notices.size();
    while (count-- > 0 && !m_Notices.empty())
    {
        std::unique_ptr<TSoundNotice> notice = std::move(m_Notices.front());
        m_Notices.pop_front();
        m_Mutex->Unlock();

        bool keep = false;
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

        m_Mutex->Lock();
        if (keep)
            m_Notices.push_back(std::move(notice));
    }
    m_Mutex->Unlock();
}

void TSoundManager::ThreadUpdate()
{
    TMutexLock lock(*m_Mutex);
    std::vector<std::shared_ptr<TSoundInstance>> instances(m_Registry.begin(), m_Registry.end());
    for (const std::shared_ptr<TSoundInstance>& instance : instances)
    {
        if (instance->IsDonePlaying())
        {
            m_Registry.erase(instance);
            continue;
        }
        instance->SetVolume(GetInstanceVolume(instance->GetGroup()));
        instance->Update();
    }
}

void TSoundManager::SetPaused(bool pause)
{
    if (pause == m_Paused)
        return;
    m_Paused = pause;
    TMutexLock lock(*m_Mutex);
    for (const auto& instance : m_Registry)
        instance->SetSystemPaused(pause);
}

void TSoundManager::PauseSound(bool pause, const std::shared_ptr<TSound>& sound)
{
    if (!sound)
        return;
    TMutexLock lock(*m_Mutex);
    for (const auto& instance : m_Registry)
    {
        if (instance->GetSound() == sound)
            instance->SetPaused(pause, 0.0f);
    }
}

void TSoundManager::PauseGroup(bool pause, int group)
{
    TMutexLock lock(*m_Mutex);
    for (const auto& instance : m_Registry)
    {
        if (group == -1 || instance->GetGroup() == group)
            instance->SetPaused(pause, 0.0f);
    }
}

void TSoundManager::StopSound(const std::shared_ptr<TSound>& sound)
{
    if (!sound)
        return;
    TMutexLock lock(*m_Mutex);
    for (auto it = m_Registry.begin(); it != m_Registry.end();)
    {
        std::shared_ptr<TSoundInstance> instance = *it;
        if (instance->GetSound() == sound)
        {
            instance->Kill(0.0f);
            it = m_Registry.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void TSoundManager::StopGroup(int group)
{
    TMutexLock lock(*m_Mutex);
    for (auto it = m_Registry.begin(); it != m_Registry.end();)
    {
        std::shared_ptr<TSoundInstance> instance = *it;
        if (group == -1 || instance->GetGroup() == group)
        {
            instance->Kill(0.0f);
            it = m_Registry.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void TSoundManager::RemoveCallBack(TSoundCallBack* callback)
{
    TMutexLock lock(*m_Mutex);
    for (const auto& instance : m_Registry)
    {
        if (instance->GetCallBack() == callback)
            instance->GetData().SetCallBack(nullptr);
    }
    for (const auto& notice : m_Notices)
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
    TMutexLock lock(*m_Mutex);
    return m_Registry.size();
}

size_t TSoundManager::GetNoticeCount()
{
    TMutexLock lock(*m_Mutex);
    return m_Notices.size();
}
} // namespace TS50
