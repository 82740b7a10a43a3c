// The pet library: the tuning, level tables, species and befriend loot of "config/pets.xml", and the game's
// rules that read them.
#pragma once

#include "animals/petspecies.h"
#include "common/loadingstep.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <map>
#include <memory>
#include <vector>

class TInventory;
class TLoot;
class TXmlSpreadsheet;

// Skill kinds, the indexes of the level tables.
enum EPetSkill
{
    kSkillDig = 0,
    kSkillClimb = 1,
    kSkillCharm = 2,
};

// One library for the whole run: a loading step of the start-up window (one call reads the workbook), only
// read afterwards. Animal records keep plain pointers to its species, so it outlives every animal.
// Levels are 0-based indexes computed from experience.
class TPetLibrary : public ILoadingStep
{
public:
    static constexpr const char* kWorkbook = "config/pets.xml";

    static TPetLibrary* GetInstance();
    // The instance when there is one; never makes one.
    static TPetLibrary* Peek();
    static void DestroyInstance();

    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void LoadAll();

    // Species, by exact name in ascending order.
    const TPetSpecies* FindSpecies(const TS50::TSharedString& name) const;
    TS50::TSharedString GetFirstSpeciesName() const;
    int CountSpecies(bool onlyMedal) const;
    void CopySpecies(std::map<TS50::TSharedString, const TPetSpecies*>& out) const;

    // Levels of a skill kind.
    int GetLevel(int kind, int xp) const;
    int GetLevelThreshold(int kind, int level) const;
    int GetLevelSpan(int kind, int level) const;
    int GetMaxDigLevel() const { return m_maxDigLevel - 1; }
    int GetMaxClimbLevel() const { return m_maxClimbLevel - 1; }
    int GetMaxHappinessLevel() const { return m_maxHappinessLevel - 1; }
    static int LevelOf(int level) { return level; }
    int GetDigStrength(int level) const;
    int GetClimbHeight(int level) const;
    int GetDigLevelForStrength(int strength) const;
    int GetClimbLevelForHeight(int height) const;
    int GetIncubationTime(int charmLevel) const;
    int GetCharmXpReward(int level, float happiness) const;
    int GetDigXpReward(int level, float happiness) const;
    int GetClimbXpReward(int level, float happiness) const;
    int GetCollarSlots(int charmLevel) const;

    // Happiness bands and moods, by happiness fraction (0..1).
    int GetHappinessBand(float fraction) const;
    float GetUnhappyXpScale(float fraction) const;
    float GetMissChance(float fraction) const;
    float GetDigNothingChance(float fraction) const;
    float GetFruitDropChance(float fraction) const;
    int GetTiredTime(float fraction) const;
    int GetTiredIdleTime(float fraction) const;
    int ApplyDigNothingChance(float fraction, int count) const;
    int GetMaxHappiness(bool wild, const TPetSpecies* species, int level) const;
    // Milliseconds per happiness point; 0 means the meter never drains.
    int GetHappinessDecayTime(bool wild, const TPetSpecies* species, int level) const;

    // Speeds and times.
    float GetBaseSpeed() const { return m_speed; }
    float GetAttackSpeed() const { return m_attackSpeed; }
    float GetWildDamageMultiplier() const { return m_wildDamageMultiplier; }
    float GetClimbTime(int climbLevel, int height, float base) const;
    int GetDigTime(int digLevel, int strength, int base) const;

    float GetPerkValue(int perk, int level, int maxLevel) const;

    // Food and texts.
    int GetFoodValue(const TPetSpecies* species, const TS50::TSharedString& item, int* reaction) const;
    TS50::TSharedString GetLikesText(const TPetSpecies* species) const;
    TS50::TSharedString GetDislikesText(const TPetSpecies* species) const;
    TS50::TSharedString DescribeSpecies(const TPetSpecies* species) const;

