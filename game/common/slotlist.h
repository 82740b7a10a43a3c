// The menus' slot lists: numbered slot windows made by a script function inside a scroller, and the scroller
// moved in its pane by a slider.
#pragma once

#include "core/base/sharedstring.h"

namespace TS50
{
class TSlider;
class TWindow;
} // namespace TS50

// Shows (enabled and visible) or hides a window; nothing for none.
void ShowWindow(TS50::TWindow* window, bool show);
// The window of that name anywhere below the parent; none for no parent.
TS50::TWindow* FindBelow(TS50::TWindow* parent, const TS50::TSharedString& name);

// Empties the scroller, runs the script function with the count ("MakeShopSlots(%d);") with the scroller as
// the script's current window, and fits the scroller to what the script made. Nothing without a scroller.
void MakeSlots(TS50::TWindow* scroller, const char* function, int count);
// The number of consecutive windows named by the format ("slot%d") from 0 below the parent.
int CountSlots(TS50::TWindow* parent, const char* format);

// A scroller inside its pane, moved by a slider (0 to 1) whose container shows only while the scroller is
// taller than the pane. Any part may be missing; the steps that need it then do nothing.
struct TScrollParts
{
    TS50::TWindow* pane = nullptr;
    TS50::TWindow* scroller = nullptr;
    TS50::TSlider* bar = nullptr;
    TS50::TWindow* barWindow = nullptr;

    // Found by name below the parent.
    static TScrollParts Find(TS50::TWindow* parent, const char* pane, const char* scroller, const char* bar,
                             const char* barWindow);
    // Scroller height minus pane height; 0 or less when everything fits or a part is missing.
    int Range() const;
    // Shows the bar's container while the slots do not fit; otherwise hides it and sets the bar to 0
    // without a message.
    void UpdateBar() const;
    // Places the scroller at the slider's value.
    void ApplyBar() const;
    // Moves the scroller by the pixels, clamped, then sets the slider to match without a message.
    void Scroll(int pixels) const;
    void SyncBar() const;
};
