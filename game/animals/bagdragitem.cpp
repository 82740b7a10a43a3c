// What a bag item, an egg or a clothing piece does when it is dropped: where it landed decides.
#include "animals/bagdragitem.h"

#include "animals/draglink.h"
#include "animals/egglevel.h"
#include "animals/eggmenu.h"
#include "animals/pet.h"
#include "animals/stable.h"
#include "animals/stablemenu.h"
#include "characters/avatarlibrary.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "common/dialogparts.h"
#include "common/scriptstate.h"
#include "core/base/formatstring.h"
#include "core/script/luaquote.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/economy.h"
#include "economy/flowermanager.h"
#include "economy/garden.h"
#include "economy/inventory.h"
#include "economy/inventorywindow.h"
#include "world/tileengine.h"

using namespace TS50;

namespace
{
// Routes a dropped thing by its kind and by where it landed. Drop picks the clothing, egg or item
// path, and each path calls FindPlace once and hands the result to its later checks, so one drop
// is judged against a single window and tutorial block. The trash is tried before the other takers
// and the first taker ends the drop, so the order of the tests is their priority. Refuse takes
// nothing from the bag itself; it only reports to the script. The level is reached through the
// drag link, which can be null, as can the parts it returns.
const TEconomyItem* FindEconomyItem(const TSharedString& name)
{
    const TEconomy* economy = TEconomy::Peek();
    return economy ? economy->FindItem(name) : nullptr;
}

bool IsFlowerSeed(const TSharedString& name)
{
    const TEconomy* economy = TEconomy::Peek();
    return economy && economy->IsFlowerSeed(name);
}

// How many of the item the slot holds: a stack dragged to the trash goes whole.
int CountInSlot(const TInventory& inventory, const TItemAmount& item, int slot)
{
    const std::vector<TBagSlot>& bag = inventory.GetItems();
    // The slot is trusted only while its index is in range and it still holds this item; otherwise
    // the count falls back to 1. A matching stack of 5 gives 5.
    if (slot >= 0 && slot < int(bag.size()) && bag[size_t(slot)].item.Matches(item))
        return bag[size_t(slot)].count;
    return 1;
}
} // namespace

TBagDragItem::TBagDragItem(const TSprite::TSpritePtr& icon, const TItemAmount& item, int sourceSlot)
    : TDragItem(icon), m_item(item), m_sourceSlot(sourceSlot)
{
}

// The item stays nameless here: a clothing drop works from the part and the outfit slot alone.
TBagDragItem::TBagDragItem(const TSprite::TSpritePtr& icon, int outfitSlot, const TClothingPart& part,
                           int sourceSlot)
    : TDragItem(icon), m_item(TSharedString(), 0), m_sourceSlot(sourceSlot), m_part(part),
      m_outfitSlot(outfitSlot), m_isClothing(true)
{
}

void TBagDragItem::Drop(const TPoint& screen, const TPoint& world)
{
    // Clothing must be tested first, because its nameless item can't be looked up. An item the
    // economy doesn't know takes the plain item path.
    if (m_isClothing)
        DropClothing(screen, world);
    else if (const TEconomyItem* item = FindEconomyItem(m_item.name); item && item->source == kSourceEgg)
        DropEgg(screen, world);
    else
        DropItem(screen, world);
}

TBagDragItem::TDropPlace TBagDragItem::FindPlace(const TPoint& screen)
{
    TDropPlace place;
    place.game = FindUnderRoot("game_win");
    // The search starts at the modal parent rather than the game window, so windows lying beside
    // the game window, such as the trash, can be found too. Without a game window the target stays
    // null.
    if (TModalWindow* modal = place.game ? place.game->GetModalParent() : nullptr)
        place.target = modal->FindChildAt(modal->ScreenToClient(screen));
    if (IDragLink* link = GetDragLink())
        place.block = link->GetDropBlock();
    return place;
}

