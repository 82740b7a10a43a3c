// The player's stable: every owned animal record in stable order, the current pet, egg incubation and the
// stable's Lua globals.
#pragma once

#include "common/loadingstep.h"
#include "core/base/sharedstring.h"

#include <memory>
#include <vector>

class TAnimalStats;

// Owned by the world, a loading step after the player. Each record's id is its position plus 1; the size and
// the current index are saved as "stable_size" and "stable_current" whenever they change.
class TStable : public ILoadingStep
{
public:
    TStable();
    ~TStable() override;
    TStable(const TStable&) = delete;
    TStable& operator=(const TStable&) = delete;

    int GetWeight() override { return 1; }
    bool Load(int& units) override;

    // Null outside the list.
    TAnimalStats* GetAnimal(int index) const;
    // Null when the stable is empty.
    TAnimalStats* GetCurrentAnimal() const { return GetAnimal(m_current); }
    int GetCurrentIndex() const { return m_current; }
    int GetAnimalCount() const { return static_cast<int>(m_animals.size()); }
    void SetCurrent(int index);
    void AddAnimal(const TS50::TSharedString& species, int climbLevel, int digLevel, int charmLevel,
                   bool fromEgg);
    // The caller never removes the current pet.
    void RemoveAnimal(int index);
    int CountAvailable() const;
    int CountIncubating() const;
    bool HasSpecies(const TS50::TSharedString& species) const;
    void Update(int dtMs);
    // The time spent away: eggs hatch without their script callbacks.
    // The time away may be weeks: more than an int holds, and more than any egg needs.
    void AdvanceIncubation(unsigned elapsedMs);

    bool IsEveryPetOwned() const;
    bool IsEveryPetMaxed() const;
    bool IsPetLevelMaxed() const;

private:
    void RegisterLuaApi();
    void SaveSize() const;
    // Counts the incubation down by the time; true when it hatched now.
    static bool CountDown(TAnimalStats& record, int elapsedMs);
    static bool IsMaxed(const TAnimalStats& record);
    TAnimalStats* LuaAnimal(int index) const;

    bool LuaPetLevelMaxed() { return IsPetLevelMaxed(); }
    int LuaNumPets() { return GetAnimalCount(); }
    int LuaNumAvailablePets() { return CountAvailable(); }
    bool LuaEveryPetOwned() { return IsEveryPetOwned(); }
    bool LuaEveryPetMaxed() { return IsEveryPetMaxed(); }
    int LuaCurrentPetIndex() { return m_current; }
    TS50::TSharedString LuaSpecies(int index);
    float LuaDigPercent(int index);
    float LuaClimbPercent(int index);
    float LuaEnergyPercent(int index);
    TS50::TSharedString LuaDigText(int index);
    TS50::TSharedString LuaClimbText(int index);
    TS50::TSharedString LuaEnergyText(int index);
    TS50::TSharedString LuaBulletInfo(int index);
    TS50::TSharedString LuaPerkInfo(int index);

    std::vector<std::unique_ptr<TAnimalStats>> m_animals;
    int m_current = 0;
};
