// The world of a level: construction, destruction, set-up and configuration files and features.
#include "shell/world.h"
#include "common/dialogparts.h"
#include "core/base/formatstring.h"
#include "shell/worldquestneighbours.h"
#include "world/worldkeys.h"

#include "animals/stable.h"
#include "animals/zoo.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "characters/speechbubble.h"
#include "common/levellink.h"
#include "common/rollover.h"
#include "common/scriptstate.h"
#include "common/textbubble.h"
#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/base/clock.h"
#include "core/script/luabind.h"
#include "core/script/luaquote.h"
#include "core/window/modalwindow.h"
#include "core/window/window.h"
#include "core/window/windowmanager.h"
#include "economy/flowermanager.h"
#include "economy/garden.h"
#include "economy/iconwindow.h"
#include "economy/loot.h"
#include "quests/questscript.h"
#include "quests/questservices.h"
#include "quests/rewardscene.h"
#include "quests/tutorialmanager.h"
#include "shell/animalworldlink.h"
#include "shell/buildingworldlink.h"
#include "shell/characterworldlink.h"
#include "shell/clickmarkerworldlink.h"
#include "shell/dragworldlink.h"
#include "shell/economyworldlink.h"
#include "shell/fxmanager.h"
#include "shell/lumpworldlink.h"
#include "shell/minimapworldlink.h"
#include "shell/questworldlink.h"
#include "shell/treeworldlink.h"
#include "shell/worldgardenlink.h"
#include "world/dragitem.h"
#include "world/forest.h"
#include "world/hitgrid.h"
#include "world/lumpmanager.h"
#include "world/terrainpathing.h"
#include "world/tileengine.h"
#include "world/town.h"

#include <cstring>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Builds, configures and takes apart the single world of a level, and answers questions about its
// settings. Create makes the world, installs the links through which other areas reach it and only
// then runs Init; Destroy deletes the world first and withdraws the links afterwards. The
// constructor reads the cameras, the global settings and the level's two documents, which the
// lookup methods then search on each call. Features switched on by name go to their manager or
// into the user settings, and script statements either run at once or wait in a queue.
TWorld* g_world = nullptr;

// The floor's view of the level: it answers for whichever world is current.
class TWorldLevelLink : public ILevelLink
{
public:
    // These answers use g_world without testing it, so the link may be called only while a world
    // exists.
    void GetViewDrawParams(TDrawParams& view) override { g_world->GetViewDrawParams(view); }
    TSharedString GetPetSpeciesText() override { return g_world->GetPetSpeciesText(); }
    void AddGroundSprite(const TSpritePtr& sprite) override
    {
        // Before the tile engine exists, or after it is gone, the sprite is dropped.
        if (TTileEngine* tiles = g_world->GetTileEngine())
            tiles->AddGroundSprite(sprite);
    }
    TRollover* GetRollover() override { return g_world->GetRollover(); }
    TSharedString GetLevelName() override { return g_world->GetLevel(); }
};

TWorldLevelLink g_levelLink;
// The upper areas' links answer for the world they were made with.
std::unique_ptr<TQuestWorldLink> g_questLink;
std::unique_ptr<TEconomyWorldLink> g_economyLink;
// The areas' links to the current world, made with it and taken back after it is gone.
std::unique_ptr<TAnimalWorldLink> g_animalLink;
std::unique_ptr<TCharacterWorldLink> g_characterLink;

// Indexed by hitbox kind, so the order must match the kind constants. A kind added without a name
// here would leave a null pointer for LoadGlobalConfig to look up.
const char* const kHitboxNames[kHitboxKinds] = {"fruit", "lump", "wildanimal", "loot", "building", "portal"};
} // namespace

