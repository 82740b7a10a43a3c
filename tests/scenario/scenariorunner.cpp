// The scenario player: its Lua functions, its waits and the input it puts into the window layer.
#include "scenario/scenariorunner.h"

#include "animals/animalstats.h"
#include "animals/pet.h"
#include "animals/wildanimal.h"
#include "animals/zoo.h"
#include "characters/npc.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "common/clickable.h"
#include "common/meterwindow.h"
#include "common/rollover.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/asset/loader.h"
#include "core/base/log.h"
#include "core/render/rendererimpl.h"
#include "core/sound/soundmanager.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/window.h"
#include "core/window/windowmanager.h"
#include "economy/farmtile.h"
#include "economy/garden.h"
#include "economy/gardenplant.h"
#include "economy/inventorywindow.h"
#include "economy/loot.h"
#include "platform/graphics/headlesspresenter.h"
#include "platform/graphics/softdevice.h"
#include "platform/sound/sounddevice.h"
#include "platform/soundmanagerdata.h"
#include "platform/window/headlesswindowsystem.h"
#include "quests/tutorialmanager.h"
#include "quests/tutorialtip.h"
#include "shell/fxmanager.h"
#include "shell/world.h"
#include "world/building.h"
#include "world/forest.h"
#include "world/hitgrid.h"
#include "world/lump.h"
#include "world/lumpmanager.h"
#include "world/town.h"
#include "world/tree.h"
#include "world/treeitem.h"

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <typeinfo>
#include <vector>

using namespace TS50;

void (*g_scenarioArmKill)(int frame) = nullptr;

