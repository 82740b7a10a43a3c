// Fake of the animals' services the shell calls (pet library, stable, egg and pet windows), until the animals land.
#pragma once

#include "shell/plainwindow.h"

class TPetLibrary
{
public:
    static TPetLibrary* GetInstance();
    static TPetLibrary* Peek();
    static void DestroyInstance();
};

// The stable and egg menus; DynamicCast answers the window as one when its kind test holds, else none.
class TStableMenu : public TPlainWindow<TStableMenu>
{
public:
    static constexpr const char* kClassName = "TStableMenu";
    static TStableMenu* DynamicCast(TS50::TWindow* window) { return TS50::WindowCast<TStableMenu>(window); }
};
class TEggMenu : public TPlainWindow<TEggMenu>
{
public:
    static constexpr const char* kClassName = "TEggMenu";
    static TEggMenu* DynamicCast(TS50::TWindow* window) { return TS50::WindowCast<TEggMenu>(window); }
};

DECLARE_PLAIN_WINDOW(TEggSlot);
DECLARE_PLAIN_WINDOW(TPetHud);
DECLARE_PLAIN_WINDOW(TPetProfile);