bool TBagDragItem::IsOnWorld(const TDropPlace& place, const TPoint& screen)
{
    if (!place.game)
        return false;
    const TPoint client = place.game->ScreenToClient(screen);
    TWindow* deepest = place.game->FindChildAt(client);
    // Nothing under the point, the game window itself and the window named "uihud" all count as
    // open world.
    if (!deepest || deepest == place.game || deepest->GetName() == TSharedString("uihud"))
        return true;
    // A window over the world still lets the drop through where the game window's mask is clear.
    IDragLink* link = GetDragLink();
    return link && link->IsMaskClearAt(*place.game, client);
}

void TBagDragItem::DropItem(const TPoint& screen, const TPoint& worldPoint)
{
    const TDropPlace place = FindPlace(screen);
    IDragLink* link = GetDragLink();
    if (!link)
        return;
    // This comes before the trash test, so under the "me" block an item can't be thrown away
    // either.
    if (place.block == "me")
    {
        Refuse(place, screen, worldPoint, 1);
        return;
    }
    const TEconomyItem* item = FindEconomyItem(m_item.name);
    const bool questItem = item && item->source == kSourceQuest;
    TInventory* inventory = link->GetInventory();
    // Throwing away needs an empty block, so any tutorial limit rules it out, and quest items are
    // never destroyed this way.
    if (WindowCast<TInventoryTrashWindow>(place.target) && place.block.IsEmpty() && !questItem && inventory)
    {
        inventory->RemoveItem(m_item, m_sourceSlot, CountInSlot(*inventory, m_item, m_sourceSlot), true);
        return;
    }
    if (!IsOnWorld(place, screen))
        return;
    // Seeds are kept from the pet so that one dropped on it can still be planted. Quest items skip
    // the pet as well, but they can still be offered to an NPC below.
    const bool seed = IsFlowerSeed(m_item.name);
    TPlayer* player = link->GetPlayer();
    TPet* pet = player ? player->GetPet() : nullptr;
    if (!questItem && pet && (place.block.IsEmpty() || place.block == "pet") && !seed &&
        pet->HitTest(worldPoint, 1.0f))
    {
        pet->Feed(m_item.name, m_sourceSlot);
        return;
    }
    if (place.block.IsEmpty())
        if (TNPCManager* npcs = link->GetNPCManager();
            npcs && npcs->GiveItemAt(worldPoint, m_item.name, m_sourceSlot))
            return;
    // Only a seed with no block or the "ground" block gets past here. Other items report 0 when
    // nothing limits the drop and 1 when a block does; a "pet" drop that missed the pet therefore
    // reports 1.
    if (!seed || !(place.block.IsEmpty() || place.block == "ground"))
    {
        Refuse(place, screen, worldPoint, place.block.IsEmpty() ? 0 : 1);
        return;
    }
    const TVec2 point(float(worldPoint.x), float(worldPoint.y));
    const TSharedString quoted = LuaQuote(m_item.name);
    const TGarden* garden = link->GetGarden();
    const TTileEngine* tiles = link->GetTileEngine();
    // The farm test precedes the blocked-tile test, so a point that is both reports -1 and not -2.
    // These two cases only tell the script; the seed and its bag slot reach the flower manager
    // only when neither applies.
    if (garden && garden->FindFarmAt(point, true))
        DoWindowScriptString(FormatString("OnPlantFlower(%f, %f,%s, -1);", point.x, point.y, quoted.CStr()));
    else if (tiles && tiles->IsBlockedAt(point))
        DoWindowScriptString(FormatString("OnPlantFlower(%f, %f,%s, -2);", point.x, point.y, quoted.CStr()));
    else if (TFlowerManager* flowers = link->GetFlowerManager())
        flowers->PlantAt(point, m_item.name, m_sourceSlot);
}

void TBagDragItem::Refuse(const TDropPlace& place, const TPoint& screen, const TPoint& world, int why) const
{
    // A drop over an ordinary window stays silent, so callers needn't check the place before
    // refusing.
    if (IsOnWorld(place, screen))
        DoWindowScriptString(FormatString("OnItemDropRefused(%f, %f,%s,%d);", float(world.x), float(world.y),
                                          LuaQuote(m_item.name).CStr(), why));
}

