// Loading the item and recipe table from its workbook: items, tree types, recipes, dig loot, derived tables.
#include "economy/economy.h"

#include "characters/avatarlibrary.h"
#include "common/spreadsheet.h"
#include "common/usersettings.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// "number + 0.5, truncated toward zero".
int RoundedNumber(const TSharedString& text)
{
    // Adding the half before the cast rounds positive numbers to the nearest whole: 2.4 gives 2
    // and 2.5 gives 3.
    return static_cast<int>(text.ToFloat() + 0.5f);
}
// The sheets give times in seconds while the records keep milliseconds, so "90" becomes 90000.
int Seconds(const TSharedString& text)
{
    return text.ToInt() * 1000;
}

// Reads the header row under the cursor, first column to last.
std::vector<TSharedString> ReadHeader(TXmlSpreadsheet& book)
{
    // Callers pass an index in this list back to CellAt as the column number, so nothing may be
    // dropped or reordered here. Repeated names are kept too, which LoadRecipes needs for its
    // several "type" and "count" columns.
    std::vector<TSharedString> names;
    book.SetColumn(0);
    names.push_back(book.GetCell(""));
    while (book.NextCell())
        names.push_back(book.GetCell(""));
    return names;
}

// Moves the cursor within the current row and leaves it on that column; the row itself is changed
// only by the callers' NextRow.
TSharedString CellAt(TXmlSpreadsheet& book, int column)
{
    book.SetColumn(column);
    return book.GetCell("");
}

// Called once per column with the heading of that column, so the sheet's columns may stand in any
// order. A heading that matches nothing is ignored, and a field whose heading is absent keeps its
// default.
void StoreItemField(TEconomyItem& item, const TSharedString& column, const TSharedString& text)
{
    // Numbers are converted on the way in: rarity becomes whole hundredths (0.25 is stored as 25),
    // times become milliseconds, and costs and rewards are rounded.
    if (column == "Comm")
        item.name = text;
    else if (column == "Plant Source")
        item.plantSource = text;
    else if (column == "Source")
    {
        // The position in this list is the stored code, so the order must match EItemSource:
        // "Animal" at index 3 is kSourceAnimal.
        static const char* const kSources[] = {"Garden", "Tree",   "Lump", "Animal",
                                               "Shop",   "Flower", "Egg",  "Quest"};
        // Blank or unknown source text leaves the item a garden item, which also puts it in the
        // list BuildGardenList makes.
        item.source = kSourceGarden;
        for (int code = 0; code < 8; ++code)
            if (text == kSources[code])
                item.source = code;
    }
    else if (column == "Tags")
        SplitTagList(text, item.tags);
    else if (column == "Rarity")
        item.rarity = static_cast<int>(text.ToFloat() * 100.0f);
    else if (column == "Min Qty")
        item.minCount = text.ToInt();
    else if (column == "Max Qty")
        item.maxCount = text.ToInt();
    else if (column == "Min Time")
        item.minTime = Seconds(text);
    else if (column == "Max Time")
        item.maxTime = Seconds(text);
    else if (column == "Min Rot")
        item.minRotTime = Seconds(text);
    else if (column == "Max Rot")
        item.maxRotTime = Seconds(text);
    else if (column == "Hap C")
        item.happinessCost = RoundedNumber(text);
    else if (column == "Gold C")
        item.goldCost = RoundedNumber(text);
    else if (column == "Time C")
        item.timeCost = RoundedNumber(text);
    else if (column == "Hap R")
        item.happinessReward = RoundedNumber(text);
    else if (column == "Gold R")
        item.goldReward = RoundedNumber(text);
    else if (column == "Friend R")
        item.friendshipReward = RoundedNumber(text);
    else if (column == "Texture Override")
        item.textureOverride = text;
    else if (column == "Zone")
        item.zone = text;
    else if (column == "Zone Sell Scale")
        item.zoneSellScale = text.ToFloat();
    else if (column == "Tile Info")
        SplitTileInfo(text, item.tileInfo);
}

