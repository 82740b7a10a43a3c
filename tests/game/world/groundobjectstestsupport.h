// The fixture of what stands on the ground: a started game with a small item table, a 64 x 32 tile level
// "test" whose set-up and layout each test writes, its pictures, and the world loaded from them.
#pragma once

#include "../animals/pettestsupport.h"
#include "../economy/economytestsupport.h"
#include "support/workbook.h"
#include "worldtestsupport.h"

#include "animals/animalstats.h"
#include "animals/pet.h"
#include "animals/petlibrary.h"
#include "animals/stable.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "common/usersettings.h"
#include "core/base/vtlist.h"
#include "core/render/sprite.h"
#include "economy/economy.h"
#include "shell/world.h"

#include <string>
#include <vector>

namespace worldtest
{
class TGroundObjectsTest : public TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        WriteAsset("strings.xml", StringFile({{"windowtitle", "Ground test"},
                                              {"rollover_tree", "Climb %1%"},
                                              {"rollover_treeitem", "Pick the %1%"},
                                              {"rollover_lump", "Dig level %1%"},
                                              {"apple", "Apple"},
                                              {"store_shop_general", "General store"},
                                              {"portal_tropics", "Let's sail to the beach?"}}));
        WriteAsset("config/global.xml",
                   "<global><fruitdropspeed>100</fruitdropspeed><fruitdropminheight>10"
                   "</fruitdropminheight><fruitdropmaxheight>10</fruitdropmaxheight></global>");
        // 40 columns by 80 rows of 64 x 32 tiles: 2560 x 1280 pixels of open grass.
        WriteAsset("levels/test/tiles.xml",
                   "<tiles><types><t>grass</t></types><width>64</width><height>32</height>"
                   "<columns>40</columns><rows>80</rows></tiles>");
        WriteSolid("buildings/shop_general.png", 200, 150, 0xFF884422u);
        WriteSolid("buildings/shop_general_shadow.png", 60, 20, 0x80000000u);
        WriteSolid("buildings/portal_tropics_off.png", 100, 100, 0xFF444444u);
        WriteSolid("buildings/portal_tropics_on.png", 100, 100, 0xFF44AAFFu);
        WriteSolid("trees/apple.png", 100, 200, 0xFF664422u);
        WriteSolid("trees/apple_leaves.png", 100, 120, 0xFF22AA22u);
        WriteSolid("trees/apple_shadow.png", 80, 30, 0x80000000u);
        WriteSolid("items/apple/world.png", 16, 16, 0xFFDD2222u);
        // The mound's opaque rows are 4 to 23, so its foot row is 23.
        WriteBox("terrain/lumps/mound1.png", 40, 30, TS50::TRect(0, 4, 40, 24));
        WriteSolid("terrain/lumps/mound1_shadow.png", 40, 10, 0x80000000u);
        WriteEconomy();
        SetLayout("", "");
    }
    void TearDown() override
    {
        TWorld::Destroy();
        TPetLibrary::DestroyInstance();
        DestroyEconomy();
        TWorldTest::TearDown();
    }
    // Apples on the apple tree, iron in the lumps; times in seconds.
    void WriteEconomy(const std::string& minRot = "100", const std::string& maxRot = "100",
                      const std::string& fruitDelay = "10", const std::string& swayPeriod = "2")
    {
        using economytest::ItemColumns;
        using economytest::Row;
        namespace ts = TS50::testsupport;
        ts::TSheetRows items = {ItemColumns(),
                                Row(ItemColumns(), {{"Comm", "apple"},
                                                    {"Plant Source", "appletree"},
                                                    {"Source", "Tree"},
                                                    {"Rarity", "1"},
                                                    {"Min Rot", minRot},
                                                    {"Max Rot", maxRot},
                                                    {"Hap C", "3"}}),
                                Row(ItemColumns(), {{"Comm", "iron"}, {"Source", "Lump"}, {"Rarity", "1"}})};
        ts::TSheetRows trees = {
            {"Name", "Label", "Texture", "Climb", "Min Fruit", "Max Fruit", "Min Delay", "Max Delay",
             "Sway Period", "Sway Degrees", "Left", "Right", "Top", "Bottom", "Spare", "Spare A", "Spare B"},
            {"appletree", "tree_appletree", "apple", "1", "3", "3", fruitDelay, fruitDelay, swayPeriod, "10",
             "10", "90", "20", "60", "leaf's", "1.5", "2.5"}};
        ts::TSheetRows digloot = {{"Level", "Min Up", "Max Up", "Min Regrow", "Max Regrow", "Happiness",
                                   "Item", "Weight", "Min", "Max"},
                                  {"1", "60", "60", "30", "30", "5", "iron", "10", "2", "2"}};
        WriteAsset("config/economy.xml",
                   ts::WorkbookXml({{"items", items}, {"trees", trees}, {"digloot", digloot}}));
    }
    // The level's set-up children of "level" and the layout's children of "terrain" and of "layout".
    void SetLayout(const std::string& setup, const std::string& terrain, const std::string& layout = "")
    {
        WriteAsset("levels/test/setup.xml", "<level><name>test</name>" + setup + "</level>");
        WriteAsset("levels/test/layout.xml",
                   "<layout><start><type>new_player</type><x>400</x><y>600</y></start><terrain>" + terrain +
                       "</terrain>" + layout + "</layout>");
    }
    // Starts the game once, loads the item table and the world of the level.
    TWorld* Open()
    {
        if (!m_app)
            StartGame();
        TWorld::Destroy();
        TS50::BuildFileIndex();
        DestroyEconomy();
        int units = 0;
        GetEconomy()->Load(units);
        WriteAsset("config/pets.xml",
                   m_petsWorkbook.empty() ? pettest::PetsWorkbook(m_petGlobals) : m_petsWorkbook);
        TS50::BuildFileIndex();
        TPetLibrary::GetInstance()->Load(units);
        TWorld::Create("test", "");
        int calls = 0;
        units = 0;
        while (!TWorld::Get()->Load(units) && ++calls < 10000)
        {
        }
        return TWorld::Get();
    }
    void SetPref(const char* key, int value) { TUserSettings::Get()->SetIntPreference(key, value, false); }
    int Pref(const std::string& key, int fallback = -99)
    {
        return TUserSettings::Get()->GetIntPreference(key.c_str(), fallback);
    }
    std::string StringPref(const std::string& key)
    {
        return TUserSettings::Get()->GetStringPreference(key.c_str(), "").CStr();
    }
    // The children of a sprite in order.
    static std::vector<TS50::TSpritePtr> Children(TS50::TSprite* parent)
    {
        std::vector<TS50::TSpritePtr> out;
        TS50::TVtList<TS50::TSpritePtr>::Iterator it, end;
        parent->GetChildren().Begin(it.Out());
        parent->GetChildren().End(end.Out());
        for (; it != end; ++it)
            out.push_back(*it);
        return out;
    }
    // Extra rows of the pet library's globals, for the next Open.
    TS50::testsupport::TSheetRows m_petGlobals;
    // A whole pet workbook in place of the small one, for the next Open.
    std::string m_petsWorkbook;
    // A pet for the player with those climb and dig levels (the pet library's climb heights are level + 1).
    TAnimalStats* GivePet(int climb, int dig)
    {
        TPlayer* player = TWorld::Get()->GetPlayer();
        TWorld::Get()->GetStable()->AddAnimal("cat", 0, 0, 0, false);
        TWorld::Get()->GetStable()->SetCurrent(TWorld::Get()->GetStable()->GetAnimalCount() - 1);
        player->CreatePet(TWorld::Get()->GetStable());
        TAnimalStats* stats = player->GetPet()->GetStats();
        stats->SetClimbLevel(climb);
        stats->SetDigLevel(dig);
        return stats;
    }
};
} // namespace worldtest
