// The item and recipe table: loading 1,000 items and 300 recipes (budget 50 ms, one start-up step), one
// dig-loot roll, and the sell price of a recipe 30 recipes deep.
#include "core/files/fileindex.h"
#include "economy/economy.h"
#include "support/economysheets.h"
#include "support/workbook.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using TS50::testsupport::TSheetRows;

// A program folder in /tmp with the workbook, made once.
struct TBenchFolder
{
    // The steps depend on one another: the workbook must be written and the process moved into the
    // folder before the file index is rebuilt, and all of that must be over before the economy
    // loads.
    TBenchFolder()
    {
        // The process id keeps two runs at the same time out of each other's folder.
        root = std::filesystem::temp_directory_path() / ("vt_economybench_" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "assets" / "config");
        TSheetRows items = {TS50::testsupport::ItemColumns()};
        static const char* const kSources[] = {"Garden", "Tree",   "Lump", "Animal",
                                               "Shop",   "Flower", "Egg",  "Quest"};
        for (int i = 0; i < 1000; ++i)
        {
            const std::string n = std::to_string(i);
            // The source cycles through eight names, and i % 8 == 1 is the "Tree" one, so just
            // those items name a tree. Item 9 gets tree4 (9 % 5), one of the five rows in the
            // trees sheet; item 10 is a "Lump" with seed3.
            items.push_back({"1",
                             "item" + n,
                             i % 8 == 1 ? "tree" + std::to_string(i % 5) : "seed" + std::to_string(i % 7),
                             kSources[i % 8],
                             "metals, tag" + std::to_string(i % 13) + ",sweet",
                             "0.25",
                             "1",
                             "3",
                             "60",
                             "120",
                             "300",
                             "600",
                             "1.5",
                             "2.5",
                             "1",
                             "4",
                             std::to_string(i % 17 + 1),
                             "3",
                             "",
                             i % 3 ? "" : "grass",
                             "0.5",
                             "grass-2, sand-0.5"});
        }
        TSheetRows trees = {{"name"}};
        for (int t = 0; t < 5; ++t)
            trees.push_back({"tree" + std::to_string(t), "label", "tex", "1", "2", "5", "30", "60", "2.5",
                             "3", "10", "90", "10", "60", "", "0", "0"});
        // "type" and "count" appear three times, one pair for each ingredient, so the order of the
        // cells below has to match this row.
        TSheetRows recipes = {{"Name", "Type", "Tags", "Texture", "Colors", "AREA", "type", "count", "type",
                               "count", "type", "count", "HAP TOTAL", "FRIEND TOTAL", "RECIPE C", "CASHx"}};
        static const char* const kTypes[] = {"Food", "Collar", "Clothing", "Bouquet"};
        for (int r = 0; r < 300; ++r)
        {
            const std::string n = std::to_string(r);
            // The first 30 make a chain, each needing the one before it.
            const std::string first =
                r > 0 && r < 30 ? "recipe" + std::to_string(r - 1) : "item" + std::to_string(r);
            // Recipes in the chain are all "Food"; from 30 on the type follows r % 4, so recipe 30
            // is "Clothing", 31 "Bouquet" and 32 "Food" again.
            const char* type = r < 30 ? "Food" : kTypes[r % 4];
            // Matches the type above: past the chain, remainders 2 and 3 are "Clothing" and
            // "Bouquet", and these alone get a texture.
            const std::string texture = r % 4 >= 2 && r >= 30 ? "top_shirt_" + n : "";
            // Recipe 5 needs two of recipe4, one item6 and three of item7. The last recipe reaches
            // up to item301, so the item names used here all exist among the 1,000.
            recipes.push_back({"recipe" + n, type, r % 4 == 1 ? "maxxp=20,move=1.5" : "sweet,baked", texture,
                               "1,2,,3", r % 10 ? "grass" : "startup", first, "2",
                               "item" + std::to_string(r + 1), "1", "item" + std::to_string(r + 2), "3", "10",
                               "5", "40", "1.5"});
        }
        TSheetRows digloot = {{"level"}};
        // The level is written on the first of its 40 rows and left blank on the other 39. Item
        // numbers run from 40 (level 1) to 239 (level 5), inside the range of the items sheet.
        for (int level = 1; level <= 5; ++level)
            for (int e = 0; e < 40; ++e)
                digloot.push_back({e ? "" : std::to_string(level), "60", "120", "30", "60", "5",
                                   "item" + std::to_string(level * 40 + e), std::to_string(e % 9 + 1), "1",
                                   "3"});
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the index is built.
        std::ofstream(root / "assets" / "config" / "economy.xml", std::ios::binary)
            << TS50::testsupport::WorkbookXml(
                   {{"items", items}, {"trees", trees}, {"recipes", recipes}, {"digloot", digloot}});
        std::filesystem::current_path(root);
        TS50::ClearFileIndex();
        TS50::BuildFileIndex();
    }
    ~TBenchFolder()
    {
        // With an error code remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
};

TEconomy* LoadedEconomy()
{
    // Constructed on the first call, before the load below, and destroyed at program exit, so the
    // workbook stays on disk for all the benchmarks that share it.
    static TBenchFolder folder;
    static bool loaded = false;
    if (!loaded)
    {
        int units = 0;
        GetEconomy()->Load(units);
        loaded = true;
    }
    return GetEconomy();
}
} // namespace

void BM_LoadEconomy(benchmark::State& state)
{
    // Makes the folder and does the first load outside the timed loop; the passes then measure
    // loading again into the same economy.
    LoadedEconomy();
    for (auto _ : state)
    {
        int units = 0;
        benchmark::DoNotOptimize(GetEconomy()->Load(units));
    }
    state.counters["items"] = static_cast<double>(GetEconomy()->GetItems().size());
    // Reported beside the result for comparison by eye; nothing here enforces it.
    state.counters["budget_ms"] = 50;
}
BENCHMARK(BM_LoadEconomy)->Unit(benchmark::kMillisecond);

void BM_RollDigLoot(benchmark::State& state)
{
    TEconomy* economy = LoadedEconomy();
    TS50::TSharedString name;
    int count = 0, cost = 0, level = 0;
    for (auto _ : state)
    {
        // The level argument cycles through 0 to 4, so the time is an average over five values
        // rather than the cost of one.
        economy->RollDigLoot(level++ % 5, name, count, cost, nullptr, 1.5f);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_RollDigLoot);

void BM_DeepRecipeSellPrice(benchmark::State& state)
{
    TEconomy* economy = LoadedEconomy();
    // recipe29 is the end of the chain: it needs recipe28, and so on down to recipe0, whose
    // ingredients are plain items.
    for (auto _ : state)
        benchmark::DoNotOptimize(economy->GetSellPrice("recipe29", 3, "tropics", 1.0f));
}
BENCHMARK(BM_DeepRecipeSellPrice);
