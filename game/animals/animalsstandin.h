// Stand-in of the animals the world holds (pet, animal records, stable, zoo) until the animals land.
#pragma once

#include "characters/animatedcharacter.h"
#include "core/base/drawparams.h"
#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "shell/loadingstep.h"

#include <memory>
#include <vector>

class TLump;
class TTree;

// An animal's record: its species name, happiness and three skill levels (each at most kMaxLevel).
class TAnimalStats
{
public:
    static constexpr int kMaxLevel = 5;
    static constexpr int kMaxHappiness = 100;
    explicit TAnimalStats(const TS50::TSharedString& species) : m_species(species) {}
    const TS50::TSharedString& GetSpeciesName() const { return m_species; }

    // Clamped to 0..1 of the maximum happiness, truncated.
    void SetHappinessFraction(float fraction);
    int GetHappiness() const { return m_happiness; }
    void SetClimbLevel(int level) { m_climb = ClampLevel(level); }
    void SetDigLevel(int level) { m_dig = ClampLevel(level); }
    void SetCharmLevel(int level) { m_charm = ClampLevel(level); }
    bool LevelUpDig() { return LevelUp(m_dig); }
    bool LevelUpClimb() { return LevelUp(m_climb); }
    bool LevelUpCharm() { return LevelUp(m_charm); }
    int GetClimbLevel() const { return m_climb; }
    float GetHappinessFraction() const { return float(m_happiness) / float(kMaxHappiness); }
    // Clamped to 0 and the maximum.
    void AddHappiness(int amount);
    // The stand-in eats no picked fruit (chance 0) unless a test sets one; eating answers a food value of 1.
    float GetEatChance() const { return m_eatChance; }
    void SetEatChance(float chance) { m_eatChance = chance; }
    int EatItem(const TS50::TSharedString& name);
    // The stand-in counts the trees climbed for experience.
    void AddClimbXP(int treeHeight) { m_climbXP += treeHeight; }
    int GetClimbXP() const { return m_climbXP; }
    // The species record's dig offset, extra climb height and stable perk: none in the stand-in.
    float GetDigOffset() const { return 0.0f; }
    int GetExtraClimbHeight() const { return 0; }
    int GetStablePerk() const { return 0; }
    int GetDigLevel() const { return m_dig; }
    int GetCharmLevel() const { return m_charm; }

private:
    static int ClampLevel(int level) { return level < 0 ? 0 : (level > kMaxLevel ? kMaxLevel : level); }
    static bool LevelUp(int& level)
    {
        if (level >= kMaxLevel)
            return false;
        ++level;
        return true;
    }

    TS50::TSharedString m_species;
    int m_happiness = kMaxHappiness / 2;
    int m_climb = 0, m_dig = 0, m_charm = 0;
    float m_eatChance = 0.0f;
    int m_climbXP = 0;
};

// An animal of the world; the stand-in loads no model and stands where it is put.
class TAnimal : public TAnimatedCharacter
{
public:
    explicit TAnimal(const TS50::TSharedString& species) : m_stats(species) {}
    virtual ~TAnimal() = default;
    TAnimalStats* GetStats() { return &m_stats; }
    const TAnimalStats* GetStats() const { return &m_stats; }
    const TS50::TVec2& GetPosition() const { return m_position; }
    void SetPosition(const TS50::TVec2& position) { m_position = position; }
    // Where it walks to: the stand-in never walks.
    TS50::TVec2 GetGoalPosition() const { return m_position; }
    void PlayAction(int action, int loops) { m_action = action, m_actionLoops = loops; }
    int GetAction() const { return m_action; }
    // The stand-in stands in a 40 x 40 box on its feet, scaled about its centre.
    bool HitTest(const TS50::TPoint& point, float scale) const
    {
        const float half = 20.0f * scale;
        const float cx = m_position.x, cy = m_position.y - 20.0f;
        return float(point.x) >= cx - half && float(point.x) < cx + half && float(point.y) >= cy - half &&
               float(point.y) < cy + half;
    }

private:
    TAnimalStats m_stats;
    TS50::TVec2 m_position;
    int m_action = 0;
    int m_actionLoops = -1;
};

// The player's active pet: a target it goes for and its return to the player.
class TPet : public TAnimal
{
public:
    using TAnimal::TAnimal;
    // The stand-in keeps the tree it was sent to climb.
    void StartClimbing(TTree* tree) { m_climbing = tree; }
    TTree* GetClimbingTree() const { return m_climbing; }
    // The stand-in digs at once: "++LumpsDug", the lump's loot goes to the world and the lump manager
    // deactivates the lump.
    void StartDigging(TLump* lump);
    void SetTarget(TAnimal* target) { m_target = target; }
    TAnimal* GetTarget() const { return m_target; }
    // With the teleport flag the pet is placed beside the owner at once.
    void ReturnToOwner(bool teleport, const TS50::TVec2& owner);
    int GetReturnCount() const { return m_returns; }
    void Update(unsigned dtMs) { m_updatedMs += dtMs; }
    unsigned GetUpdatedMs() const { return m_updatedMs; }
    // The pace the player walks at, pixels per second.
    float GetWalkSpeed() const { return 150.0f; }
    int GetEngagementDistance() const { return 40; }
    // The stand-in only remembers what it was fed from which slot.
    void FeedItem(const TS50::TSharedString& item, int slot) { m_fed = item, m_fedSlot = slot; }
    const TS50::TSharedString& GetLastFed() const { return m_fed; }
    int GetLastFedSlot() const { return m_fedSlot; }

private:
    TAnimal* m_target = nullptr;
    TTree* m_climbing = nullptr;
    int m_returns = 0;
    unsigned m_updatedMs = 0;
    TS50::TSharedString m_fed;
    int m_fedSlot = -1;
};

// The pet's climb height and dig skill: its climb and dig levels in the stand-in; 0 without a pet.
int GetPetClimbHeight(const TPet* pet);
int GetPetDigSkill(const TPet* pet);

// The player's stable: the species of its animals and the current one.
class TStable : public ILoadingStep
{
public:
    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void Update(unsigned dtMs);
    void ApplyOfflineTime(unsigned ms);
    // The current animal's species; empty without animals.
    TS50::TSharedString GetCurrentSpecies() const;
    void AddAnimal(const TS50::TSharedString& species) { m_species.push_back(species); }
    // The skill levels and egg flag are not kept by the stand-in.
    void AddAnimal(const TS50::TSharedString& species, int, int, int, bool) { m_species.push_back(species); }
    void SetCurrent(int index) { m_current = index; }
    int GetAnimalCount() const { return static_cast<int>(m_species.size()); }
    unsigned GetOfflineTime() const { return m_offline; }

private:
    std::vector<TS50::TSharedString> m_species;
    int m_current = 0;
    unsigned m_offline = 0;
};

// The wild-animal spawner of the level; the stand-in spawns none.
class TZoo : public ILoadingStep
{
public:
    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void Update(unsigned dtMs);
    void Draw(const TS50::TDrawParams& view);
    void Enable() { m_enabled = true; }
    bool IsEnabled() const { return m_enabled; }
    void SetViewPosition(const TS50::TVec2& scroll) { m_view = scroll; }
    const TS50::TVec2& GetViewPosition() const { return m_view; }

private:
    TS50::TVec2 m_view;
    bool m_enabled = false;
};
