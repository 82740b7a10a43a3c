// The frame loop's clock.
#include "platform/window/frametimer.h"

namespace TS50
{
void TFrameTimer::Reset(uint64_t nowUs)
{
    baseUs_ = nowUs;
    lastUs_ = nowUs;
    stopUs_ = nowUs;
}

void TFrameTimer::Stop(uint64_t nowUs)
{
    if (stopped_)
        return;
    stopped_ = true;
    stopUs_ = nowUs < lastUs_ ? lastUs_ : nowUs;
}

void TFrameTimer::Start(uint64_t nowUs)
{
    if (!stopped_)
        return;
    stopped_ = false;
    if (nowUs > stopUs_)
        baseUs_ += nowUs - stopUs_;
    // The stopped span is not handed out as elapsed time either.
    lastUs_ = nowUs;
}

void TFrameTimer::GetTimeValues(uint64_t nowUs, double* time, float* elapsed)
{
    if (stopped_)
    {
        *elapsed = 0.0f;
        *time = stopUs_ > baseUs_ ? double(stopUs_ - baseUs_) / 1e6 : 0.0;
        return;
    }
    *elapsed = nowUs > lastUs_ ? float(double(nowUs - lastUs_) / 1e6) : 0.0f;
    if (nowUs > lastUs_)
        lastUs_ = nowUs;
    *time = lastUs_ > baseUs_ ? double(lastUs_ - baseUs_) / 1e6 : 0.0;
}
} // namespace TS50
