// Skeletal animations: per-node key channels of rotation, translation and scale, sampled at a time.
#pragma once

#include "core/anim/animation.h"
#include "core/base/vector.h"

#include <memory>
#include <vector>

namespace TsProtoBuf
{
class SkeletalAnimation;
class SkeletalAnimation_AnimationChannel;
} // namespace TsProtoBuf

namespace TS50
{
// The base of 3D animations: answers the pose of one node at one time.
class T3dAnimation : public TAnimation
{
public:
    static void ClassId();
    explicit T3dAnimation(const TSharedString& name) : TAnimation(name) {}

    TSharedString GetClassName() const override { return "T3dAnimation"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &T3dAnimation::ClassId || TAnimation::IsBaseKindOf(id);
    }
    bool IsBaseKindOf(TClassId id) const override { return IsKindOf(id); }

    // True with the outputs written when the animation has a channel for the node; untouched otherwise.
    virtual bool Sample(const TSharedString& node, float time, TVec4* rotation, TVec3* translation,
                        TVec3* scale) const = 0;
    // Keys per second.
    virtual float GetKeyRate() const = 0;
};

// Keys spaced evenly over the length; key i of every channel falls at i * length / GetKeyCount().
class TSkeletalAnimation : public T3dAnimation
{
public:
    struct TAnimationChannel
    {
        TSharedString nodeName;
        std::vector<TVec4> rotationKeys;
        // As long as the rotation keys (padded when read).
        std::vector<TVec3> translationKeys;
        std::vector<TVec3> scaleKeys;
    };

    static void ClassId();
    TSkeletalAnimation(const TSharedString& name, const std::vector<TAnimationChannel>& channels,
                       float length);

    TSharedString GetClassName() const override { return "TSkeletalAnimation"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TSkeletalAnimation::ClassId || T3dAnimation::IsKindOf(id);
    }
    bool IsBaseKindOf(TClassId id) const override { return IsKindOf(id); }
    bool Load() override { return GetLoadState() == kLoaded; }
    float GetDuration() const override { return m_length; }
    void WriteMessage(TsProtoBuf::SkeletalAnimation* message) const override;
    bool Sample(const TSharedString& node, float time, TVec4* rotation, TVec3* translation,
                TVec3* scale) const override;
    float GetKeyRate() const override;

    // The rotation-key count of the first channel with at least two keys; 0 when none has two.
    int GetKeyCount() const;
    const std::vector<TAnimationChannel>& GetChannels() const { return m_channels; }

private:
    std::vector<TAnimationChannel> m_channels;
    float m_length;
};

// A channel with its translation and scale lists made as long as its rotation keys: missing keys repeat the
// last given one, or are (0, 0, 0) for translations and (1, 1, 1) for scales when none is given.
TSkeletalAnimation::TAnimationChannel
ReadAnimationChannel(const TsProtoBuf::SkeletalAnimation_AnimationChannel& message);
void WriteAnimationChannel(const TSkeletalAnimation::TAnimationChannel& channel,
                           TsProtoBuf::SkeletalAnimation_AnimationChannel* message);

// Builds the animation and registers it as base<name>.
std::shared_ptr<TAnimation> CreateSkeletalAnimationFromMessage(const TSharedString& baseName,
                                                               const TsProtoBuf::SkeletalAnimation& message);

// The asset as a 3D animation, or null (a 2D animation, any other asset, or null).
std::shared_ptr<T3dAnimation> AsT3dAnimation(const TAssetPtr& asset);
} // namespace TS50
