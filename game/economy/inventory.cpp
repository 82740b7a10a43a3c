// The player's inventory: bag, money, learning, levels, saved keys and listeners.
#include "economy/inventory.h"

#include "characters/avatarlibrary.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "common/levellink.h"
#include "common/scriptstate.h"
#include "common/spreadsheet.h"
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "core/gamestate/gamestate.h"
#include "core/script/luabind.h"
#include "core/window/text.h"
#include "economy/clothingpreload.h"
#include "economy/economy.h"
#include "economy/economykeys.h"
#include "economy/economylink.h"
#include "economy/iconwindow.h"
#include "economy/shop.h"
#include "world/town.h"

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace TS50;

namespace
{
// The inventory keeps its numbers as decimal text; without user settings reads answer nothing and writes do
// nothing. Writes stay in memory until the settings commit.
void SaveText(const TSharedString& key, const TSharedString& value)
{
    // Both steps need the settings object: while there is none the value is dropped without a log
    // line, so nobody can rely on a save having happened.
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetStringPreference(key, value, false);
}

// Integers go through the same text store as names, written with "%d", so 250 is kept as the text
// 250.
void SaveInt(const TSharedString& key, int value)
{
    SaveText(key, FormatString("%d", value));
}

TSharedString LoadText(const TSharedString& key, const TSharedString& absent = TSharedString())
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetStringPreference(key, absent) : absent;
}

// Answers the number just as it was stored, with 0 for a missing key. No range is checked here, so
// a caller for whom range matters, such as the bag count in LoadSaved, checks it itself.
int LoadInt(const TSharedString& key)
{
    TUserSettings* settings = TUserSettings::Get();
    return settings ? settings->GetIntPreference(key, 0) : 0;
}

// Saved numbers edited by hand or damaged are refused outside what the game can hold: the value is read back
// as the nearest bound, with one line naming the key.
int LoadIntWithin(const TSharedString& key, int lowest, int highest)
{
    return TUserSettings::ReadSavedWithin(key, 0, lowest, highest);
}

// The key of a saved list's entry i, from the list's one-number entry format.
auto ListEntryKey(const char* format)
{
    // The lambda keeps the pointer, not a copy of the text, so the format string has to outlive
    // it.
    return [format](int i) { return FormatString(format, i); };
}

// A pure sum that cannot wrap, kept within 0 and the most money a player can hold.
int AddMoneySaturated(int money, int amount)
{
    // The sum is made in 64 bits because two ints can overflow before the clamp sees them. With 50
    // in hand and an amount of -80 the sum is -30, which is answered as 0.
    const int64_t sum = static_cast<int64_t>(money) + amount;
    return static_cast<int>(std::clamp<int64_t>(sum, 0, TInventory::kMaxMoney));
}

void BumpCounter(const char* name)
{
    if (TGameState* state = TGameState::Get())
        state->SetStateInt(TSharedString("++") + name, 0);
}

