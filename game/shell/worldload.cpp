// The world's fifteen loading sub-steps, level entry and the attachment to the game window.
#include "animals/stable.h"
#include "animals/zoo.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "characters/speechbubble.h"
#include "common/usersettings.h"
#include "core/base/clock.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/economy.h"
#include "economy/flowermanager.h"
#include "economy/garden.h"
#include "economy/inventory.h"
#include "economy/loot.h"
#include "quests/questscript.h"
#include "quests/questservices.h"
#include "quests/questticker.h"
#include "quests/rewardscene.h"
#include "quests/tutorialmanager.h"
#include "shell/fxmanager.h"
#include "shell/world.h"
#include "shell/worldgardenlink.h"
#include "shell/worldquestneighbours.h"
#include "shell/worldsteps.h"
#include "world/forest.h"
#include "world/hitgrid.h"
#include "world/lumpmanager.h"
#include "world/terrainpathing.h"
#include "world/tileengine.h"
#include "world/town.h"
#include "world/worldkeys.h"

#include <cstring>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Longest absence handed on in milliseconds; anything longer is 0xFFFFFFFF.
constexpr int64_t kMaxOfflineSeconds = 4294967;
} // namespace

// Makes the world's parts and lists the loading steps; the order of the push_back calls is the
// order in which Load runs them. m_steps holds plain pointers: the objects belong to the world's
// members or to m_ownedSteps. Call it once, since a second call would replace the members and
// leave the first pointers in m_steps dangling.
void TWorld::Init()
{
    m_fxManager = std::make_unique<TFXManager>();
    m_steps.push_back(m_fxManager.get());
    m_tileEngine = std::make_unique<TTileEngine>();
    m_terrainPathing = std::make_unique<TTerrainPathing>();
    // The tile engine is not a step itself; this loader stands in for it. It is given the terrain
    // pathing, which therefore has to be made first.
    m_ownedSteps.push_back(std::make_unique<TTileEngineLoader>(this, m_terrainPathing.get()));
    m_steps.push_back(m_ownedSteps.back().get());
    m_player = std::make_unique<TPlayer>();
    m_steps.push_back(m_player.get());
    m_stable = std::make_unique<TStable>();
    m_steps.push_back(m_stable.get());
    m_inventory = std::make_unique<TInventory>(true);
    m_steps.push_back(m_inventory.get());
    m_town = std::make_unique<TTown>();
    m_steps.push_back(m_town.get());
    m_forest = std::make_unique<TForest>();
    m_steps.push_back(m_forest.get());
    m_npcManager = std::make_unique<TNPCManager>();
    m_steps.push_back(m_npcManager.get());
    m_lumpManager = std::make_unique<TLumpManager>();
    m_steps.push_back(m_lumpManager.get());
    m_zoo = std::make_unique<TZoo>();
    m_steps.push_back(m_zoo.get());
    // The garden and the flower manager both take this link by reference, so it must be made
    // before them and outlive them.
    m_gardenLink = std::make_unique<TWorldGardenLink>(*this);
    m_garden = std::make_unique<TGarden>(*m_gardenLink);
    m_steps.push_back(m_garden.get());
    m_flowerManager = std::make_unique<TFlowerManager>(*m_gardenLink);
    m_steps.push_back(m_flowerManager.get());
    m_ownedSteps.push_back(std::make_unique<TWorldFinalSetup>(this));
    m_steps.push_back(m_ownedSteps.back().get());
    m_ownedSteps.push_back(std::make_unique<TWorldTexturePreloader>("ui/", &m_preloaded));
    m_steps.push_back(m_ownedSteps.back().get());
    m_questManager = std::make_unique<TQuestManager>(std::make_shared<TWorldQuestNeighbours>(*this));
    m_steps.push_back(m_questManager.get());
}

// Keeps each step's weight at the same index as the step, because Load measures progress against
// these numbers. With weights 3 and 5 it stores both and returns 8. The list is cleared first, so
// asking again does not make it grow.
int TWorld::GetWeight()
{
    int total = 0;
    m_stepWeights.clear();
    for (ILoadingStep* step : m_steps)
    {
        m_stepWeights.push_back(step->GetWeight());
        total += m_stepWeights.back();
    }
    return total;
}

