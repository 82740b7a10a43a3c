// The observer of a playing sound instance.
#pragma once

#include <memory>

namespace TS50
{
class TSoundInstance;

// The observer of a playing instance. Events arrive on the main thread, in the sound manager's frame step.
class TSoundCallBack
{
public:
    // Removes this callback from every instance and every pending notice, so it may go while its
    // instances still play.
    virtual ~TSoundCallBack();
    virtual void OnSoundEvent(const std::shared_ptr<TSoundInstance>& instance, bool finished) = 0;
    // The instance's streaming moved on to the next chained sound.
    virtual void OnNextSound(const std::shared_ptr<TSoundInstance>& instance);
    // The instance's last sound has played to its end.
    virtual void OnSoundEnd(const std::shared_ptr<TSoundInstance>& instance);
};
} // namespace TS50