namespace
{
TScenarioPlayer* g_player = nullptr;

// The frames a press takes: the button goes down on one, up on the next, and the game has seen both when
// the scenario goes on.
constexpr int kPressFrames = 2;

TScenarioPlayer& Player()
{
    return *g_player;
}

// A frame begins only once the background loader has finished what earlier frames asked of it, so what a
// step waits for does not depend on how busy the machine is. A load that never ends is not waited for
// beyond half a minute (a busy machine takes seconds over one), and the log says so.
void WaitForLoads()
{
    TLoader* loader = GetLoader();
    if (!loader)
        return;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!loader->IsIdle())
    {
        if (std::chrono::steady_clock::now() >= giveUp)
        {
            LogMessage("Scenario: a background load still runs after 30 s; the frame goes on without it");
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The named window, looked for from the top dialog down to the root; null when it is not there or not
// shown.
TWindow* FindShownWindow(const char* name)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager || !name)
        return nullptr;
    // "outer/inner": the window inner inside the shown window outer, where several share inner's name; outer
    // may be such a path itself.
    const std::string path(name);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
    {
        TWindow* outer = FindShownWindow(path.substr(0, slash).c_str());
        TWindow* inner = outer ? outer->FindChild(TSharedString(path.substr(slash + 1).c_str())) : nullptr;
        return inner && inner->IsEnabledAndVisible() ? inner : nullptr;
    }
    const TSharedString wanted(name);
    std::vector<TModalWindow*> trees(manager->GetModalStack().begin(), manager->GetModalStack().end());
    if (manager->GetRootWindow())
        trees.push_back(manager->GetRootWindow());
    for (TModalWindow* tree : trees)
    {
        TWindow* found = tree->GetName() == wanted ? tree : tree->FindChild(wanted);
        if (found && found->IsEnabledAndVisible())
            return found;
    }
    return nullptr;
}

bool WindowCentre(const char* name, int* x, int* y)
{
    TWindow* window = FindShownWindow(name);
    if (!window)
        return false;
    const TRect rect = window->GetVisibleScreenRect();
    *x = (rect.left + rect.right) / 2;
    *y = (rect.top + rect.bottom) / 2;
    return true;
}

// A world point on the screen, through the view; false when there is no world or the point is off screen.
bool WorldToScreen(double worldX, double worldY, int* x, int* y)
{
    TWorld* world = TWorld::Get();
    if (!world)
        return false;
    const TVec2& view = world->GetViewTranslation();
    *x = int(std::lround(worldX + view.x));
    *y = int(std::lround(worldY + view.y));
    int width = 0, height = 0;
    Player().GetWindows()->GetClientSize(&width, &height);
    return *x >= 0 && *y >= 0 && *x < width && *y < height;
}

int Yield(lua_State* L, int frames)
{
    Player().WaitFrames(frames);
    return lua_yield(L, 0);
}

int LuaLog(lua_State* L)
{
    LogMessage("Scenario: %s", luaL_checkstring(L, 1));
    return 0;
}

int LuaOk(lua_State* L)
{
    Player().ReportOk(luaL_checkstring(L, 1));
    return 0;
}

// Fail(step, reason): reports and ends the run; the scenario does not go on.
int LuaFail(lua_State* L)
{
    Player().ReportFailure(luaL_checkstring(L, 1), luaL_optstring(L, 2, ""));
    return lua_yield(L, 0);
}

int LuaWaitFrames(lua_State* L)
{
    return Yield(L, int(luaL_optinteger(L, 1, 1)));
}

// WaitFor(expression, timeoutFrames): true once the window-script expression holds, false at the time-out.
int LuaWaitFor(lua_State* L)
{
    Player().WaitFor(luaL_checkstring(L, 1), int(luaL_optinteger(L, 2, 600)));
    return lua_yield(L, 0);
}

// Eval(expression): the expression's value in the window script (strings, numbers, booleans; other
// values as their text); nil when it fails.
int LuaEval(lua_State* L)
{
    bool truth = false;
    std::string text;
    if (!Player().Evaluate(luaL_checkstring(L, 1), &truth, &text))
        return 0;
    lua_pushstring(L, text.c_str());
    return 1;
}

// ArmKill(): a kill given as counted from the scenario's moment counts from now.
int LuaArmKill(lua_State*)
{
    if (g_scenarioArmKill)
        g_scenarioArmKill(Player().GetFrame());
    return 0;
}

int LuaFrame(lua_State* L)
{
    lua_pushinteger(L, Player().GetFrame());
    return 1;
}

// ViewCentre(): the world point at the middle of the screen; nothing without a world.
int LuaViewCentre(lua_State* L)
{
    TWorld* world = TWorld::Get();
    if (!world)
        return 0;
    int width = 0, height = 0;
    Player().GetWindows()->GetClientSize(&width, &height);
    const TVec2& view = world->GetViewTranslation();
    lua_pushnumber(L, width / 2.0 - view.x);
    lua_pushnumber(L, height / 2.0 - view.y);
    return 2;
}

// The thing of a kind in the world: an NPC by name, or the n-th (from 0) building, plot, standing lump, tree,
// wild animal still wild, loot lying on the ground (not in flight) or fruit hanging in a tree; the player's
// pet for "pet". Null when there is none.
IClickable* FindWorldThing(TWorld& world, const std::string& kind, lua_State* L)
{
    const auto index = [L]() { return luaL_checkinteger(L, 2); };
    const auto nth = [&index](const auto& things) -> IClickable*
    {
        const lua_Integer at = index();
        return at >= 0 && size_t(at) < things.size() ? things[size_t(at)].get() : nullptr;
    };
    if (kind == "npc")
        return world.GetNPCManager() ? world.GetNPCManager()->GetNPC(TSharedString(luaL_checkstring(L, 2)))
                                     : nullptr;
    if (kind == "building")
        return world.GetTown() ? nth(world.GetTown()->GetBuildings()) : nullptr;
    if (kind == "plot")
        return world.GetGarden() ? nth(world.GetGarden()->GetFarms()) : nullptr;
    if (kind == "lump")
        return world.GetLumpManager() ? nth(world.GetLumpManager()->GetActive()) : nullptr;
    if (kind == "tree")
        return world.GetForest() ? nth(world.GetForest()->GetTrees()) : nullptr;
    if (kind == "pet")
        return world.GetPlayer() ? world.GetPlayer()->GetPet() : nullptr;
    lua_Integer left = index();
    if (kind == "wild" && world.GetZoo())
    {
        for (const auto& spawn : world.GetZoo()->GetActiveSpawns())
            if (spawn->animal && !spawn->animal->IsBefriended() && left-- == 0)
                return spawn->animal.get();
    }
    if (kind == "loot")
    {
        for (const auto& loot : world.GetLiveLoot())
            if (!loot->IsFlying() && left-- == 0)
                return loot.get();
    }
    if (kind == "fruit" && world.GetForest())
    {
        for (const auto& tree : world.GetForest()->GetTrees())
            for (const auto& fruit : tree->GetHangingFruit())
                if (left-- == 0)
                    return fruit.get();
    }
    return nullptr;
}

// Where(kind, nameOrIndex): the world point at the middle of that thing's picture, where a player would
// click it, or the player's feet for "player"; nothing when it is not there. The pet also answers what it
// is doing ("free", "resting", "digging", "climbing"), loot its item's name, a wild animal its charm level
// and how charmed it is (0 to 1), a lump its level and whether it stands ready, a plot what grows on it
// ("empty", "thirsty" while it waits for water, "growing", "ready") and the garden level that opens it. It
// only looks: the click is the scenario's.
int LuaWhere(lua_State* L)
{
    TWorld* world = TWorld::Get();
    const std::string kind = luaL_checkstring(L, 1);
    if (world && world->GetPlayer() && kind == "player")
    {
        lua_pushnumber(L, world->GetPlayer()->GetPosition().x);
        lua_pushnumber(L, world->GetPlayer()->GetPosition().y);
        return 2;
    }
    IClickable* thing = world ? FindWorldThing(*world, kind, L) : nullptr;
    if (!thing)
        return 0;
    TRect rect;
    thing->GetScreenRect(rect);
    lua_pushnumber(L, (rect.left + rect.right) / 2.0);
    lua_pushnumber(L, (rect.top + rect.bottom) / 2.0);
    if (kind == "pet")
    {
        // A drop feeds the pet only on the ground: up a tree it is drawn at the tree but stands in the
        // tree's own coordinates.
        const TPet* pet = static_cast<TPet*>(thing);
        const int activity = pet->GetActivity();
        lua_pushstring(L, activity == TPet::kActivityDig     ? "digging"
                          : activity == TPet::kActivityClimb ? "climbing"
                          : pet->IsResting()                 ? "resting"
                                                             : "free");
        return 3;
    }
    if (kind == "loot")
    {
        lua_pushstring(L, static_cast<TLoot*>(thing)->GetName().CStr());
        return 3;
    }
    if (kind == "wild")
    {
        const TAnimalStats* record = static_cast<TWildAnimal*>(thing)->GetStats();
        lua_pushinteger(L, record ? record->GetCharmLevel() : 0);
        lua_pushnumber(L, record ? record->GetHappinessFraction() : 0.0);
        return 4;
    }
    if (kind == "lump")
    {
        const TLump* lump = static_cast<TLump*>(thing);
        lua_pushinteger(L, lump->GetLevel());
        lua_pushboolean(L, lump->IsReady());
        return 4;
    }
    if (kind == "plot")
    {
        const TFarmTile* plot = static_cast<TFarmTile*>(thing);
        const TGardenPlant* plant = plot->GetPlant();
        lua_pushstring(L, !plant                                      ? "empty"
                          : plant->GetState() == TGardenPlant::kReady ? "ready"
                          : plant->NeedsWater()                       ? "thirsty"
                                                                      : "growing");
        lua_pushinteger(L, plot->GetLevel());
        return 4;
    }
    return 2;
}

// Extent(kind, nameOrIndex): the world rectangle a press or a drop on the thing (see Where) hits now: left,
// top, right, bottom; nothing when it is not there.
int LuaExtent(lua_State* L)
{
    TWorld* world = TWorld::Get();
    IClickable* thing = world ? FindWorldThing(*world, luaL_checkstring(L, 1), L) : nullptr;
    if (!thing)
        return 0;
    TRect rect;
    thing->GetScreenRect(rect);
    for (int value : {rect.left, rect.top, rect.right, rect.bottom})
        lua_pushinteger(L, value);
    return 4;
}

// ClickPoint(kind, nameOrIndex): a world point on the thing (see Where) where a click goes to it rather than
// to what stands in front of it (a villager, the bubble over her head): its middle when the click reaches it
// there, else the first such point of a grid over its picture, else its middle when nothing else takes the
// click there either; nothing while other things cover it.
int LuaClickPoint(lua_State* L)
{
    TWorld* world = TWorld::Get();
    const std::string kind = luaL_checkstring(L, 1);
    IClickable* thing = world && world->GetHitGrid() ? FindWorldThing(*world, kind, L) : nullptr;
    if (!thing)
        return 0;
    TRect rect;
    thing->GetScreenRect(rect);
    // What a click at the point goes to, as the world decides it; null for the ground.
    const auto taker = [&](const TPoint& point) -> IClickable*
    {
        IClickable* found = nullptr;
        const int flags = world->GetHitGrid()->HitTest(point, &found, world->GetClickFilter());
        return (flags & 3) ? found : nullptr;
    };
    std::vector<TPoint> points = {TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)};
    constexpr int kSteps = 6;
    for (int j = 1; j < kSteps; ++j)
        for (int i = 1; i < kSteps; ++i)
            points.emplace_back(rect.left + (rect.right - rect.left) * i / kSteps,
                                rect.top + (rect.bottom - rect.top) * j / kSteps);
    const auto answer = [L](const TPoint& point)
    {
        lua_pushnumber(L, point.x);
        lua_pushnumber(L, point.y);
        return 2;
    };
    for (const TPoint& point : points)
        if (taker(point) == thing)
            return answer(point);
    if (!taker(points[0]))
        return answer(points[0]);
    return 0;
}

