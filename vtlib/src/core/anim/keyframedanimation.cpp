// Key-framed timelines: construction, lookup by key-frame name and jump resolution.
#include "core/anim/keyframedanimation.h"

#include "core/base/log.h"

namespace TS50
{
void TKeyFramedAnimation::ClassId() {}

// The total is reinterpreted as unsigned before the division: 1500 gives 1.5 seconds, while -1
// gives about 4294967.3 rather than a negative duration. The frame time stays in milliseconds.
TKeyFramedAnimation::TKeyFramedAnimation(const TSharedString& name, int32_t totalTime, int32_t frameTime)
    : T2dAnimation(name), m_duration(float(double(uint32_t(totalTime)) / 1000.0)), m_frameTime(frameTime)
{
}

int32_t TKeyFramedAnimation::FindKeyFrameByName(const TSharedString& name) const
{
    const std::vector<T2dKeyFrame>& frames = m_keyFrames.GetItems();
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].name == name)
            return int32_t(i);
    return -1;
}

// Run this once all key frames are appended, since a name is looked up among those present. With
// "walk" at index 2, the target "walk" becomes "2;walk".
void TKeyFramedAnimation::ResolveJumpTargets()
{
    const std::vector<T2dKeyFrame>& frames = m_keyFrames.GetItems();
    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (frames[i].targetKind != T2dKeyFrame::kTargetJump)
            continue;
        const TSharedString target = frames[i].target;
        const TCodePoint first = target.CharAt(0);
        // A leading digit marks a target as already resolved, which makes a second run harmless. A
        // key-frame name starting with a digit is therefore never looked up here.
        if (first >= '0' && first <= '9')
            continue;
        int32_t index = FindKeyFrameByName(target);
        if (index < 0)
        {
            LogMessage("Frame name not found: %s", target);
            index = 0;
        }
        m_keyFrames.GetItems()[i].target = TSharedString::Printf("%d;%s", index, target.CStr());
    }
}
} // namespace TS50
