// The animation assets: the base of every 2D timeline and 3D animation, and container item names.
#pragma once

#include "core/asset/asset.h"
#include "core/base/sharedstring.h"
#include "core/base/vtlist.h"

#include <cstdint>

namespace TsProtoBuf
{
class SkeletalAnimation;
}

namespace TS50
{
struct T2dKeyFrame;

// An animation is an asset built complete by its reader; its name never changes (the timeline's name for
// 2D timelines, the item name in the container for 3D ones).
class TAnimation : public TAsset
{
public:
    static void ClassId();
    explicit TAnimation(const TSharedString& name) : m_name(name) {}

    TSharedString GetClassName() const override { return "TAnimation"; }
    bool IsKindOf(TClassId id) const override { return IsBaseKindOf(id); }
    // The animation base's own kind test; derived classes keep it and route IsKindOf through their own.
    virtual bool IsBaseKindOf(TClassId id) const
    {
        return id == &TAnimation::ClassId || TAsset::IsKindOf(id);
    }
    bool Load() override { return false; }
    // Length in seconds.
    virtual float GetDuration() const = 0;
    // Stores the animation into its message of a P3D file; only 3D animations have anything to store.
    virtual void WriteMessage(TsProtoBuf::SkeletalAnimation*) const {}

    const TSharedString& GetName() const { return m_name; }

private:
    const TSharedString m_name;
};

// The abstract 2D animation: a list of key frames and the default key-frame duration.
class T2dAnimation : public TAnimation
{
public:
    static void ClassId();
    explicit T2dAnimation(const TSharedString& name) : TAnimation(name) {}

    TSharedString GetClassName() const override { return "T2dAnimation"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &T2dAnimation::ClassId || TAnimation::IsBaseKindOf(id);
    }
    bool IsBaseKindOf(TClassId id) const override { return IsKindOf(id); }

    virtual TVtList<T2dKeyFrame>& GetKeyFrames() = 0;
    virtual const TVtList<T2dKeyFrame>& GetKeyFrames() const = 0;
    // Milliseconds.
    virtual int32_t GetFrameTime() const = 0;
};

// The item part of a container asset name "base<item>": "walk" for "3d/pet.p3d<walk>"; empty when the name
// has no "<", no ">" after it, or nothing between them.
TSharedString GetContainerItemName(const TSharedString& name);
} // namespace TS50