// GroundAt(x, y): true when nothing of the world (fruit, loot, a villager, a building) would take a click at
// the world point, so that a click there walks the player; windows over it are ClearAt's question.
int LuaGroundAt(lua_State* L)
{
    TWorld* world = TWorld::Get();
    if (!world || !world->GetHitGrid())
        return 0;
    const TPoint point(int(std::lround(luaL_checknumber(L, 1))), int(std::lround(luaL_checknumber(L, 2))));
    IClickable* found = nullptr;
    const int flags = world->GetHitGrid()->HitTest(point, &found, world->GetClickFilter());
    lua_pushboolean(L, !((flags & 3) && found));
    return 1;
}

// Finds the shown window a player presses to take or buy an item: a bag slot holding it, or a shop offer
// whose icon shows it.
class TItemWindowFinder : public TWindowSpider
{
public:
    explicit TItemWindowFinder(const TSharedString& item) : m_item(item) {}
    bool Visit(TWindow* window) override
    {
        if (!window->IsEnabledAndVisible())
            return true;
        if (TIconWindow* icon = TIconWindow::Cast(window); icon && icon->GetName() == m_item)
        {
            m_found = TInventorySlot::Cast(window) || !window->GetParent() ? window : window->GetParent();
            return false;
        }
        window->WalkChildren(*this);
        return m_found == nullptr;
    }
    TWindow* Found() const { return m_found; }

private:
    TSharedString m_item;
    TWindow* m_found = nullptr;
};