// Writes the count and then entries 0 to count - 1. Entries left from a longer earlier list are
// not erased, so a reader has to go by the count and not by which keys exist.
void SaveList(const char* countKey, const char* itemKey, const std::vector<TSharedString>& list)
{
    SaveInt(countKey, static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        SaveText(FormatString(itemKey, static_cast<int>(i)), list[i]);
}

bool Contains(const std::vector<TSharedString>& list, const TSharedString& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Name, model, texture and the four tints; the id is not compared.
bool SamePiece(const TClothingPart& a, const TClothingPart& b)
{
    // Two owned copies that look alike are equal here. Code that must tell the worn copy from a
    // spare one compares the id as well.
    return a.name == b.name && a.model == b.model && a.texture == b.texture && a.tints[0] == b.tints[0] &&
           a.tints[1] == b.tints[1] && a.tints[2] == b.tints[2] && a.tints[3] == b.tints[3];
}

// Reads the player's saved outfit anew on each call and answers a separate copy. Editing that copy
// changes nothing until it is handed to ChangeLook.
TOutfit SavedLook()
{
    TOutfit look;
    TAvatarLibrary::LoadOutfit("player", look);
    return look;
}

// The outfit is stored first and the avatar reloaded after it. Without an economy link or a player
// only the stored outfit changes.
void ChangeLook(const TOutfit& look)
{
    TAvatarLibrary::SaveOutfit("player", look, false);
    IEconomyLink* link = GetEconomyLink();
    if (TPlayer* player = link ? link->GetPlayer() : nullptr)
        player->ReloadAvatar();
}

// The zone's "seed" shop type, through the town's shop table; none before the town has loaded.
const TShopType* ZoneSeedShop()
{
    IEconomyLink* link = GetEconomyLink();
    const TShopTable* shops = link ? link->GetShops() : nullptr;
    return shops ? shops->FindShop("seed") : nullptr;
}

// Empty without an economy link. LoadSaved takes an empty name to mean that there is no zone, and
// starts the seed level and experience at 0 instead of building a key from it.
TSharedString CurrentLevelName()
{
    return GetEconomyLink() ? GetCurLevel() : TSharedString();
}
} // namespace

TInventory::TInventory(bool worldInventory) : m_worldInventory(worldInventory)
{
    // The avatar creator's short-lived inventory must not take the globals over.
    if (m_worldInventory)
        RegisterLuaApi();
}

// Runs for both kinds of inventory, including the one that registered nothing in the constructor.
TInventory::~TInventory()
{
    ReleaseLuaBindings(this);
}

// ---------------------------------------------------------------------------------------------------------
// Loading and saving

bool TInventory::Load(int& units)
{
    // The order matters: LoadSaved bounds the saved bag level by the table that LoadLevels fills
    // and takes the slot and stack limits from it, and the icon preload walks the clothing lists
    // that LoadSaved fills.
    units = 1;
    LoadLevels();
    LoadSaved();
    if (m_worldInventory)
        PreloadClothingIcons();
    return true;
}

// Rebuilds the table of bag sizes from the first sheet. Without a sheet the table stays empty,
// which makes both the slot count and the stack limit 0, so the bag can hold nothing.
void TInventory::LoadLevels()
{
    m_levels.clear();
    TXmlSpreadsheet book("config/inventory.xml");
    if (book.GetSheetCount() == 0)
        return;
    book.SelectSheet(book.GetSheetName(0));
    while (book.NextRow())
    {
        // Column 0 is only checked for its sign and named in the log. A level's index in m_levels
        // is its place among the accepted rows, so a skipped row moves the later ones down by one.
        book.SetColumn(0);
        const int number = book.GetCell("").ToInt();
        book.SetColumn(1);
        const int slots = book.GetCell("").ToInt();
        book.SetColumn(2);
        const int stack = book.GetCell("").ToInt();
        if (number < 0 || slots < 0 || stack < 1)
        {
            // A stack limit below 1 would fill the bag with empty slots.
            LogMessage("Inventory level %d skipped: %d slots with stack limit %d", number, slots, stack);
            continue;
        }
        m_levels.push_back(TInventoryLevel{slots, stack});
    }
}

// Replaces the whole state with what the settings hold. Names that the economy no longer knows are
// dropped with a log line, while clothing pieces are taken as they were saved. Nothing is written
// back here, so the saved keys keep their old content until the next save.
void TInventory::LoadSaved()
{
    TEconomy* economy = GetEconomy();
    // Read before the bag, since MaxInventorySlots and GetStackLimit look up m_level. The inner
    // max keeps the upper bound at 0 when the table is empty, where size - 1 would be -1.
    m_level = LoadIntWithin(economykeys::kLevel, 0, std::max(0, static_cast<int>(m_levels.size()) - 1));
    const TSharedString level = CurrentLevelName();
    // Seed level and experience are kept per zone: the level name is part of the key, so each zone
    // has its own progress.
    m_seedLevel =
        level.IsEmpty() ? 0 : LoadIntWithin(FormatString(economykeys::kSeedLevel, level), 0, kMaxSavedLevel);
    m_seedExperience =
        level.IsEmpty() ? 0 : LoadIntWithin(FormatString(economykeys::kSeedXp, level), 0, 0x7FFFFFFF);
    m_stableLevel = LoadIntWithin(economykeys::kStableLevel, 0, kMaxSavedLevel);
    m_money = LoadIntWithin(economykeys::kMoney, 0, kMaxMoney);
    // Pending money has no saved key, so it starts from nothing after a load.
    m_pendingMoney = 0;

    m_bag.clear();
    const int slots = MaxInventorySlots();
    // A saved bag larger than the current level allows is cut to the slot count. With no level
    // table the bound is 0 and the loop below does not run, so inside it the stack limit is at
    // least 1.
    const int bags = LoadIntWithin(economykeys::kBags, 0, std::max(0, slots));
    const int stack = GetStackLimit();
    for (int i = 0; i < bags; ++i)
    {
        const TSharedString itemKey = FormatString(economykeys::kBagItem, i);
        const TSharedString text = LoadText(itemKey);
        // A slot is saved as name, colon, variant: "apple:2" gives the item apple with variant 2.
        // Text without a colon is taken whole as the name, with variant 0. SaveBag writes the same
        // form, so the two must change together.
        const int colon = text.FindChar(':');
        TItemAmount item(colon < 0 ? text : text.Substring(0, colon),
                         colon < 0 ? 0 : text.Substring(colon + 1).ToInt());
        // A recipe of any type also counts as a known name, since crafted things may be defined by
        // their recipe alone.
        if (!economy->FindItem(item.name) && !economy->FindRecipe(kRecipeAny, item.name))
        {
            LogMessage("Saved %s = '%s' names no item: the slot is dropped", itemKey.CStr(), text.CStr());
            continue;
        }
        const TSharedString countKey = FormatString(economykeys::kBagCount, i);
        const int saved = LoadInt(countKey);
        // A slot with no pieces would still take up room in the bag, so it is dropped. The slots
        // after it close the gap, and their index in m_bag is then lower than the one in their
        // key.
        if (saved < 1)
        {
            LogMessage("Saved %s = %d is no count: the slot of %s is dropped", countKey.CStr(), saved,
                       text.CStr());
            continue;
        }
        if (saved > stack)
            LogMessage("Saved %s = %d is above the stack limit: read as %d", countKey.CStr(), saved, stack);
        // With a stack limit of 10, a saved count of 25 is read as 10 and the other 15 are not
        // moved to another slot.
        m_bag.push_back(TBagSlot{item, std::min(saved, stack)});
    }

    m_seedNames.clear();
    const int seeds =
        TUserSettings::ReadSavedCount(economykeys::kSeeds, ListEntryKey(economykeys::kSeed), kMaxSavedList);
    for (int i = 0; i < seeds; ++i)
    {
        const TSharedString key = FormatString(economykeys::kSeed, i);
        const TSharedString name = LoadText(key);
        if (economy->FindItem(name))
            m_seedNames.push_back(name);
        else
            LogMessage("Saved %s = '%s' names no item: dropped", key.CStr(), name.CStr());
    }
    m_recipes.clear();
    const int recipes = TUserSettings::ReadSavedCount(economykeys::kRecipes,
                                                      ListEntryKey(economykeys::kRecipe), kMaxSavedList);
    for (int i = 0; i < recipes; ++i)
    {
        const TSharedString key = FormatString(economykeys::kRecipe, i);
        const TSharedString name = LoadText(key);
        // m_recipes holds item and collar recipes only; clothing and bouquet recipes go to
        // m_patterns below. HasAllRecipes picks its list by the same split.
        if (economy->FindRecipe(kRecipeItem, name) || economy->FindRecipe(kRecipeCollar, name))
            m_recipes.push_back(name);
        else
            LogMessage("Saved %s = '%s' names no recipe: dropped", key.CStr(), name.CStr());
    }
    // The last id given out is restored so that new pieces go on counting from it and do not
    // repeat the id of a piece already owned.
    m_lastClothingId = LoadIntWithin(economykeys::kClothingId, 0, 0x7FFFFFFF);
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        m_clothing[slot].clear();
        const TSharedString countKey = FormatString(economykeys::kClothingCount, slot);
        // The model key stands for the whole piece when the saved count is read; the other fields
        // are then loaded under the same slot and index.
        const auto modelKey = [slot](int j) { return FormatString(economykeys::kClothingModel, slot, j); };
        for (int j = 0, n = TUserSettings::ReadSavedCount(countKey, modelKey, kMaxSavedList); j < n; ++j)
        {
            TClothingPart piece(LoadText(FormatString(economykeys::kClothingName, slot, j)));
            piece.model = LoadText(FormatString(economykeys::kClothingModel, slot, j));
            piece.texture = LoadText(FormatString(economykeys::kClothingTexture, slot, j));
            piece.id = LoadInt(FormatString(economykeys::kClothingPieceId, slot, j));
            for (int k = 0; k < 4; ++k)
                piece.tints[k] = LoadInt(FormatString(economykeys::kClothingTint, slot, j, k));
            m_clothing[slot].push_back(piece);
        }
    }
    m_patterns.clear();
    const int patterns = TUserSettings::ReadSavedCount(economykeys::kPatterns,
                                                       ListEntryKey(economykeys::kPattern), kMaxSavedList);
    for (int i = 0; i < patterns; ++i)
    {
        const TSharedString key = FormatString(economykeys::kPattern, i);
        const TSharedString name = LoadText(key);
        if (economy->FindRecipe(kRecipeClothing, name) || economy->FindRecipe(kRecipeBouquet, name))
        {
            m_patterns.push_back(name);
            // The icon's model is prepared here as well as in LearnPattern, so patterns from a
            // save and newly learned ones are treated alike.
            PreparePatternIcon(name);
        }
        else
            LogMessage("Saved %s = '%s' names no pattern: dropped", key.CStr(), name.CStr());
    }
}

