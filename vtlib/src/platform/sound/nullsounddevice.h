// The sound device with no output, pulled in real time.
#pragma once

#include "platform/sound/mixingsounddevice.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace TS50
{
// No output: a thread of its own pulls the mix in real time and drops it, so cursors move, notifications
// fire and sounds end as they would with speakers.
class TNullSoundDevice : public TMixingSoundDevice
{
public:
    explicit TNullSoundDevice(uint32_t outputRate);
    ~TNullSoundDevice() override;

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
} // namespace TS50