// ItemWindow(item[, within]): the name of that window (a bag slot: the bag sorts its stacks, so it is not the
// stored slot's number), looked for inside the shown window within when one is named; nil when no open window
// shows the item.
int LuaItemWindow(lua_State* L)
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return 0;
    TItemWindowFinder finder{TSharedString(luaL_checkstring(L, 1))};
    if (lua_gettop(L) >= 2)
    {
        TWindow* within = FindShownWindow(luaL_checkstring(L, 2));
        if (within)
            finder.Visit(within);
        if (!finder.Found())
            return 0;
        lua_pushstring(L, finder.Found()->GetName().CStr());
        return 1;
    }
    for (TModalWindow* tree : manager->GetModalStack())
    {
        finder.Visit(tree);
        if (finder.Found())
        {
            lua_pushstring(L, finder.Found()->GetName().CStr());
            return 1;
        }
    }
    return 0;
}

// The direct children of a window, front first, as the window tree looks through them for a point.
class TChildLister : public TWindowSpider
{
public:
    bool Visit(TWindow* window) override
    {
        m_children.push_back(window);
        return true;
    }
    std::vector<TWindow*> m_children;
};

// The window a press at the screen point goes to. A label, a picture or a plain frame takes no press: the
// window tree hands it on to the first sibling behind it at the point, else to its parent, so a label on a
// button presses the button.
TWindow* PressTaker(TModalWindow* top, const TPoint& screen)
{
    TWindow* window = top->FindChildAt(top->ScreenToClient(screen));
    while (window && window != top &&
           (WindowCast<TText>(window) || WindowCast<TImage>(window) || typeid(*window) == typeid(TWindow)))
    {
        TWindow* parent = window->GetParent();
        if (!parent)
            break;
        TChildLister siblings;
        parent->WalkChildren(siblings);
        const TPoint inParent = parent->ScreenToClient(screen);
        TWindow* behind = nullptr;
        bool past = false;
        for (TWindow* sibling : siblings.m_children)
        {
            if (past && sibling->IsEnabledAndVisible() && sibling->GetRect().Contains(inParent))
            {
                behind = sibling;
                break;
            }
            past = past || sibling == window;
        }
        window = behind ? behind->FindChildAt(behind->ScreenToClient(screen)) : parent;
    }
    return window;
}

// WindowAt(x, y): the name of the deepest window of the top dialog under a world point ("" for a nameless
// one), which is where a drop there lands, and the name of the window a press there goes to (past labels,
// pictures and plain frames); nil when the point is off screen.
int LuaWindowAt(lua_State* L)
{
    int x = 0, y = 0;
    TWindowManager* manager = GetWindowManager();
    if (!manager || manager->GetModalStack().empty() ||
        !WorldToScreen(luaL_checknumber(L, 1), luaL_checknumber(L, 2), &x, &y))
        return 0;
    TModalWindow* top = manager->GetModalStack().front();
    TWindow* deepest = top->FindChildAt(top->ScreenToClient(TPoint(x, y)));
    TWindow* pressed = PressTaker(top, TPoint(x, y));
    lua_pushstring(L, deepest ? deepest->GetName().CStr() : "");
    lua_pushstring(L, pressed ? pressed->GetName().CStr() : "");
    return 2;
}

// WindowRect(name): the shown window's left, top, right and bottom on the screen; nothing when not shown.
int LuaWindowRect(lua_State* L)
{
    TWindow* window = FindShownWindow(luaL_checkstring(L, 1));
    if (!window)
        return 0;
    const TRect rect = window->GetVisibleScreenRect();
    for (int value : {rect.left, rect.top, rect.right, rect.bottom})
        lua_pushinteger(L, value);
    return 4;
}

// TipRects(): the screen rectangles of the tutorial's tip texts shown now (a tip over several objects gives
// one per object), each a list {left, top, right, bottom}.
int LuaTipRects(lua_State* L)
{
    lua_newtable(L);
    TWorld* world = TWorld::Get();
    TTutorialManager* tutorial = world ? world->GetTutorialManager() : nullptr;
    if (!tutorial)
        return 1;
    int n = 0;
    const auto add = [L, &n](const TTutorialTip& tip)
    {
        if (tip.m_hideText)
            return;
        const TRect rect = tip.GetTextRect();
        lua_newtable(L);
        int i = 0;
        for (int value : {rect.left, rect.top, rect.right, rect.bottom})
        {
            lua_pushinteger(L, value);
            lua_rawseti(L, -2, ++i);
        }
        lua_rawseti(L, -2, ++n);
    };
    for (const auto& tip : tutorial->GetTips())
    {
        if (!tip->m_multiTarget)
            add(*tip);
        for (const auto& sub : tip->GetSubTips())
            add(*sub);
    }
    return 1;
}