// The parts of a list text: spaces removed, split at ",", a trailing comma adding nothing.
template <typename TAppend> void SplitList(const TSharedString& text, TAppend append)
{
    // Spaces go before the split, including those inside a part: "red, dark blue" yields "red" and
    // "darkblue".
    std::string rest;
    for (const char* c = text.CStr(); *c; ++c)
        if (*c != ' ')
            rest += *c;
    // The loop ends once start reaches the end of the text, which is why a trailing comma or an
    // empty text adds nothing. An empty part in the middle is still passed on: "a,,b" gives "a",
    // "" and "b".
    size_t start = 0;
    while (start < rest.size())
    {
        const size_t comma = rest.find(',', start);
        if (comma == std::string::npos)
        {
            append(rest.substr(start));
            return;
        }
        append(rest.substr(start, comma - start));
        start = comma + 1;
    }
}
} // namespace

// Appends to parts without clearing it, so a caller that wants only this text's tags must pass an
// empty list.
void SplitTagList(const TSharedString& text, std::vector<TSharedString>& parts)
{
    SplitList(text, [&](const std::string& part) { parts.emplace_back(part.c_str()); });
}

// Turns a list of numbers counted from 1 into indexes from 0: "3,0,x" appends 2, -1 and -1.
void SplitColourList(const TSharedString& text, std::vector<int>& colours)
{
    SplitList(text,
              [&](const std::string& part)
              {
                  // An unsigned decimal number: a part that does not start with a digit reads as 0.
                  unsigned long value = 0;
                  // strtoul would accept a leading minus sign and wrap the number round, so the
                  // first character must be a digit. The cast is needed because isdigit is
                  // undefined for negative char values.
                  if (!part.empty() && std::isdigit(static_cast<unsigned char>(part[0])))
                      value = std::strtoul(part.c_str(), nullptr, 10);
                  // The subtraction is done unsigned, so 0 wraps to the largest value and comes
                  // out as -1 after the cast.
                  colours.push_back(static_cast<int>(static_cast<unsigned>(value) - 1u));
              });
}

// Unlike the tag split, this drops only the spaces in front of a part, so a tile name may contain
// spaces.
void SplitTileInfo(const TSharedString& text, std::vector<TTileInfo>& entries)
{
    const std::string all = text.CStr();
    size_t at = 0;
    while (at < all.size())
    {
        while (at < all.size() && all[at] == ' ')
            ++at;
        if (at >= all.size())
            break;
        const size_t comma = all.find(',', at);
        const std::string part = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // The position moves past the comma before the part is examined, so a part skipped below
        // cannot hold up the loop.
        at = comma == std::string::npos ? all.size() : comma + 1;
        // The first dash ends the name, so a tile name cannot contain one. A second dash belongs
        // to the number: "sand--2" gives -2.
        const size_t dash = part.find('-');
        if (dash == std::string::npos)
            continue;
        TTileInfo entry;
        entry.name = part.substr(0, dash).c_str();
        // Text that does not start with a number reads as 0, and the entry is still added.
        entry.value = static_cast<float>(std::strtod(part.c_str() + dash + 1, nullptr));
        entries.push_back(entry);
    }
}

// Reports a single unit of work and does the whole load in this one call. Problems in the
// workbook's content are logged and the entry concerned is left out; they do not change the
// result.
bool TEconomy::Load(int& units)
{
    units = 1;
    LoadItems();
    return true;
}

// LoadItems calls this first because the tables are filled by appending; without it a second load
// would double the dig loot, the flower lists and the garden list.
void TEconomy::Clear()
{
    m_items.clear();
    m_treeTypes.clear();
    for (auto& recipes : m_recipes)
        recipes.clear();
    m_digLoot.clear();
    m_flowers.clear();
    m_gardenItems.clear();
    m_collarModifiers.clear();
    m_cyclesLogged.clear();
}

