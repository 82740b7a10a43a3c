// Skeletal animations of the game's models: tracks and posing a skeleton between two frames.
#include "world/model/modelanimation.h"

#include "world/model/modelquat.h"
#include "world/model/modelskeleton.h"

#include <algorithm>

using namespace TS50;

// Holds the tracks of one animation and writes a blended pair of frames into a skeleton's local
// bone pose. Apply resets the skeleton, matches each track to a bone by name and interpolates
// between two of its keys; updating the bones afterwards is left to the caller. The first track
// added sets the frame count, so the order of AddTrack calls matters. A null track is dropped,
// which lets the other methods dereference every entry.
void TModelAnimation::AddTrack(std::unique_ptr<TModelTrack> track)
{
    if (track)
        m_tracks.push_back(std::move(track));
}

int TModelAnimation::GetFrameCount() const
{
    return m_tracks.empty() ? 0 : static_cast<int>(m_tracks[0]->m_rotations.size());
}

bool TModelAnimation::HasTrack(const TSharedString& boneName) const
{
    return std::any_of(m_tracks.begin(), m_tracks.end(),
                       [&](const auto& track) { return track->m_boneName == boneName; });
}

const TModelTrack* TModelAnimation::GetTrack(int index) const
{
    return index >= 0 && index < GetTrackCount() ? m_tracks[size_t(index)].get() : nullptr;
}

void TModelAnimation::Apply(TModelSkeleton& skeleton, int a, int b, float t) const
{
    const int n = GetFrameCount();
    if (a < 0 || a >= n || b < 0 || b >= n)
        return;
    // Must come before the tracks: they write only the bones they name, and the rest would keep
    // the previous pose.
    skeleton.ResetPose();
    for (const auto& track : m_tracks)
    {
        TModelBone* bone = skeleton.FindBone(track->m_boneName);
        // A track without keys has nothing to pose; a shorter track holds its last key.
        const int keys = track->GetKeyCount();
        if (!bone || keys == 0)
            continue;
        if (keys < 2)
        {
            bone->m_localRotation = track->m_rotations[0];
            bone->m_localTranslation = track->m_translations[0];
            continue;
        }
        // With 5 keys the pair (7, 8) becomes (4, 4), so t no longer matters.
        const size_t ka = size_t(std::min(a, keys - 1)), kb = size_t(std::min(b, keys - 1));
        QuatSlerp(bone->m_localRotation, track->m_rotations[ka], track->m_rotations[kb], t);
        const TVec3& from = track->m_translations[ka];
        const TVec3& to = track->m_translations[kb];
        bone->m_localTranslation =
            TVec3(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), from.z + t * (to.z - from.z));
    }
}
