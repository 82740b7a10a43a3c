// The villagers' fixture: the ground-objects level with the sample bodies, a small villager workbook, their
// strings, overlay pictures and text settings, and script callbacks that record what the villagers report.
#pragma once

#include "../../game/world/groundobjectstestsupport.h"
#include "support/testfolders.h"

#include "characters/npc.h"
#include "characters/npclibrary.h"
#include "characters/npcmanager.h"
#include "characters/npctalk.h"
#include "quests/questmanager.h"
#include "quests/questscript.h"
#include "world/model/animatedmodelsprite.h"
#include "world/model/modelcache.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace npctest
{
// A test goes through the fixture in one order: SetUp writes the shared assets, WriteQuests adds
// quest files if the test wants them, OpenWith loads the level, and only then do Villager and
// Calls have something to look at. WriteQuests has to come before OpenWith because OpenWith walks
// the active quests once, right after the level opens.
class TNPCTest : public worldtest::TGroundObjectsTest
{
protected:
    void SetUp() override
    {
        TGroundObjectsTest::SetUp();
        // The copy has no overwrite option, so it throws if a target file already exists. A test
        // that wants its own file under assets/3d must write it after this.
        std::filesystem::copy(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / "3d",
                              Path("assets/3d"), std::filesystem::copy_options::recursive);
        WriteAsset("config/camera.xml", "<camera><x>0</x><y>-1.2</y><z>6</z><yaw>180</yaw><pitch>12</pitch>"
                                        "<roll>0</roll><fov>40</fov><near>5.729578</near><far>5729.578</far>"
                                        "<xoffset>0</xoffset><yoffset>0</yoffset></camera>");
        // copy_file creates no folders and refuses an existing target, so assets/config must be
        // there by now and must not yet hold an inventory.xml.
        std::filesystem::copy_file(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" /
                                       "config" / "inventory.xml",
                                   Path("assets/config/inventory.xml"));
        WriteSolid("ui/npc_meter_back.png", 100, 24, 0xFF553311u);
        WriteSolid("ui/npc_meter_front.png", 86, 16, 0xFF33CC33u);
        WriteSolid("ui/npc_bubble.png", 40, 50, 0xFFFFFFFFu);
        for (const char* map :
             {"minimap/npc_havequest.png", "minimap/npc_needitems.png", "minimap/npc_haveitems.png"})
            WriteSolid(map, 8, 8, 0xFFFFCC00u);
        // The two entries name their font in different forms, the first by file path and the
        // second by the bare name "default".
        WriteAsset(
            "config/textsettings.xml",
            "<textsettings><npcfriendship><r>255</r><g>255</g><b>255</b><size>12</size><font>fonts/"
            "default.mvec"
            "</font></npcfriendship><npcname><font>default</font><r>0</r><g>0</g><b>0</b><size>12</size>"
            "<height>20</height><width>120</width><yoffset>12</yoffset></npcname></textsettings>");
        namespace ts = TS50::testsupport;
        // R1/A1 and R2/A2 are pairs of reward kind and amount. A row may stop early, which leaves
        // its last columns without cells.
        const ts::TSheetRows header = {{"Name", "Display", "Gender", "Outfit", "Facing", "Speed", "Wander",
                                        "PauseMin", "PauseMax", "Fps", "Likes", "Dislikes", "LikeF",
                                        "DislikeF", "Note", "R1", "A1", "R2", "A2"}};
        ts::TSheetRows villagers = header;
        // The complete row: one liked and one disliked item with factors 2 and 0.5, equal pause
        // bounds that leave no spread, and two money rewards of 25 and 50.
        villagers.push_back({"molly", "npc_molly", "female", "molly", "0", "100", "50", "1", "1", "24",
                             "apple", "iron", "2", "0.5", "", "money", "25", "money", "50"});
        // The uneven row: a mixed-case name, a pause minimum of 2 above its maximum of 1, no likes
        // or dislikes, and one reward pair instead of two.
        villagers.push_back({"npcBram", "npc_bram", "male", "bram", "90", "80", "0.2", "2", "1", "24", "", "",
                             "1", "1", "", "money", "5"});
        // The sparse row ends after Fps, so it has no cells for likes, factors or rewards. Its
        // outfit is empty, and its display key npc_ghost has no entry in the strings below.
        villagers.push_back({"ghost", "npc_ghost", "other", "", "0", "50", "10", "1", "3", "24"});
        // The second sheet lists the friendship levels by rising points, 10, 30 and 60, each with
        // the string key of its title. There are three levels, but Molly has only two reward pairs
        // and Bram one.
        WriteAsset("config/npcs.xml", ts::WorkbookXml({{"npcs", villagers},
                                                       {"levels",
                                                        {{"label"},
                                                         {"a", "10", "friendship_1"},
                                                         {"b", "30", "friendship_2"},
                                                         {"c", "60", "friendship_3"}}}}));
        // Talk keys carry the villager, the talk number, the line number and who speaks. Molly has
        // talks 1 and 3 but no talk 2, and this gap is part of the data: filling it would change
        // what talk 3 stands for.
        WriteAsset("strings.xml", StringFile({{"windowtitle", "Villagers"},
                                              {"npc_molly", "Molly"},
                                              {"npc_bram", "Bram"},
                                              {"apple", "Apple"},
                                              {"iron", "Iron"},
                                              {"likes_separator", ", "},
                                              {"name_under_person", "~%1%~"},
                                              {"npc_rollover", "Likes %1%. Dislikes %2%."},
                                              {"npc_rollover_reward", "Likes %1%. Dislikes %2%. Next: %3%"},
                                              {"friendship_reward_money", "%1% coins"},
                                              {"friendship_1", "Acquaintance"},
                                              {"friendship_2", "Friend"},
                                              {"friendship_3", "Best friend"},
                                              {"friendship_done", "Best friends forever"},
                                              {"generic_needitems", "Bring me what I asked for."},
                                              {"generic_inventoryfull", "Your bag is full."},
                                              {"generic_inventoryfulltalk", "Make room in your bag first."},
                                              {"molly_talk1_0_npc", "Lovely day."},
                                              {"molly_talk1_1_player", "It is."},
                                              {"molly_talk1_2_npc", "Bye then."},
                                              {"molly_talk3_0_npc", "Never said."},
                                              {"bram_talk1_0_player", "Hello Bram."}}));
    }
    void TearDown() override
    {
        // The world goes before the library, for the same reason as in OpenWith, and the base
        // fixture comes down last because it was set up first.
        TWorld::Destroy();
        TNPCLibrary::Destroy();
        TModelCache::Destroy();
        TGroundObjectsTest::TearDown();
    }
    // Loads the level with these "npc" entries, after the library read the workbook; the script callbacks
    // append what they are told to the global "gCalls".
    TWorld* OpenWith(const std::string& npcs)
    {
        SetLayout("", "", "<npcs>" + npcs + "</npcs>");
        // The game starts only on the first call. A test may call OpenWith again with other
        // villagers, and then just the layout, the library and the world are replaced.
        if (!m_app)
            StartGame();
        ScanAvatarArt();
        // The villagers of a level point into the library's records: the level goes first.
        TWorld::Destroy();
        TNPCLibrary::Destroy();
        // The read has to come before Open, since the villagers made while the level loads take
        // their records from the library.
        TNPCLibrary::GetInstance()->Read("config/npcs.xml");
        TWorld* world = Open();
        // Activated quests run their set-up, which names their villagers.
        for (const auto& quest : world->GetQuestManager()->GetActiveQuests())
            quest->Activate();
        // These definitions run after the level has opened and the quests are activated, so gCalls
        // starts empty and holds only later events. Each entry ends in ";": OnNPCFed('molly', 10,
        // 20, 2, 1) adds "fed molly 2 1;", dropping the position. CheckForMedal is empty, so calls
        // to it succeed and leave no trace.
        Lua("gCalls = ''\n"
            "function Note(text) gCalls = gCalls .. text .. ';' end\n"
            "function OnArrivedAtNPC(x, y, name, result) Note('arrived ' .. name .. ' ' .. result) end\n"
            "function OnNPCSpeechStart(name) Note('speech ' .. name) end\n"
            "function OnNPCFriendshipLevelUp(x, y) Note('levelup') end\n"
            "function OnNPCFed(name, x, y, points, like) Note('fed ' .. name .. ' ' .. points .. ' ' .. "
            "like) end\n"
            "function CheckForMedal(m) end\n");
        return world;
    }
    // Quests in quests.xml order, each a script body run after its set-up yield.
    void WriteQuests(const std::vector<std::pair<std::string, std::string>>& quests)
    {
        TS50::testsupport::TSheetRows rows = {{"note", "name", "medal"}};
        for (const auto& [name, body] : quests)
        {
            // The first resume stops at the yield, so activating a quest runs nothing of its body;
            // the next resume runs it. The body is pasted in as it stands and must be valid Lua in
            // that place.
            WriteAsset("quests/" + name + ".lua", "return function() coroutine.yield(); " + body + " end");
            rows.push_back({"", name, ""});
        }
        WriteAsset("quests/quests.xml", TS50::testsupport::WorkbookXml({{"quests", rows}}));
    }
    // Builds one entry for OpenWith; several are simply joined. Npc("molly", 100, 200) gives
    // "<npc><id>molly</id><x>100</x><y>200</y></npc>". The id is not escaped.
    static std::string Npc(const std::string& id, int x, int y)
    {
        return "<npc><id>" + id + "</id><x>" + std::to_string(x) + "</x><y>" + std::to_string(y) +
               "</y></npc>";
    }
    // Needs a loaded world, because the result of TWorld::Get() is used without a check.
    TNPC* Villager(const char* name) const { return TWorld::Get()->GetNPCManager()->GetNPC(name); }
    std::string Calls() { return Global("gCalls"); }
};
} // namespace npctest