// Each call runs the current step once and adds its progress to units, which the caller must have
// set beforehand. An unfinished step is called again next time. The result is true in the same
// call that finishes the last step, and on every call after that.
bool TWorld::Load(int& units)
{
    const int count = static_cast<int>(m_steps.size());
    if (m_stepIndex >= count)
        return true;
    // Weights are asked once; a caller that did not ask gets them asked now.
    if (m_stepWeights.size() != m_steps.size())
        GetWeight();
    const int weight = m_stepWeights[static_cast<size_t>(m_stepIndex)];
    int reported = 0;
    const bool finished = m_steps[static_cast<size_t>(m_stepIndex)]->Load(reported);
    if (finished)
    {
        LogMessage("World load load %d done...", m_stepIndex);
        // The rest of the weight; a step already at its weight passes its own report through.
        if (m_stepUnits < weight)
            reported = weight - m_stepUnits;
        // The running sum belongs to one step, so it goes back to zero before the next step
        // starts.
        m_stepUnits = 0;
        ++m_stepIndex;
    }
    else
    {
        // An unfinished step cannot count for more than its weight. With weight 10, reports of 4
        // and then 9 count as 4 and 6; had the step finished on the second call, the 6 left over
        // would have been added whatever it reported.
        if (m_stepUnits + reported > weight)
            reported = weight - m_stepUnits;
        m_stepUnits += reported;
    }
    units += reported;
    return m_stepIndex >= count;
}

// The grid takes the world's size once, cut to whole numbers, so the tile engine must know its
// size by now. Without a tile engine the grid is made 0 by 0.
void TWorld::CreateHitGrid()
{
    const int width = m_tileEngine ? static_cast<int>(m_tileEngine->GetWorldWidth()) : 0;
    const int height = m_tileEngine ? static_cast<int>(m_tileEngine->GetWorldHeight()) : 0;
    m_hitGrid = std::make_unique<THitGrid>(200, width, height);
}

// Only direct children of the layout element are looked at. Without a layout or a player nothing
// moves and the result is false.
bool TWorld::PlaceAtStarts(const TSharedString& type)
{
    if (!m_layoutElement || !m_player)
        return false;
    bool placed = false;
    for (size_t i = 0; i < m_layoutElement->GetChildCount(); ++i)
    {
        const TXmlNode* start = m_layoutElement->GetChild(i);
        if (start->GetName() != "start" || start->GetChildValue("type") != type)
            continue;
        m_player->SetPosition(
            TVec2(start->GetChildValue("x").ToFloat(), start->GetChildValue("y").ToFloat()));
        placed = true;
    }
    return placed;
}