// Also writes the bag level, which is why UpgradeBag calls it. The zone's seed level and
// experience are not included; AddSeedExperience saves those itself.
void TInventory::SaveMoneyAndSeeds()
{
    SaveInt(economykeys::kLevel, m_level);
    SaveInt(economykeys::kMoney, m_money);
    SaveList(economykeys::kSeeds, economykeys::kSeed, m_seedNames);
}

// Rewrites every slot, because removing one shifts the index of all those behind it. Name and
// variant share one key and the count has its own, in the form that LoadSaved reads.
void TInventory::SaveBag()
{
    SaveInt(economykeys::kBags, static_cast<int>(m_bag.size()));
    for (size_t i = 0; i < m_bag.size(); ++i)
    {
        const int index = static_cast<int>(i);
        SaveText(FormatString(economykeys::kBagItem, index),
                 m_bag[i].item.name + ":" + FormatString("%d", m_bag[i].item.variant));
        SaveInt(FormatString(economykeys::kBagCount, index), m_bag[i].count);
    }
}

void TInventory::SaveRecipes()
{
    SaveList(economykeys::kRecipes, economykeys::kRecipe, m_recipes);
}
void TInventory::SavePatterns()
{
    SaveList(economykeys::kPatterns, economykeys::kPattern, m_patterns);
}

// ---------------------------------------------------------------------------------------------------------
// Money

void TInventory::MoneyChanged()
{
    // The new amount reaches the game state first, then the displays and listeners, then the
    // settings. The medal script comes last, when all of them already hold it.
    if (TGameState* state = TGameState::Get())
        state->SetStateInt("Money", m_money);
    UpdateMoneyDisplays();
    SaveMoneyAndSeeds();
    DoWindowScriptString("CheckForMedal(kMedal_Entrepreneur);");
}

// A negative amount spends. The balance stops at 0 instead of the call failing, so whether the
// player can pay has to be checked beforehand: taking 80 from 50 leaves 0.
void TInventory::AddMoney(int amount)
{
    m_money = AddMoneySaturated(m_money, amount);
    MoneyChanged();
}

void TInventory::SetMoney(int amount)
{
    m_money = amount;
    MoneyChanged();
}

// Refreshes the displays but saves nothing and leaves m_money and the game state alone, unlike
// AddMoney.
void TInventory::AddPendingMoney(int amount)
{
    m_pendingMoney += amount;
    UpdateMoneyDisplays();
}

void TInventory::ClearPendingMoney()
{
    m_pendingMoney = 0;
    UpdateMoneyDisplays();
}

