// Stand-in (fake) of the world's singletons: the world as a loading step with sub-steps, its rollover and
// view, and the caches the shell releases.
#include "world/worldfake.h"

#include "world/placeholderfigure.h"

#include "characters/charactersfake.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/files/xmlnode.h"
#include "core/render/renderer.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/economyfake.h"
#include "quests/questsfake.h"
#include "core/render/texture.h"
#include "shell/circletimer.h"
#include "shell/cursormanager.h"
#include "shell/rollover.h"
#include "shell/scriptstate.h"
#include "shell/usersettings.h"

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
std::unique_ptr<TWorld> g_world;
} // namespace

const std::vector<int>& TWorld::GetSubStepWeights()
{
    static const std::vector<int> weights = {1, 4, 2, 1};
    return weights;
}

namespace
{
constexpr unsigned kSampleGrowthMs = 20000;

// The pumpkin patch of the sample level, under the game window's title: a bubble and the shovel cursor.
class TSamplePatch : public IClickable
{
public:
    static constexpr int kLeft = 300, kTop = 190, kRight = 500, kBottom = 250;
    explicit TSamplePatch(TRollover* rollover) : m_rollover(rollover) {}
    ~TSamplePatch() override
    {
        m_rollover->Hide(this);
        m_rollover->RemovePinnedFor(this);
    }
    int HitTest(const TPoint& point) override
    {
        return TRect(kLeft, kTop, kRight, kBottom).Contains(point) ? 6 : 0;
    }
    int GetCursorMode(bool) override { return 4; }
    void GetRollover(TRolloverInfo& info) override
    {
        info.anchor = TVec2(float((kLeft + kRight) / 2), float(kTop));
        info.text = "A pumpkin patch: dig here";
        info.keepOnScreen = true;
    }
    void OnClick() override {}
    void GetScreenRect(TRect& rect) override { rect = TRect(kLeft, kTop, kRight, kBottom); }

private:
    TRollover* m_rollover;
};
} // namespace

TWorld::TWorld(const TSharedString& level, const TSharedString& origin)
    : m_level(level), m_origin(origin), m_tileEngine(std::make_unique<TTileEngine>()),
      m_player(std::make_unique<TPlayer>()), m_fxManager(std::make_unique<TFXManager>()),
      m_questManager(std::make_unique<TQuestManager>()),
      m_tutorialManager(std::make_unique<TTutorialManager>()), m_inventory(std::make_unique<TInventory>()),
      m_npcManager(std::make_unique<TNPCManager>()), m_town(std::make_unique<TTown>())
{
    LoadGlobalConfig();
    TS34::TXmlNode root;
    m_rollover = std::make_unique<TRollover>(ParseTextSettings(root));
    m_sample = std::make_unique<TSamplePatch>(m_rollover.get());
    m_growthDial = std::static_pointer_cast<TCircleTimer>(
        CreateCircleTimer(10, GetTexture("ui/plant_timer_back"), GetTexture("ui/plant_timer_front_green"),
                          GetTexture("ui/plant_timer_hand"), GetTexture("ui/plant_timer_front_red"),
                          GetTexture("ui/plant_timer_overlay")));
    // Over the patch's right end, clear of its hover bubble.
    m_growthDial->GetDrawParams() = TDrawParams(TVec2(float(TSamplePatch::kRight - 30), float(TSamplePatch::kTop + 30)));
    m_tileEngine->AddGroundSprite(m_growthDial);
}

TWorld::~TWorld()
{
    // The clickable hides itself from the rollover, so it goes first.
    m_sample.reset();
}

bool TWorld::OnMouseMove(const TPoint& point, bool hover)
{
    if (!hover)
    {
        TCursorManager::Get()->SetMode(0);
        return false;
    }
    // The view's translation is the negated scroll position.
    const TPoint worldPoint(point.x + int(m_scroll.x), point.y + int(m_scroll.y));
    const int flags = m_sample ? m_sample->HitTest(worldPoint) : 0;
    m_rollover->Show((flags & 4) ? m_sample.get() : nullptr);
    TCursorManager::Get()->SetMode(flags ? m_sample->GetCursorMode((flags & 3) == 0) : 0);
    return (flags & 3) != 0;
}

TWorld* TWorld::Get()
{
    return g_world.get();
}

