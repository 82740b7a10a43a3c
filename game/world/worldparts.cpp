// The world's parts in tick order.
#include "world/worldparts.h"

#include <algorithm>

bool TWorldParts::Register(const TWorldPartPtr& part)
{
    if (!part || std::find(m_parts.begin(), m_parts.end(), part) != m_parts.end())
        return false;
    m_parts.push_back(part);
    return true;
}

bool TWorldParts::Unregister(const TWorldPartPtr& part)
{
    const auto it = std::find(m_parts.begin(), m_parts.end(), part);
    if (it == m_parts.end())
        return false;
    m_parts.erase(it);
    return true;
}

void TWorldParts::Clear()
{
    m_parts.clear();
}

void TWorldParts::Tick(float elapsedSeconds)
{
    // A copy: a part may register or take out parts while it ticks.
    const std::vector<TWorldPartPtr> parts = m_parts;
    for (const TWorldPartPtr& part : parts)
        part->Tick(elapsedSeconds);
}

TWorldPartPtr TWorldParts::Find(const std::string& name) const
{
    for (const TWorldPartPtr& part : m_parts)
        if (part->GetName() == name)
            return part;
    return nullptr;
}
