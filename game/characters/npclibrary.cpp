// The villagers' library: reading config/npcs.xml, and the friendship level arithmetic.
#include "characters/npclibrary.h"

#include "characters/characterkeys.h"
#include "characters/itemcatalog.h"
#include "common/scriptstate.h"
#include "common/spreadsheet.h"
#include "common/usersettings.h"

#include "core/base/log.h"
#include "core/script/luabind.h"

using namespace TS50;

namespace
{
// Reads the villagers and the friendship thresholds from the workbook and then answers look-ups
// and level arithmetic from them. Load binds the Lua queries and calls Read, which fills the
// records from the first sheet and the levels from the second. Level n is reached at threshold n -
// 1 of the list, which must rise from row to row because GetLevel stops at the first one above the
// points. The records are held through pointers, so the address GetInfo hands out stays the same
// as the map grows. The single instance is made on first use and lasts until Destroy.
std::unique_ptr<TNPCLibrary> g_library;

// Every space removed, then split at the commas; a trailing empty piece is dropped.
std::vector<TSharedString> ReadList(const TSharedString& cell)
{
    std::string text;
    for (const char* c = cell.CStr(); *c; ++c)
        if (*c != ' ')
            text.push_back(*c);
    std::vector<TSharedString> list;
    size_t at = 0;
    // Empty pieces between commas are kept: "a,,b" gives "a", an empty text and "b".
    for (size_t comma; (comma = text.find(',', at)) != std::string::npos; at = comma + 1)
        list.push_back(text.substr(at, comma - at).c_str());
    if (at < text.size())
        list.push_back(text.substr(at).c_str());
    return list;
}
} // namespace

TNPCLibrary* TNPCLibrary::GetInstance()
{
    // A library made here is empty until Load or Read has run, whereas Peek makes none.
    if (!g_library)
        g_library = std::make_unique<TNPCLibrary>();
    return g_library.get();
}

TNPCLibrary* TNPCLibrary::Peek()
{
    return g_library.get();
}

void TNPCLibrary::Destroy()
{
    g_library.reset();
}

TNPCLibrary::~TNPCLibrary()
{
    // The Lua globals are bound to this object and must go with it, or a script could call into a
    // destroyed library.
    ReleaseLuaBindings(this);
}

bool TNPCLibrary::Load(int& units)
{
    units = 1;
    RegisterLuaApi();
    Read("config/npcs.xml");
    return true;
}

void TNPCLibrary::Read(const TSharedString& fileName)
{
    TXmlSpreadsheet book(fileName);
    while (book.NextRow())
    {
        std::vector<TSharedString> cells;
        do
            cells.push_back(book.GetCell(""));
        while (book.NextCell());
        // The first 15 columns are read by index below, so a short row is padded with empty cells.
        // A longer row keeps its extra cells, which hold the rewards.
        cells.resize(std::max<size_t>(cells.size(), 15));
        if (cells[0].IsEmpty())
            continue;
        auto info = std::make_unique<TNPCInfo>();
        info->name = cells[0];
        info->displayNameKey = cells[1];
        info->gender = cells[2];
        info->outfitName = cells[3];
        info->facing = cells[4].ToFloat() * 6.2831855f / 180.0f;
        info->walkSpeed = cells[5].ToFloat();
        info->wanderRadius = cells[6].ToFloat();
        // The sheet gives seconds and the record keeps whole milliseconds: 1.5 becomes 1500.
        info->wanderPauseMin = static_cast<int>(cells[7].ToFloat() * 1000.0f);
        info->wanderPauseMax = static_cast<int>(cells[8].ToFloat() * 1000.0f);
        info->walkFps = cells[9].ToFloat();
        info->likes = ReadList(cells[10]);
        info->dislikes = ReadList(cells[11]);
        info->likeFactor = cells[12].ToFloat();
        info->dislikeFactor = cells[13].ToFloat();
        info->note = cells[14];
        // Rewards come in pairs of name and amount: columns 15 and 16, then 17 and 18. A name
        // without a partner gets amount 0 and is dropped. Dropped pairs leave no gap, so the
        // rewards after them move down to a lower level.
        for (size_t i = 15; i < cells.size(); i += 2)
        {
            const TSharedString& reward = cells[i];
            const int amount = i + 1 < cells.size() ? cells[i + 1].ToInt() : 0;
            if (reward.IsEmpty() || amount <= 0)
                continue;
            TRewardEntry entry;
            if (reward == "money")
                entry.kind = 2;
            else if (const IItemCatalog* catalog = GetItemCatalog();
                     catalog && catalog->GetRecipeType(reward) >= 0)
                entry.kind = 1;
            else
            {
                LogMessage(
                    "ERROR: Illegal NPC reward %s given for NPC %s. NPC Rewards can only be money, patterns, "
                    "or recipes.",
                    reward, info->name);
                continue;
            }
            entry.name = reward;
            entry.amount = amount;
            info->rewards.push_back(entry);
        }
        const TSharedString name = info->name;
        // A name that appears again further down replaces the earlier record.
        m_infos[name] = std::move(info);
    }
    book.SelectSheet("levels");
    while (book.NextRow())
    {
        book.SetColumn(0);
        const TSharedString label = book.GetCell("");
        book.SetColumn(1);
        const TSharedString threshold = book.GetCell("");
        book.SetColumn(2);
        const TSharedString text = book.GetCell("");
        // A row needs both a label and a threshold. The text may be empty, and both lists grow
        // together so that their indexes match.
        if (label.IsEmpty() || threshold.IsEmpty())
            continue;
        m_thresholds.push_back(threshold.ToInt());
        m_levelTexts.push_back(text);
    }
}

