// The zone's shop workbook, the shop buildings with their shopkeepers, shop levels and the walk into a shop.
#include "economy/shop.h"

#include "characters/avatarlibrary.h"
#include "common/clippingsprite.h"
#include "common/dialogparts.h"
#include "common/gameutils.h"
#include "common/levellink.h"
#include "common/scriptstate.h"
#include "common/spreadsheet.h"
#include "common/usersettings.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/render/texture.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/economy.h"
#include "economy/economykeys.h"
#include "economy/economylink.h"
#include "economy/shopmenu.h"
#include "world/model/animatedmodelsprite.h"
#include "world/zoomwindow.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Reads a zone's shop workbook into shop types and price lists, and runs the shop buildings made
// from them. Each building takes its picture, shopkeeper, level marks and texts from its type, and
// keeps its own level and experience in the user settings under keys of the current level and its
// index. Experience gathers toward the mark of the present level and starts again after each step
// up. When the player arrives, the building opens the inventory in shop mode and attaches the shop
// menu to it.
TSharedString Cell(TXmlSpreadsheet& book, int column)
{
    book.SetColumn(column);
    return book.GetCell("");
}

// The kind of an item row, or -1 when the row names nothing the game knows.
int ItemKind(const TSharedString& name, const TSharedString& kindText)
{
    const TEconomy* economy = GetEconomy();
    // Recipes and patterns must be known to the economy, and a pattern may be for clothing or for
    // a bouquet. Farm, inventory, water and seed rows are accepted by their kind alone.
    if (kindText == "recipe")
        return economy->FindRecipe(kRecipeItem, name) ? kShopRecipe : -1;
    if (kindText == "farm")
        return kShopFarm;
    if (kindText == "pattern")
        return economy->FindRecipe(kRecipeClothing, name) || economy->FindRecipe(kRecipeBouquet, name)
                   ? kShopPattern
                   : -1;
    if (kindText == "inventory")
        return kShopInventory;
    if (kindText == "water")
        return kShopWater;
    if (kindText == "seed")
        return kShopSeed;
    // Any other kind text, an empty one included, makes the row a plain item, which must be in the
    // item table.
    return economy->FindItem(name) ? kShopItem : -1;
}

// A shop sheet has no header: its first row is already a key.
void ReadShopSheet(TXmlSpreadsheet& book, TShopType& type)
{
    // Column A drives the reading: a filled cell is a key, and rows with an empty one belong to
    // the section opened by the last "levels" or "items" key. Rows with an empty column A outside
    // a section are passed over.
    enum
    {
        kNoSection,
        kLevels,
        kItems
    } section = kNoSection;
    bool more = true;
    // The first row is read before NextRow is called, and the row number moves on together with
    // the book.
    for (int row = 0; more; ++row, more = book.NextRow())
    {
        book.SetPosition(row, 0);
        const TSharedString key = book.GetCell("");
        if (key.IsEmpty())
        {
            if (section == kLevels)
            {
                // Both lists grow together, so one level number fits the mark and its text.
                type.levelXP.push_back(Cell(book, 2).ToInt());
                type.levelTexts.push_back(Cell(book, 3));
            }
            else if (section == kItems)
            {
                TShopItem item;
                item.name = Cell(book, 1);
                if (item.name.IsEmpty())
                    continue;
                // The sheet counts levels from 1, the game from 0: a 1 in the sheet makes the item
                // available at level 0.
                item.level = Cell(book, 2).ToInt() - 1;
                const TSharedString kindText = Cell(book, 3);
                item.kind = ItemKind(item.name, kindText);
                // An unknown row is logged and left out, and reading goes on with the next one.
                if (item.kind < 0)
                    LogMessage("ERROR: Unknown item type %s in shop type %s.", item.name, type.name);
                else
                    type.items.push_back(item);
            }
            continue;
        }
        // A filled column A ends any section and is read as the next key.
        section = kNoSection;
        if (key == "texture")
            type.texture = Cell(book, 1);
        else if (key == "npcicon")
            type.npcIcon = Cell(book, 1);
        else if (key == "npcgender")
            type.npcGender = Cell(book, 1);
        else if (key == "npcoutfit")
            type.npcOutfit = Cell(book, 1);
        else if (key == "npcstand")
        {
            type.standX = Cell(book, 1).ToFloat();
            type.standY = Cell(book, 2).ToFloat();
        }
        else if (key == "npcdirection")
            type.direction = Cell(book, 1).ToFloat() * 6.2831855f / 180.0f;
        else if (key == "leveldonetext")
            type.levelDoneText = Cell(book, 1);
        else if (key == "levels")
            section = kLevels;
        else if (key == "items")
            section = kItems;
    }
}

