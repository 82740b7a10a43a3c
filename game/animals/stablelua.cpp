// The stable's Lua globals: its pets, their meters and texts, and what each species brings.
#include "animals/stable.h"

#include "animals/animallua.h"
#include "animals/animalstats.h"
#include "animals/petlibrary.h"
#include "common/scriptstate.h"
#include "core/base/application.h"
#include "core/files/stringtable.h"
#include "core/script/luabind.h"

using namespace TS50;

namespace
{
// Gives the window scripts a view of the stable through global functions bound to the stable
// object. Those about one animal take a stable index, look the record up through a range-checked
// getter and fall back to empty text or 0 when there is none. Texts for people come from the
// string table, and all returned text passes through AnimalLuaText. Nothing here changes the
// stable.
TStringTable* Strings()
{
    return GetApplication() ? GetApplication()->GetStringTable() : nullptr;
}

// The number is handed over as text for the string to include. Without a string table the label is
// empty.
TSharedString Label(const char* label, int value)
{
    TStringTable* strings = Strings();
    return strings ? strings->GetString(label, TSharedString::Printf("%d", value)) : TSharedString();
}
} // namespace

void TStable::RegisterLuaApi()
{
    // Called from the constructor, so the window script state must exist by then; otherwise no
    // global is bound.
    lua_State* L = GetWindowScriptState();
    if (!L)
        return;
    // The quoted names are what scripts call, so renaming one here breaks its callers, while the
    // methods behind them can be renamed freely.
    BindLuaGlobal(L, "PetLevelMaxed", this, &TStable::LuaPetLevelMaxed);
    BindLuaGlobal(L, "NumPets", this, &TStable::LuaNumPets);
    BindLuaGlobal(L, "NumAvailablePets", this, &TStable::LuaNumAvailablePets);
    BindLuaGlobal(L, "EveryPetOwned", this, &TStable::LuaEveryPetOwned);
    BindLuaGlobal(L, "EveryPetMaxed", this, &TStable::LuaEveryPetMaxed);
    BindLuaGlobal(L, "GetCurrentPetIndex", this, &TStable::LuaCurrentPetIndex);
    BindLuaGlobal(L, "GetStableAnimalSpecies", this, &TStable::LuaSpecies);
    BindLuaGlobal(L, "GetDigMeterPercent", this, &TStable::LuaDigPercent);
    BindLuaGlobal(L, "GetClimbMeterPercent", this, &TStable::LuaClimbPercent);
    BindLuaGlobal(L, "GetEnergyMeterPercent", this, &TStable::LuaEnergyPercent);
    BindLuaGlobal(L, "GetDigMeterText", this, &TStable::LuaDigText);
    BindLuaGlobal(L, "GetClimbMeterText", this, &TStable::LuaClimbText);
    BindLuaGlobal(L, "GetEnergyMeterText", this, &TStable::LuaEnergyText);
    BindLuaGlobal(L, "GetStableAnimalBulletInfo", this, &TStable::LuaBulletInfo);
    BindLuaGlobal(L, "GetStableAnimalPerkInfo", this, &TStable::LuaPerkInfo);
}

// The scripts pass stable indexes as they are; a bad one answers "" or 0 instead of reaching past the list.
TAnimalStats* TStable::LuaAnimal(int index) const
{
    return GetAnimal(index);
}

TSharedString TStable::LuaSpecies(int index)
{
    TAnimalStats* record = LuaAnimal(index);
    return AnimalLuaText(record ? record->GetSpeciesName() : TSharedString());
}

// The record's fraction is passed on unscaled, despite "Percent" in the name; the climb and energy
// versions do the same.
float TStable::LuaDigPercent(int index)
{
    TAnimalStats* record = LuaAnimal(index);
    return record ? record->GetDigXpFraction() : 0.0f;
}

float TStable::LuaClimbPercent(int index)
{
    TAnimalStats* record = LuaAnimal(index);
    return record ? record->GetClimbXpFraction() : 0.0f;
}

// Energy in the script names means the charm values of the record, here and in LuaEnergyText.
float TStable::LuaEnergyPercent(int index)
{
    TAnimalStats* record = LuaAnimal(index);
    return record ? record->GetCharmXpFraction() : 0.0f;
}

// Levels count from 0 in the record and from 1 on screen, so level 0 reads as 1.
TSharedString TStable::LuaDigText(int index)
{
    TAnimalStats* record = LuaAnimal(index);
    return AnimalLuaText(record ? Label("pet_hud_dig", record->GetDigLevel() + 1) : TSharedString());
}

// The climb height is shown as it is, without the 1 added to the dig and charm levels.
TSharedString TStable::LuaClimbText(int index)
{
    TAnimalStats* record = LuaAnimal(index);
    return AnimalLuaText(record ? Label("pet_hud_climb", record->GetClimbHeight()) : TSharedString());
}

TSharedString TStable::LuaEnergyText(int index)
{
    TAnimalStats* record = LuaAnimal(index);
    return AnimalLuaText(record ? Label("pet_hud_befriend", record->GetCharmLevel() + 1) : TSharedString());
}

TSharedString TStable::LuaBulletInfo(int index)
{
    TAnimalStats* record = LuaAnimal(index);
    return AnimalLuaText(record ? TPetLibrary::GetInstance()->DescribeSpecies(record->GetSpecies())
                                : TSharedString());
}

TSharedString TStable::LuaPerkInfo(int index)
{
    // Indexed by the species' perk number, so the order matters: perk 2 gives "perk_flowerseed".
    static const char* const kPerkLabels[] = {"perk_egg",       "perk_gem",   "perk_flowerseed",
                                              "perk_sellscale", "perk_metal", "perk_friendshipscale"};
    TAnimalStats* record = LuaAnimal(index);
    const TPetSpecies* species = record ? record->GetSpecies() : nullptr;
    TStringTable* strings = Strings();
    // The bound 5 is the last index of the table above, so the two must change together. A perk
    // outside 0 to 5, such as -1, answers with empty text.
    if (!species || !strings || species->perk < 0 || species->perk > 5)
        return AnimalLuaText(TSharedString());
    return AnimalLuaText(strings->GetString(kPerkLabels[species->perk]));
}