void TInventory::AddMoneyDisplay(TText* window)
{
    if (!window)
        return;
    // The pointer is kept without ownership and used at each later update, so a window must be
    // taken out with RemoveMoneyDisplay before it is destroyed. The refresh gives the new window
    // its text at once.
    m_moneyDisplays.push_back(window);
    UpdateMoneyDisplays();
}

void TInventory::RemoveMoneyDisplay(TText* window)
{
    // Takes out every entry for the window, so one that was added twice needs a single call.
    m_moneyDisplays.erase(std::remove(m_moneyDisplays.begin(), m_moneyDisplays.end(), window),
                          m_moneyDisplays.end());
}

void TInventory::AddMoneyListener(IMoneyUpdate* listener)
{
    if (listener)
        m_moneyListeners.push_back(listener);
}

void TInventory::RemoveMoneyListener(IMoneyUpdate* listener)
{
    m_moneyListeners.erase(std::remove(m_moneyListeners.begin(), m_moneyListeners.end(), listener),
                           m_moneyListeners.end());
}

// Writes the current amount to the text windows and then calls the money listeners. It runs for
// each change of money or pending money and also when a display is added, so a listener can be
// called with the amount unchanged.
void TInventory::UpdateMoneyDisplays()
{
    TStringTable* strings = TEngineApp::Get() ? TEngineApp::Get()->GetStringTable() : nullptr;
    const TSharedString amount = FormatString("%d", GetMoney());
    // Without a string table the bare number is shown.
    const TSharedString text = strings ? strings->GetString("moneydisplay", amount) : amount;
    // The loop walks a copy, so a change to the list while a text is being set cannot break the
    // iteration.
    for (TText* window : std::vector<TText*>(m_moneyDisplays))
        window->SetText(text);
    // A snapshot, so a listener leaving during the call is not called again.
    const std::vector<IMoneyUpdate*> listeners = m_moneyListeners;
    for (IMoneyUpdate* listener : listeners)
        if (std::find(m_moneyListeners.begin(), m_moneyListeners.end(), listener) != m_moneyListeners.end())
            listener->OnMoneyUpdate();
}

// ---------------------------------------------------------------------------------------------------------
// Listeners

void TInventory::AddInventoryListener(IInventoryUpdate* listener)
{
    if (listener)
        m_inventoryListeners.push_back(listener);
}

void TInventory::RemoveInventoryListener(IInventoryUpdate* listener)
{
    m_inventoryListeners.erase(
        std::remove(m_inventoryListeners.begin(), m_inventoryListeners.end(), listener),
        m_inventoryListeners.end());
}

// Works like the money listeners: it walks a copy and checks each entry against the live list
// before the call. A listener that joins during the round is first called in the next one.
void TInventory::NotifyInventoryUpdate()
{
    const std::vector<IInventoryUpdate*> listeners = m_inventoryListeners;
    for (IInventoryUpdate* listener : listeners)
        if (std::find(m_inventoryListeners.begin(), m_inventoryListeners.end(), listener) !=
            m_inventoryListeners.end())
            listener->OnInventoryUpdate();
}

// ---------------------------------------------------------------------------------------------------------
// The bag

int TInventory::MaxInventorySlots() const
{
    if (m_levels.empty())
        return 0;
    // The clamp lets a level past the end of the table use the last row: with three levels,
    // m_level 5 reads index 2.
    return m_levels[static_cast<size_t>(std::clamp(m_level, 0, static_cast<int>(m_levels.size()) - 1))].slots;
}

int TInventory::GetStackLimit() const
{
    if (m_levels.empty())
        return 0;
    return m_levels[static_cast<size_t>(std::clamp(m_level, 0, static_cast<int>(m_levels.size()) - 1))]
        .stackLimit;
}

// Slots already in the bag keep their counts; only the limits read through m_level change. The
// level is saved before the listeners hear of it, so they see the new slot count.
void TInventory::UpgradeBag()
{
    ++m_level;
    SaveMoneyAndSeeds();
    NotifyInventoryUpdate();
}

// Gives each free slot a single apple instead of stacking them, so every slot ends up occupied. It
// bypasses AddItem, and so neither saves the bag nor tells the listeners.
void TInventory::FillBag()
{
    const int stack = GetStackLimit();
    while (stack >= 1 && static_cast<int>(m_bag.size()) < MaxInventorySlots())
        m_bag.push_back(TBagSlot{TItemAmount("apple", -1), 1});
}

int TInventory::GetItemCount(const TItemAmount& item) const
{
    int total = 0;
    for (const TBagSlot& slot : m_bag)
        if (slot.item.Matches(item))
            total += slot.count;
    return total;
}

