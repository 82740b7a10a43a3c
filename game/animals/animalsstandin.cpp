// Stand-in of the animals the world holds until the animals land.
#include "animals/animalsstandin.h"

#include "animals/animalsfake.h"
#include "core/gamestate/gamestate.h"
#include "world/lump.h"
#include "world/lumpmanager.h"
#include "world/world.h"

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
    return m_current >= 0 && static_cast<size_t>(m_current) < m_species.size() ? m_species[size_t(m_current)]
                                                                                : TSharedString();
}

bool TZoo::Load(int& units)
{
    units = 1;
    return true;
}

void TZoo::Update(unsigned) {}

void TZoo::Draw(const TDrawParams&) {}

void TAnimalStats::AddHappiness(int amount)
{
    m_happiness += amount;
    m_happiness = m_happiness < 0 ? 0 : (m_happiness > kMaxHappiness ? kMaxHappiness : m_happiness);
}

int TAnimalStats::EatItem(const TSharedString&)
{
    AddHappiness(1);
    return 1;
}

void TPet::StartDigging(TLump* lump)
{
    TWorld* world = TWorld::Get();
    if (!lump || !world)
        return;
    if (TGameState* state = TGameState::Get())
        state->SetStateInt("++LumpsDug", 0);
    lump->SetBeingDug();
    std::vector<TLoot*> loot;
    lump->DigUp(loot, *GetStats());
    // The world owns the loot from here.
    for (TLoot* found : loot)
        world->AddLoot(found);
    if (TLumpManager* lumps = world->GetLumpManager())
        lumps->Deactivate(lump);
}

int GetPetClimbHeight(const TPet* pet)
{
    return pet ? pet->GetStats()->GetClimbLevel() : 0;
}

int GetPetDigSkill(const TPet* pet)
{
    return pet ? pet->GetStats()->GetDigLevel() : 0;
}

float TPetLibrary::GetPerkValue(int, int, int) const
{
    return 1.0f;
}

int TPetLibrary::RollDigFind(float, int count) const
{
    return count > 0 ? count : 0;
}