// While a world exists the call does nothing, even for a different level: Destroy has to come
// first.
void TWorld::Create(const TSharedString& level, const TSharedString& entry)
{
    if (g_world)
        return;
    // The pointer is set only after the constructor returns, so TWorld::Get still gives null to
    // anything the constructor calls.
    g_world = new TWorld(level, entry);
    SetLevelLink(&g_levelLink);
    g_questLink = std::make_unique<TQuestWorldLink>(*g_world);
    SetQuestLink(g_questLink.get());
    g_economyLink = std::make_unique<TEconomyWorldLink>(*g_world);
    SetEconomyLink(g_economyLink.get());
    g_animalLink = std::make_unique<TAnimalWorldLink>(*g_world);
    SetAnimalLink(g_animalLink.get());
    g_characterLink = std::make_unique<TCharacterWorldLink>(*g_world);
    SetCharacterLink(g_characterLink.get());
    SetTreeLink(&WorldTreeLink());
    SetLumpLink(&WorldLumpLink());
    SetBuildingLink(&WorldBuildingLink());
    SetClickMarkerLink(&WorldClickMarkerLink());
    SetMiniMapLink(&WorldMiniMapLink());
    SetDragLink(&WorldDragLink());
    // Set-up comes last because code run from Init may ask for the world or go through the links,
    // and both are ready by now.
    g_world->Init();
}

TWorld* TWorld::Get()
{
    return g_world;
}

// With no world this only clears the links, since deleting a null pointer does nothing.
void TWorld::Destroy()
{
    // The instance stays reachable while it is taken apart: its members' destructors ask for it.
    delete static_cast<ILoadingStep*>(g_world);
    g_world = nullptr;
    SetLevelLink(nullptr);
    // Each link is withdrawn before its object is freed, so the registered pointer is never left
    // dangling.
    SetQuestLink(nullptr);
    g_questLink.reset();
    SetEconomyLink(nullptr);
    g_economyLink.reset();
    SetAnimalLink(nullptr);
    g_animalLink.reset();
    SetCharacterLink(nullptr);
    g_characterLink.reset();
    SetTreeLink(nullptr);
    SetLumpLink(nullptr);
    SetBuildingLink(nullptr);
    SetClickMarkerLink(nullptr);
    SetMiniMapLink(nullptr);
    SetDragLink(nullptr);
}

TWorld::TWorld(const TSharedString& level, const TSharedString& entry) : m_level(level), m_entry(entry)
{
    RegisterLuaApi();
    // The neutral scale must be in place before LoadGlobalConfig, which writes only the kinds it
    // finds in the file.
    for (float& scale : m_hitboxScales)
        scale = 1.0f;
    LoadCameras();
    LoadGlobalConfig();
    m_rollover = std::make_unique<TRollover>(ParseTextSettings(m_textSettings));
    m_rewardScene = std::make_unique<TRewardScene>(std::make_shared<TWorldQuestNeighbours>(*this));
    // Missing files leave empty documents and no elements; nothing is reported.
    ParseXmlFile(TSharedString("levels/") + level + "/setup.xml", m_setupDocument);
    // Points into the document, so it is valid only as long as the document keeps its contents.
    m_levelElement = m_setupDocument.FindChild("level");
    ParseXmlFile(TSharedString("levels/") + level + "/layout.xml", m_layoutDocument);
    m_layoutElement = m_layoutDocument.FindChild("layout");
}

TWorld::~TWorld()
{
    // Scripts that still hold the six globals reach a no-op from now on.
    ReleaseLuaBindings(this);
    m_ownedSteps.clear();
    m_steps.clear();
    m_preloaded.Clear();
    TUserSettings* settings = TUserSettings::Get();
    if (settings)
        settings->CommitQueuedSaves();
    TIconWindow::ClearModelCache();
    m_clickMarker.ClearPlayerTargets();
    m_clickMarker.ClearPetTargets();
    // Must happen while both the player and the inventory still exist; they are released further
    // down.
    if (m_player && m_inventory)
        m_player->ReturnUnfinishedCrafts(*m_inventory);
    m_dragItem.reset();
    m_liveLoot.clear();
    m_deadLoot.clear();
    if (settings)
    {
        // Seconds since 1970 as 8 bytes, in the platform's byte order, written at the next commit.
        const int64_t now = GetCalendarSeconds();
        settings->SetBinaryPreference(FormatString(worldkeys::kLastTime, m_level), &now, sizeof(now), false);
    }
    TTextBubble::ReleaseSharedTextures();
    // The explicit resets fix the order of destruction. Left to the language, members would go in
    // reverse order of declaration, so moving a field in the header could change what is still
    // alive when another is destroyed.
    m_rewardScene.reset();
    m_fxManager.reset();
    m_tutorialManager.reset();
    m_flowerManager.reset();
    // Plots and plants leave the ground's layers and the hit grid before those go.
    m_garden.reset();
    m_gardenLink.reset();
    m_tileEngine.reset();
    m_town.reset();
    m_forest.reset();
    m_lumpManager.reset();
    m_npcManager.reset();
    m_zoo.reset();
    m_player.reset();
    m_questManager.reset();
    m_speechBubble.reset();
    m_inventory.reset();
    m_stable.reset();
    m_terrainPathing.reset();
    m_hitGrid.reset();
    m_rollover.reset();
}

