// The key frames of one bone in a skeletal animation: a rotation and a translation per frame.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <algorithm>
#include <vector>

class TModelTrack
{
public:
    explicit TModelTrack(const TS50::TSharedString& boneName) : m_boneName(boneName) {}

    const TS50::TSharedString& GetBoneName() const { return m_boneName; }
    // Keys with both a rotation and a translation.
    int GetKeyCount() const { return static_cast<int>(std::min(m_rotations.size(), m_translations.size())); }
    void AddKey(const TS50::TVec4& rotation, const TS50::TVec3& translation)
    {
        m_rotations.push_back(rotation);
        m_translations.push_back(translation);
    }

    TS50::TSharedString m_boneName;
    std::vector<TS50::TVec4> m_rotations;
    std::vector<TS50::TVec3> m_translations;
};