// Answers how many pieces fitted, which can be fewer than asked. With a stack limit of 10, a slot
// holding 7 and one free slot, adding 15 puts 3 into the old slot and 10 into a new one and
// answers 13. The other 2 are not kept anywhere, so the caller has to deal with them.
int TInventory::AddItem(const TItemAmount& item, int count, const TVec2& position)
{
    TEconomy* economy = GetEconomy();
    if (!economy->FindItem(item.name) && !economy->FindRecipe(kRecipeItem, item.name) &&
        !economy->FindRecipe(kRecipeCollar, item.name))
    {
        LogMessage("Attempting to pickup item type %s, but that item type does not exist!", item.name);
        return 0;
    }
    const int stack = GetStackLimit();
    int added = 0;
    // Started stacks are topped up before a new slot is opened, so free slots are used only for
    // what is left over.
    for (TBagSlot& slot : m_bag)
    {
        if (count < 1)
            break;
        if (!slot.item.Matches(item) || slot.count >= stack)
            continue;
        const int put = std::min(count, stack - slot.count);
        slot.count += put;
        count -= put;
        added += put;
    }
    // The check on the stack limit keeps a limit of 0 from pushing slots that hold nothing.
    while (count >= 1 && stack >= 1 && static_cast<int>(m_bag.size()) < MaxInventorySlots())
    {
        const int put = std::min(count, stack);
        m_bag.push_back(TBagSlot{item, put});
        count -= put;
        added += put;
    }
    // During the trial run of CheckItemList only the bag changes; listeners, saving, the effect
    // and the tutorial event are all left out.
    if (m_dryRun)
        return added;
    if (added > 0)
    {
        NotifyInventoryUpdate();
        SaveBag();
        // A negative x means that there is no place in the world to show the pickup, which is how
        // callers ask for none.
        if (position.x >= 0.0f)
            ShowPickupEffect(item.name, position);
    }
    else if (IEconomyLink* link = GetEconomyLink())
    {
        // Posted when not one piece was added. A partial pickup takes the branch above.
        link->PostTutorialEvent("pickupinventoryfull");
    }
    return added;
}

// Needs a picture path, an economy link and the link's consent to effects; when one is missing the
// item is still in the bag and just no effect is shown.
void TInventory::ShowPickupEffect(const TSharedString& name, const TVec2& position)
{
    const TSharedString picture = GetEconomy()->GetItemSpritePath(name, true, false);
    IEconomyLink* link = GetEconomyLink();
    if (picture.IsEmpty() || !link || !link->CanShowEffects())
        return;
    link->StartEffect("fx/inventory.lua", position, GetTexture(picture));
}

// Takes pieces from the given slot first and then from the matching slots in bag order. If the bag
// holds fewer than count, it takes what there is and does not report the shortage. With notify
// false the bag is not saved either, so the caller has to see to both.
void TInventory::RemoveItem(const TItemAmount& item, int slot, int count, bool notify)
{
    int remaining = count;
    // Takes as much as the slot can give and lowers the shared remainder. An emptied slot is
    // erased, which shifts all later indices: removing 5 from slots of 3 and 4 erases the first
    // and leaves 2 in the other.
    const auto take = [&](size_t index)
    {
        const int taken = std::min(remaining, m_bag[index].count);
        m_bag[index].count -= taken;
        remaining -= taken;
        if (m_bag[index].count <= 0)
            m_bag.erase(m_bag.begin() + static_cast<long>(index));
    };
    // The slot is only a hint. It is used if it still holds a matching item, since the index may
    // have shifted after an earlier removal.
    if (slot >= 0 && slot < static_cast<int>(m_bag.size()) &&
        m_bag[static_cast<size_t>(slot)].item.Matches(item) && m_bag[static_cast<size_t>(slot)].count > 0 &&
        remaining > 0)
        take(static_cast<size_t>(slot));
    bool found = true;
    // The search starts again from the first slot after each take, because an erase makes the old
    // index stale. It ends when the count is met or a full pass finds no match.
    while (remaining > 0 && found)
    {
        found = false;
        for (size_t i = 0; i < m_bag.size(); ++i)
            if (m_bag[i].item.Matches(item))
            {
                take(i);
                found = true;
                break;
            }
    }
    if (remaining < count && !m_dryRun && notify)
    {
        NotifyInventoryUpdate();
        SaveBag();
    }
}

// Adds the space left in matching stacks to that of the free slots: with a limit of 10, a matching
// slot of 7 and two free slots, the room is 3 + 20 = 23. The bag is not touched, and whether the
// item exists is not checked.
bool TInventory::HasRoomFor(const TItemAmount& item, int count) const
{
    const int stack = GetStackLimit();
    long room = 0;
    for (const TBagSlot& slot : m_bag)
        if (slot.item.Matches(item))
            room += stack - slot.count;
    room += static_cast<long>(MaxInventorySlots() - static_cast<int>(m_bag.size())) * stack;
    return room >= count;
}

// Plays the exchange through on the real bag and puts the bag back afterwards. It tells only
// whether everything given would fit; missing pieces on the take side do not make it fail, so
// CanCraft counts the ingredients itself.
bool TInventory::CheckItemList(const std::vector<TItemAmount>& take, const std::vector<int>& takeCounts,
                               const std::vector<TItemAmount>& give, const std::vector<int>& giveCounts)
{
    const std::vector<TBagSlot> saved = m_bag;
    // Must be set before the first removal, or the trial would notify listeners and save a bag
    // that is about to be undone.
    m_dryRun = true;
    // The removals come first so that slots they empty are free for the things given. A full bag
    // can therefore still take a product if an ingredient's last piece leaves its slot.
    for (size_t i = 0; i < take.size() && i < takeCounts.size(); ++i)
        RemoveItem(take[i], -1, takeCounts[i], true);
    bool fits = true;
    for (size_t i = 0; i < give.size() && i < giveCounts.size(); ++i)
        if (AddItem(give[i], giveCounts[i], TVec2(-1.0f, -1.0f)) < giveCounts[i])
            fits = false;
    m_bag = saved;
    m_dryRun = false;
    return fits;
}