// Places the player in one of three ways: a new player at the "new_player" start, a returning one
// at his saved position, and one from another level at the start named after that level. Only the
// last two get their pet and the time away made up here. It uses the objects made in Init and the
// layout.
void TWorld::EnterLevel()
{
    if (m_fxManager)
        m_fxManager->LoadLevelDecorations(GetLayoutSection("fx"));
    TUserSettings* settings = TUserSettings::Get();
    // Missing settings or a value never stored count as 1, so such a player is treated as new.
    const int needSetup = settings ? settings->GetIntPreference(worldkeys::kNeedSetup, 1) : 1;
    if (needSetup == 1)
    {
        PlaceAtStarts("new_player");
        // A set-up that could not run stays owed, so the player still gets his starting things next time.
        const bool setUp = m_player && m_player->SetUpNewPlayer();
        if (settings && setUp)
            settings->SetIntPreference(worldkeys::kNeedSetup, 0, false);
    }
    else
    {
        if (m_entry.IsEmpty())
        {
            // The default of -1 marks a position that was never saved; if either number is
            // negative, the player is not moved.
            const int x = settings ? settings->GetIntPreference(worldkeys::kPlayerX, -1) : -1;
            const int y = settings ? settings->GetIntPreference(worldkeys::kPlayerY, -1) : -1;
            if (x >= 0 && y >= 0 && m_player)
            {
                // A position saved in another level (an old save of a portal trip) would strand the player
                // off this level's ground, where he could never walk again: he starts at its own start.
                const float width = m_tileEngine ? m_tileEngine->GetWorldWidth() : 0.0f;
                const float height = m_tileEngine ? m_tileEngine->GetWorldHeight() : 0.0f;
                // The far edges are outside: in a world 1000 wide, x = 999 is kept and x = 1000 is
                // refused. Without a tile engine both sizes are 0, so every saved position is
                // refused.
                if (static_cast<float>(x) < width && static_cast<float>(y) < height)
                    m_player->SetPosition(TVec2(static_cast<float>(x), static_cast<float>(y)));
                else
                {
                    LogMessage(
                        "Saved position (%d, %d) lies outside %s (%d x %d): the player starts at its start",
                        x, y, m_level.CStr(), static_cast<int>(width), static_cast<int>(height));
                    PlaceAtStarts("new_player");
                }
            }
        }
        else
            PlaceAtStarts(TSharedString("from_") + m_entry);
        if (m_player)
            m_player->CreatePet(m_stable.get());
        int64_t stored = 0;
        // Only a value of exactly 8 bytes is a stored time: its size first, then its bytes.
        const TSharedString key = FormatString(worldkeys::kLastTime, m_level);
        const bool known =
            settings && settings->GetBinaryPreference(key, nullptr, 0) == static_cast<int>(sizeof(stored)) &&
            settings->GetBinaryPreference(key, &stored, sizeof(stored)) == 0;
        if (known)
        {
            // Seconds are turned into milliseconds that must fit 32 bits: an hour gives 3600000,
            // and the limit of 4294967 s gives 4294967000, while one second more would overflow. A
            // clock set back gives 0, and the calls below still run with it.
            const int64_t away = GetCalendarSeconds() - stored;
            uint32_t offline = 0;
            if (away < 0)
                LogMessage("The clock is behind the last visit to %s: no time away", m_level.CStr());
            else if (away <= kMaxOfflineSeconds)
                offline = static_cast<uint32_t>(away * 1000);
            else
                offline = 0xFFFFFFFFu;
            if (m_garden)
                m_garden->AdvanceOffline(offline);
            if (m_forest)
                m_forest->ApplyOfflineTime(offline);
            if (m_stable)
                m_stable->AdvanceIncubation(offline);
            if (m_lumpManager)
                m_lumpManager->ApplyOfflineTime(offline);
            if (m_npcManager)
                m_npcManager->ApplyOfflineTime(offline);
            if (m_flowerManager)
                m_flowerManager->Update(offline, true);
        }
    }
    if (m_town)
        m_town->OnEnterLevel(m_entry);
    // The tutorial manager is made here and not in Init, so GetTutorialManager returns null until
    // the level is entered.
    m_tutorialManager = std::make_unique<TTutorialManager>(GetTextSettings());
}

// A pending teleport is finished first, so the view is then centred on where the player stands
// after it.
void TWorld::AttachToGame()
{
    if (IsTeleporting())
        FinishTeleport();
    if (m_player)
        CenterViewOn(m_player->GetPosition());
    if (m_questManager)
        m_questManager->Update(0);
    if (TUserSettings* settings = TUserSettings::Get())
        settings->CommitQueuedSaves();
    CheckAllMedals();
    TWindowManager* manager = GetWindowManager();
    if (TWindow* top = manager ? manager->GetTopModal() : nullptr)
        if (TWindow* found = top->FindChild("questticker", -1))
            m_questTicker = WindowCast<TQuestTicker>(found);
    // This comes after the ticker has been looked up, so that m_questTicker is already set if the
    // top window has one.
    if (m_questManager)
        m_questManager->ReannounceTicker();
}

// Naming this level as the target makes IsTeleporting true, which is what AttachToGame checks
// before it calls FinishTeleport. It must therefore be called before AttachToGame.
void TWorld::MarkTeleportArrival()
{
    m_teleportTarget = m_level;
}