// A kind out of range counts as unscaled instead of reading past the array.
float TWorld::GetHitboxScale(int kind) const
{
    return kind >= 0 && kind < kHitboxKinds ? m_hitboxScales[kind] : 1.0f;
}

// May run more than once: a missing file or element leaves the current value as it was. The
// document is kept, because GetGlobalFloat and GetSavedWindowPosition search it later.
void TWorld::LoadGlobalConfig()
{
    m_globalDocument.Clear();
    ParseXmlFile("config/global.xml", m_globalDocument);
    const TXmlNode* global = m_globalDocument.FindChild("global");
    if (!global)
        return;
    // An empty element is skipped, so it cannot shrink a hitbox to 0.
    if (const TXmlNode* hitbox = global->FindChild("hitbox"))
        for (int kind = 0; kind < kHitboxKinds; ++kind)
            if (const TXmlNode* child = hitbox->FindChild(kHitboxNames[kind]))
                if (!child->GetValue().IsEmpty())
                    m_hitboxScales[kind] = child->GetValue().ToFloat();
    // Present but empty gives 0.
    if (const TXmlNode* speed = global->FindChild("fruitdropspeed"))
        m_fruitDropSpeed = speed->GetValue().ToFloat();
    // Read again by the developer command: objects already listed take their rescaled boxes.
    if (m_hitGrid)
        m_hitGrid->RefreshBoundedRects();
}

void TWorld::LoadCameras()
{
    m_mainCamera.Load("config/camera.xml");
    m_playerIconCamera.Load("config/playericoncamera.xml");
    m_namedCameras.clear();
    TXmlNode document;
    ParseXmlFile("config/iconcamera.xml", document);
    TXmlNode* cameras = document.FindChild("iconcameras");
    if (!cameras)
        return;
    cameras->ResetChildIterator();
    TSharedString name;
    TXmlNode* child = nullptr;
    while (cameras->GetNextChild(name, child))
    {
        // A child named after an outfit slot sets that slot's general camera; any other name is
        // stored as it stands, for GetIconCamera to find.
        const int slot = GetOutfitSlotIndex(name);
        if (slot < kSlotCameras)
        {
            m_slotCameras[slot].Parse(child);
            continue;
        }
        // Starting from a fresh camera means a repeated name replaces the earlier one completely,
        // with no settings mixed in.
        m_namedCameras[name] = TCameraSettings();
        m_namedCameras[name].Parse(child);
    }
}

// A camera made for the item wins over the slot's general one: slot 6 with item "straw" looks for
// "hat_straw", then falls back to slot 6. The result refers to stored cameras, so it should not be
// kept across LoadCameras, which clears the named ones.
const TCameraSettings& TWorld::GetIconCamera(int slot, const TSharedString& item) const
{
    static const TCameraSettings kNone;
    if (slot < 0 || slot >= kSlotCameras)
        return kNone;
    // The position in this list is the slot number, so the order has to agree with
    // GetOutfitSlotIndex.
    static const char* const kSlots[] = {"skin", "eyes", "eyebrows", "mouth",  "facialhair", "glasses",
                                         "hat",  "bot",  "top",      "jacket", "hair",       "held"};
    const auto found = m_namedCameras.find(TSharedString(kSlots[slot]) + "_" + item);
    return found != m_namedCameras.end() ? found->second : m_slotCameras[slot];
}

// The default stands in only for a missing element; one that is present but empty gives 0.
float TWorld::GetGlobalFloat(const TSharedString& key, float defaultValue) const
{
    const TXmlNode* global = m_globalDocument.FindChild("global");
    const TXmlNode* child = global ? global->FindChild(key) : nullptr;
    return child ? child->GetValue().ToFloat() : defaultValue;
}

