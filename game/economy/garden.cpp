// The garden of the current level: its farm plots, water and garden levels and growth factors.
#include "economy/garden.h"

#include "common/spreadsheet.h"
#include "core/base/formatstring.h"
#include "core/files/xmlnode.h"
#include "core/render/texture.h"
#include "economy/economy.h"
#include "economy/farmtile.h"
#include "economy/gardenkeys.h"
#include "economy/gardenlink.h"
#include "world/tileengine.h"

#include <algorithm>

using namespace TS50;

// Builds the level's farm plots from the layout and decides which are open and how fast plants
// grow. Load reads the factors and saved levels first and then creates the plots, which keep a
// reference to this garden. Normal updates and the time away are passed to every plot, differing
// only in the quiet flag. Raising the garden level locks or unlocks plots again, while the water
// level selects an entry in the factor table.
TGarden::TGarden(IGardenLink& link) : m_link(link) {}

TGarden::~TGarden()
{
    for (const auto& farm : m_farms)
        farm->Save();
    // Plots refer back to the garden, so they are destroyed here, after saving and before any of
    // its members.
    m_farms.clear();
}

bool TGarden::Load(int& units)
{
    units = 1;
    ReadFactors();
    const TSharedString zone = m_link.GetZone();
    m_gardenLevel = gardenkeys::ReadInt(FormatString(economykeys::kGardenLevel, zone.CStr()), 0);
    // The water level has one key for all zones, while the garden level above is stored per zone.
    m_waterLevel = gardenkeys::ReadInt(economykeys::kWaterLevel, 0);
    m_flashPeriod = static_cast<int>(m_link.GetGlobalFloat("timerflashrate", 0.0f));
    BuildHarvestBoxes();
    // Comes after the levels are read, because it ends by locking plots against m_gardenLevel.
    CreateFarms();
    return true;
}

void TGarden::ReadFactors()
{
    m_factors.clear();
    TXmlSpreadsheet table(kTable);
    if (table.GetSheetCount() == 0)
        return;
    table.SelectSheet(table.GetSheetName(0));
    while (table.NextRow())
    {
        const int level = table.GetCell("0").ToInt();
        table.NextCell();
        const float factor = table.GetCell("0").ToFloat();
        // The n-th used row is water level n whatever its first cell says.
        if (level >= 0 && factor >= 0.0f)
            m_factors.push_back(factor);
    }
}

// Finds, for each garden item, the smallest box around the visible pixels of its ripe picture.
// This is done once at loading, as it reads every pixel. Items without a picture get no entry.
void TGarden::BuildHarvestBoxes()
{
    m_harvestBoxes.clear();
    for (const TSharedString& item : GetEconomy()->GetGardenItems())
    {
        const TTexturePtr picture = GetTexture(TSharedString("items/") + item + "/harvest");
        if (!picture)
            continue;
        const int32_t w = picture->GetWidth(), h = picture->GetHeight();
        // Starts inside out, so the first visible pixel sets all four sides.
        TRect box(w, h, 0, 0);
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        if (picture->Lock(&pixels, &pitch, 1))
        {
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if ((pixels[size_t(y) * size_t(pitch) + size_t(x)] >> 24) != 0)
                    {
                        box.left = std::min(box.left, x);
                        box.top = std::min(box.top, y);
                        // Right and bottom are the last visible pixel itself: pixels 3 to 10 give
                        // left 3 and right 10, although they span 8 columns.
                        box.right = std::max(box.right, x);
                        box.bottom = std::max(box.bottom, y);
                    }
            picture->Unlock();
        }
        m_harvestBoxes[item] = box;
    }
}

