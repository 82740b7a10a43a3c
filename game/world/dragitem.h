// A thing dragged over the village: its icon follows the mouse and, let go, it is dropped where it lands.
#pragma once

#include "core/base/point.h"
#include "core/render/sprite.h"

// Owned by the world from the start of the drag to its end. The world only draws it and lets it go; what a
// drop does is the dragged thing's own business, decided by the layer that knows what it is.
class TDragItem
{
public:
    explicit TDragItem(const TS50::TSprite::TSpritePtr& icon) : m_icon(icon) {}
    virtual ~TDragItem() = default;

    const TS50::TSprite::TSpritePtr& GetSprite() const { return m_icon; }

    // Released at the screen point, over the world point under it.
    virtual void Drop(const TS50::TPoint& screen, const TS50::TPoint& world) = 0;

private:
    TS50::TSprite::TSpritePtr m_icon;
};