// A window without an entry gives (0, 0), which callers cannot tell from a stored (0, 0).
TPoint TWorld::GetSavedWindowPosition(const TSharedString& name) const
{
    const TXmlNode* global = m_globalDocument.FindChild("global");
    const TXmlNode* positions = global ? global->FindChild("windowpos") : nullptr;
    const TXmlNode* window = positions ? positions->FindChild(name) : nullptr;
    if (!window)
        return TPoint(0, 0);
    return TPoint(window->GetChildValue("x").ToInt(), window->GetChildValue("y").ToInt());
}

const TXmlNode* TWorld::GetLayoutSection(const TSharedString& name) const
{
    return m_layoutElement ? m_layoutElement->FindChild(name) : nullptr;
}

const TXmlNode* TWorld::GetTerrainSection(const TSharedString& name) const
{
    const TXmlNode* terrain = GetLayoutSection("terrain");
    return terrain ? terrain->FindChild(name) : nullptr;
}

const TXmlNode* TWorld::GetTextSettings() const
{
    return m_textSettings.FindChild("textsettings");
}

// Only a stored 1 counts as enabled; without user settings every feature reads as disabled.
bool TWorld::IsEnabled(const TSharedString& name) const
{
    TUserSettings* settings = TUserSettings::Get();
    return settings && settings->GetIntPreference(FormatString(worldkeys::kEnabled, name), 0) == 1;
}

// "fruit", "lumps" and "animals" are passed to their managers, and nothing happens if the manager
// is absent. Other names are recorded as preferences.
bool TWorld::Enable(const TSharedString& name)
{
    TUserSettings* settings = TUserSettings::Get();
    if (name == "fruit")
    {
        if (m_forest)
            m_forest->Enable();
    }
    else if (name == "lumps")
    {
        if (m_lumpManager)
            m_lumpManager->Enable();
    }
    else if (name == "animals")
    {
        if (m_zoo)
            m_zoo->Enable();
    }
    else if (name.Length() >= 9 && name.Substring(0, 9) == "teleport_")
    {
        // A teleport is stored under its own full name, not under the key that IsEnabled builds.
        // It is recorded even when its window is not open.
        if (settings)
            settings->SetIntPreference(name, 1, false);
        if (TWindow* window = FindUnderRoot(name))
            window->AddFlags(0x100 | 0x200);
    }
    else if (settings)
        settings->SetIntPreference(FormatString(worldkeys::kEnabled, name), 1, false);
    // Every name is taken, as the quest command and the developer command expect.
    return true;
}

void TWorld::SkipTutorial()
{
    if (!m_tutorialManager || m_tutorialManager->GetCurrentTutorial().IsEmpty())
        return;
    m_tutorialManager->MarkDone(m_tutorialManager->GetCurrentTutorial(), true, false);
    m_tutorialManager->Restart();
}

// Holds one request: a second call before the first is used replaces it. Quoting keeps a name with
// quote marks inside a single Lua string.
void TWorld::ForceOpenCraftMenu(const TSharedString& name)
{
    m_pendingCraft = TSharedString("ForceOpenCraftMenu(") + LuaQuote(name) + ");";
}

// Only appends, so statements keep their order and none runs here; RunStatement is the immediate
// way.
void TWorld::QueueScript(const TSharedString& statement)
{
    m_queuedStatements.push_back(statement);
}

void TWorld::CheckAllMedals()
{
    TUserSettings* settings = TUserSettings::Get();
    const int medals = settings ? settings->GetNumMedals() : 0;
    // Medals are numbered from 0, so three medals run CheckForMedal(0); to CheckForMedal(2);.
    for (int medal = 0; medal < medals; ++medal)
        RunStatement(TSharedString::Printf("CheckForMedal(%d);", medal));
}

void TWorld::RestartEffects()
{
    // Taken before the manager is deleted and used only for comparing addresses, never followed.
    const ILoadingStep* old = m_fxManager.get();
    m_fxManager.reset();
    m_fxManager = std::make_unique<TFXManager>();
    // The step list must not keep the deleted manager.
    for (ILoadingStep*& step : m_steps)
        if (step == old)
            step = m_fxManager.get();
    if (m_questManager)
        m_questManager->RegisterFXFunctions();
}

TSharedString TWorld::GetCurLevel()
{
    return m_level;
}

void TWorld::RunStatement(const TSharedString& statement)
{
    DoWindowScriptString(statement);
}
