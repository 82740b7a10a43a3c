// A key-framed skeletal animation of the game's models: one track per bone, evenly spaced frames.
#pragma once

#include "world/model/modeltrack.h"

#include "core/base/sharedstring.h"

#include <memory>
#include <vector>

class TModelSkeleton;

// Frames carry no times; the model instance decides the rate.
class TModelAnimation
{
public:
    explicit TModelAnimation(const TS50::TSharedString& name) : m_name(name) {}
    TModelAnimation(const TModelAnimation&) = delete;
    TModelAnimation& operator=(const TModelAnimation&) = delete;

    void AddTrack(std::unique_ptr<TModelTrack> track);
    // The rotation keys of the first track; 0 without tracks.
    int GetFrameCount() const;
    bool HasTrack(const TS50::TSharedString& boneName) const;
    // Poses the skeleton between frames a and b (blend t from a to b); a pair outside the animation leaves
    // the pose exactly as it was. Bones without a track keep their rest pose.
    void Apply(TModelSkeleton& skeleton, int a, int b, float t) const;

    int GetTrackCount() const { return static_cast<int>(m_tracks.size()); }
    const TModelTrack* GetTrack(int index) const;
    const TS50::TSharedString& GetName() const { return m_name; }
    void SetName(const TS50::TSharedString& name) { m_name = name; }

private:
    TS50::TSharedString m_name;
    std::vector<std::unique_ptr<TModelTrack>> m_tracks;
};
