// A thing dragged out of an inventory or egg slot: a bag item, an egg or a clothing piece, and what each
// drop of it does (feed the pet, plant, hatch in a nest, put on, give, throw away).
#pragma once

#include "characters/outfit.h"
#include "economy/inventory.h"
#include "world/dragitem.h"

namespace TS50
{
class TWindow;
}

// An item, an egg (its variant holds the packed starting levels) or a clothing piece of an outfit slot. The
// tutorial's drop block limits where items go: "me" nowhere, "pet" only to the pet, "ground" only
// planting, any other text nowhere.
class TBagDragItem : public TDragItem
{
public:
    TBagDragItem(const TS50::TSprite::TSpritePtr& icon, const TItemAmount& item, int sourceSlot);
    TBagDragItem(const TS50::TSprite::TSpritePtr& icon, int outfitSlot, const TClothingPart& part,
                 int sourceSlot);

    const TItemAmount& GetItem() const { return m_item; }
    int GetSourceSlot() const { return m_sourceSlot; }
    bool IsClothing() const { return m_isClothing; }
    const TClothingPart& GetClothingPart() const { return m_part; }
    int GetOutfitSlot() const { return m_outfitSlot; }

    void Drop(const TS50::TPoint& screen, const TS50::TPoint& world) override;

private:
    // Where the drop landed: the game window, the deepest window under the point in its modal window,
    // and the tutorial's drop block.
    struct TDropPlace
    {
        TS50::TWindow* game = nullptr;
        TS50::TWindow* target = nullptr;
        TS50::TSharedString block;
    };
    static TDropPlace FindPlace(const TS50::TPoint& screen);
    static bool IsOnWorld(const TDropPlace& place, const TS50::TPoint& screen);
    void DropItem(const TS50::TPoint& screen, const TS50::TPoint& world);
    void DropEgg(const TS50::TPoint& screen, const TS50::TPoint& world);
    // A drop on the world that nothing took tells the script why the thing went back to the bag: 0 nothing
    // there wants it, 1 the tutorial held it back, 2 an egg goes into a nest at the stable.
    void Refuse(const TDropPlace& place, const TS50::TPoint& screen, const TS50::TPoint& world,
                int why) const;
    void DropClothing(const TS50::TPoint& screen, const TS50::TPoint& world);

    TItemAmount m_item;
    int m_sourceSlot = -1;
    TClothingPart m_part;
    int m_outfitSlot = kOutfitSlots;
    bool m_isClothing = false;
};
