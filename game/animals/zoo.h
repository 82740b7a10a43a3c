// The level's wild-animal spawner: spawn types and points, the animals they keep alive, quest animals and the
// coos in flight.
#pragma once

#include "common/loadingstep.h"
#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <list>
#include <map>
#include <memory>
#include <vector>

class ITutorialTarget;
class TAnimal;
class TCooProjectile;
class TWildAnimal;
namespace TS34
{
class TXmlNode;
}

// One row of the level's "petspawns.xml": the species a point of this type spawns, with their weights.
struct TSpawnType
{
    TS50::TSharedString name;
    std::vector<TS50::TSharedString> species;
    std::vector<int> weights;
};

// One "pet" element of the layout's "pets" section, with the animal it keeps alive.
struct TSpawnPoint
{
    TS50::TVec2 position;
    TS50::TSharedString type;
    int lifeTimer = 20000;
    int minLevel = 0;
    int maxLevel = 0;
    std::unique_ptr<TWildAnimal> animal;

    TSpawnPoint();
    ~TSpawnPoint();
};

// Owned by the world, a loading step after the lumps. The whole spawner runs only while the user's
// preference "zoo_enabled" is 1; quest animals move either way. Ids are never reused within a level.
class TZoo : public ILoadingStep
{
public:
    TZoo();
    ~TZoo() override;
    TZoo(const TZoo&) = delete;
    TZoo& operator=(const TZoo&) = delete;

    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void Update(int dtMs);
    // The world's "animals" feature switch.
    void Enable();
    bool IsEnabled() const { return m_enabled; }
    // Hides the spawned animals outside the view's margin, by the view's top-left world point.
    void CullAnimals(const TS50::TVec2& view);
    void DrawCoos(const TS50::TDrawParams& view);

    void LaunchCoo(TAnimal* pet, TAnimal* target, bool crit);
    bool IsCooInvolving(const TAnimal* animal) const;
    void RemoveCoosOf(const TAnimal* animal);
    void OnBefriended(TWildAnimal* animal);
    TWildAnimal* FindSpawned(int id) const;
    void GetTutorialTargets(std::vector<ITutorialTarget*>& out, int level) const;

    // Quest animals: placed standing, never wandering.
    int SpawnAnimal(const TS50::TSharedString& species, const TS50::TVec2& position);
    TWildAnimal* FindAnimal(int id) const;
    void RemoveAnimal(int id);

    void LoadSpawnTypes(const TS50::TSharedString& level);
    void LoadSpawnPoints(const TS34::TXmlNode* section);
    void FillSpawns();
    bool SpawnOne();

    int GetMaxSpawns() const { return m_maxSpawns; }
    int GetSpawnInterval() const { return m_spawnInterval; }
    int GetSpawnTimer() const { return m_spawnTimer; }
    const std::vector<std::unique_ptr<TSpawnPoint>>& GetFreePoints() const { return m_freePoints; }
    const std::vector<std::unique_ptr<TSpawnPoint>>& GetActiveSpawns() const { return m_activeSpawns; }
    const std::map<TS50::TSharedString, std::unique_ptr<TSpawnType>>& GetSpawnTypes() const
    {
        return m_spawnTypes;
    }
    const std::list<std::unique_ptr<TWildAnimal>>& GetQuestAnimals() const { return m_questAnimals; }
    const std::list<std::unique_ptr<TCooProjectile>>& GetCoos() const { return m_coos; }
    int GetNextId() const { return m_nextId; }
    int GetLastBefriendTime() const { return m_lastBefriendTime; }
    int GetLastCooTime() const { return m_lastCooTime; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    void Despawn(size_t activeIndex);
    void LuaPlayAnimation(int id, int anim, int count);

    int m_maxSpawns = 0;
    int m_spawnInterval = 0;
    int m_spawnTimer = 0;
    std::vector<std::unique_ptr<TSpawnPoint>> m_freePoints;
    std::vector<std::unique_ptr<TSpawnPoint>> m_activeSpawns;
    std::map<TS50::TSharedString, std::unique_ptr<TSpawnType>> m_spawnTypes;
    std::list<std::unique_ptr<TWildAnimal>> m_questAnimals;
    std::list<std::unique_ptr<TCooProjectile>> m_coos;
    // Ids start at 1: the quests read 0 as "no animal".
    int m_nextId = 1;
    int m_lastBefriendTime = 0;
    int m_lastCooTime = 0;
    bool m_enabled = false;
};
