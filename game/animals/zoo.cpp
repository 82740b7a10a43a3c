// The zoo: loading the spawn settings, types and points, spawning, ageing and culling wild animals, quest
// animals and coos.
#include "animals/zoo.h"

#include "animals/animalkeys.h"
#include "animals/animallink.h"
#include "animals/animalstats.h"
#include "animals/cooprojectile.h"
#include "animals/petlibrary.h"
#include "animals/wildanimal.h"
#include "common/gameutils.h"
#include "common/scriptstate.h"
#include "common/spreadsheet.h"
#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/base/log.h"
#include "core/files/xmlnode.h"
#include "core/script/luabind.h"

using namespace TS50;
using TS34::TXmlNode;

TSpawnPoint::TSpawnPoint() = default;
TSpawnPoint::~TSpawnPoint() = default;

TZoo::TZoo()
{
    TUserSettings* settings = TUserSettings::Get();
    m_enabled = settings && settings->GetIntPreference(animalkeys::kZooEnabled, 0) == 1;
}

TZoo::~TZoo()
{
    ReleaseLuaBindings(this);
    // The coos point at the animals, so they go first.
    m_coos.clear();
    m_questAnimals.clear();
    m_activeSpawns.clear();
    m_freePoints.clear();
    m_spawnTypes.clear();
}

bool TZoo::Load(int& units)
{
    units = 1;
    IAnimalLink* link = GetAnimalLink();
    const TXmlNode* setup = link ? link->GetLevelSetup() : nullptr;
    if (const TXmlNode* animals = setup ? setup->FindChild("animals") : nullptr)
    {
        m_maxSpawns = animals->GetChildValue("maxspawns").ToInt();
        m_spawnInterval = animals->GetChildValue("spawntime").ToInt() * 1000;
    }
    m_spawnTimer = m_spawnInterval;
    RegisterLuaApi();
    LoadSpawnTypes(link ? link->GetLevel() : TSharedString());
    LoadSpawnPoints(link ? link->GetLayoutSection("pets") : nullptr);
    if (m_enabled)
        FillSpawns();
    return true;
}

void TZoo::LoadSpawnTypes(const TSharedString& level)
{
    TXmlSpreadsheet book(TSharedString("levels/") + level + "/petspawns.xml");
    if (book.GetSheetCount() == 0)
        return;
    book.SelectSheet(book.GetSheetName(0));
    while (book.NextRow())
    {
        auto type = std::make_unique<TSpawnType>();
        book.SetColumn(0);
        type->name = book.GetCell("");
        while (book.NextCell())
        {
            const TSharedString cell = book.GetCell("");
            const int dash = cell.FindChar('-');
            if (dash < 0)
                continue;
            type->species.push_back(cell.Substring(0, dash));
            type->weights.push_back(cell.Substring(dash + 1).ToInt());
        }
        // A later row of the same name replaces the earlier type.
        m_spawnTypes[type->name] = std::move(type);
    }
}

void TZoo::LoadSpawnPoints(const TXmlNode* section)
{
    for (size_t i = 0; section && i < section->GetChildCount(); ++i)
    {
        const TXmlNode* element = section->GetChild(i);
        if (element->GetName() != "pet")
            continue;
        auto point = std::make_unique<TSpawnPoint>();
        point->position = TVec2(element->GetChildValue("x").ToFloat(), element->GetChildValue("y").ToFloat());
        point->type = element->GetChildValue("type");
        point->minLevel = element->GetChildValue("minlevel").ToInt();
        point->maxLevel = element->GetChildValue("maxlevel").ToInt();
        m_freePoints.push_back(std::move(point));
    }
}

void TZoo::Enable()
{
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(animalkeys::kZooEnabled, 1, false);
    m_enabled = true;
    FillSpawns();
}

void TZoo::FillSpawns()
{
    while (!m_freePoints.empty() && static_cast<int>(m_activeSpawns.size()) < m_maxSpawns)
        if (!SpawnOne())
            break;
}

bool TZoo::SpawnOne()
{
    if (m_maxSpawns < 1 || m_freePoints.empty())
        return false;
    const size_t i = RandomBelow(static_cast<uint32_t>(m_freePoints.size()));
    TSpawnPoint& point = *m_freePoints[i];
    const auto found = m_spawnTypes.find(point.type);
    if (found == m_spawnTypes.end())
    {
        LogMessage("ERROR: Trying to spawn pet from spawn type %s but that type is not defined.", point.type);
        return false;
    }
    const TSpawnType& type = *found->second;
    TSharedString name;
    if (!type.species.empty())
        name = type.species[size_t(PickWeightedIndex(type.weights))];
    const TPetSpecies* species = TPetLibrary::GetInstance()->FindSpecies(name);
    if (!species)
    {
        LogMessage("ERROR: Trying to spawn pet %s from spawn type %s but that type is not defined.", name,
                   point.type);
        return false;
    }
    int level = point.minLevel;
    if (point.maxLevel > point.minLevel)
        level += static_cast<int>(RandomBelow(static_cast<uint32_t>(point.maxLevel - point.minLevel + 1)));
    auto* record = new TAnimalStats(0, name, level, level, level, true);
    point.animal = std::make_unique<TWildAnimal>(m_nextId, point.position, record);
    ++m_nextId;
    point.lifeTimer = species->spawnLife * 1000;
    m_activeSpawns.push_back(std::move(m_freePoints[i]));
    m_freePoints.erase(m_freePoints.begin() + static_cast<long>(i));
    return true;
}

