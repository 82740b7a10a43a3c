// One playing of a sound: fades, pauses, chained sounds and its callback.
#pragma once

#include "core/base/clock.h"
#include "core/base/sharedstring.h"

#include <cstdint>
#include <memory>

namespace TS50
{
class TSound;
class TSoundCallBack;
class ISoundInstanceBuffer;

// One playing of a sound, fed by its own streaming buffer: faded, paused by its owner and by the manager,
// chained to sounds that follow without a gap, and observed through a callback.
class TSoundInstance : public std::enable_shared_from_this<TSoundInstance>
{
public:
    TSoundInstance(const std::shared_ptr<TSound>& sound, bool loop);
    virtual ~TSoundInstance();
    TSoundInstance(const TSoundInstance&) = delete;
    TSoundInstance& operator=(const TSoundInstance&) = delete;

    // Gives the buffer's spooler its owner for notices; called once the first shared pointer exists.
    void AttachSelf();
    void Start(float fadeInSeconds);
    void Kill(float fadeSeconds);
    void SetPaused(bool pause, float fadeSeconds);
    void SetSystemPaused(bool pause);
    void SetVolume(float volume);
    bool Update();
    void AddNextSound(const std::shared_ptr<TSound>& sound);
    void SetCallBack(TSoundCallBack* callback);
    TSoundCallBack* GetCallBack();
    bool IsLooping() const { return m_Loop; }
    std::shared_ptr<TSound> GetSound() const;
    int GetGroup() const;
    bool IsDonePlaying();

    bool IsUserPaused() const { return m_UserPaused; }
    bool IsSystemPaused() const { return m_SystemPaused; }
    bool IsKilled() const { return m_Killed; }
    const TClockPtr& GetClock() const { return m_Clock; }
    ISoundInstanceBuffer& GetData() { return *m_Data; }

    // The manager's switch to a chained sound.
    void SetCurrentSound(const std::shared_ptr<TSound>& sound);

private:
    bool m_UserPaused = false;
    bool m_SystemPaused = false;
    bool m_Killed = false;
    bool m_Loop = false;
    bool m_WeakMode = false; // "warnondeadsound" was on at creation
    int32_t m_Group = 0;
    TClockPtr m_Clock;
    std::weak_ptr<TSound> m_WeakSound;
    TSharedString m_Name;
    std::shared_ptr<TSound> m_Sound;
    std::unique_ptr<ISoundInstanceBuffer> m_Data;
};
} // namespace TS50
