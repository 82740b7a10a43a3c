// The garden tests' fixture: a level of dynamic plots, a table of crops and flowers, and a recording link.
#pragma once

#include "economytestsupport.h"
#include "platform/graphics/headlesspresenter.h"

#include "core/files/xmlnode.h"
#include "economy/gardenlink.h"
#include "world/tileengine.h"

#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace gardentest
{
// Records what the garden asks and answers like a small world: a bag of counts with a capacity, a queue
// of player targets by ticket, the last queued action, a hit grid as a set.
class TRecordingLink : public IGardenLink
{
public:
    // One entry of the target queue. The front entry is the current one: GetPlayerTarget reports
    // it and RemovePlayerTarget drops it, while new entries join at the back.
    struct TTarget
    {
        int ticket;
        IDestination* owner;
        TS50::TVec2 point;
        int flags;
    };
    // One call of QueuePlayerAction, kept in call order. Entries stay after their watcher is
    // withdrawn, so a null watcher can mean that RemoveAnimWatcher was called for it.
    struct TAction
    {
        int action;
        IAnimWatcher* watcher;
        TS50::TVec2 toward;
    };

    TS50::TSharedString GetZone() override { return zone.c_str(); }
    TTileEngine* GetTileEngine() override { return tiles; }
    const TS34::TXmlNode* GetFarmsElement() override { return farms; }
    float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) override
    {
        // A key the test has not put into globals answers with the caller's own default, so a test
        // sets just the values it wants to change.
        auto found = globals.find(key.CStr());
        return found == globals.end() ? defaultValue : found->second;
    }
    void RunStatement(const TS50::TSharedString& statement) override
    {
        statements.push_back(statement.CStr());
    }

    int AddItem(const TS50::TSharedString& name, int count, const TS50::TVec2&) override
    {
        // Capacity counts units over all names together, not slots. With 97 units held and a
        // capacity of 100, a request for 5 adds 3 and returns 3. The lower bound of 0 covers a bag
        // already above its capacity, where the difference is negative.
        int total = 0;
        for (const auto& [item, n] : bag)
            total += n;
        const int added = std::max(0, std::min(count, capacity - total));
        // Without this check a refused item would still leave an entry with count 0 in the bag,
        // because operator[] creates it.
        if (added > 0)
            bag[name.CStr()] += added;
        return added;
    }
    int GetItemCount(const TS50::TSharedString& name) override
    {
        auto found = bag.find(name.CStr());
        return found == bag.end() ? 0 : found->second;
    }
    void RemoveItem(const TS50::TSharedString& name, int slot, int count) override
    {
        // The slot is just recorded for the test to compare; the count comes off the name as a
        // whole. Nothing is clamped or erased, so a name taken down to nothing stays in the map
        // with 0.
        removedSlots.push_back(slot);
        bag[name.CStr()] -= count;
    }
    void AddMoney(int amount) override { money += amount; }
    void AddPendingMoney(int amount) override { pending += amount; }
    void AddSeedExperience(const TS50::TSharedString& z, int points) override
    {
        seedExperience[z.CStr()] += points;
    }

    int AddPlayerTarget(IDestination* owner, const TS50::TVec2& point, int flags) override
    {
        // Tickets start at 1 and go up by one for each target. A removed target's ticket is not
        // handed out again, so a stale ticket cannot match a later target.
        targets.push_back({nextTicket, owner, point, flags});
        return nextTicket++;
    }
    // Looks through the whole queue, not just at the front, so a waiting target counts as well as
    // the current one.
    bool HasPlayerTargetFor(IDestination* owner) override
    {
        for (const TTarget& t : targets)
            if (t.owner == owner)
                return true;
        return false;
    }
    // Peeks at the front without removing it. On an empty queue it returns false and leaves the
    // three output arguments as they were.
    bool GetPlayerTarget(int& ticket, IDestination*& owner, TS50::TVec2& point) override
    {
        if (targets.empty())
            return false;
        ticket = targets.front().ticket;
        owner = targets.front().owner;
        point = targets.front().point;
        return true;
    }
    void RemovePlayerTarget() override
    {
        if (!targets.empty())
            targets.pop_front();
    }
    void RemoveTargetsOf(IDestination* owner) override
    {
        // Takes out the owner's targets wherever they stand in the queue; the others keep their
        // order and their tickets.
        targets.remove_if([owner](const TTarget& t) { return t.owner == owner; });
    }
    void QueuePlayerAction(int action, IAnimWatcher* watcher, const TS50::TVec2& toward) override
    {
        actions.push_back({action, watcher, toward});
    }
    void RemoveAnimWatcher(IAnimWatcher* watcher) override
    {
        // The actions stay in the list with a null watcher, so a test can still see what was
        // queued and the indexes do not shift.
        for (TAction& a : actions)
            if (a.watcher == watcher)
                a.watcher = nullptr;
    }
    TS50::TVec2 GetPlayerPosition() override { return player; }

    // An object has one entry, so adding it again replaces its priority.
    void AddToHitGrid(IClickable* object, int priority) override { grid[object] = priority; }
    void RemoveFromHitGrid(IClickable* object) override
    {
        grid.erase(object);
        // An object that leaves the grid also loses its hover text; otherwise IsRolloverShownFor
        // would go on answering true for it.
        if (rollover == object)
            rollover = nullptr;
    }
    bool IsRolloverShownFor(IClickable* object) override { return rollover == object; }
    void SetCursorMode(int mode) override { cursor = mode; }
    void OpenSeedMenu(TFarmTile* plot) override { seedMenus.push_back(plot); }

    // The statements since the last call.
    std::vector<std::string> Take()
    {
        // The swap hands over the statements and leaves the member empty, so the next call reports
        // only what ran in between.
        std::vector<std::string> out;
        out.swap(statements);
        return out;
    }

    std::string zone = "village";
    TTileEngine* tiles = nullptr;
    TS34::TXmlNode* farms = nullptr;
    std::map<std::string, float> globals;
    std::vector<std::string> statements;
    std::map<std::string, int> bag;
    std::vector<int> removedSlots;
    int capacity = 100;
    int money = 0, pending = 0;
    std::map<std::string, int> seedExperience;
    std::list<TTarget> targets;
    int nextTicket = 1;
    std::vector<TAction> actions;
    TS50::TVec2 player;
    std::map<IClickable*, int> grid;
    IClickable* rollover = nullptr;
    // Stays -1 until SetCursorMode is first called with another value.
    int cursor = -1;
    std::vector<TFarmTile*> seedMenus;
};