// The name must have been learned, as a recipe or as a pattern, and the bag must hold enough of
// each ingredient. A null recipe answers false. With checkRoom false the state of the bag's free
// space plays no part.
bool TInventory::CanCraft(const TRecipe* recipe, bool checkRoom)
{
    if (!recipe || (!HasRecipe(recipe->itemName) && !HasPattern(recipe->itemName)))
        return false;
    std::vector<TItemAmount> take;
    std::vector<int> counts;
    for (const TIngredient& ingredient : recipe->ingredients)
    {
        if (GetItemCount(TItemAmount(ingredient.name, -1)) < ingredient.count)
            return false;
        take.emplace_back(ingredient.name, -1);
        counts.push_back(ingredient.count);
    }
    if (!checkRoom)
        return true;
    // One finished piece is tried in place of the ingredients.
    return CheckItemList(take, counts, {TItemAmount(recipe->itemName, -1)}, {1});
}

int TInventory::FindOrAddItemSlot(const TItemAmount& item, bool add)
{
    for (size_t i = 0; i < m_bag.size(); ++i)
        if (m_bag[i].item.Matches(item))
            return static_cast<int>(i);
    if (!add)
        return 0;
    IEconomyLink* link = GetEconomyLink();
    TPlayer* player = link ? link->GetPlayer() : nullptr;
    // No slot matched, so a successful add has opened a new one at the end of the bag, and the
    // last index is the one wanted.
    if (AddItem(item, 1, player ? player->GetPosition() : TVec2(-1.0f, -1.0f)) == 1)
        return static_cast<int>(m_bag.size()) - 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Recipes and patterns

bool TInventory::HasRecipe(const TSharedString& name) const
{
    return Contains(m_recipes, name);
}
bool TInventory::HasPattern(const TSharedString& name) const
{
    return Contains(m_patterns, name);
}

// A name that is already known returns at once, so the counters rise and the craft menu opens once
// per recipe. The name is in the list before the medal script and the listeners run, so they find
// it when they look.
void TInventory::LearnRecipe(const TSharedString& name, bool announce)
{
    if (HasRecipe(name))
        return;
    TEconomy* economy = GetEconomy();
    if (economy->FindRecipe(kRecipeItem, name))
        BumpCounter("RecipesLearned");
    else if (economy->FindRecipe(kRecipeCollar, name))
        BumpCounter("CollarsLearned");
    m_recipes.push_back(name);
    DoWindowScriptString("CheckForMedal(kMedal_MasterCollarMaker);");
    NotifyInventoryUpdate();
    SaveRecipes();
    if (announce)
        if (IEconomyLink* link = GetEconomyLink())
            link->ForceOpenCraftMenu(name);
}

// Follows LearnRecipe, but refuses a name that is neither a clothing nor a bouquet recipe, and
// nothing is stored then. The icon's model is prepared before the listeners are told.
void TInventory::LearnPattern(const TSharedString& name, bool announce)
{
    if (HasPattern(name))
        return;
    TEconomy* economy = GetEconomy();
    if (economy->FindRecipe(kRecipeClothing, name))
        BumpCounter("ClothesLearned");
    else if (economy->FindRecipe(kRecipeBouquet, name))
        BumpCounter("BouquetsLearned");
    else
    {
        LogMessage("ERROR: Trying to earn clothing recipe that doesn't exist: %s", name);
        return;
    }
    m_patterns.push_back(name);
    PreparePatternIcon(name);
    NotifyInventoryUpdate();
    DoWindowScriptString("CheckForMedal(kMedal_MasterTailor);");
    SavePatterns();
    if (announce)
        if (IEconomyLink* link = GetEconomyLink())
            link->ForceOpenCraftMenu(name);
}

// Counts the learned names that belong to the type instead of comparing list sizes, because each
// list mixes two types. With a, b and c wanted and a, c and x learned, the count is 2 of 3 and the
// answer is false. A type without recipes answers true.
bool TInventory::HasAllRecipes(int type) const
{
    std::set<TSharedString> names;
    GetEconomy()->GetRecipeNames(type, names, true);
    const std::vector<TSharedString>& learned =
        type == kRecipeClothing || type == kRecipeBouquet ? m_patterns : m_recipes;
    size_t count = 0;
    for (const TSharedString& name : learned)
        if (names.count(name))
            ++count;
    return count >= names.size();
}

// ---------------------------------------------------------------------------------------------------------
// Clothing

const std::vector<TClothingPart>& TInventory::GetClothingList(int slot) const
{
    // The shared empty list gives a slot out of range something lasting to refer to. For a valid
    // slot the reference is to the live list, so it must not be iterated while pieces are added or
    // removed.
    static const std::vector<TClothingPart> kNone;
    return slot >= 0 && slot < kOutfitSlots ? m_clothing[slot] : kNone;
}

void TInventory::SaveClothing()
{
    // The id counter is saved along with the pieces, so a later session does not hand out an id
    // that one of them already has.
    SaveInt(economykeys::kClothingId, m_lastClothingId);
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        const std::vector<TClothingPart>& pieces = m_clothing[slot];
        SaveInt(FormatString(economykeys::kClothingCount, slot), static_cast<int>(pieces.size()));
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            const int j = static_cast<int>(i);
            SaveText(FormatString(economykeys::kClothingName, slot, j), pieces[i].name);
            SaveText(FormatString(economykeys::kClothingModel, slot, j), pieces[i].model);
            SaveText(FormatString(economykeys::kClothingTexture, slot, j), pieces[i].texture);
            SaveInt(FormatString(economykeys::kClothingPieceId, slot, j), pieces[i].id);
            for (int k = 0; k < 4; ++k)
                SaveInt(FormatString(economykeys::kClothingTint, slot, j, k), pieces[i].tints[k]);
        }
    }
}

