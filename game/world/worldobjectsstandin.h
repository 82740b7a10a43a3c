// Stand-in of the dragged items until they land.
#pragma once

#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <vector>

// An item dragged out of an inventory slot: its sprite follows the mouse and it drops onto the world.
class TDragItem
{
public:
    explicit TDragItem(const TS50::TSprite::TSpritePtr& sprite) : m_sprite(sprite) {}
    virtual ~TDragItem() = default;
    const TS50::TSprite::TSpritePtr& GetSprite() const { return m_sprite; }
    // Dropped at the screen point over that world point.
    virtual void Drop(const TS50::TPoint& screen, const TS50::TPoint& world)
    {
        (void)screen;
        (void)world;
    }

private:
    TS50::TSprite::TSpritePtr m_sprite;
};