// The level: a 64 x 32 grass grid whose 32 x 16 dynamic grid has farm plots at rows 4..8 of column 3.
class TGardenTest : public economytest::TEconomyTest
{
protected:
    void SetUp() override
    {
        // Only files are written here. The tiles are read when a test calls LoadLevel, so a test
        // can add or replace assets before that.
        TEconomyTest::SetUp();
        WriteSolid("terrain/tiles/grass.png", 64, 32, 0xFF00A000u);
        WriteSolid("terrain/farm/earth.png", 32, 16, 0xFF604020u);
        WriteSolid("ui/farm_highlight.png", 32, 16, 0x80FFFFFFu);
        std::string dyntiles;
        for (int r = 4; r <= 8; ++r)
            dyntiles += "<d><type>1</type><r>" + std::to_string(r) + "</r><c>3</c><base>1</base></d>";
        WriteAsset(
            "levels/test/tiles.xml",
            "<tiles><types><t>grass</t><t>farm</t></types><files><f>terrain/tiles/grass.png</f>"
            "<f>terrain/farm/earth.png</f></files><tilelib><ddefaulttype>grass</ddefaulttype></tilelib>"
            "<width>64</width><height>32</height><dynwidth>32</dynwidth><dynheight>16</dynheight>"
            "<columns>20</columns><rows>40</rows><dyntiles>" +
                dyntiles + "</dyntiles></tiles>");
    }
    void TearDown() override
    {
        // The tile engine goes first, while what the base class set up still stands.
        m_tiles.reset();
        TEconomyTest::TearDown();
    }
    // Loads the table and then the level's tiles.
    void LoadLevel()
    {
        Load();
        m_tiles = std::make_unique<TTileEngine>();
        m_tiles->LoadTiles("levels/test/tiles.xml");
        // ReadTilesXml works in steps and returns true when it has finished, so the level is
        // complete before the link gets its pointer.
        while (!m_tiles->ReadTilesXml())
        {
        }
        // The link gets plain pointers; the fixture owns both objects, so the link must not be
        // asked for them after TearDown.
        m_link.tiles = m_tiles.get();
        m_link.farms = &m_farms;
    }
    // A "farm" child of the layout's "farms".
    void AddFarm(float x, float y, int level, const char* name = "farm")
    {
        // LoadLevel gives the link a pointer to m_farms itself, so farms added before or after it
        // are both seen. Positions are written as to_string spells them: 1.5 becomes 1.500000.
        TS34::TXmlNode* farm = m_farms.AddChild(name);
        farm->AddChild("x")->SetValue(std::to_string(x).c_str());
        farm->AddChild("y")->SetValue(std::to_string(y).c_str());
        farm->AddChild("level")->SetValue(std::to_string(level).c_str());
    }
    void WritePicture(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& pixel)
    {
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
        const std::filesystem::path path = std::filesystem::path(m_root) / "assets" / name;
        std::filesystem::create_directories(path.parent_path());
        // A failed assertion in this void helper ends the helper, not the calling test; the
        // failure is still reported.
        ASSERT_TRUE(
            TS50::GfxWritePng(path.string(), pixels.data(), uint32_t(w), uint32_t(h), uint32_t(w), true));
    }
    void WriteSolid(const std::string& name, int w, int h, uint32_t colour)
    {
        WritePicture(name, w, h, [colour](int, int) { return colour; });
    }
    int PrefInt(const std::string& key, int fallback = -99)
    {
        // The default of -99 lets a test tell a key that was never saved from a saved 0 or -1.
        return Prefs()->GetInt(key.c_str(), fallback, Settings()->GetCurrentUser());
    }
    std::string PrefString(const std::string& key)
    {
        return Prefs()->GetString(key.c_str(), "", Settings()->GetCurrentUser()).CStr();
    }

    TRecordingLink m_link;
    TS34::TXmlNode m_farms;
    std::unique_ptr<TTileEngine> m_tiles;
};

inline std::vector<std::string> Item(economytest::TFields fields)
{
    return economytest::Row(economytest::ItemColumns(), fields);
}
} // namespace gardentest