// FloatingTexts(): the notes floating over the world and the screen now, as a list of their texts.
int LuaFloatingTexts(lua_State* L)
{
    lua_newtable(L);
    TWorld* world = TWorld::Get();
    if (!world || !world->GetFXManager())
        return 1;
    int n = 0;
    for (const auto& text : world->GetFXManager()->GetFloatingTexts())
        if (text->sprite)
        {
            lua_pushstring(L, text->sprite->GetText().CStr());
            lua_rawseti(L, -2, ++n);
        }
    return 1;
}

// IsOn(name): whether the shown button is switched on (a tab chosen, a toggle set); nil when not shown.
int LuaIsOn(lua_State* L)
{
    TButton* button = WindowCast<TButton>(FindShownWindow(luaL_checkstring(L, 1)));
    if (!button)
        return 0;
    lua_pushboolean(L, button->IsOn());
    return 1;
}

// TextOf(name): the text the shown text window reads now; nil when it is not shown.
int LuaTextOf(lua_State* L)
{
    TText* text = WindowCast<TText>(FindShownWindow(luaL_checkstring(L, 1)));
    if (!text)
        return 0;
    lua_pushstring(L, text->GetText().CStr());
    return 1;
}

int LuaIsShown(lua_State* L)
{
    lua_pushboolean(L, FindShownWindow(luaL_checkstring(L, 1)) != nullptr);
    return 1;
}

void PressAt(int x, int y)
{
    THeadlessWindowSystem* windows = Player().GetWindows();
    windows->InputMouseMove(x, y);
    windows->InputMouseButton(TWindowSystemBase::kButtonLeft, true);
    Player().ReleaseNextFrame();
}

// Press(name): a left click at the centre of the shown window; false (and no input) when it is not shown.
int LuaPress(lua_State* L)
{
    int x = 0, y = 0;
    if (!WindowCentre(luaL_checkstring(L, 1), &x, &y))
    {
        lua_pushboolean(L, false);
        return 1;
    }
    PressAt(x, y);
    return Yield(L, kPressFrames);
}

// ClickWorld(x, y): a left click on a world point; false when the point is not on screen.
int LuaClickWorld(lua_State* L)
{
    int x = 0, y = 0;
    if (!WorldToScreen(luaL_checknumber(L, 1), luaL_checknumber(L, 2), &x, &y))
    {
        lua_pushboolean(L, false);
        return 1;
    }
    PressAt(x, y);
    return Yield(L, kPressFrames);
}

// Hover(x, y): the mouse moves onto a world point with no button down, as a hand does before it clicks;
// false when the point is not on screen.
int LuaHover(lua_State* L)
{
    int x = 0, y = 0;
    if (!WorldToScreen(luaL_checknumber(L, 1), luaL_checknumber(L, 2), &x, &y))
    {
        lua_pushboolean(L, false);
        return 1;
    }
    Player().GetWindows()->InputMouseMove(x, y);
    return Yield(L, 1);
}

// MeterValue(name): how full the shown meter window is now (0 to 1, as drawn), or nil when it is not shown.
int LuaMeterValue(lua_State* L)
{
    TMeterWindow* meter = DynamicCastMeterWindow(FindShownWindow(luaL_checkstring(L, 1)));
    if (!meter)
        return 0;
    lua_pushnumber(L, meter->GetValue());
    return 1;
}

// HoverOn(name): the mouse moves onto the middle of the shown window with no button down; false when it
// is not shown.
int LuaHoverOn(lua_State* L)
{
    int x = 0, y = 0;
    if (!WindowCentre(luaL_checkstring(L, 1), &x, &y))
    {
        lua_pushboolean(L, false);
        return 1;
    }
    Player().GetWindows()->InputMouseMove(x, y);
    return Yield(L, 1);
}

// Wheel(name, notches): the mouse rests on the middle of the shown window and the wheel turns that many
// notches, forward when positive; false when the window is not shown.
int LuaWheel(lua_State* L)
{
    int x = 0, y = 0;
    if (!WindowCentre(luaL_checkstring(L, 1), &x, &y))
    {
        lua_pushboolean(L, false);
        return 1;
    }
    THeadlessWindowSystem* windows = Player().GetWindows();
    windows->InputMouseMove(x, y);
    const int notches = int(luaL_checkinteger(L, 2));
    for (int i = 0; i < std::abs(notches); ++i)
        windows->InputWheel(notches > 0 ? 1 : -1);
    return Yield(L, 1);
}

// HoverText(): the text of the hover bubble the world shows now, or nil when none shows.
int LuaHoverText(lua_State* L)
{
    TWorld* world = TWorld::Get();
    TRollover* rollover = world ? world->GetRollover() : nullptr;
    if (!rollover)
        return 0;
    const TRolloverEntry& entry = rollover->GetCurrent();
    const TTextBubble* bubble = entry.GetBubble();
    if (!entry.shown || !entry.owner || entry.fade <= 0.0f || !bubble)
        return 0;
    lua_pushstring(L, bubble->GetText().CStr());
    return 1;
}

