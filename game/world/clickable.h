// Stand-in (fake) of the world's clickable-object interface and hover description, until the world lands.
#pragma once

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

// An object the mouse can point at.
class IClickable
{
public:
    virtual ~IClickable() = default;
    // 0 miss, 1 a hit that ends the search, 2 a hit a later flag-1 hit overrides, 4 hover only.
    virtual int HitTest(const TS50::TPoint& point) = 0;
    virtual int GetCursorMode(bool rolloverOnly) = 0;
    virtual void GetRollover(TRolloverInfo& info) = 0;
    virtual void OnClick() = 0;
    virtual void GetScreenRect(TS50::TRect& rect) = 0;
};
