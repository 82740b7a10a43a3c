// The economy tests' fixture: a started game whose "config/economy.xml" a test writes from rows and loads.
#pragma once

#include "game/shell/shelltestsupport.h"
#include "support/economysheets.h"
#include "support/workbook.h"

#include "economy/economy.h"

#include <map>
#include <string>
#include <vector>

namespace economytest
{
using TFields = std::map<std::string, std::string>;

// The items sheet's header, in sheet order.
using TS50::testsupport::ItemColumns;

inline const std::vector<std::string>& RecipeColumns()
{
    static const std::vector<std::string> columns = {
        "Name",  "Type", "Tags",  "Texture",   "Colors",       "AREA",     "type",  "count",     "type",
        "count", "type", "count", "HAP TOTAL", "FRIEND TOTAL", "RECIPE C", "CASHx", "CASH TOTAL"};
    return columns;
}

// One row under the columns: named fields filled, the rest empty; "Lvl" is 1 unless given.
inline std::vector<std::string> Row(const std::vector<std::string>& columns, TFields fields)
{
    if (!fields.count("Lvl") && columns[0] == "Lvl")
        fields["Lvl"] = "1";
    std::vector<std::string> row;
    for (const std::string& column : columns)
    {
        auto found = fields.find(column);
        row.push_back(found == fields.end() ? "" : found->second);
    }
    return row;
}

// A recipe row with its ingredients in the repeated "type"/"count" pairs.
inline std::vector<std::string> Recipe(TFields fields,
                                       const std::vector<std::pair<std::string, std::string>>& ingredients)
{
    std::vector<std::string> row = Row(RecipeColumns(), fields);
    for (size_t i = 0; i < ingredients.size() && i < 3; ++i)
    {
        row[6 + 2 * i] = ingredients[i].first;
        row[7 + 2 * i] = ingredients[i].second;
    }
    return row;
}

class TEconomyTest : public shelltest::TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        m_lateSettings = {{"cheatmode", "0"}};
    }
    void TearDown() override
    {
        DestroyEconomy();
        TShellTest::TearDown();
    }
    // The items sheet (header first), then the other sheets as given.
    void WriteEconomy(const std::vector<std::vector<std::string>>& items,
                      const std::vector<TS50::testsupport::TSheet>& others = {})
    {
        TS50::testsupport::TSheetRows rows = {ItemColumns()};
        rows.insert(rows.end(), items.begin(), items.end());
        std::vector<TS50::testsupport::TSheet> sheets = {{"items", rows}};
        sheets.insert(sheets.end(), others.begin(), others.end());
        WriteAsset("config/economy.xml", TS50::testsupport::WorkbookXml(sheets));
        WriteClothingArt({"top_tshirt_blue", "held_bouquet_daisy", "posy_posy_posy"});
    }
    static TS50::testsupport::TSheet Recipes(const std::vector<std::vector<std::string>>& rows)
    {
        TS50::testsupport::TSheetRows all = {RecipeColumns()};
        all.insert(all.end(), rows.begin(), rows.end());
        return {"recipes", all};
    }
    // Starts the game when it is not running yet and loads the table in its one call.
    TEconomy* Load()
    {
        if (!m_app)
            StartGame();
        DestroyEconomy();
        ScanAvatarArt();
        TEconomy* economy = GetEconomy();
        int units = 0;
        EXPECT_EQ(economy->GetWeight(), 1);
        EXPECT_TRUE(economy->Load(units));
        EXPECT_EQ(units, 1);
        return economy;
    }
    static std::vector<std::string> Texts(const std::vector<TS50::TSharedString>& list)
    {
        std::vector<std::string> texts;
        for (const auto& text : list)
            texts.push_back(text.CStr());
        return texts;
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
};
} // namespace economytest