// DragFrom(name): the button goes down on the window's centre and the mouse moves a little, as a hand
// starting a drag does; the button stays down until a Drop.
int LuaDragFrom(lua_State* L)
{
    int x = 0, y = 0;
    if (!WindowCentre(luaL_checkstring(L, 1), &x, &y))
    {
        lua_pushboolean(L, false);
        return 1;
    }
    THeadlessWindowSystem* windows = Player().GetWindows();
    windows->InputMouseMove(x, y);
    windows->InputMouseButton(TWindowSystemBase::kButtonLeft, true);
    windows->InputMouseMove(x + 4, y + 4);
    windows->InputMouseMove(x + 8, y + 8);
    return Yield(L, 1);
}

void DropAt(int x, int y)
{
    THeadlessWindowSystem* windows = Player().GetWindows();
    windows->InputMouseMove(x, y);
    windows->InputMouseButton(TWindowSystemBase::kButtonLeft, false);
}

// DropOnWorld(x, y) and DropOn(name): the dragged thing let go there; false when the place is not on
// screen (the button is then let go where the mouse is, so the drag ends).
int LuaDropOnWorld(lua_State* L)
{
    int x = 0, y = 0;
    const bool onScreen = WorldToScreen(luaL_checknumber(L, 1), luaL_checknumber(L, 2), &x, &y);
    if (!onScreen)
    {
        Player().GetWindows()->InputMouseButton(TWindowSystemBase::kButtonLeft, false);
        lua_pushboolean(L, false);
        return 1;
    }
    DropAt(x, y);
    return Yield(L, 1);
}

int LuaDropOn(lua_State* L)
{
    int x = 0, y = 0;
    if (!WindowCentre(luaL_checkstring(L, 1), &x, &y))
    {
        Player().GetWindows()->InputMouseButton(TWindowSystemBase::kButtonLeft, false);
        lua_pushboolean(L, false);
        return 1;
    }
    DropAt(x, y);
    return Yield(L, 1);
}

// Key(virtualKey): down on this frame, up on the next.
int LuaKey(lua_State* L)
{
    const uint32_t key = uint32_t(luaL_checkinteger(L, 1));
    THeadlessWindowSystem* windows = Player().GetWindows();
    windows->InputKey(key, true, false, false);
    windows->InputKey(key, false, false, false);
    return Yield(L, 1);
}

// Type(text): the characters as typed text.
int LuaType(lua_State* L)
{
    Player().GetWindows()->InputText(luaL_checkstring(L, 1));
    return Yield(L, 1);
}

// PrefInt(key, default) and PrefString(key, default): the current player's stored value; the
// install-wide one with GlobalPrefInt.
int LuaPrefInt(lua_State* L)
{
    TUserSettings* settings = TUserSettings::Get();
    const int fallback = int(luaL_optinteger(L, 2, 0));
    lua_pushinteger(L, settings ? settings->GetIntPreference(luaL_checkstring(L, 1), fallback) : fallback);
    return 1;
}

int LuaPrefString(lua_State* L)
{
    TUserSettings* settings = TUserSettings::Get();
    const char* fallback = luaL_optstring(L, 2, "");
    lua_pushstring(L, settings ? settings->GetStringPreference(luaL_checkstring(L, 1), fallback).CStr()
                               : fallback);
    return 1;
}

int LuaGlobalPrefInt(lua_State* L)
{
    TUserSettings* settings = TUserSettings::Get();
    const int fallback = int(luaL_optinteger(L, 2, 0));
    lua_pushinteger(L,
                    settings ? settings->GetGlobalIntPreference(luaL_checkstring(L, 1), fallback) : fallback);
    return 1;
}

// Picture(path): the next frame drawn whole and written there as a PNG; false when it could not be.
int LuaPicture(lua_State* L)
{
    Player().AskPicture(luaL_checkstring(L, 1));
    return lua_yield(L, 0);
}

int LuaQuit(lua_State* L)
{
    Player().Quit();
    return lua_yield(L, 0);
}

// ExpectQuit(step, frames): the last input has asked the game to quit; the step passes when the game ends
// within the frames, and fails when it is still running then.
int LuaExpectQuit(lua_State* L)
{
    Player().ExpectQuit(luaL_checkstring(L, 1), int(luaL_optinteger(L, 2, 600)));
    return lua_yield(L, 0);
}