// Stores a copy under a new id and answers that id; whatever id the caller's piece carried is
// ignored. A slot out of range answers 0, which is no id that NextClothingId gives out.
int TInventory::AddClothing(int slot, const TClothingPart& piece)
{
    if (slot < 0 || slot >= kOutfitSlots)
        return 0;
    TClothingPart owned = piece;
    owned.id = NextClothingId();
    m_clothing[slot].push_back(owned);
    NotifyInventoryUpdate();
    SaveClothing();
    if (GetEconomyLink())
        PreloadClothingModel(slot, owned, false);
    return owned.id;
}

// Answers the first piece that looks the same, whatever its id, or null. The pointer leads into
// the slot's list and stays valid only until that list changes.
const TClothingPart* TInventory::FindClothing(int slot, const TClothingPart& piece) const
{
    if (slot < 0 || slot >= kOutfitSlots)
        return nullptr;
    for (const TClothingPart& owned : m_clothing[slot])
        if (SamePiece(owned, piece))
            return &owned;
    return nullptr;
}

int TInventory::NextClothingId()
{
    if (m_lastClothingId < std::numeric_limits<int>::max())
        return ++m_lastClothingId;
    // The ids ran out (a damaged or edited save): the smallest one no owned or worn piece holds is given
    // instead, so every piece keeps an id of its own.
    std::vector<int> taken;
    for (const TClothingPart& worn : SavedLook().parts)
        taken.push_back(worn.id);
    for (const std::vector<TClothingPart>& pieces : m_clothing)
        for (const TClothingPart& owned : pieces)
            taken.push_back(owned.id);
    std::sort(taken.begin(), taken.end());
    // The list is sorted, so one pass finds the first gap: with 1, 2, 2 and 4 taken, id goes to 2,
    // then 3, the second 2 is passed over, 4 does not match, and 3 is given. Repeated ids and ids
    // below 1 do no harm. The counter stays at its maximum, so the next piece searches again.
    int id = 1;
    for (const int used : taken)
        if (used == id)
            ++id;
    LogMessage("Clothing ids have run out at %d: the new piece takes the free id %d", m_lastClothingId, id);
    return id;
}

void TInventory::PreloadClothingIcons() const
{
    for (int slot = 0; slot < kOutfitSlots; ++slot)
        for (const TClothingPart& piece : m_clothing[slot])
            PreloadClothingModel(slot, piece, false);
}

// Builds the piece that the pattern makes, colours it as the icon does, and has its model loaded
// ahead. Without an economy link nothing is prepared, and a piece for which the library has no art
// is left out.
void TInventory::PreparePatternIcon(const TSharedString& name)
{
    IEconomyLink* link = GetEconomyLink();
    if (!link)
        return;
    TSharedString slotName, model, texture;
    GetEconomy()->GetClothingParts(name, slotName, model, texture);
    const int slot = GetOutfitSlotIndex(slotName);
    const int gender = link->GetPlayer() && link->GetPlayer()->GetGender() == 1 ? 1 : 0;
    TClothingPart piece(name);
    piece.model = model;
    piece.texture = texture;
    bool found = false;
    // The answer is passed on as the sharing flag, so a piece with a recipe colour of its own does
    // not use the model shared by differently tinted ones.
    const bool shared = TIconWindow::ColourPatternPiece(name, gender, slot, piece, &found);
    if (found)
        PreloadClothingModel(slot, piece, shared);
}

// Removes one piece by model and texture, whatever its tints, and hands it to the caller; an empty
// part means that there was none.
TClothingPart TInventory::TakeClothing(int slot, const TSharedString& model, const TSharedString& texture)
{
    if (slot < 0 || slot >= kOutfitSlots)
        return TClothingPart();
    TOutfit look = SavedLook();
    const TClothingPart& worn = look.parts[slot];
    std::vector<TClothingPart>& pieces = m_clothing[slot];
    // The id is compared too, so a spare copy that looks just like the worn piece does not count
    // as worn.
    const auto isWorn = [&](const TClothingPart& piece)
    { return SamePiece(piece, worn) && piece.id == worn.id; };
    // The first pass looks for a spare copy and the second accepts the worn one. With two equal
    // hats, id 4 worn and id 9 spare, the one with id 9 is taken and the player stays dressed.
    int found = -1;
    for (size_t i = 0; i < pieces.size() && found < 0; ++i)
        if (pieces[i].model == model && pieces[i].texture == texture && !isWorn(pieces[i]))
            found = static_cast<int>(i);
    for (size_t i = 0; i < pieces.size() && found < 0; ++i)
        if (pieces[i].model == model && pieces[i].texture == texture)
            found = static_cast<int>(i);
    if (found < 0)
        return TClothingPart();
    // Copied before the erase, which would leave a reference into the list pointing at another
    // piece or past its end.
    const TClothingPart taken = pieces[static_cast<size_t>(found)];
    pieces.erase(pieces.begin() + found);
    if (isWorn(taken))
    {
        look.parts[slot].model = TSharedString();
        ChangeLook(look);
    }
    NotifyInventoryUpdate();
    SaveClothing();
    return taken;
}

