// Clickable objects, walk destinations and the hover description: what the mouse meets in the world.
#pragma once

#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"

// What a clickable object shows while the mouse rests on it.
struct TRolloverInfo
{
    bool screenSpace = false;
    TS50::TVec2 anchor;
    TS50::TSharedString text;
    // 0 normal, 1 refusal, 2 wide.
    int kind = 0;
    // 0 above, 1 right, 2 left, 3 below, 4 centred on the anchor.
    int placement = 0;
    TS50::TSprite::TSpritePtr icon;
    // Put on the ground layer while the rollover shows.
    TS50::TSprite::TSpritePtr marker;
    bool keepOnScreen = false;
};

// An object the mouse can point at. Hit flags: 1 a hit that ends the search at once, 2 a hit that a later
// flag-1 hit overrides, 4 rollover only (shows its bubble and cursor, takes no press); they combine.
class IClickable
{
public:
    virtual ~IClickable() = default;
    // Tests a world point.
    virtual int HitTest(const TS50::TPoint& point) = 0;
    // Asked with false when the object took the point (flag 1 or 2), with true for a rollover only.
    virtual int GetCursorMode(bool rolloverOnly) = 0;
    virtual void GetRollover(TRolloverInfo& info) = 0;
    // The object was pressed at this world point.
    virtual void OnClick(const TS50::TPoint& point) = 0;
    // The object's rectangle in world pixels.
    virtual void GetScreenRect(TS50::TRect& rect) = 0;
    // True when HitTest answers 0 everywhere outside the rectangle GetScreenRect gave at the object's last
    // insert into the hit grid (it re-inserts whenever that rectangle changes): the grid may then pass it
    // over by that rectangle without asking.
    virtual bool HitsOnlyInScreenRect() const { return false; }
};

// Where the player can walk to and then act.
class IDestination
{
public:
    virtual ~IDestination() = default;
    // The player's walk to this destination ended.
    virtual void OnArrive() = 0;
    // The point the player walks to for a click at the given point.
    virtual void GetApproachPoint(TS50::TVec2& out, const TS50::TVec2& clicked) = 0;
};