void TZoo::Update(int dtMs)
{
    for (const std::unique_ptr<TWildAnimal>& animal : m_questAnimals)
        animal->Update(dtMs);
    if (!m_enabled)
        return;
    for (size_t n = m_activeSpawns.size(); n-- > 0;)
    {
        TSpawnPoint& point = *m_activeSpawns[n];
        TWildAnimal* animal = point.animal.get();
        const TPetSpecies* species = animal->GetSpecies();
        if ((species && species->despawn) || animal->IsBefriended())
            point.lifeTimer -= dtMs;
        if (point.lifeTimer < 0 && !animal->IsVisible())
            Despawn(n);
        else
            animal->Update(dtMs);
    }
    if (static_cast<int>(m_activeSpawns.size()) < m_maxSpawns && !m_freePoints.empty())
    {
        m_spawnTimer -= dtMs;
        if (m_spawnTimer <= 0)
        {
            m_spawnTimer = m_spawnInterval;
            SpawnOne();
        }
    }
    for (auto it = m_coos.begin(); it != m_coos.end();)
    {
        if ((*it)->Update(dtMs))
            ++it;
        else
            it = m_coos.erase(it);
    }
}

void TZoo::Despawn(size_t activeIndex)
{
    std::unique_ptr<TSpawnPoint> point = std::move(m_activeSpawns[activeIndex]);
    m_activeSpawns.erase(m_activeSpawns.begin() + static_cast<long>(activeIndex));
    RemoveCoosOf(point->animal.get());
    point->animal.reset();
    m_freePoints.push_back(std::move(point));
}

void TZoo::CullAnimals(const TVec2& view)
{
    for (const std::unique_ptr<TSpawnPoint>& point : m_activeSpawns)
    {
        TWildAnimal* animal = point->animal.get();
        animal->SetVisible(IsInAnimalViewRect(animal->GetPosition(), view));
    }
}

void TZoo::DrawCoos(const TDrawParams& view)
{
    for (const std::unique_ptr<TCooProjectile>& coo : m_coos)
        coo->Draw(view);
}

void TZoo::LaunchCoo(TAnimal* pet, TAnimal* target, bool crit)
{
    if (!pet || !target)
        return;
    m_lastCooTime = GetTimer();
    m_coos.push_back(std::make_unique<TCooProjectile>(pet, target, crit));
}

bool TZoo::IsCooInvolving(const TAnimal* animal) const
{
    for (const std::unique_ptr<TCooProjectile>& coo : m_coos)
        if (coo->Involves(animal))
            return true;
    return false;
}

void TZoo::RemoveCoosOf(const TAnimal* animal)
{
    m_coos.remove_if([animal](const std::unique_ptr<TCooProjectile>& coo) { return coo->Involves(animal); });
}

void TZoo::OnBefriended(TWildAnimal* animal)
{
    m_lastBefriendTime = GetTimer();
    for (size_t n = m_activeSpawns.size(); n-- > 0;)
        if (m_activeSpawns[n]->animal.get() == animal)
            m_activeSpawns[n]->lifeTimer = TPetLibrary::GetInstance()->GetBefriendedLifetime();
}

TWildAnimal* TZoo::FindSpawned(int id) const
{
    for (size_t n = m_activeSpawns.size(); n-- > 0;)
        if (m_activeSpawns[n]->animal && m_activeSpawns[n]->animal->GetId() == id)
            return m_activeSpawns[n]->animal.get();
    return nullptr;
}

void TZoo::GetTutorialTargets(std::vector<ITutorialTarget*>& out, int level) const
{
    for (const std::unique_ptr<TSpawnPoint>& point : m_activeSpawns)
        if (point->animal && !point->animal->IsBefriended() &&
            point->animal->GetStats()->GetCharmLevel() < level)
            out.push_back(point->animal.get());
}

int TZoo::SpawnAnimal(const TSharedString& species, const TVec2& position)
{
    auto* record = new TAnimalStats(0, species, 0, 0, 0, true);
    auto animal = std::make_unique<TWildAnimal>(m_nextId, position, record);
    animal->SetWanders(false);
    const int id = m_nextId++;
    m_questAnimals.push_back(std::move(animal));
    return id;
}

TWildAnimal* TZoo::FindAnimal(int id) const
{
    for (const std::unique_ptr<TWildAnimal>& animal : m_questAnimals)
        if (animal->GetId() == id)
            return animal.get();
    return nullptr;
}

void TZoo::RemoveAnimal(int id)
{
    for (auto it = m_questAnimals.begin(); it != m_questAnimals.end(); ++it)
        if ((*it)->GetId() == id)
        {
            RemoveCoosOf(it->get());
            m_questAnimals.erase(it);
            return;
        }
}
