// The pet's Lua globals: its species, skills and experience, likes, collars and animations.
#include "animals/pet.h"

#include "animals/animallua.h"
#include "animals/animalstats.h"
#include "animals/petlibrary.h"
#include "common/scriptstate.h"
#include "core/script/luabind.h"
#include "economy/collarmodifier.h"

#include <vector>

using namespace TS50;

// Lets window scripts query and act on one pet. Registration binds global names to methods of this
// object, so the calls reach the pet that registered them, and it binds nothing when there is no
// script state. Most methods pass straight on to the animal record, which must be set by the time
// a script calls; likes and dislikes come from the pet library, and text goes out through
// AnimalLuaText.
void TPet::RegisterLuaApi()
{
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    BindLuaGlobal(L, "GetPetSpecies", this, &TPet::LuaGetSpecies);
    BindLuaGlobal(L, "GetPetHappinessXPPercent", this, &TPet::LuaCharmXpPercent);
    BindLuaGlobal(L, "GetPetClimbXPPercent", this, &TPet::LuaClimbXpPercent);
    BindLuaGlobal(L, "GetPetDigXPPercent", this, &TPet::LuaDigXpPercent);
    BindLuaGlobal(L, "NumCollarSlots", this, &TPet::LuaNumCollarSlots);
    BindLuaGlobal(L, "GetPetHappinessXPLevel", this, &TPet::LuaCharmLevel);
    BindLuaGlobal(L, "GetPetClimbXPLevel", this, &TPet::LuaClimbLevel);
    BindLuaGlobal(L, "GetPetDigXPLevel", this, &TPet::LuaDigLevel);
    BindLuaGlobal(L, "GetPetClimbHeight", this, &TPet::LuaClimbHeight);
    BindLuaGlobal(L, "GetPetDigSkill", this, &TPet::LuaDigSkill);
    BindLuaGlobal(L, "GetPetLikesStr", this, &TPet::LuaLikes);
    BindLuaGlobal(L, "GetPetDislikesStr", this, &TPet::LuaDislikes);
    BindLuaGlobal(L, "PlayPetAnimation", this, &TPet::LuaPlayAnimation);
    BindLuaGlobal(L, "GetPetCollar", this, &TPet::LuaGetCollar);
    BindLuaGlobal(L, "GetNewPetCollar", this, &TPet::LuaGetNewCollar);
    BindLuaGlobal(L, "GiveNewPetCollar", this, &TPet::LuaGiveNewCollar);
    BindLuaGlobal(L, "RemovePetCollar", this, &TPet::LuaRemoveCollar);
}

TSharedString TPet::LuaGetSpecies()
{
    return AnimalLuaText(m_record->GetSpeciesName());
}

// Scripts know this value as happiness XP, the record as charm. The record's fraction goes out
// unscaled, although the Lua name says percent.
float TPet::LuaCharmXpPercent()
{
    return m_record->GetCharmXpFraction();
}

float TPet::LuaClimbXpPercent()
{
    return m_record->GetClimbXpFraction();
}

float TPet::LuaDigXpPercent()
{
    return m_record->GetDigXpFraction();
}

int TPet::LuaNumCollarSlots()
{
    return m_record->GetCollarSlots();
}

int TPet::LuaCharmLevel()
{
    return m_record->GetCharmLevel();
}

int TPet::LuaClimbLevel()
{
    return m_record->GetClimbLevel();
}

int TPet::LuaDigLevel()
{
    return m_record->GetDigLevel();
}

int TPet::LuaClimbHeight()
{
    return m_record->GetClimbHeight();
}

int TPet::LuaDigSkill()
{
    return m_record->GetDigSkill();
}

// The species is all the library is given here, so nothing about the single pet enters the text.
TSharedString TPet::LuaLikes()
{
    return AnimalLuaText(TPetLibrary::GetInstance()->GetLikesText(GetSpecies()));
}

TSharedString TPet::LuaDislikes()
{
    return AnimalLuaText(TPetLibrary::GetInstance()->GetDislikesText(GetSpecies()));
}

void TPet::LuaPlayAnimation(int anim, int count)
{
    PlayAnim(anim, count);
}

TSharedString TPet::LuaGetCollar(int index)
{
    // The index counts from 0 in the list the record fills: with two collars, 0 and 1 give names,
    // while 2, -1 or an empty entry give empty text.
    std::vector<const TCollarModifier*> collars;
    m_record->GetCollars(collars);
    // A negative index names no collar either.
    if (index < 0 || static_cast<size_t>(index) >= collars.size() || !collars[size_t(index)])
        return AnimalLuaText(TSharedString());
    return AnimalLuaText(collars[size_t(index)]->GetName());
}

TSharedString TPet::LuaGetNewCollar()
{
    return AnimalLuaText(m_newCollar);
}

void TPet::LuaGiveNewCollar()
{
    // The pending name and slot are not cleared here, so GetNewPetCollar can still report the
    // collar after it was given.
    m_record->PutOnCollar(m_newCollar, m_newCollarSlot);
}

void TPet::LuaRemoveCollar(int index)
{
    m_record->RemoveCollar(index);
}
