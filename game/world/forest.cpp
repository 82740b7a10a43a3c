// The forest: reading the trees, the fruit switch, and passing the tick and the time away to the trees.
#include "world/forest.h"

#include "common/usersettings.h"
#include "core/files/xmlnode.h"
#include "world/tree.h"
#include "world/treelink.h"
#include "world/treetype.h"
#include "world/worldkeys.h"

using namespace TS50;
using TS34::TXmlNode;

TForest::TForest()
{
    TUserSettings* settings = TUserSettings::Get();
    m_enabled = settings && settings->GetIntPreference(worldkeys::kForestEnabled, 0) == 1;
}

TForest::~TForest() = default;

bool TForest::Load(int& units)
{
    units = 1;
    ITreeLink* link = GetTreeLink();
    const TXmlNode* section = link ? link->GetTerrainSection("trees") : nullptr;
    int place = 0;
    for (size_t i = 0; section && i < section->GetChildCount(); ++i)
    {
        const TXmlNode* element = section->GetChild(i);
        if (element->GetName() != "tree")
            continue;
        // A tree's saved keys carry its place among the layout's trees. An unknown type still takes its
        // place, so a type dropped from the economy does not hand its neighbours each other's fruit.
        const int index = place++;
        const TTreeType* type = link->FindTreeType(element->GetChildValue("type"));
        if (!type)
            continue;
        const float x = static_cast<float>(element->GetChildValue("x").ToFloat());
        const float y = static_cast<float>(element->GetChildValue("y").ToFloat());
        m_trees.push_back(std::make_unique<TTree>(index, x, y, type, m_enabled));
    }
    return true;
}

void TForest::Enable()
{
    m_enabled = true;
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(worldkeys::kForestEnabled, 1, false);
    for (const std::unique_ptr<TTree>& tree : m_trees)
        tree->SpawnInitialFruit();
}

void TForest::Update(unsigned elapsedMs)
{
    if (!m_enabled)
        return;
    for (const std::unique_ptr<TTree>& tree : m_trees)
        tree->Update(elapsedMs);
}

void TForest::ApplyOfflineTime(unsigned msAway)
{
    if (!m_enabled)
        return;
    for (const std::unique_ptr<TTree>& tree : m_trees)
        tree->ApplyOfflineTime(msAway);
}

void TForest::CollectFruitTargets(std::vector<ITutorialTarget*>& targets, const TSharedString& itemName) const
{
    for (const std::unique_ptr<TTree>& tree : m_trees)
        tree->CollectFruitTargets(targets, itemName);
}
