// A thing dragged out of an inventory or egg slot: its icon follows the mouse and, dropped, it goes where it
// lands.
#pragma once

#include "characters/outfit.h"
#include "core/base/point.h"
#include "core/render/sprite.h"
#include "economy/inventory.h"

namespace TS50
{
class TWindow;
}

// Owned by the world from the start of the drag to its end. An item, an egg (its variant holds the
// packed starting levels) or a clothing piece of an outfit slot. The tutorial's drop block limits where
// items go: "me" nowhere, "pet" only to the pet, "ground" only planting, any other text nowhere.
class TDragItem
{
public:
    TDragItem(const TS50::TSprite::TSpritePtr& icon, const TItemAmount& item, int sourceSlot);
    TDragItem(const TS50::TSprite::TSpritePtr& icon, int outfitSlot, const TClothingPart& part,
              int sourceSlot);
    virtual ~TDragItem() = default;

    const TS50::TSprite::TSpritePtr& GetSprite() const { return m_icon; }
    const TItemAmount& GetItem() const { return m_item; }
    int GetSourceSlot() const { return m_sourceSlot; }
    bool IsClothing() const { return m_isClothing; }
    const TClothingPart& GetClothingPart() const { return m_part; }
    int GetOutfitSlot() const { return m_outfitSlot; }

    // Released at the screen point, over the world point under it.
    virtual void Drop(const TS50::TPoint& screen, const TS50::TPoint& world);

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

    TS50::TSprite::TSpritePtr m_icon;
    TItemAmount m_item;
    int m_sourceSlot = -1;
    TClothingPart m_part;
    int m_outfitSlot = kOutfitSlots;
    bool m_isClothing = false;
};
