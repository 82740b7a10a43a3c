// The sample "config/economy.xml": every source, recipe kind and dig level present, loading cleanly, with
// pictures and labels.
#include "economytestsupport.h"
#include "support/testfolders.h"

#include "common/gameutils.h"
#include "common/spreadsheet.h"
#include "core/files/stringtable.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace TS50;
using economytest::TEconomyTest;

namespace
{
// Checks the sample data itself rather than the loader: that it is complete, and that its parts
// agree with each other. Before each test the sample files are copied from the source folder into
// the test's own asset folder, and Load then reads them from there like any other economy. One
// test looks at the loaded table, the log, the pictures and the labels. The other compares the
// names used in the villager sheet and the quest scripts with the items and recipes that were
// loaded.
class EconomySampleTest : public TEconomyTest
{
protected:
    void SetUp() override
    {
        // Goes first, because the copy below needs m_root.
        TEconomyTest::SetUp();
        const std::filesystem::path source = std::filesystem::path(TS50::testsupport::SourceDir()) / "assets";
        const std::filesystem::path target = std::filesystem::path(m_root) / "assets";
        for (const char* part :
             {"config/economy.xml", "config/npcs.xml", "quests", "items", "pets", "strings.xml", "3d/avatar"})
        {
            // The list mixes files and folders, some of them nested, and copy does not create
            // missing parent folders.
            std::filesystem::create_directories((target / part).parent_path());
            // The recursive option is for the folders in the list. Overwriting lets the sample
            // take the place of a file already at the target, where copy would otherwise throw.
            std::filesystem::copy(source / part, target / part,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
    }
};
} // namespace

TEST_F(EconomySampleTest, TheSampleTableHoldsEveryKindAndLoadsWithoutAnError)
{
    // Unknown dig loot names are logged only with this setting, so the last log check of this test
    // would prove nothing without it.
    m_lateSettings = {{"cheatmode", "1"}};
    TEconomy* economy = Load();
    std::set<int> sources;
    for (const auto& [name, item] : economy->GetItems())
        sources.insert(item.source);
    // Each of the eight source values must be used by at least one item.
    EXPECT_EQ(sources, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int type = 0; type < 4; ++type)
        EXPECT_FALSE(economy->GetRecipes(type).empty()) << type;
    std::set<TSharedString> all, available;
    economy->GetRecipeNames(kRecipeAny, all, false);
    economy->GetRecipeNames(kRecipeAny, available, true);
    EXPECT_EQ(all.size(), available.size() + 1) << "one recipe is known from the start";
    EXPECT_EQ(economy->GetDigLootLevels().size(), 2u);
    EXPECT_TRUE(economy->IsFlowerSeed("daisyseed"));
    ASSERT_NE(economy->FindTreeType("appletree"), nullptr);
    EXPECT_FALSE(economy->FindTreeType("appletree")->fruit.empty());
    ASSERT_NE(economy->FindCollarModifier("redcollar"), nullptr);
    EXPECT_FLOAT_EQ(economy->FindCollarModifier("redcollar")->Apply(2, 100.0f), 120.0f);
    bool zoned = false;
    for (const auto& [name, item] : economy->GetItems())
        zoned = zoned || !item.zone.IsEmpty();
    EXPECT_TRUE(zoned);
    // The starting outfit, the sample cap and the watering can are avatar art that no recipe makes; the check
    // names them, once per body, and nothing else.
    std::istringstream lines(Log());
    // A multiset, because each name has to turn up exactly twice, once per body; a set would hide
    // a missing or an extra message.
    std::multiset<std::string> unmade;
    for (std::string line; std::getline(lines, line);)
    {
        const size_t at = line.find("ERROR");
        if (at == std::string::npos)
            continue;
        const std::string avatar = "ERROR: There is an avatar item for ";
        // An error line with any other beginning fails here, so this loop is also the check that
        // the sample loads without other errors.
        EXPECT_EQ(line.compare(at, avatar.size(), avatar), 0) << line;
        const size_t start = at + avatar.size();
        // The item name runs from the end of the fixed text to the next comma.
        unmade.insert(line.substr(start, line.find(',', start) - start));
    }
    std::multiset<std::string> expected;
    for (const char* name :
         {"top_shirt_basic", "bot_pants_basic", "jacket_coat_basic", "held_wateringcan_def", "hat_cap_red"})
        expected.insert({name, name});
    EXPECT_EQ(unmade, expected);
    EXPECT_EQ(Log().find("Unknown item"), std::string::npos) << Log();

    // Every item and recipe has its own picture and a label.
    TStringTable* strings = m_app->GetStringTable();
    std::set<TSharedString> names = all;
    for (const auto& [name, item] : economy->GetItems())
        names.insert(name);
    for (const TSharedString& name : names)
    {
        // This path is the placeholder for a name without a picture, so getting it back means the
        // sample lacks one.
        EXPECT_NE(std::string(economy->GetItemSpritePath(name, false, false).CStr()),
                  "items/unknown/inventory")
            << name.CStr();
        TSharedString text;
        EXPECT_TRUE(strings->GetStoredText(name, text)) << name.CStr();
    }
    // The fallback pictures have to exist as well, although no item or recipe above may rely on
    // the first of them.
    EXPECT_TRUE(ImageFileExists("items/unknown/inventory"));
    EXPECT_TRUE(ImageFileExists("pets/default_egg"));
}

TEST_F(EconomySampleTest, EveryGoodTheVillagersAndQuestsNameExistsAndEveryQuestItemIsWanted)
{
    TEconomy* economy = Load();
    // A taste names an item, a recipe or a tag that items carry.
    std::set<std::string> known;
    for (const auto& [name, item] : economy->GetItems())
    {
        known.insert(name.CStr());
        for (const TSharedString& tag : item.tags)
            known.insert(tag.CStr());
    }
    std::set<TSharedString> recipes;
    economy->GetRecipeNames(kRecipeAny, recipes, false);
    for (const TSharedString& name : recipes)
        known.insert(name.CStr());
    TXmlSpreadsheet npcs("config/npcs.xml");
    npcs.SelectSheet("npcs");
    int villagers = 0;
    while (npcs.NextRow())
    {
        ++villagers;
        npcs.SetColumn(0);
        const std::string villager = npcs.GetCell("").CStr();
        // Both columns hold lists of names separated by commas.
        for (int column : {10, 11})
        {
            npcs.SetColumn(column);
            std::stringstream list(npcs.GetCell("").CStr());
            for (std::string name; std::getline(list, name, ',');)
            {
                // Trims blanks at both ends. An entry of blanks only becomes empty and is let
                // through below, as is an empty cell.
                name.erase(0, name.find_first_not_of(' '));
                name.erase(name.find_last_not_of(' ') + 1);
                EXPECT_TRUE(name.empty() || known.count(name)) << villager << " names " << name;
            }
        }
    }
    // Also makes sure that the loop ran: with no rows read, every check inside it would pass
    // unseen.
    EXPECT_EQ(villagers, 4);

    // What the quests hand out or ask for exists, and every quest item is asked for by some quest.
    const std::regex delivery(R"re(_AddDelivery\(\s*"[^"]*",\s*"([^"]+)")re");
    const std::regex reward(R"re(_AddItemReward\(\s*"([^"]+)")re");
    std::set<std::string> delivered;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(m_root) / "assets/quests"))
    {
        if (entry.path().extension() != ".lua")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // The regex iterators point into this string, so it has to be a named copy that outlives
        // the loop.
        const std::string script = text.str();
        for (const std::regex* call : {&delivery, &reward})
            for (std::sregex_iterator it(script.begin(), script.end(), *call), end; it != end; ++it)
            {
                const std::string name = (*it)[1];
                EXPECT_TRUE(economy->FindItem(name.c_str()) || recipes.count(name.c_str()))
                    << entry.path().filename() << " names " << name;
                // Only deliveries count as asking for an item. A quest item that is merely handed
                // out as a reward still fails the check at the end.
                if (call == &delivery)
                    delivered.insert(name);
            }
    }
    for (const auto& [name, item] : economy->GetItems())
    {
        if (item.source == kSourceQuest)
        {
            EXPECT_TRUE(delivered.count(name.CStr())) << "no quest asks for the quest item " << name.CStr();
        }
    }
}