// The items come from the workbook's first sheet, whatever its name, while the other tables are
// looked up by sheet name.
void TEconomy::LoadItems()
{
    Clear();
    TXmlSpreadsheet book(kWorkbook);
    if (book.GetSheetCount() > 0)
    {
        book.SelectSheet(book.GetSheetName(0));
        // Rows above the heading row are passed over until the cell under the cursor reads "Lvl".
        // If no row does, the item table stays empty and the remaining sheets are still read.
        bool found = book.GetCell("") == "Lvl";
        while (!found && book.NextRow())
            found = book.GetCell("") == "Lvl";
        if (found)
        {
            const std::vector<TSharedString> columns = ReadHeader(book);
            while (book.NextRow())
            {
                if (book.GetCell("").IsEmpty())
                    continue;
                // Each row needs a fresh record, since tags and tile info are appended and would
                // otherwise carry over from the row before.
                TEconomyItem item;
                for (size_t i = 0; i < columns.size(); ++i)
                    StoreItemField(item, columns[i], CellAt(book, static_cast<int>(i)));
                // A row without a "Comm" name is dropped. When a name occurs twice the later row
                // replaces the earlier one, whereas LoadRecipes keeps the first.
                if (!item.name.IsEmpty())
                    m_items[item.name] = item;
            }
        }
    }
    // The order matters: trees take their fruit from the items, recipes check their ingredients
    // against the items, and dig loot checks its names against both. The derived lists then read
    // the finished items and recipes.
    LoadTreeTypes(book);
    LoadRecipes(book);
    LoadDigLoot(book);
    BuildFlowerTable();
    BuildGardenList();
    BuildCollarModifiers();
    Validate();
}

// Columns are read by fixed position here, not by heading, so moving a column in the sheet means
// changing the numbers below. The row under the cursor after SelectSheet is never read as a tree,
// because the loop starts with NextRow.
void TEconomy::LoadTreeTypes(TXmlSpreadsheet& book)
{
    book.SelectSheet("trees");
    while (book.NextRow())
    {
        TTreeType tree;
        tree.name = CellAt(book, 0);
        // A blank row (a gap in the sheet) names no tree.
        if (tree.name.IsEmpty())
            continue;
        tree.label = CellAt(book, 1);
        tree.texture = CellAt(book, 2);
        tree.climbLevel = CellAt(book, 3).ToInt();
        tree.minCapacity = CellAt(book, 4).ToInt();
        tree.maxCapacity = CellAt(book, 5).ToInt();
        tree.minFruitDelay = Seconds(CellAt(book, 6));
        tree.maxFruitDelay = Seconds(CellAt(book, 7));
        // Multiplied before it is cut to a whole number, so a fraction of a second survives: 2.5
        // becomes 2500.
        tree.swayPeriod = static_cast<int>(CellAt(book, 8).ToFloat() * 1000.0f);
        // Converts degrees to radians and doubles them: 3 in the sheet becomes 6 degrees, about
        // 0.105 radians.
        tree.swayAmplitude = CellAt(book, 9).ToFloat() * 2.0f * 3.1415927f / 180.0f;
        // The sheet gives left, right, top, bottom, which differs from the usual order of a
        // rectangle's sides.
        tree.fruitArea.left = CellAt(book, 10).ToInt();
        tree.fruitArea.right = CellAt(book, 11).ToInt();
        tree.fruitArea.top = CellAt(book, 12).ToInt();
        tree.fruitArea.bottom = CellAt(book, 13).ToInt();
        tree.extraText = CellAt(book, 14);
        tree.extraA = CellAt(book, 15).ToFloat();
        tree.extraB = CellAt(book, 16).ToFloat();
        m_treeTypes[tree.name] = tree;
    }
    // Hangs each tree item on the tree type its plant source names, with its rarity beside it.
    // This must wait until all the tree types are read.
    for (const auto& [name, item] : m_items)
    {
        if (item.source != kSourceTree)
            continue;
        auto tree = m_treeTypes.find(item.plantSource);
        if (tree == m_treeTypes.end())
        {
            LogMessage("ERROR: Tree item %s uses tree type %s, but there is no such tree type defined.", name,
                       item.plantSource);
            // The item grows on no tree but stays in the item table, so look-ups by name still
            // find it.
            continue;
        }
        tree->second.fruit.emplace_back(name, item.rarity);
    }
}

