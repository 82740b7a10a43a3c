// Named 2D timelines of key frames, as the animation definitions give them.
#pragma once

#include "core/anim/animation.h"
#include "core/base/vtlist.h"

#include <cstdint>
#include <memory>

namespace TS50
{
// One key frame: a frame shown for a time, then optionally a jump, a timeline switch or a Lua statement.
struct T2dKeyFrame
{
    enum : int32_t
    {
        kTargetNone = 0,
        kTargetJump = 1,     // to a key frame of the same timeline: "index;name" or a bare index
        kTargetTimeline = 2, // to another timeline, by name
        kTargetLua = 3,      // a Lua statement
    };
    // A time of kPause stops the timeline on this key frame.
    static constexpr int32_t kPause = -1;

    int32_t time = 0;  // milliseconds
    int32_t frame = 0; // the animated texture's frame, from 0
    int32_t targetKind = kTargetNone;
    TSharedString name;
    TSharedString target;
};

class TKeyFramedAnimation : public T2dAnimation
{
public:
    static void ClassId();
    // totalTime and frameTime in milliseconds; key frames are appended with GetKeyFrames().PushBack.
    TKeyFramedAnimation(const TSharedString& name, int32_t totalTime, int32_t frameTime);

    TSharedString GetClassName() const override { return "TKeyFramedAnimation"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TKeyFramedAnimation::ClassId || T2dAnimation::IsKindOf(id);
    }
    float GetDuration() const override { return m_duration; }
    TVtList<T2dKeyFrame>& GetKeyFrames() override { return m_keyFrames; }
    const TVtList<T2dKeyFrame>& GetKeyFrames() const override { return m_keyFrames; }
    int32_t GetFrameTime() const override { return m_frameTime; }

    // The key frames by index, for players.
    const std::vector<T2dKeyFrame>& GetKeyFrameArray() const { return m_keyFrames.GetItems(); }
    // The first key frame of that name, else -1.
    int32_t FindKeyFrameByName(const TSharedString& name) const;
    // Turns every jump that names its key frame into "index;name"; an unknown name is logged and jumps to 0.
    void ResolveJumpTargets();

private:
    TVtVectorList<T2dKeyFrame> m_keyFrames;
    float m_duration;
    int32_t m_frameTime;
};

using TKeyFramedAnimationPtr = std::shared_ptr<TKeyFramedAnimation>;
} // namespace TS50