const luaL_Reg kFunctions[] = {
    {"Log", &LuaLog},
    {"Ok", &LuaOk},
    {"Fail", &LuaFail},
    {"WaitFrames", &LuaWaitFrames},
    {"WaitFor", &LuaWaitFor},
    {"Eval", &LuaEval},
    {"Frame", &LuaFrame},
    {"ArmKill", &LuaArmKill},
    {"IsShown", &LuaIsShown},
    {"IsOn", &LuaIsOn},
    {"TextOf", &LuaTextOf},
    {"ItemWindow", &LuaItemWindow},
    {"WindowAt", &LuaWindowAt},
    {"WindowRect", &LuaWindowRect},
    {"FloatingTexts", &LuaFloatingTexts},
    {"TipRects", &LuaTipRects},
    {"ViewCentre", &LuaViewCentre},
    {"Where", &LuaWhere},
    {"ClickPoint", &LuaClickPoint},
    {"Extent", &LuaExtent},
    {"GroundAt", &LuaGroundAt},
    {"Press", &LuaPress},
    {"ClickWorld", &LuaClickWorld},
    {"Hover", &LuaHover},
    {"HoverOn", &LuaHoverOn},
    {"HoverText", &LuaHoverText},
    {"Wheel", &LuaWheel},
    {"MeterValue", &LuaMeterValue},
    {"DragFrom", &LuaDragFrom},
    {"DropOnWorld", &LuaDropOnWorld},
    {"DropOn", &LuaDropOn},
    {"Key", &LuaKey},
    {"Type", &LuaType},
    {"PrefInt", &LuaPrefInt},
    {"PrefString", &LuaPrefString},
    {"GlobalPrefInt", &LuaGlobalPrefInt},
    {"Picture", &LuaPicture},
    {"Quit", &LuaQuit},
    {"ExpectQuit", &LuaExpectQuit},
};

// Step(name, body): runs the body; it passes unless it answers false (with an optional reason) or fails.
// The name is kept so that an error inside names its step.
const char* const kPrelude = R"(
gScenarioStep = "start"
function Step( name, body )
	gScenarioStep = name
	local ok, reason = body()
	if ok == false then
		Fail( name, reason or "the step answered false" )
	end
	Ok( name )
	gScenarioStep = "between steps"
end
function WaitShown( name, frames )
	for i = 1, frames or 600 do
		if IsShown( name ) then
			return true
		end
		WaitFrames( 1 )
	end
	return false
end
function ExpectShown( step, name, frames )
	gScenarioStep = step
	if not WaitShown( name, frames ) then
		Fail( step, "the window " .. name .. " was not shown" )
	end
	Ok( step )
end
function Expect( name, expression, frames )
	gScenarioStep = name
	if not WaitFor( expression, frames ) then
		Fail( name, "timed out waiting for " .. expression )
	end
	Ok( name )
end
)";
} // namespace

TScenarioPlayer::TScenarioPlayer(const std::string& file, THeadlessWindowSystem* windows, uint32_t seed)
    : m_file(file), m_windows(windows), m_seed(seed)
{
    g_player = this;
}

TScenarioPlayer::~TScenarioPlayer()
{
    if (m_lua)
        lua_close(m_lua);
    if (g_player == this)
        g_player = nullptr;
}

TScenarioPlayer* TScenarioPlayer::Get()
{
    return g_player;
}

bool TScenarioPlayer::Start()
{
    LogMessage("SCENARIO seed %u", m_seed);
    m_lua = luaL_newstate();
    luaL_openlibs(m_lua);
    for (const luaL_Reg& function : kFunctions)
        lua_register(m_lua, function.name, function.func);
    if (luaL_dostring(m_lua, kPrelude) != 0)
    {
        ReportFailure("load", lua_tostring(m_lua, -1));
        return false;
    }
    m_thread = lua_newthread(m_lua);
    lua_setfield(m_lua, LUA_REGISTRYINDEX, "scenario_thread");
    if (luaL_loadfile(m_thread, m_file.c_str()) != 0)
    {
        ReportFailure("load", lua_tostring(m_thread, -1));
        m_thread = nullptr;
        return false;
    }
    return true;
}

void TScenarioPlayer::Frame()
{
    ++m_frame;
    WaitForLoads();
    if (m_releasePending)
    {
        m_releasePending = false;
        m_windows->InputMouseButton(TWindowSystemBase::kButtonLeft, false);
    }
    // The game's clock moves only with the frames, so waits count frames and not the machine's speed.
    m_windows->AdvanceTime(uint64_t(kFrameMicroseconds));
    // So does the sound: the frame's share is mixed, and the pass that notices tracks ending runs now
    // rather than when the sound thread next wakes.
    if (std::shared_ptr<ISoundDevice> device = GetDirectSound())
        if (ISteppedSoundDevice* stepped = device->GetStepped())
        {
            stepped->Advance(kSoundRate / 60);
            if (TSoundManager* sound = GetSoundManager())
                sound->ThreadUpdate();
        }
    if (!m_quitStep.empty() && m_frame >= m_quitDeadline && !m_failed)
    {
        ReportFailure(m_quitStep, "the game did not end");
        return;
    }
    if (!m_thread || m_finished || m_quitAsked)
        return;
    if (m_pictureFrame > 0)
    {
        // The frame asked for was drawn after the last update; its picture is in the back buffer now.
        if (m_frame <= m_pictureFrame)
            return;
        m_pictureFrame = 0;
        lua_pushboolean(m_thread, SavePicture(m_picturePath));
        Resume(1);
        return;
    }
    if (m_waitFrames > 0)
    {
        if (--m_waitFrames > 0)
            return;
        // What waited answers true: the press, click or drop it belongs to has been made.
        lua_pushboolean(m_thread, 1);
        Resume(1);
        return;
    }
    if (!m_waitExpression.empty())
    {
        bool truth = false;
        std::string text;
        const bool holds = Evaluate(m_waitExpression, &truth, &text) && truth;
        if (!holds && m_frame < m_waitDeadline)
            return;
        m_waitExpression.clear();
        lua_pushboolean(m_thread, holds);
        Resume(1);
        return;
    }
    Resume(0);
}

