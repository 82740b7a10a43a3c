// One playing of a sound: fades, pauses, chained sounds and its callback.
#include "core/sound/soundinstance.h"

#include "core/base/config.h"
#include "core/base/log.h"
#include "core/sound/sound.h"
#include "core/sound/soundbackend.h"
#include "core/sound/soundcallback.h"
#include "core/sound/soundmanager.h"

namespace TS50
{
TSoundCallBack::~TSoundCallBack()
{
    if (TSoundManager* manager = GetSoundManager())
        manager->RemoveCallBack(this);
}

void TSoundCallBack::OnNextSound(const std::shared_ptr<TSoundInstance>& instance)
{
    OnSoundEvent(instance, false);
}

void TSoundCallBack::OnSoundEnd(const std::shared_ptr<TSoundInstance>& instance)
{
    OnSoundEvent(instance, true);
}

TSoundInstance::TSoundInstance(const std::shared_ptr<TSound>& sound, bool loop)
    : m_Loop(loop), m_Clock(MakeClock())
{
    m_WeakMode = IsEnabled("warnondeadsound");
    if (m_WeakMode)
    {
        m_WeakSound = sound;
        if (sound)
            m_Name = sound->GetName();
    }
    else
    {
        m_Sound = sound;
    }
    // With the dead-sound check the buffer's queue must not keep the sound alive either: it needs only the
    // source, which it holds itself.
    m_Data = CreateSoundInstanceBuffer(m_Clock, sound ? sound->GetDataSource() : TSoundDataSourcePtr(),
                                       m_WeakMode ? std::shared_ptr<TSound>() : sound, loop);
    m_Group = sound ? sound->GetGroup() : 0;
}

TSoundInstance::~TSoundInstance()
{
    m_Data.reset();
}

void TSoundInstance::AttachSelf()
{
    m_Data->SetOwner(weak_from_this());
}

void TSoundInstance::Start(float fadeInSeconds)
{
    TSoundManager* manager = GetSoundManager();
    SetSystemPaused(manager ? manager->IsPaused() : false);
    if (!m_SystemPaused)
        m_Data->Play(true, fadeInSeconds);
    m_UserPaused = false;
    m_Clock->Stop();
    if (!m_SystemPaused)
        m_Clock->Start();
}

void TSoundInstance::Kill(float fadeSeconds)
{
    m_Killed = true;
    m_Data->Stop(fadeSeconds);
}

void TSoundInstance::SetPaused(bool pause, float fadeSeconds)
{
    if (m_Killed)
    {
        if (pause)
            Kill(0.0f);
        return;
    }
    if (pause == m_UserPaused)
        return;
    m_UserPaused = pause;
    if (m_SystemPaused)
        return;
    m_Data->SetPaused(pause, fadeSeconds);
    if (pause)
        m_Clock->Pause();
    else
        m_Clock->Start();
}

void TSoundInstance::SetSystemPaused(bool pause)
{
    if (m_Killed)
    {
        if (pause)
            Kill(0.0f);
        return;
    }
    if (pause == m_SystemPaused)
        return;
    m_SystemPaused = pause;
    if (m_UserPaused)
        return;
    m_Data->SetPaused(pause, 0.0f);
    if (pause)
        m_Clock->Pause();
    else
        m_Clock->Start();
}

void TSoundInstance::SetVolume(float volume)
{
    m_Data->SetVolume(volume);
}

bool TSoundInstance::Update()
{
    return m_Data->Update(false);
}

void TSoundInstance::AddNextSound(const std::shared_ptr<TSound>& sound)
{
    m_Data->AddNextSound(sound);
}

void TSoundInstance::SetCallBack(TSoundCallBack* callback)
{
    TSoundManager* manager = GetSoundManager();
    if (manager)
        manager->GetMutex().Lock();
    {
        TMutexLock lock(m_Data->GetMutex());
        if (m_Data->IsEndOfData() && manager)
        {
            // The end was read before this callback came; it still hears of it once the clock gets there.
            TSoundNotice notice;
            notice.instance = shared_from_this();
            notice.callback = callback;
            notice.timeMs = GetSound() ? m_Data->GetEndTimeMs() : 0;
            manager->PostNotice(notice);
        }
        m_Data->SetCallBack(callback);
    }
    if (manager)
        manager->GetMutex().Unlock();
}

TSoundCallBack* TSoundInstance::GetCallBack()
{
    return m_Data->GetCallBack();
}

std::shared_ptr<TSound> TSoundInstance::GetSound() const
{
    if (std::shared_ptr<TSound> sound = m_WeakSound.lock())
        return sound;
    return m_Sound;
}

int TSoundInstance::GetGroup() const
{
    if (std::shared_ptr<TSound> sound = GetSound())
        return sound->GetGroup();
    return m_Group;
}

bool TSoundInstance::IsDonePlaying()
{
    if ((GetGroup() != 0 || m_Loop) && IsEnabled("warnondeadsound") && m_WeakMode && m_WeakSound.expired())
    {
        LogMessage("TSoundInstance[%p:%s]::IsDonePlaying() notices no owner - calls Kill.",
                   static_cast<const void*>(this), m_Name);
        // Read for a debugging hook; nothing depends on it yet.
        (void)IsEnabled("assert_on_dropped_sound");
        Kill(0.0f);
        return true;
    }
    return m_Data->IsDone();
}

void TSoundInstance::SetCurrentSound(const std::shared_ptr<TSound>& sound)
{
    if (m_WeakMode)
        m_WeakSound = sound;
    else
        m_Sound = sound;
}
} // namespace TS50