void TWorld::Create(const TSharedString& level, const TSharedString& origin)
{
    if (!g_world)
        g_world.reset(new TWorld(level, origin));
}

void TWorld::Destroy()
{
    g_world.reset();
}

int TWorld::GetWeight()
{
    int total = 0;
    for (int weight : GetSubStepWeights())
        total += weight;
    return total;
}

bool TWorld::Load(int& units)
{
    const std::vector<int>& weights = GetSubStepWeights();
    if (m_subStep >= weights.size())
        return true;
    const int weight = weights[m_subStep];
    if (m_subStep == 0)
    {
        // The effects manager, kept within the step's weight.
        int done = 0;
        const bool loaded = m_fxManager->Load(done);
        const int reported = std::max(0, std::min(done, weight - m_subStepUnits));
        m_subStepUnits += reported;
        units += reported;
        if (!loaded)
            return false;
        units += weight - m_subStepUnits;
        LogMessage("World load load %d done...", static_cast<int>(m_subStep));
        ++m_subStep;
        m_subStepUnits = 0;
        return m_subStep >= weights.size();
    }
    if (m_subStep == 1)
        return LoadTileEngine(weight, units);
    // The fake sub-step: one unit a call, finished when its weight is reached.
    int reported = 1;
    const bool finished = m_subStepUnits + reported >= weight;
    if (finished)
    {
        // What is left of its weight.
        reported = std::max(0, weight - m_subStepUnits);
        LogMessage("World load load %d done...", static_cast<int>(m_subStep));
        ++m_subStep;
        m_subStepUnits = 0;
    }
    else
    {
        reported = std::min(reported, weight - m_subStepUnits);
        m_subStepUnits += reported;
    }
    units += reported;
    return m_subStep >= weights.size();
}

bool TWorld::LoadTileEngine(int weight, int& units)
{
    if (m_subStepUnits == 0 && !m_tilesStarted)
    {
        m_tilesStarted = true;
        m_tileEngine->LoadTiles(TSharedString("levels/") + m_level + "/tiles.xml");
    }
    // One unit a call (one per tile image while they are counted), the rest of the weight at the end.
    if (!m_tileEngine->ReadTilesXml())
    {
        if (m_subStepUnits + 1 < weight)
        {
            ++m_subStepUnits;
            ++units;
        }
        return false;
    }
    m_tileEngine->SetViewRect(0, 0, 800, 600);
    m_terrainPathing = std::make_unique<TTerrainPathing>();
    m_terrainPathing->Apply(*m_tileEngine);
    // Stand-in for the garden: the sample farm's plots are tilled, every third one left fallow so that
    // borders show inside the fields too.
    for (const auto& [key, tile] : m_tileEngine->GetDynamicTiles())
    {
        int row = 0, column = 0;
        if (std::sscanf(key.c_str(), "%d,%d", &row, &column) == 2 && (row / 2 + column) % 3 != 0)
            tile->Activate();
    }
    m_tileEngine->RefreshDynamicTileEdges();
    // Stand-in for level entry: the layout's decorations go to the effects manager once the ground is there.
    TXmlNode layout;
    TS34::ParseXmlFile(TSharedString("levels/") + m_level + "/layout.xml", layout);
    const TXmlNode* root = layout.FindChild("layout");
    m_fxManager->LoadLevelDecorations(root ? root->FindChild("fx") : nullptr);
    // Beside the pumpkin patch, among the level's objects, when the sample figures are there.
    if (FileExists("3d/avatar/f_skin_naked.dae"))
        m_figure = std::make_unique<TPlaceholderFigure>(*m_tileEngine, TVec2(560.0f, 300.0f));
    units += std::max(0, weight - m_subStepUnits);
    LogMessage("World load load %d done...", static_cast<int>(m_subStep));
    ++m_subStep;
    m_subStepUnits = 0;
    return m_subStep >= GetSubStepWeights().size();
}

void TWorld::SetScrollPosition(const TVec2& position)
{
    m_scroll = position;
    m_tileEngine->SetViewRect(position.x, position.y, position.x + 800.0f, position.y + 600.0f);
}

void TWorld::MarkTeleportArrival()
{
    m_pendingTeleport = GetCurLevel();
}

TSharedString GetCurLevel()
{
    return g_world ? g_world->GetLevel() : TSharedString();
}

