// Reads decoded PCM for one streaming buffer from the current sound and those chained behind it.
#pragma once

#include "core/sound/sounddatasource.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace TS50
{
class TSound;
class TSoundCallBack;
class TSoundInstance;

// Reads decoded PCM for one streaming buffer from a queue of sources: the current sound first, then the
// sounds chained behind it, which follow inside one read so there is no gap between them.
class TSoundSpooler
{
public:
    struct TEntry
    {
        std::shared_ptr<TSound> sound;
        TSoundDataSourcePtr source;
    };

    TSoundSpooler() = default;
    virtual ~TSoundSpooler() = default;

    // Fills bytes of the destination (zeros behind the data); true while data remains.
    bool Read(uint32_t bytes, uint8_t* destination, uint32_t* produced, bool loop);
    void Enqueue(const std::shared_ptr<TSound>& sound, const TSoundDataSourcePtr& source);
    void Rewind();
    // Seconds of all queued sources together.
    float GetTotalLength() const;
    // The format of the front source; 0 without one.
    int32_t GetSampleRate() const;
    int32_t GetChannels() const;

    // The play-clock time in milliseconds at which the data read so far ends: the lengths of the sounds
    // that have been played through, in order, since the last rewind.
    uint32_t GetEndTimeMs() const;

    TSoundCallBack* GetCallBack() const { return m_callBack; }
    void SetCallBack(TSoundCallBack* callback) { m_callBack = callback; }
    void SetOwner(const std::weak_ptr<TSoundInstance>& owner) { m_owner = owner; }
    std::shared_ptr<TSoundInstance> GetOwner() const { return m_owner.lock(); }
    size_t GetQueueSize() const { return m_queue.size(); }

private:
    std::deque<TEntry> m_queue;
    uint32_t m_position = 0;
    TSoundCallBack* m_callBack = nullptr;
    std::weak_ptr<TSoundInstance> m_owner;
    double m_playedSeconds = 0.0; // lengths of the entries read through and removed since the rewind
};
} // namespace TS50