// Reads one recipe per row by heading, drops rows that fail a check, and files the rest by type.
// Ingredients are checked in a second pass over all the recipes.
void TEconomy::LoadRecipes(TXmlSpreadsheet& book)
{
    book.SelectSheet("recipes");
    const std::vector<TSharedString> columns = ReadHeader(book);
    const bool hasCash = std::find(columns.begin(), columns.end(), TSharedString("CASHx")) != columns.end();
    TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
    while (book.NextRow())
    {
        TRecipe recipe;
        TSharedString typeText, tags, colours;
        // A row has several "type" and "count" columns, one pair per ingredient, collected here in
        // column order. The lower-case "type" heading is distinct from "Type", the kind of recipe.
        std::vector<TSharedString> names;
        std::vector<int> counts;
        for (size_t i = 0; i < columns.size(); ++i)
        {
            const TSharedString& column = columns[i];
            const TSharedString text = CellAt(book, static_cast<int>(i));
            if (column == "Name")
                recipe.itemName = text;
            else if (column == "Type")
                typeText = text;
            else if (column == "Tags")
                tags = text;
            else if (column == "Texture")
                recipe.texture = text;
            else if (column == "Colors")
                colours = text;
            else if (column == "AREA")
                recipe.available = !(text == "startup");
            else if (column == "type")
            {
                // Blank cells are left out of each list separately, so a row must fill both cells
                // of a pair; a lone blank would shift the pairs after it.
                if (!text.IsEmpty())
                    names.push_back(text);
            }
            else if (column == "count")
            {
                if (!text.IsEmpty())
                    counts.push_back(text.ToInt());
            }
            else if (column == "HAP TOTAL")
                recipe.happinessTotal = text.ToInt();
            else if (column == "FRIEND TOTAL")
                recipe.friendshipTotal = text.ToInt();
            else if (column == "RECIPE C")
                recipe.recipePrice = text.ToInt();
            else if (column == "CASHx")
                recipe.cashFactor = text.ToFloat();
        }
        if (!hasCash)
            recipe.cashFactor = 1.0f;
        if (recipe.itemName.IsEmpty())
            continue;

        // The kind selects the table the recipe is stored in; "Item" and "Food" share one. Any
        // other text, blank included, is logged and the row dropped.
        if (typeText == "Clothing")
            recipe.type = kRecipeClothing;
        else if (typeText == "Bouquet")
            recipe.type = kRecipeBouquet;
        else if (typeText == "Collar")
            recipe.type = kRecipeCollar;
        else if (typeText == "Item" || typeText == "Food")
            recipe.type = kRecipeItem;
        else
        {
            LogMessage("ERROR: Uknown recipe type %s for item %s", typeText, recipe.itemName);
            continue;
        }

        // Clothing and bouquets need an avatar texture for both sexes, 1 being male and 0 female.
        // The look-up uses the recipe's texture name, or its item name when the texture is blank.
        if (recipe.type == kRecipeClothing || recipe.type == kRecipeBouquet)
        {
            TSharedString slot, model, texture;
            SplitAvatarItemName(recipe.GetTextureOrName(), slot, model, texture);
            // A flag rather than an immediate skip, so that a recipe lacking both versions logs
            // both messages.
            bool dressed = true;
            if (!avatars->FindTexture(1, slot, model, texture))
            {
                LogMessage("ERROR: Recipe for %s exists, but the male version does not exist",
                           recipe.itemName);
                dressed = false;
            }
            if (!avatars->FindTexture(0, slot, model, texture))
            {
                LogMessage("ERROR: Recipe for %s exists, but the female version does not exist",
                           recipe.itemName);
                dressed = false;
            }
            if (!dressed)
                continue;
        }

        SplitTagList(tags, recipe.tags);
        SplitColourList(colours, recipe.colours);
        // Pairs are made up to the shorter list, so a name without a count, or a count without a
        // name, is dropped.
        for (size_t i = 0; i < names.size() && i < counts.size(); ++i)
            recipe.ingredients.push_back(TIngredient{names[i], counts[i]});

        // The recipe type is used directly as the index into m_recipes. The duplicate check covers
        // this one table, so the same name may exist under another type.
        auto& recipes = m_recipes[recipe.type];
        if (recipes.count(recipe.itemName))
        {
            LogMessage("ERROR: Recipe for %s is defined more than once.", recipe.itemName);
            continue;
        }
        recipes.emplace(recipe.itemName, std::move(recipe));
    }

    // Runs after all rows are stored because an ingredient may itself be a recipe defined further
    // down the sheet. Going backwards lets an erase leave the indexes still to be visited
    // unchanged. The recipe stays, without its unknown ingredient.
    for (auto& recipes : m_recipes)
        for (auto& [name, recipe] : recipes)
            for (size_t i = recipe.ingredients.size(); i-- > 0;)
            {
                // This refers into the list itself, so the message must be logged before the erase
                // below.
                const TSharedString& ingredient = recipe.ingredients[i].name;
                if (FindItem(ingredient) || FindRecipe(kRecipeAny, ingredient))
                    continue;
                LogMessage("ERROR: Recipe %s uses unknown ingredient %s", name, ingredient);
                recipe.ingredients.erase(recipe.ingredients.begin() + static_cast<long>(i));
            }
}