void TWorld::GetViewDrawParams(TDrawParams& params) const
{
    params = TDrawParams(TVec2(-m_scroll.x, -m_scroll.y));
}

void TWorld::Update(unsigned elapsedMs)
{
    ++m_updates;
    m_elapsedTotal += elapsedMs;
    if (m_figure)
        m_figure->Update(elapsedMs);
    // The patch grows over and over, twenty seconds at a time.
    if (m_growthDial)
        m_growthDial->SetProgress(float(m_elapsedTotal % kSampleGrowthMs) / float(kSampleGrowthMs));
    if (m_fxManager)
        m_fxManager->Update(elapsedMs);
    // Statements queued while they run wait for the next update.
    std::vector<TSharedString> queued;
    queued.swap(m_queued);
    for (const TSharedString& statement : queued)
        DoWindowScriptString(statement);
}

void TWorld::QueueScript(const TSharedString& statement)
{
    m_queued.push_back(statement);
}

void TWorld::UpdateCamera()
{
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer || !m_tileEngine)
        return;
    TRender2dScope scope(renderer);
    TDrawParams view;
    GetViewDrawParams(view);
    m_tileEngine->Draw(view);
}

bool TWorld::OnMouseDown(const TPoint&)
{
    CloseFloatingWindows();
    return true;
}

bool TWorld::OnMouseUp(const TPoint&)
{
    return true;
}

void TWorld::OnMouseLeave() {}

void TWorld::LoadGlobalConfig()
{
    m_globalConfig = std::make_unique<TXmlNode>();
    if (!TS34::ParseXmlFile("config/global.xml", *m_globalConfig))
        m_globalConfig->Clear();
}

namespace
{
// The element "global" of the parsed document (the root itself or its child).
const TXmlNode* GlobalElement(const TXmlNode* root)
{
    if (!root)
        return nullptr;
    return root->GetName() == TSharedString("global") ? root : root->FindChild("global");
}
} // namespace

float TWorld::GetGlobalFloat(const TSharedString& key, float defaultValue) const
{
    const TXmlNode* global = GlobalElement(m_globalConfig.get());
    const TXmlNode* child = global ? global->FindChild(key) : nullptr;
    if (!child)
        return defaultValue;
    return static_cast<float>(child->GetValue().ToFloat());
}

TPoint TWorld::GetSavedWindowPosition(const TSharedString& name) const
{
    const TXmlNode* global = GlobalElement(m_globalConfig.get());
    const TXmlNode* positions = global ? global->FindChild("windowpos") : nullptr;
    const TXmlNode* entry = positions ? positions->FindChild(name) : nullptr;
    if (!entry)
        return TPoint(0, 0);
    return TPoint(entry->GetChildValue("x").ToInt(), entry->GetChildValue("y").ToInt());
}

void TWorld::CloseFloatingWindows()
{
    // The fake opens none of the world's menus, so it only counts.
    ++m_floatingCloses;
}

bool TWorld::IsEnabled(const TSharedString& name) const
{
    TUserSettings* settings = TUserSettings::Get();
    return settings && settings->GetIntPreference(TSharedString("enabled_") + name, 0) == 1;
}

bool TWorld::Enable(const TSharedString& name)
{
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(TSharedString("enabled_") + name, 1, false);
    return true;
}

void TWorld::RestartEffects()
{
    m_fxManager.reset();
    m_fxManager = std::make_unique<TFXManager>();
}

void TAnimalStats::SetHappinessFraction(float fraction)
{
    fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    m_happiness = static_cast<int>(fraction * static_cast<float>(kMaxHappiness));
}

void TZoomWindow::ZoomOut()
{
    TWindow* parent = GetParent();
    TWindowManager* manager = GetWindowManager();
    if (!parent || !manager)
        return;
    parent->SetName("_zoomwindowclosing");
    DoWindowScriptString("OnDialogZoom(false);");
    if (TWindow* holder = parent->GetParent())
        holder->RemoveChild(parent);
    manager->SafeDestroyWindow(parent);
}

void TWorld::Draw()
{
    if (m_fxManager)
    {
        TDrawParams view;
        GetViewDrawParams(view);
        m_fxManager->Draw(view);
    }
    if (m_rollover)
        m_rollover->Draw();
}
