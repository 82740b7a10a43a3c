// One joint of a game model's skeleton: its rest pose, current pose and model-space transform.
#pragma once

#include "core/base/matrix.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

// Translations are relative to the parent; world holds the rotation block and the translation in column 3.
class TModelBone
{
public:
    // The parent is not owned; null makes a root.
    TModelBone(const TS50::TSharedString& name, TModelBone* parent) : m_name(name), m_parent(parent) {}

    const TS50::TSharedString& GetName() const { return m_name; }
    TModelBone* GetParent() const { return m_parent; }

    TS50::TSharedString m_name;
    TModelBone* m_parent;
    TS50::TMat4 m_world;
    TS50::TVec3 m_bindTranslation;
    TS50::TVec4 m_bindRotation;
    TS50::TVec4 m_worldRotation;
    TS50::TVec4 m_localRotation;
    TS50::TVec3 m_localTranslation;
};
