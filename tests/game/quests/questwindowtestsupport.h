// Fixture of the quest and reward window tests: a world with an economy, a bag, quests and the game's dialog.
#pragma once

#include "../economy/economytestsupport.h"
#include "../world/worldloadsupport.h"

#include "characters/npclibrary.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/inventory.h"
#include "quests/questmanager.h"
#include "quests/questscript.h"
#include "quests/rewardscene.h"
#include "shell/world.h"

#include <string>
#include <vector>

namespace questwindowtest
{
using economytest::Recipe;
using economytest::Row;

// Every statement the windows run lands in gLog as "name(arguments)".
inline const char* const kRecorder = R"(
gLog = ''
local function Record( name )
	_G[name] = function( ... )
		local parts = {}
		for i = 1, select( '#', ... ) do parts[i] = tostring( select( i, ... ) ) end
		gLog = gLog .. name .. '(' .. table.concat( parts, ',' ) .. ');'
	end
end
for _, name in ipairs{ 'OnQuestAdded', 'OnQuestItemsObtained', 'OnQuestTickerItemDecrement', 'OnDeliveryPopup',
	'OnRewardPopup', 'OnGoalTabClosed', 'OnRewardSceneStart', 'OnRewardSceneAnimDone', 'OnRewardSceneClose',
	'OnCraftStart', 'OnCraftDone' } do
	Record( name )
end
function CheckForMedal() end
return function() while true do WaitForMessage() end end
)";

