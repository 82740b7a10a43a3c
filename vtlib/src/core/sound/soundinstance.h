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
    bool IsLooping() const { return m_loop; }
    std::shared_ptr<TSound> GetSound() const;
    int GetGroup() const;
    bool IsDonePlaying();

    bool IsUserPaused() const { return m_userPaused; }
    bool IsSystemPaused() const { return m_systemPaused; }
    bool IsKilled() const { return m_killed; }
    const TClockPtr& GetClock() const { return m_clock; }
    ISoundInstanceBuffer& GetData() { return *m_data; }

    // The manager's switch to a chained sound.
    void SetCurrentSound(const std::shared_ptr<TSound>& sound);

private:
    bool m_userPaused = false;
    bool m_systemPaused = false;
    bool m_killed = false;
    bool m_loop = false;
    bool m_weakMode = false; // "warnondeadsound" was on at creation
    int32_t m_group = 0;
    TClockPtr m_clock;
    std::weak_ptr<TSound> m_weakSound;
    TSharedString m_name;
    std::shared_ptr<TSound> m_sound;
    std::unique_ptr<ISoundInstanceBuffer> m_data;
};
} // namespace TS50