void TGarden::CreateFarms()
{
    m_farms.clear();
    const TS34::TXmlNode* farms = m_link.GetFarmsElement();
    TTileEngine* tiles = m_link.GetTileEngine();
    if (!farms || !tiles)
        return;
    // Every "farm" keeps its layout position as its index, also when skipped, so saved plants stay on
    // their plots when an earlier element is lost.
    int index = 0;
    for (size_t i = 0; i < farms->GetChildCount(); ++i)
    {
        TS34::TXmlNode* farm = farms->GetChild(i);
        if (farm->GetName() != "farm")
            continue;
        // Taken before the tile is looked up: if the second of three farms has no tile, the others
        // still have indexes 0 and 2.
        const int position = index++;
        const TVec2 point(farm->GetChildValue("x").ToFloat(), farm->GetChildValue("y").ToFloat());
        TDynamicTile::TDynamicTilePtr tile = tiles->GetDynamicTileAt(point);
        if (!tile)
            continue;
        m_farms.push_back(
            std::make_unique<TFarmTile>(*this, position, tile, farm->GetChildValue("level").ToInt()));
    }
    // Puts plots with larger y first and keeps layout order among equals. Every search through
    // m_farms goes by this order, not by the saved index.
    std::stable_sort(m_farms.begin(), m_farms.end(),
                     [](const std::unique_ptr<TFarmTile>& a, const std::unique_ptr<TFarmTile>& b)
                     { return a->GetPosition().y > b->GetPosition().y; });
    RefreshFarms();
}

void TGarden::Update(int ms)
{
    for (const auto& farm : m_farms)
        farm->Update(ms, false);
}

void TGarden::AdvanceOffline(unsigned ms)
{
    m_offlineMs = ms;
    const int step = ms > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(ms);
    for (const auto& farm : m_farms)
        farm->Update(step, true);
}

// Clamps the water level to the table: with factors 1, 0.8 and 0.6, level -1 gives 1 and level 5
// gives 0.6. An empty table gives 0.
float TGarden::GetGrowthFactor() const
{
    if (m_factors.empty())
        return 0.0f;
    if (m_waterLevel < 0)
        return m_factors.front();
    return static_cast<size_t>(m_waterLevel) < m_factors.size() ? m_factors[size_t(m_waterLevel)]
                                                                : m_factors.back();
}

bool TGarden::CanUpgradeWater() const
{
    // The size is cast before subtracting, so an empty table gives -1 and no upgrade; unsigned
    // arithmetic would wrap to a huge number. With three factors, level 1 can still rise and level
    // 2 can't.
    return m_waterLevel < static_cast<int>(m_factors.size()) - 1;
}

// Doesn't check the limit itself; callers ask CanUpgradeWater first.
void TGarden::UpgradeWater()
{
    ++m_waterLevel;
    gardenkeys::WriteInt(economykeys::kWaterLevel, m_waterLevel);
}

void TGarden::UpgradeGarden()
{
    ++m_gardenLevel;
    gardenkeys::WriteInt(FormatString(economykeys::kGardenLevel, m_link.GetZone().CStr()), m_gardenLevel);
    RefreshFarms();
}

bool TGarden::HasLockedFarms() const
{
    for (const auto& farm : m_farms)
        if (farm->GetLevel() > m_gardenLevel)
            return true;
    return false;
}

// A plot is open when its level is no higher than the garden's: at garden level 1, plots of level
// 0 and 1 are open and level 2 is locked.
void TGarden::RefreshFarms()
{
    for (const auto& farm : m_farms)
    {
        if (farm->GetLevel() > m_gardenLevel)
            farm->Lock();
        else
            farm->Unlock();
    }
    // Done once after all plots have changed, so the edges are worked out from the final layout.
    if (TTileEngine* tiles = m_link.GetTileEngine())
        tiles->RefreshDynamicTileEdges();
}

// With anyPlot set, plots that aren't shown count as well.
bool TGarden::FindFarmAt(const TVec2& point, bool anyPlot) const
{
    for (const auto& farm : m_farms)
        if ((anyPlot || farm->IsShown()) && farm->ContainsPoint(point))
            return true;
    return false;
}

// Falls back to the first plot in sorted order when none has level 0, and to null when there are
// no plots.
TFarmTile* TGarden::GetFirstBaseFarm() const
{
    for (const auto& farm : m_farms)
        if (farm->GetLevel() == 0)
            return farm.get();
    return m_farms.empty() ? nullptr : m_farms.front().get();
}

bool TGarden::HasPlantOf(const TSharedString& item) const
{
    // Plots above the garden's level are left out, even if they hold such a plant.
    for (const auto& farm : m_farms)
        if (farm->GetLevel() <= m_gardenLevel && farm->HasPlantOf(item))
            return true;
    return false;
}

TRect TGarden::GetHarvestRect(const TSharedString& item) const
{
    const auto found = m_harvestBoxes.find(item);
    // An item without a ripe picture has no box and gets a default rectangle.
    return found == m_harvestBoxes.end() ? TRect() : found->second;
}
