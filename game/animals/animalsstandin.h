// Stand-in of the animals the world holds (pet, animal records, stable, zoo) until the animals land.
#pragma once

#include "animals/animalstats.h"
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

// An animal of the world; the stand-in loads no model and stands where it is put.
class TAnimal : public TAnimatedCharacter
{
public:
    // The stand-in owns a stable record of id 0 for the species at levels 0, or the record it is given.
    explicit TAnimal(const TS50::TSharedString& species)
        : m_stats(std::make_unique<TAnimalStats>(0, species, 0, 0, 0, false))
    {
    }
    explicit TAnimal(std::unique_ptr<TAnimalStats> stats) : m_stats(std::move(stats)) {}
    virtual ~TAnimal() = default;
    TAnimalStats* GetStats() { return m_stats.get(); }
    const TAnimalStats* GetStats() const { return m_stats.get(); }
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
    std::unique_ptr<TAnimalStats> m_stats;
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

// A wild animal at a point, owning its record; the stand-in loads no model.
class TWildAnimal : public TAnimal
{
public:
    TWildAnimal(int id, const TS50::TVec2& position, TAnimalStats* record)
        : TAnimal(std::unique_ptr<TAnimalStats>(record)), m_id(id)
    {
        SetPosition(position);
    }
    int GetId() const { return m_id; }

private:
    int m_id;
};

// The pet's climb height and dig skill from its record; 0 without a pet.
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
    bool HasSpecies(const TS50::TSharedString& species) const
    {
        for (const TS50::TSharedString& held : m_species)
            if (held == species)
                return true;
        return false;
    }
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