// Removes one piece equal in name, model, texture and tints. The index is used if it still holds
// such a piece, even the worn one; otherwise a copy with another id than the worn piece is
// preferred.
void TInventory::RemoveClothing(int slot, const TClothingPart& piece, int index)
{
    if (slot < 0 || slot >= kOutfitSlots)
        return;
    TOutfit look = SavedLook();
    std::vector<TClothingPart>& pieces = m_clothing[slot];
    int found = -1;
    if (index >= 0 && index < static_cast<int>(pieces.size()) &&
        SamePiece(pieces[static_cast<size_t>(index)], piece))
        found = index;
    // Remembers an equal copy that carries the worn id, as a fallback for when the loop finds no
    // spare one.
    int lastEqual = -1;
    for (size_t i = 0; i < pieces.size() && found < 0; ++i)
        if (SamePiece(pieces[i], piece))
        {
            if (pieces[i].id != look.parts[slot].id)
                found = static_cast<int>(i);
            lastEqual = static_cast<int>(i);
        }
    if (found < 0)
        found = lastEqual;
    if (found < 0)
        return;
    const TClothingPart taken = pieces[static_cast<size_t>(found)];
    pieces.erase(pieces.begin() + found);
    // Only losing the very piece being worn empties the slot of the look and reloads the avatar.
    if (SamePiece(taken, look.parts[slot]) && taken.id == look.parts[slot].id)
    {
        look.parts[slot] = TClothingPart();
        ChangeLook(look);
    }
    NotifyInventoryUpdate();
    SaveClothing();
}

// Changes the look alone: the piece stays in the owned list and the inventory listeners are not
// called.
void TInventory::TakeOffClothing(int slot)
{
    if (slot < 0 || slot >= kOutfitSlots)
        return;
    TOutfit look = SavedLook();
    look.parts[slot] = TClothingPart();
    ChangeLook(look);
}

// With checkId false any copy that looks like the worn piece counts as worn; with it true only the
// copy with the same id does.
bool TInventory::IsWorn(int slot, const TClothingPart& piece, bool checkId) const
{
    if (slot < 0 || slot >= kOutfitSlots)
        return false;
    const TOutfit look = SavedLook();
    return SamePiece(look.parts[slot], piece) && (!checkId || look.parts[slot].id == piece.id);
}

// Counts owned pieces by the model and texture that belong to the name, so differently tinted
// copies count together. A name whose slot is unknown answers 0.
int TInventory::CountClothing(const TSharedString& name, bool includeWorn) const
{
    TSharedString slotName, model, texture;
    GetEconomy()->GetClothingParts(name, slotName, model, texture);
    const int slot = GetOutfitSlotIndex(slotName);
    if (slot >= kOutfitSlots)
        return 0;
    const int wornId = SavedLook().parts[slot].id;
    int count = 0;
    for (const TClothingPart& piece : m_clothing[slot])
        if (piece.model == model && piece.texture == texture && (includeWorn || piece.id != wornId))
            ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------------------
// Levels

void TInventory::IncreaseStableLevel()
{
    ++m_stableLevel;
    SaveInt(economykeys::kStableLevel, m_stableLevel);
}

// Each entry of levelXP is the cost of leaving that level, and what is left over carries on. With
// costs of 100 and 250, level 0 and 80 points, adding 300 makes 380: 280 remain at level 1 and 30
// at level 2. At the top level, or without a seed shop, the points are ignored.
void TInventory::AddSeedExperience(int amount)
{
    const TShopType* shop = ZoneSeedShop();
    const TSharedString level = CurrentLevelName();
    if (!shop)
        return;
    const int levels = static_cast<int>(shop->levelXP.size());
    if (m_seedLevel >= levels)
        return;
    m_seedExperience += amount;
    while (m_seedLevel < levels && m_seedExperience >= shop->levelXP[static_cast<size_t>(m_seedLevel)])
    {
        m_seedExperience -= shop->levelXP[static_cast<size_t>(m_seedLevel)];
        ++m_seedLevel;
        // Stops once the points are used up, so that a following level with a cost of 0 is not
        // passed in the same call.
        if (m_seedExperience < 1)
        {
            m_seedExperience = 0;
            break;
        }
    }
    // Saved under the current zone's name, the same keys that LoadSaved reads.
    SaveInt(FormatString(economykeys::kSeedLevel, level), m_seedLevel);
    SaveInt(FormatString(economykeys::kSeedXp, level), m_seedExperience);
}

TSharedString TInventory::GetSeedLevelText() const
{
    const TShopType* shop = ZoneSeedShop();
    if (!shop)
        return TSharedString();
    TStringTable* strings = TEngineApp::Get() ? TEngineApp::Get()->GetStringTable() : nullptr;
    // A level beyond the list of texts shows the text for finished levels. Without a string table
    // the label itself is answered in place of its translation.
    const TSharedString label = m_seedLevel < static_cast<int>(shop->levelTexts.size())
                                    ? shop->levelTexts[static_cast<size_t>(m_seedLevel)]
                                    : shop->levelDoneText;
    return strings ? strings->GetString(label) : label;
}

// The share of the current level's cost already earned: 30 points towards 250 give 0.12. No seed
// shop and the top level both answer a full bar.
float TInventory::GetSeedLevelProgress() const
{
    const TShopType* shop = ZoneSeedShop();
    if (!shop || m_seedLevel >= static_cast<int>(shop->levelXP.size()))
        return 1.0f;
    const int threshold = shop->levelXP[static_cast<size_t>(m_seedLevel)];
    // The check keeps a cost of 0 from dividing by zero and shows such a level as full.
    return threshold > 0 ? static_cast<float>(m_seedExperience) / static_cast<float>(threshold) : 1.0f;
}
