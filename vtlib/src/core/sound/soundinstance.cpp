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
// An observer can outlive the manager, or exist before it; then there is no registry or queue left
// to clear.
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

// The mode chosen here lasts for the instance's life: with "warnondeadsound" on it only watches
// the sound, otherwise it keeps the sound alive.
TSoundInstance::TSoundInstance(const std::shared_ptr<TSound>& sound, bool loop)
    : m_loop(loop), m_clock(MakeClock())
{
    m_weakMode = IsEnabled("warnondeadsound");
    if (m_weakMode)
    {
        m_weakSound = sound;
        if (sound)
            m_name = sound->GetName();
    }
    else
    {
        m_sound = sound;
    }
    // With the dead-sound check the buffer's queue must not keep the sound alive either: it needs only the
    // source, which it holds itself.
    m_data = CreateSoundInstanceBuffer(m_clock, sound ? sound->GetDataSource() : TSoundDataSourcePtr(),
                                       m_weakMode ? std::shared_ptr<TSound>() : sound, loop);
    // Kept as the answer of GetGroup for the time when a watched sound has gone.
    m_group = sound ? sound->GetGroup() : 0;
}

TSoundInstance::~TSoundInstance()
{
    m_data.reset();
}

// Cannot be part of the constructor, where weak_from_this is still empty. The buffer gets a weak
// pointer because the instance owns the buffer, and a strong one would keep both alive forever.
void TSoundInstance::AttachSelf()
{
    m_data->SetOwner(weak_from_this());
}

void TSoundInstance::Start(float fadeInSeconds)
{
    TSoundManager* manager = GetSoundManager();
    // An instance started during the manager's pause takes that pause over first. Play is then
    // skipped, and the later SetSystemPaused(false) sets the buffer and the clock going, without
    // the fade-in.
    SetSystemPaused(manager ? manager->IsPaused() : false);
    if (!m_systemPaused)
        m_data->Play(true, fadeInSeconds);
    m_userPaused = false;
    m_clock->Stop();
    if (!m_systemPaused)
        m_clock->Start();
}

// The killed flag is never cleared again. From then on a pause request ends a running fade-out at
// once, and a resume request does nothing.
void TSoundInstance::Kill(float fadeSeconds)
{
    m_killed = true;
    m_data->Stop(fadeSeconds);
}

// The owner's pause and the manager's are separate flags, and the sound runs only while both are
// clear. If the owner pauses, the manager pauses and the owner resumes, the last step only clears
// a flag; the manager's resume then restarts buffer and clock.
void TSoundInstance::SetPaused(bool pause, float fadeSeconds)
{
    if (m_killed)
    {
        if (pause)
            Kill(0.0f);
        return;
    }
    if (pause == m_userPaused)
        return;
    m_userPaused = pause;
    if (m_systemPaused)
        return;
    m_data->SetPaused(pause, fadeSeconds);
    if (pause)
        m_clock->Pause();
    else
        m_clock->Start();
}

void TSoundInstance::SetSystemPaused(bool pause)
{
    if (m_killed)
    {
        if (pause)
            Kill(0.0f);
        return;
    }
    if (pause == m_systemPaused)
        return;
    m_systemPaused = pause;
    if (m_userPaused)
        return;
    // The clock is paused together with the buffer because the end notice is timed against it; a
    // clock that ran on would report the end too early.
    m_data->SetPaused(pause, 0.0f);
    if (pause)
        m_clock->Pause();
    else
        m_clock->Start();
}

void TSoundInstance::SetVolume(float volume)
{
    m_data->SetVolume(volume);
}

bool TSoundInstance::Update()
{
    return m_data->Update(false);
}

void TSoundInstance::AddNextSound(const std::shared_ptr<TSound>& sound)
{
    m_data->AddNextSound(sound);
}

void TSoundInstance::SetCallBack(TSoundCallBack* callback)
{
    TSoundManager* manager = GetSoundManager();
    // The manager's mutex is taken before the buffer's, as in the sound thread, which already
    // holds it when it calls into a buffer. PostNotice locks it once more below, so TMutex has to
    // be recursive.
    if (manager)
        manager->GetMutex().Lock();
    {
        TMutexLock lock(m_data->GetMutex());
        if (m_data->IsEndOfData() && manager)
        {
            // The end was read before this callback came; it still hears of it once the clock gets there.
            TSoundNotice notice;
            notice.instance = shared_from_this();
            notice.callback = callback;
            notice.timeMs = GetSound() ? m_data->GetEndTimeMs() : 0;
            manager->PostNotice(notice);
        }
        m_data->SetCallBack(callback);
    }
    if (manager)
        manager->GetMutex().Unlock();
}

TSoundCallBack* TSoundInstance::GetCallBack()
{
    return m_data->GetCallBack();
}

std::shared_ptr<TSound> TSoundInstance::GetSound() const
{
    // In strong mode the weak pointer is never set, so this falls through to m_sound. In weak mode
    // m_sound stays empty, so the result is null once the sound has died.
    if (std::shared_ptr<TSound> sound = m_weakSound.lock())
        return sound;
    return m_sound;
}

int TSoundInstance::GetGroup() const
{
    if (std::shared_ptr<TSound> sound = GetSound())
        return sound->GetGroup();
    return m_group;
}

// A watched sound that has died ends its instance only if it loops or belongs to a group other
// than 0; a one-shot of group 0 plays out. The setting is read again here, so turning it off later
// also stops this check.
bool TSoundInstance::IsDonePlaying()
{
    if ((GetGroup() != 0 || m_loop) && IsEnabled("warnondeadsound") && m_weakMode && m_weakSound.expired())
    {
        LogMessage("TSoundInstance[%p:%s]::IsDonePlaying() notices no owner - calls Kill.",
                   static_cast<const void*>(this), m_name);
        // Read for a debugging hook; nothing depends on it yet.
        (void)IsEnabled("assert_on_dropped_sound");
        Kill(0.0f);
        return true;
    }
    return m_data->IsDone();
}

void TSoundInstance::SetCurrentSound(const std::shared_ptr<TSound>& sound)
{
    // Follows the mode of the constructor, so that a chained sound is not kept alive by an
    // instance that should only watch it.
    if (m_weakMode)
        m_weakSound = sound;
    else
        m_sound = sound;
}
} // namespace TS50