void TBagDragItem::DropEgg(const TPoint& screen, const TPoint& worldPoint)
{
    const TDropPlace place = FindPlace(screen);
    IDragLink* link = GetDragLink();
    TInventory* inventory = link ? link->GetInventory() : nullptr;
    if (!inventory)
        return;
    if (WindowCast<TInventoryTrashWindow>(place.target) && place.block.IsEmpty())
    {
        inventory->RemoveItem(m_item, m_sourceSlot, 1, true);
        return;
    }
    TWindow* stableMenu = FindUnderRoot("stablemenu_window");
    // Without an open stable menu there is no nest to hit, so the egg is refused with reason 2
    // whatever the tutorial block says.
    if (!stableMenu)
    {
        Refuse(place, screen, worldPoint, 2);
        return;
    }
    TWindow* nest = nullptr;
    // The point may hit something nested inside the slot, so the walk climbs the parents until it
    // meets "emptyslot" or reaches the menu itself, which means no nest was hit.
    for (TWindow* window = stableMenu->FindChildAt(stableMenu->ScreenToClient(screen));
         window && window != stableMenu; window = window->GetParent())
        if (window->GetName() == TSharedString("emptyslot"))
        {
            nest = window;
            break;
        }
    TStable* stable = link->GetStable();
    if (!nest || !stable)
        return;
    int climb = 0, dig = 0, happiness = 0;
    // The egg's variant carries the inherited levels, so they are unpacked before the animal is
    // added. One egg is then taken from the bag, and the open menus are rebuilt last to show both
    // changes.
    EggLevelToAnimalLevel(m_item.variant, climb, dig, happiness);
    stable->AddAnimal(m_item.name, climb, dig, happiness, true);
    inventory->RemoveItem(m_item, m_sourceSlot, 1, true);
    if (TStableMenu* menu = TStableMenu::DynamicCast(stableMenu))
        menu->Refresh();
    if (TEggMenu* eggs = TEggMenu::DynamicCast(FindUnderRoot("eggmenu_window")))
        eggs->Rebuild();
    DoWindowScriptString("OnEggInNest();");
}

void TBagDragItem::DropClothing(const TPoint& screen, const TPoint& worldPoint)
{
    // The slot indexes the outfit's parts below. The default value, kOutfitSlots, also fails this
    // test.
    if (m_outfitSlot < 0 || m_outfitSlot >= kOutfitSlots)
        return;
    const TDropPlace place = FindPlace(screen);
    IDragLink* link = GetDragLink();
    TInventory* inventory = link ? link->GetInventory() : nullptr;
    if (!inventory)
        return;
    // Clothing is held to a looser rule than items: only "me" keeps it out of the trash.
    if (WindowCast<TInventoryTrashWindow>(place.target) && place.block != "me")
    {
        inventory->RemoveClothing(m_outfitSlot, m_part, m_sourceSlot);
        return;
    }
    if (!IsOnWorld(place, screen))
        return;
    TPlayer* player = link->GetPlayer();
    // Putting a piece on is never blocked: the piece stays in the bag and is worn from the saved look.
    if (player && player->ContainsPoint(worldPoint))
    {
        // The whole saved outfit is loaded, one part replaced and the result saved, so the other
        // slots keep their pieces. The save must come before ReloadAvatar, or the player would be
        // rebuilt from the old look.
        TOutfit outfit;
        TAvatarLibrary::LoadOutfit("player", outfit);
        outfit.parts[m_outfitSlot] = m_part;
        TAvatarLibrary::SaveOutfit("player", outfit, false);
        player->ReloadAvatar();
        inventory->NotifyInventoryUpdate();
        DoWindowScriptString("OnClothingPutOn();");
        return;
    }
    // Giving is tried only after the player was missed, and "me" is the one block that prevents
    // it.
    if (place.block != "me")
        if (TNPCManager* npcs = link->GetNPCManager())
            npcs->GiveClothingAt(worldPoint, m_outfitSlot, m_part, m_sourceSlot);
}