void TScenarioPlayer::Resume(int arguments)
{
    const int status = lua_resume(m_thread, arguments);
    if (status == LUA_YIELD)
        return;
    if (status != 0)
    {
        lua_getglobal(m_lua, "gScenarioStep");
        const std::string step = lua_isstring(m_lua, -1) ? lua_tostring(m_lua, -1) : "script";
        lua_pop(m_lua, 1);
        const char* error = lua_tostring(m_thread, -1);
        ReportFailure(step, error ? error : "error without a message");
        return;
    }
    // The scenario ran to its end without quitting: the game is asked to quit all the same.
    m_finished = true;
    Quit();
}

void TScenarioPlayer::ReportOk(const std::string& step)
{
    LogMessage("SCENARIO %s: ok", step.c_str());
}

void TScenarioPlayer::ReportFailure(const std::string& step, const std::string& reason)
{
    LogMessage("SCENARIO %s: FAILED %s (seed %u)", step.c_str(), reason.c_str(), m_seed);
    std::fprintf(stderr, "SCENARIO %s: FAILED %s (seed %u)\n", step.c_str(), reason.c_str(), m_seed);
    m_failed = true;
    m_finished = true;
    Quit();
}

void TScenarioPlayer::WaitFrames(int frames)
{
    m_waitFrames = frames < 1 ? 1 : frames;
}

void TScenarioPlayer::WaitFor(const std::string& expression, int timeoutFrames)
{
    m_waitExpression = expression.empty() ? std::string("false") : expression;
    m_waitDeadline = m_frame + (timeoutFrames < 1 ? 1 : timeoutFrames);
}

void TScenarioPlayer::AskPicture(const std::string& path)
{
    m_picturePath = path;
    m_pictureFrame = m_frame;
}

void TScenarioPlayer::BeforeDraw()
{
    TRendererImpl* renderer = TRendererImpl::Get();
    if (auto* device = dynamic_cast<SoftDevice*>(renderer ? renderer->GetDevice() : nullptr))
        device->SetBackBufferDrawing(m_pictureFrame > 0 && m_frame == m_pictureFrame);
}

bool TScenarioPlayer::SavePicture(const std::string& path)
{
    TRendererImpl* renderer = TRendererImpl::Get();
    IGfxDevice* device = renderer ? renderer->GetDevice() : nullptr;
    // The back buffer is read through a copy in system memory, as render targets are.
    std::shared_ptr<IGfxSurface> back, copy;
    GfxSurfaceDesc desc;
    GfxLockedRect locked;
    if (!device || GfxFailed(device->GetBackBuffer(0, 0, &back)) || !back ||
        GfxFailed(back->GetDesc(&desc)) ||
        GfxFailed(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, GFXPOOL_SYSTEMMEM,
                                                      &copy)) ||
        GfxFailed(device->GetRenderTargetData(back, copy)) ||
        GfxFailed(copy->LockRect(&locked, nullptr, GFXLOCK_READONLY)))
        return false;
    const bool written = GfxWritePng(path, static_cast<const uint32_t*>(locked.pBits), desc.Width,
                                     desc.Height, uint32_t(locked.Pitch / 4), false);
    copy->UnlockRect();
    return written;
}

void TScenarioPlayer::ExpectQuit(const std::string& step, int frames)
{
    m_quitStep = step;
    m_quitDeadline = m_frame + (frames < 1 ? 1 : frames);
    m_finished = true;
}

void TScenarioPlayer::GameEnded()
{
    LogMessage("Scenario frames: %d", m_frame);
    if (!m_failed && !m_quitStep.empty())
        ReportOk(m_quitStep);
}

void TScenarioPlayer::Quit()
{
    if (m_quitAsked)
        return;
    m_quitAsked = true;
    // The menu's own quit: queued saves are committed and the engine is asked to end.
    if (!DoWindowScriptString("QuitGame()"))
        m_windows->InputClose();
}

bool TScenarioPlayer::Evaluate(const std::string& expression, bool* truth, std::string* text)
{
    lua_State* script = GetWindowScriptState();
    if (!script)
        return false;
    const int top = lua_gettop(script);
    const std::string chunk = "return " + expression;
    bool ok = luaL_loadstring(script, chunk.c_str()) == 0 && lua_pcall(script, 0, 1, 0) == 0;
    if (ok)
    {
        *truth = lua_toboolean(script, -1) != 0;
        if (lua_isboolean(script, -1))
            *text = *truth ? "true" : "false";
        else if (lua_isnil(script, -1))
            *text = "nil";
        else if (const char* value = lua_tostring(script, -1))
            *text = value;
        else
            *text = luaL_typename(script, -1);
    }
    lua_settop(script, top);
    return ok;
}
