// The record of one animal: species, dig, climb and charm experience, happiness, incubation and collars,
// saved per user under its id at every change.
#pragma once

#include "animals/petspecies.h"
#include "core/base/sharedstring.h"
#include "core/render/texture.h"

#include <memory>
#include <vector>

class TCollarModifier;

// Stable records have ids 1, 2, 3 ...; wild records id 0 and are never saved. Levels are never
// stored: they follow from the experience through the pet library's tables.
class TAnimalStats
{
public:
    TAnimalStats(int id, const TS50::TSharedString& species, int climbLevel, int digLevel, int charmLevel,
                 bool wild);
    // Saves the record first.
    ~TAnimalStats();
    TAnimalStats(const TAnimalStats&) = delete;
    TAnimalStats& operator=(const TAnimalStats&) = delete;

    // A record from the saved keys; an unknown species loads as the library's first.
    static std::unique_ptr<TAnimalStats> Load(int id);
    void Save() const;
    void SetId(int id);
    int GetId() const { return m_id; }

    const TPetSpecies* GetSpecies() const { return m_species; }
    TS50::TSharedString GetSpeciesName() const;
    bool IsWild() const { return m_wild; }
    int GetDigLevel() const;
    int GetClimbLevel() const;
    int GetCharmLevel() const;
    bool IsDigMaxed() const;
    bool IsClimbMaxed() const;
    bool IsCharmMaxed() const;
    float GetDigXpFraction() const;
    float GetClimbXpFraction() const;
    float GetCharmXpFraction() const;
    int GetDigXp() const { return m_digXp; }
    int GetClimbXp() const { return m_climbXp; }
    int GetCharmXp() const { return m_charmXp; }
    int GetHappiness() const { return m_happiness; }
    int GetHappinessCounter() const { return m_happinessCounter; }
    int GetMaxHappiness() const;
    float GetHappinessFraction() const;
    bool IsHappinessFull() const;
    int GetDigSkill() const;
    int GetClimbHeight() const;
    int GetDigTime(int strength) const;
    float GetClimbTime(int height) const;
    float GetDamageMultiplier() const;
    float GetFruitDropChance() const;
    int GetIncubationLeft() const;
    float GetIncubationFraction() const;
    int GetLastCollarTime() const { return m_lastCollarTime; }
    int GetCollarSlots() const;
    void GetCollars(std::vector<const TCollarModifier*>& out) const;
    const TS50::TTexturePtr& GetHudTexture() const { return m_hudTexture; }

    void AddHappiness(int amount);
    void SetHappinessFraction(float fraction);
    void UpdateHappiness(int elapsedMs);
    // Takes one piece from the bag's slot; gain gets the happiness gained before the meter's top cut it.
    int Feed(const TS50::TSharedString& item, int slot, int* gain, int* reaction);
    int EatFruit(const TS50::TSharedString& item);
    bool AddDigXp(int strength);
    bool AddClimbXp(int height);
    bool AddCharmXp(int level);
    void PutOnCollar(const TS50::TSharedString& name, int slot);
    void RemoveCollar(int index);
    void StartIncubation();
    void CountDownIncubation(int elapsedMs);
    float ApplyCollars(int stat, float value) const;

    // Developer operations.
    void SetDigLevel(int level);
    void SetClimbLevel(int level);
    void SetCharmLevel(int level);
    bool RaiseDigLevel();
    bool RaiseClimbLevel();
    bool RaiseCharmLevel();

private:
    void OnLevelUp(bool dig, bool climb, bool charm);
    float XpFraction(int kind, int xp, int level, int highest) const;
    // Sets charm experience, keeping the meter's fraction.
    void SetCharmXpKeepingHappiness(int xp);

    const TPetSpecies* m_species = nullptr;
    bool m_wild;
    int m_id;
    int m_climbXp = 0;
    int m_digXp = 0;
    int m_happiness = 0;
    int m_happinessCounter = 0;
    int m_charmXp = 0;
    int m_incubationLeft = 0;
    int m_lastCollarTime = 0;
    std::vector<const TCollarModifier*> m_collars;
    TS50::TTexturePtr m_hudTexture;
};