const TNPCInfo* TNPCLibrary::GetInfo(const TSharedString& name) const
{
    const auto found = m_infos.find(name);
    return found == m_infos.end() ? nullptr : found->second.get();
}

int TNPCLibrary::GetLevel(int points) const
{
    int level = 0;
    for (int threshold : m_thresholds)
    {
        // With thresholds 10, 30 and 60, 29 points are level 1, 30 are level 2 and 5 are level 0.
        if (threshold > points)
            break;
        ++level;
    }
    return level;
}

int TNPCLibrary::GetLevelThreshold(int level) const
{
    if (level <= 0 || m_thresholds.empty())
        return 0;
    // Levels above the last are held to it: with thresholds 10, 30 and 60, level 5 gives 60.
    return m_thresholds[size_t(std::min(level, GetLevelCount()) - 1)];
}

int TNPCLibrary::GetPointsIntoLevel(int points) const
{
    // With thresholds 10, 30 and 60, 45 points are 15 into level 2. Past the last threshold the
    // value keeps growing, so 75 also gives 15.
    return points - GetLevelThreshold(GetLevel(points));
}

int TNPCLibrary::GetLevelSpan(int level) const
{
    // The last level has no next threshold and so no span; callers that divide by the span must
    // expect 0.
    if (level < 0 || level >= GetLevelCount())
        return 0;
    // Level 0 is measured from zero points. With thresholds 10 and 30, level 0 spans 10 and level
    // 1 spans 20.
    if (level == 0)
        return m_thresholds[0];
    return m_thresholds[size_t(level)] - m_thresholds[size_t(level - 1)];
}

TSharedString TNPCLibrary::GetLevelText(int level) const
{
    if (m_levelTexts.empty())
        return TSharedString();
    level = std::max(level, 0);
    if (level >= int(m_levelTexts.size()))
        return "friendship_done";
    return m_levelTexts[size_t(level)];
}

int TNPCLibrary::GetFeedPoints(const TNPCInfo& npc, const TSharedString& item, int* reaction, float factor)
{
    int scratch = 0;
    // The reaction pointer may be null; the score then goes to a local. It is set to 0 first, so a
    // missing catalog reads as neither liked nor disliked.
    int& out = reaction ? *reaction : scratch;
    out = 0;
    const IItemCatalog* catalog = GetItemCatalog();
    if (!catalog)
        return 0;
    return catalog->GetFriendshipReward(item, npc.likes, npc.dislikes, npc.likeFactor, npc.dislikeFactor, out,
                                        factor);
}

std::vector<int> TNPCLibrary::SavedPoints() const
{
    std::vector<int> points;
    TUserSettings* settings = TUserSettings::Get();
    // Saved values are read, not live villagers, so those outside the current level count too.
    // Without settings each villager still adds a 0, which keeps the list as long as the record
    // map.
    for (const auto& [name, info] : m_infos)
        points.push_back(settings ? settings->GetIntPreference(
                                        TSharedString::Printf(characterkeys::kFriendship, name.CStr()), 0)
                                  : 0);
    return points;
}
