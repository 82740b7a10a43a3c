// Reads decoded PCM for one streaming buffer from the current sound and those chained behind it.
#include "core/sound/soundspooler.h"

#include "core/sound/soundmanager.h"

#include <cstring>

namespace TS50
{
// Fills the request across sound boundaries, so chained sounds and loops follow without a gap.
// Returns true while data remains. Whatever lies past the produced count is silence, and an empty
// queue gives silence alone.
bool TSoundSpooler::Read(uint32_t bytes, uint8_t* destination, uint32_t* produced, bool loop)
{
    std::memset(destination, 0, bytes);
    *produced = 0;
    bool finished = m_queue.empty();
    while (bytes > 0 && !finished)
    {
        const TSoundDataSourcePtr source = m_queue.front().source;
        const uint64_t size = source ? source->GetSize() : 0;
        const bool fromStart = m_position == 0;
        uint32_t want = bytes;
        // The sum is taken in 64 bits so it cannot wrap. With 1000 bytes, position 900 and a
        // request for 400, 100 are read here and the other 300 come from the loop's start or the
        // next sound. A request that ends exactly at 1000 also counts as finished.
        if (m_position + static_cast<uint64_t>(bytes) >= size)
        {
            want = size > m_position ? static_cast<uint32_t>(size - m_position) : 0;
            finished = true;
        }
        const uint32_t got = want ? source->Read(destination + *produced, m_position, want) : 0;
        // A source that delivers less than its size promised is treated as ended, so the loop or
        // the next sound takes over.
        if (got < want)
        {
            want = got;
            finished = true;
        }
        m_position += want;
        *produced += want;
        bytes -= want;
        if (!finished)
            continue;

        // A looping source that gives nothing from its start would be started again without end.
        if (loop && !(fromStart && want == 0))
        {
            m_position = 0;
            finished = false;
            continue;
        }

        m_playedSeconds += source ? source->GetLength() : 0.0;
        m_queue.pop_front();
        m_position = 0;
        finished = m_queue.empty();
        std::shared_ptr<TSoundInstance> owner = m_owner.lock();
        TSoundManager* manager = GetSoundManager();
        if (!owner || !manager)
            continue;
        // When the queue runs empty the instance keeps its last sound, which the manager's Update
        // needs in order to deliver the end notice.
        if (!m_queue.empty())
            manager->SetInstanceSound(owner, m_queue.front().sound);
        if (m_callBack)
        {
            TSoundNotice notice;
            notice.instance = owner;
            notice.callback = m_callBack;
            // Zero makes the manager report the next sound at its next Update; the last sound
            // carries its end time instead.
            notice.timeMs = m_queue.empty() ? GetEndTimeMs() : 0;
            manager->PostNotice(notice);
        }
    }
    return !finished;
}

void TSoundSpooler::Enqueue(const std::shared_ptr<TSound>& sound, const TSoundDataSourcePtr& source)
{
    m_queue.push_back(TEntry{sound, source});
}

// Returns to the start of the front sound only; sounds already played through have left the queue
// and do not come back.
void TSoundSpooler::Rewind()
{
    m_position = 0;
    m_playedSeconds = 0.0;
}

// Counts the front sound in full, however far it has been read, and none of those already
// finished.
float TSoundSpooler::GetTotalLength() const
{
    double total = 0.0;
    for (const TEntry& entry : m_queue)
        total += entry.source ? entry.source->GetLength() : 0.0;
    return static_cast<float>(total);
}

// The front sound's rate, or 0 when nothing is queued or the front entry has no source.
int32_t TSoundSpooler::GetSampleRate() const
{
    return m_queue.empty() || !m_queue.front().source ? 0 : m_queue.front().source->GetSampleRate();
}

int32_t TSoundSpooler::GetChannels() const
{
    return m_queue.empty() || !m_queue.front().source ? 0 : m_queue.front().source->GetChannels();
}

// Sums the lengths of the sounds finished since the last rewind: 1.5 s followed by 2.0 s gives
// 3500.
uint32_t TSoundSpooler::GetEndTimeMs() const
{
    return static_cast<uint32_t>(m_playedSeconds * 1000.0);
}
} // namespace TS50
