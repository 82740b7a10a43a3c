// Stand-in of the animals the world holds until the animals land.
#include "animals/animalsstandin.h"

using namespace TS50;

void TAnimalStats::SetHappinessFraction(float fraction)
{
    fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    m_happiness = static_cast<int>(fraction * static_cast<float>(kMaxHappiness));
}

void TPet::ReturnToOwner(bool teleport, const TVec2& owner)
{
    ++m_returns;
    if (teleport)
        SetPosition(TVec2(owner.x + 40.0f, owner.y));
}

bool TStable::Load(int& units)
{
    units = 1;
    return true;
}

void TStable::Update(unsigned) {}

void TStable::ApplyOfflineTime(unsigned ms)
{
    m_offline = ms;
}

TSharedString TStable::GetCurrentSpecies() const
{
    return m_species.empty() ? TSharedString() : m_species.front();
}

bool TZoo::Load(int& units)
{
    units = 1;
    return true;
}

void TZoo::Update(unsigned) {}

void TZoo::Draw(const TDrawParams&) {}