// A level's first row gives its number, times and happiness cost; the rows under it with a blank
// first cell add further loot to the same level.
void TEconomy::LoadDigLoot(TXmlSpreadsheet& book)
{
    book.SelectSheet("digloot");
    const bool developer = TUserSettings::IsCheatMode();
    int current = -1;
    while (book.NextRow())
    {
        bool starts = false;
        const TSharedString first = CellAt(book, 0);
        if (!first.IsEmpty())
        {
            // Levels count from 1 in the sheet and from 0 in m_digLoot. Repeating the current
            // number does not start the level again, so its times are left alone.
            const int level = first.ToInt() - 1;
            starts = level != current;
            current = level;
        }
        // Rows before the first level number, and those under a number below 1, belong to no
        // level.
        if (current < 0)
            continue;
        // A skipped number leaves an empty level in between: going from level 2 to level 4 adds
        // index 2 with defaults and then index 3.
        while (static_cast<int>(m_digLoot.size()) <= current)
            m_digLoot.emplace_back();
        // Rows are written to the highest level made so far, so the sheet must list its levels in
        // ascending order.
        TDigLootLevel& last = m_digLoot.back();
        if (starts)
        {
            last.minVisibleTime = Seconds(CellAt(book, 1));
            last.maxVisibleTime = Seconds(CellAt(book, 2));
            last.minRegrowTime = Seconds(CellAt(book, 3));
            last.maxRegrowTime = Seconds(CellAt(book, 4));
            last.happinessCost = CellAt(book, 5).ToInt();
        }
        const TSharedString name = CellAt(book, 6);
        const int weight = CellAt(book, 7).ToInt();
        const int minCount = CellAt(book, 8).ToInt();
        const int maxCount = CellAt(book, 9).ToInt();
        // By now a starting row has already set its level's times, so it may leave the loot cells
        // blank. One positive bound is enough to keep an entry.
        if (name.IsEmpty() || weight <= 0 || (minCount <= 0 && maxCount <= 0))
            continue;
        if (!FindItem(name) && !FindRecipe(kRecipeAny, name))
        {
            // The entry is skipped in either case; cheat mode only decides whether it is logged.
            if (developer)
                LogMessage("Unknown item %s defined in dig loot table, level %d", name, current + 1);
            continue;
        }
        // The four lists are parallel, so all must grow together to keep one index describing one
        // entry.
        last.weights.push_back(weight);
        last.names.push_back(name);
        last.minCounts.push_back(minCount);
        last.maxCounts.push_back(maxCount);
    }
}

// Groups the flower items by their plant source; the first item of a source creates its list.
void TEconomy::BuildFlowerTable()
{
    for (const auto& [name, item] : m_items)
        if (item.source == kSourceFlower)
            m_flowers[item.plantSource].push_back(name);
}

// Takes in items whose source text was blank or unknown as well, since StoreItemField gives those
// the garden code.
void TEconomy::BuildGardenList()
{
    for (const auto& [name, item] : m_items)
        if (item.source == kSourceGarden)
            m_gardenItems.push_back(name);
}

// Builds one modifier per collar recipe from its tags, so it has to follow LoadRecipes.
void TEconomy::BuildCollarModifiers()
{
    for (const auto& [name, recipe] : m_recipes[kRecipeCollar])
        m_collarModifiers.emplace(name, TCollarModifier(name, recipe.tags));
}