// Derived fixtures call WriteQuests, then StartWorld, then Build: the quest files have to exist
// before the world is loaded, and Build needs the game window that StartWorld creates.
class TQuestWindowTest : public economytest::TEconomyTest
{
protected:
    void TearDown() override
    {
        // The reverse of the order in StartWorld, where the NPC library is loaded before the world
        // is created. The base, which started the engine, comes last.
        TWorld::Destroy();
        TNPCLibrary::Destroy();
        TEconomyTest::TearDown();
    }
    // Quests as (name, body) in list order; each body runs after the quest's first yield.
    void WriteQuests(const std::vector<std::pair<std::string, std::string>>& quests)
    {
        TS50::testsupport::TSheetRows sheet = {{"note", "name", "medal"}};
        for (const auto& [name, body] : quests)
        {
            sheet.push_back({"", name});
            // The first yield holds the body back until the quest is resumed. The last one keeps
            // the function from returning as soon as the body is through, so the quest lasts one
            // step longer.
            WriteAsset("quests/" + name + ".lua",
                       "return function()\ncoroutine.yield()\n" + body + "\ncoroutine.yield()\nend");
        }
        WriteAsset("quests/quests.xml", TS50::testsupport::WorkbookXml({{"quests", sheet}}));
    }
    // A bag of 6 slots of 20; apples, pears, a pie of 3 apples, a shirt pattern; villagers molly and silas;
    // then the world of "grass", entered.
    void StartWorld(const std::vector<std::pair<std::string, std::string>>& labels = {})
    {
        WriteAsset("config/inventory.xml", TS50::testsupport::WorkbookXml(
                                               {{"bags", {{"level", "slots", "stack"}, {"1", "6", "20"}}}}));
        std::vector<std::pair<std::string, std::string>> rows = {{"windowtitle", "Quest window test"},
                                                                 {"apple", "Apple"},
                                                                 {"pear", "Pear"},
                                                                 {"pie", "Pie"},
                                                                 {"npc_molly", "Molly"}};
        // Appended to the default labels, so a test names only the strings it needs in addition.
        rows.insert(rows.end(), labels.begin(), labels.end());
        WriteAsset("strings.xml", StringFile(rows));
        WriteAsset("scripts/mainloop.lua", kRecorder);
        WriteAsset("config/npcs.xml",
                   TS50::testsupport::WorkbookXml({{"npcs",
                                                    {{"name", "label", "gender", "outfit"},
                                                     {"molly", "npc_molly", "female", "molly"}}}}));
        // Written without content: a test gets a file that exists but holds no picture.
        for (const std::string& file : m_moreArt)
            WriteAsset(file, "");
        WriteAsset("3d/palettes.xml",
                   TS50::testsupport::WorkbookXml(
                       {{"palettes", {{"", "Name"}, {"", "cloth", "255-0-0", "0-255-0", "0-0-255"}}}}));
        // The ticker tests rely on a pie taking 3 apples. The shirt has no ingredients.
        std::vector<std::vector<std::string>> recipes = {
            Recipe({{"Name", "pie"}, {"Type", "Food"}}, {{"apple", "3"}}),
            Recipe({{"Name", "top_tshirt_blue"}, {"Type", "Clothing"}}, {})};
        recipes.insert(recipes.end(), m_moreRecipes.begin(), m_moreRecipes.end());
        WriteEconomy({Row(economytest::ItemColumns(), {{"Comm", "apple"}}),
                      Row(economytest::ItemColumns(), {{"Comm", "pear"}})},
                     {Recipes(recipes)});
        // All files are written by now, including the extra recipes and art. A test that wants
        // more of them fills the two lists before calling StartWorld.
        StartGame();
        Settings()->CreateNewUser("Ann");
        Load();
        int units = 0;
        TNPCLibrary::GetInstance()->Load(units);
        worldtest::CreateLoadedWorld("grass");
        TWorld::Get()->EnterLevel();
        // Game() looks for exactly this window, so Find and Build work only after this line.
        ASSERT_TRUE(
            Lua("PushModal( 'thegame' ) GameWindow{ name = 'game_win', x = 0, y = 0, w = 800, h = 600 }()"))
            << Log();
        // Drops what loading and entering the level recorded, so tests begin with an empty log.
        Lua("gLog = ''");
    }
    TWorld* World() const { return TWorld::Get(); }
    // Recipe rows and art files (under assets) added to those StartWorld writes.
    std::vector<std::vector<std::string>> m_moreRecipes;
    std::vector<std::string> m_moreArt;
    // Goes through the current world, so it can be used from StartWorld until TearDown destroys
    // that world.
    TInventory* Bag() const { return TWorld::Get()->GetInventory(); }
    TQuestScript* Quest(const char* name) const { return World()->GetQuestManager()->FindActiveQuest(name); }
    // Looked up afresh on each call in the topmost modal, so it finds the window while 'thegame'
    // is on top.
    TS50::TWindow* Game() const { return TS50::GetWindowManager()->GetTopModal()->FindChild("game_win", -1); }
    // Builds the Lua window definitions inside the game window.
    bool Build(const std::string& lua)
    {
        return TS50::GetWindowManager()->DoLuaStringInWindow(Game(), TS50::TSharedString(lua.c_str()));
    }
    // Searches the whole game window by name. Where names repeat, as in slots and panels, tests
    // search from the enclosing window instead.
    template <class T> T* Find(const char* name) { return TS50::WindowCast<T>(Game()->FindChild(name, -1)); }
    TS50::TWindow* Find(const char* name) { return Game()->FindChild(name, -1); }
    std::string TakeLog()
    {
        // Reading also clears, so two calls in a row give the entries once and then an empty text.
        const std::string log = Global("gLog");
        Lua("gLog = ''");
        return log;
    }
    void AddItem(const char* name, int count)
    {
        // Uses the world's real inventory, so the ticker and the tracker react to the change
        // without further calls.
        Bag()->AddItem(TItemAmount(name, -1), count, TS50::TVec2(-1.0f, 0.0f));
    }
    void RemoveItem(const char* name, int count)
    {
        Bag()->RemoveItem(TItemAmount(name, -1), -1, count, true);
    }
    static bool Shown(const TS50::TWindow* window)
    {
        // Both flags have to be set, and a null window counts as not shown, so a false answer may
        // also mean a name that was not found. Parents are not looked at: a child of a hidden
        // window can still count as shown.
        return window && (window->GetFlags() & (TS50::kWinEnabled | TS50::kWinVisible)) ==
                             (TS50::kWinEnabled | TS50::kWinVisible);
    }
};
} // namespace questwindowtest
