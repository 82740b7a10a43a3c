// Stand-in of the animals the world holds until the animals land.
#include "animals/animalsstandin.h"

#include "core/gamestate/gamestate.h"
#include "economy/loot.h"
#include "world/lump.h"
#include "world/lumpmanager.h"
#include "world/world.h"

using namespace TS50;

// Gives the level's animals just enough behaviour to run: loading steps that finish at once, a
// stable that remembers its species and offline time, and a pet that returns and digs without
// walking. Digging passes straight through the lump, which fills a list of loot that the world
// then takes over. The pet's record supplies the skills used for it.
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
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    // The index starts at 0, so an empty stable also ends in the empty answer.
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

void TPet::StartDigging(TLump* lump)
{
    TWorld* world = TWorld::Get();
    if (!lump || !world)
        return;
    // Counted for each lump dug, even one that yields no loot.
    if (TGameState* state = TGameState::Get())
        state->SetStateInt("++LumpsDug", 0);
    lump->SetBeingDug();
    std::vector<TLoot*> loot;
    lump->DigUp(loot, *GetStats());
    // The world owns the loot from here; the stand-in throws it a little below the lump.
    const TVec2 from = lump->GetPosition();
    for (TLoot* found : loot)
    {
        world->AddLoot(found);
        found->Throw(from, TVec2(from.x, from.y + 40.0f), 200.0f, 0.0f, 1.0f);
    }
    // Comes last, after the loot and the starting point of the throw have been taken from the
    // lump.
    if (TLumpManager* lumps = world->GetLumpManager())
        lumps->Deactivate(lump);
}

int GetPetClimbHeight(const TPet* pet)
{
    return pet ? pet->GetStats()->GetClimbHeight() : 0;
}

int GetPetDigSkill(const TPet* pet)
{
    return pet ? pet->GetStats()->GetDigSkill() : 0;
}