// The format must take the current level and then the shop's index, so shops with different
// indexes keep separate values.
TSharedString ShopKey(const char* format, int index)
{
    return FormatString(format, GetCurLevel(), index);
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// The table

TShopTable::TShopTable(const TSharedString& zone)
{
    TXmlSpreadsheet book(TSharedString("levels/") + zone + "/shops.xml");
    for (int s = 0; s < book.GetSheetCount(); ++s)
    {
        const TSharedString name = book.GetSheetName(s);
        // Four sheet names are price lists; every other sheet is taken as a shop type named after
        // the sheet.
        std::vector<int>* prices = name == "farmprices"     ? &m_farmPrices
                                   : name == "bagprices"    ? &m_bagPrices
                                   : name == "waterprices"  ? &m_waterPrices
                                   : name == "stableprices" ? &m_stablePrices
                                                            : nullptr;
        if (prices)
        {
            // The price sheets have a header row.
            prices->clear();
            book.SelectSheet(name);
            // NextRow comes before the first read here, which passes over the header;
            // ReadShopSheet does it the other way round. Rows with an empty column A add no price,
            // so the following prices move up.
            while (book.NextRow())
                if (!Cell(book, 0).IsEmpty())
                    prices->push_back(Cell(book, 1).ToInt());
            continue;
        }
        // The first sheet of a name wins, and a later one is logged and ignored.
        if (m_types.count(name))
        {
            LogMessage("Shop %s defined twice in zone %s", name, zone);
            continue;
        }
        // Each type lives in its own allocation owned by the table, so the pointer from FindShop
        // must not be used after the table is gone.
        auto type = std::make_unique<TShopType>();
        type->name = name;
        book.SelectSheet(name);
        ReadShopSheet(book, *type);
        m_types[name] = std::move(type);
    }
}

const TShopType* TShopTable::FindShop(const TSharedString& type) const
{
    const auto found = m_types.find(type);
    return found != m_types.end() ? found->second.get() : nullptr;
}

// Looks through all shops of the zone, at whatever level they sell the item. A seed, recipe or
// pattern of the same name does not count.
bool TShopTable::SellsItem(const TSharedString& name) const
{
    for (const auto& type : m_types)
        for (const TShopItem& item : type.second->items)
            if (item.kind == kShopItem && item.name == name)
                return true;
    return false;
}

// Keeps the index within the list. With prices 10, 20 and 30, index 1 gives 20, index 5 gives 30
// and index -1 gives 10; an empty list gives 0.
int TShopTable::PriceAt(const std::vector<int>& prices, int index)
{
    if (prices.empty())
        return 0;
    if (index < 0)
        return prices.front();
    return index >= static_cast<int>(prices.size()) ? prices.back() : prices[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------------------------------------
// The building

TShop::TShop(int index, const TS34::TXmlNode* levelSetup, const TVec2& position, const TShopType& type)
    : TBuilding(position, levelSetup, type.texture, false), m_index(index), m_type(type)
{
    // The level indexes the type's table (its size: the top, done), and the experience gathers toward that
    // level's mark: a damaged save outside either is read as the nearest bound, so nothing reads past the
    // table or wraps.
    const int levels = static_cast<int>(m_type.levelXP.size());
    m_level = TUserSettings::ReadSavedWithin(ShopKey(economykeys::kShopLevel, m_index), 0, 0, levels);
    // With marks 100 and 250, a saved level of 5 is read as 2, the top, where the mark is 0 and so
    // the experience too. The lower bound of 0 keeps a negative mark in the sheet from turning the
    // allowed range upside down.
    const int mark = m_level < levels ? std::max(0, m_type.levelXP[static_cast<size_t>(m_level)]) : 0;
    m_xp = TUserSettings::ReadSavedWithin(ShopKey(economykeys::kShopXp, m_index), 0, 0, mark);
    BuildClipOverlay();
    BuildShopkeeper();
}

TShop::~TShop()
{
    m_shopkeeper.Release();
}

void TShop::BuildClipOverlay()
{
    const TSharedString clipName = TSharedString("buildings/") + m_type.texture + "_clip";
    const TSpritePtr building = GetSprite();
    // The clip picture is optional, so its file is looked for before the texture is asked for.
    if (!building || !ImageFileExists(clipName))
        return;
    const TTexturePtr texture = GetTexture(clipName);
    m_clip = CreateClippingSprite(0, texture);
    if (!m_clip || !m_clip->GetTexture())
        return;
    // The clip is held by its top right corner and moved half the building's picture to the right
    // and up. For a picture of 200 by 300 that is (100, -150), so the two corners meet if the
    // building is drawn about its centre.
    TDrawParams& params = m_clip->GetDrawParams();
    params.flags = kDrawRegistration;
    params.registration = TVec2(static_cast<float>(texture->GetWidth()), 0.0f);
    if (const TTexturePtr picture = building->GetTexture())
    {
        params.transform[2].x = static_cast<float>(picture->GetWidth()) / 2.0f;
        params.transform[2].y = -static_cast<float>(picture->GetHeight()) / 2.0f;
    }
    building->AddChild(m_clip);
}

// Loads, dresses and places the shopkeeper as a child of the building's sprite. A type without
// gender or outfit gets none, and the other methods must cope with the missing sprite.
void TShop::BuildShopkeeper()
{
    if (m_type.npcGender.IsEmpty() || m_type.npcOutfit.IsEmpty())
        return;
    // Stays -1 for any text but "male" and "female". No model is loaded then, and the sprite check
    // below is there to end the method before the gender is used.
    int gender = -1;
    if (m_type.npcGender == "male")
    {
        m_shopkeeper.Load("3d/avatar/m_skin_naked");
        gender = 1;
    }
    else if (m_type.npcGender == "female")
    {
        m_shopkeeper.Load("3d/avatar/f_skin_naked");
        gender = 0;
    }
    const std::shared_ptr<TAnimatedModelSprite> sprite = m_shopkeeper.GetSprite();
    if (!sprite)
        return;
    TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
    TOutfit outfit;
    outfit.gender = gender;
    // The order matters: the named outfit fills the parts, dressing the model yields the mesh ids,
    // and those ids are needed both to hide covered meshes and to tell the blinking which eyes to
    // switch.
    avatars->ApplyNamedOutfit(gender, m_type.npcOutfit, outfit);
    TModelInstance* model = sprite->GetModel();
    int meshIds[kOutfitSlots] = {};
    avatars->DressModel(model, outfit, meshIds);
    avatars->HideBlockedMeshes(model, meshIds);
    // The closed eyes take the first tint of the skin part, so the lids match the face.
    const int closedEyes = avatars->AddBlinkMesh(model, gender, outfit.parts[kOutfitSkin].tints[0]);
    m_shopkeeper.SetEyeMeshes(meshIds[kOutfitEyes], closedEyes);
    if (IEconomyLink* link = GetEconomyLink())
        sprite->SetCamera(link->GetCharacterCamera());
    const TSharedString idle =
        gender == 1 ? "3d/avatar/anims/m_skin_naked_idle1" : "3d/avatar/anims/f_skin_naked_idle1";
    model->PlayAnimation(idle, avatars->GetAnimationFps(idle));
    TDrawParams& params = sprite->GetDrawParams();
    const TSpritePtr building = GetSprite();
    // Half the picture's height is added first, so the stand offsets count from lower down the
    // building. At a height of 300, offsets of 20 and -15 move the shopkeeper by (20, 135).
    if (building && building->GetTexture())
        params.transform[2].y += static_cast<float>(building->GetTexture()->GetHeight() >> 1);
    params.transform[2].x += m_type.standX;
    params.transform[2].y += m_type.standY;
    sprite->SetYaw(m_type.direction);
    // The shopkeeper is drawn among the building's own pixels, not over the scene's depth.
    sprite->SetClearDepth(kClearDepthNone);
    if (building)
        building->AddChild(sprite);
}

// Keeps the shopkeeper blinking and idling. The blink counts in milliseconds, the animation in
// seconds.
void TShop::Update(unsigned dtMs)
{
    const std::shared_ptr<TAnimatedModelSprite> sprite = m_shopkeeper.GetSprite();
    if (!sprite)
        return;
    m_shopkeeper.UpdateBlink(static_cast<int>(dtMs));
    sprite->GetModel()->AdvanceAnimation(static_cast<float>(dtMs) / 1000.0f);
}

TSharedString TShop::GetRolloverText()
{
    return LabelText(TSharedString("store_") + m_type.name);
}

// The experience needed for the step from the present level to the next, or 0 at the top, where
// the table has no further mark.
int TShop::GetNextLevelXP() const
{
    return m_level < static_cast<int>(m_type.levelXP.size()) ? m_type.levelXP[static_cast<size_t>(m_level)]
                                                             : 0;
}

// The filled part of the present level: 60 of 240 gives 0.25. At the top it is full, whatever the
// experience.
float TShop::GetLevelProgress() const
{
    const int need = GetNextLevelXP();
    if (m_level >= static_cast<int>(m_type.levelXP.size()))
        return 1.0f;
    // A level that needs nothing is as good as done.
    return need > 0 ? static_cast<float>(m_xp) / static_cast<float>(need) : 1.0f;
}

// The level is checked against the texts, and past their end the level-done text is used.
TSharedString TShop::GetLevelText() const
{
    const TSharedString& label = m_level < static_cast<int>(m_type.levelTexts.size())
                                     ? m_type.levelTexts[static_cast<size_t>(m_level)]
                                     : m_type.levelDoneText;
    return LabelText(label);
}

// Adds experience and climbs as many levels as it pays for. At the top nothing is gathered or
// saved any more.
void TShop::AddExperience(int amount)
{
    const int levels = static_cast<int>(m_type.levelXP.size());
    if (m_level >= levels)
        return;
    m_xp += amount;
    // With marks 100 and 250, level 0 and 80 gathered, adding 50 gives 130: level 1 is reached and
    // 30 carried over. Adding 400 instead gives 480, which pays for both marks and leaves 130.
    while (m_xp >= m_type.levelXP[static_cast<size_t>(m_level)])
    {
        m_xp -= m_type.levelXP[static_cast<size_t>(m_level)];
        ++m_level;
        // The loop must end here at the top, because its condition would read past the table; what
        // is left over is dropped. It also ends when nothing is left to carry over.
        if (m_xp <= 0 || m_level >= levels)
        {
            m_xp = 0;
            break;
        }
    }
    Save();
}

// Writes the same two keys the constructor reads. Without user settings the progress lasts only as
// long as the building.
void TShop::Save()
{
    if (TUserSettings* settings = TUserSettings::Get())
    {
        settings->SetIntPreference(ShopKey(economykeys::kShopLevel, m_index), m_level, false);
        settings->SetIntPreference(ShopKey(economykeys::kShopXp, m_index), m_xp, false);
    }
}

// Opens the shop for the player who has walked here. Other windows are closed before the script
// opens the inventory, or the new one could be closed along with them.
void TShop::OnArrive()
{
    IEconomyLink* link = GetEconomyLink();
    if (link)
    {
        link->CloseOpenWindows();
        link->CloseFloatingWindows();
    }
    // The mode is set before the call in the same statement, so the script already sees it while
    // it opens the inventory.
    DoWindowScriptString("gShopMode = true; OpenInventory();");
    if (TWindow* inventory = FindUnderRoot("inventorywin"))
    {
        // The inventory owns the holder once AddChild succeeds; if it fails, the holder still
        // belongs to this method and is deleted below.
        auto* holder = new TWindow();
        if (inventory->AddChild(holder, false))
        {
            // The menu goes to the right of the inventory's present width. The holder can be
            // fitted only after the script has filled it, and the inventory is centred only once
            // it includes the holder.
            holder->MoveTo(inventory->GetWidth(), 0);
            GetWindowManager()->RunScriptInWindow(holder, "scripts/shopmenu.lua");
            holder->FitToChildren();
            FitAndCentre(inventory);
            // The script makes both zoom windows; each flies in from where the dialog now stands.
            for (const char* name : {"inventory_zoom", "shop_zoom"})
                if (TZoomWindow* zoom = WindowCast<TZoomWindow>(inventory->FindChild(name, -1)))
                {
                    zoom->Locate();
                    zoom->ZoomIn();
                }
        }
        else
            delete holder;
    }
    // The menu does not know its shop until it is handed over here, so this has to follow the
    // script that makes it.
    if (TShopMenu* menu = TShopMenu::Cast(FindUnderRoot("shopmenu_window")))
        menu->SetShop(this);
    // Done even when no inventory opened, so the player does not keep a target he has already
    // reached.
    if (link)
        link->RemovePlayerTarget();
}