    // Befriend loot: the new loot is the caller's.
    void RollLoot(std::vector<TLoot*>& list, int lootLevel, int petDig, int petClimb, int petCharm,
                  int maxCharm, int perk, const TS50::TVec2& position, const TPetSpecies* species,
                  const TInventory* inventory) const;
    void FillInLootList(std::vector<TLoot*>& list, int count, const TS50::TSharedString& name, int baseLevel,
                        int dig, int climb, int charm, const TS50::TVec2& position,
                        const TPetSpecies* species) const;
    const std::vector<TPetLootLevel>& GetLootLevels() const { return m_loot; }

    // Developer operations of the cheat console.
    void AddAllSpeciesToStable();
    void ExportSpeciesIcons();

    // The other globals, for the animals that read them.
    int GetBefriendedLifetime() const { return m_befriendedLifetime; }
    int GetBefriendWarning() const { return m_befriendWarning; }
    const std::vector<int>& GetCollarLevels() const { return m_collarLevels; }
    float GetLikesMultiplier() const { return m_likesMultiplier; }
    float GetDislikesMultiplier() const { return m_dislikesMultiplier; }
    float GetEggFactor(int kind, bool high) const;

    static void ParseIntList(const TS50::TSharedString& text, std::vector<int>& out);
    static void ParseFloatList(const TS50::TSharedString& text, std::vector<float>& out);
    static void ParsePercentList(const TS50::TSharedString& text, std::vector<float>& out);

private:
    void Clear();
    void LoadGlobals(TXmlSpreadsheet& book);
    void LoadLevels(TXmlSpreadsheet& book);
    void LoadLoot(TXmlSpreadsheet& book);
    void LoadSpecies(TXmlSpreadsheet& book);
    void LoadSpeciesLevels(TXmlSpreadsheet& book, TPetSpecies& species);
    void CheckEggs() const;
    int GetReward(const std::vector<int>& list, int level, float happiness) const;
    static float BandEntry(const std::vector<float>& list, int band, float empty);
    const TPetLootLevel* GetLootLevel(int level) const;

    std::map<TS50::TSharedString, std::unique_ptr<TPetSpecies>> m_species;

    // Level tables; thresholds by skill kind.
    std::vector<int> m_thresholds[3];
    std::vector<int> m_digStrengths, m_climbHeights;
    std::vector<int> m_charmRewards, m_digRewards, m_climbRewards;
    std::vector<int> m_incubationTimes;

    // Globals.
    float m_speed = 0.0f;
    float m_attackSpeed = 0.0f;
    float m_wildHappinessMultiplier = 0.0f;
    float m_wildDamageMultiplier = 0.0f;
    int m_maxHappinessLevel = 0;
    int m_maxDigLevel = 0;
    int m_maxClimbLevel = 0;
    std::vector<float> m_unhappyPercent;
    std::vector<float> m_unhappyXpScale;
    std::vector<float> m_fruitDropChance;
    std::vector<float> m_digNothingChance;
    std::vector<float> m_missChance;
    std::vector<int> m_minTiredTime, m_maxTiredTime, m_tiredIdleTime;
    std::vector<float> m_perks[6];
    // Egg factors by skill kind: minimum and maximum.
    float m_eggMin[3] = {0.0f, 0.0f, 0.0f};
    float m_eggMax[3] = {0.0f, 0.0f, 0.0f};
    float m_likesMultiplier = 0.0f;
    float m_dislikesMultiplier = 0.0f;
    int m_befriendedLifetime = 0;
    int m_befriendWarning = 0;
    std::vector<float> m_digTimePercents;
    std::vector<float> m_climbSpeedPercents;
    std::vector<int> m_collarLevels;
    int m_climbSlow = 0, m_climbMed = 0, m_climbFast = 0;
    int m_digSlow = 0, m_digMed = 0, m_digFast = 0;
    std::vector<int> m_charmLevels, m_energyLevels;
    int m_maxSpawns = 0, m_spawnTime = 0;
    float m_agroLeash = 0.0f;

    std::vector<TPetLootLevel> m_loot;
};
