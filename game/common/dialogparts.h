// Helpers of the game's native dialog windows: finding their parts by name, showing and hiding them, labels.
#pragma once

#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/window/window.h"

namespace TS50
{
class TMessage;
class TSlider;
} // namespace TS50

// The window of that name anywhere below parent; null when either is missing.
TS50::TWindow* FindPart(TS50::TWindow* parent, const TS50::TSharedString& name);
// The same when the part is of class T.
template <class T> T* FindPartAs(TS50::TWindow* parent, const TS50::TSharedString& name)
{
    return TS50::WindowCast<T>(FindPart(parent, name));
}
// Sets or clears the enabled and visible flags together; a null window is skipped.
void ShowPart(TS50::TWindow* window, bool show);
// Both flags set.
bool IsPartShown(const TS50::TWindow* window);
// Writes the text into the named Text part below parent; skipped when it is missing or no text.
void SetPartText(TS50::TWindow* parent, const TS50::TSharedString& name, const TS50::TSharedString& text);
// The Text part's text, empty when there is none.
TS50::TSharedString GetPartText(TS50::TWindow* parent, const TS50::TSharedString& name);
// The centre of the window's screen rectangle, halves rounded toward zero.
TS50::TPoint GetScreenCentre(const TS50::TWindow* window);
// The window of that name anywhere below the window manager's root; null when there is none.
TS50::TWindow* FindUnderRoot(const TS50::TSharedString& name);
// Takes the window out of its parent and has the window manager delete it once it is safe; null is skipped.
void RemoveAndDestroy(TS50::TWindow* window);
// Fits the window to its children and places it in the middle of the 800 x 600 screen.
void FitAndCentre(TS50::TWindow* window);
// A plain window named so under "game_win" with the dialog script run in it, fitted to what the script made
// and centred; null without the game window. The name is the one the world's closing of floating windows
// looks for.
TS50::TWindow* OpenCentredDialog(const TS50::TSharedString& name, const TS50::TSharedString& script);
// The string-table text of the label with its arguments; the label itself without a string table.
TS50::TSharedString LabelText(const TS50::TSharedString& label,
                              const TS50::TSharedString& a1 = TS50::TSharedString(),
                              const TS50::TSharedString& a2 = TS50::TSharedString(),
                              const TS50::TSharedString& a3 = TS50::TSharedString(),
                              const TS50::TSharedString& a4 = TS50::TSharedString(),
                              const TS50::TSharedString& a5 = TS50::TSharedString());
// Moves the scrolled column so that the slot's bottom edge is not below the limit's, one slot height at a
// time through the scroll operation; stops as soon as a step moves nothing.
template <class TScroll>
void ScrollSlotIntoView(TS50::TWindow* slot, TS50::TWindow* limit, TS50::TWindow* column, TScroll&& scroll)
{
    if (!slot || !limit || !column)
        return;
    while (slot->GetScreenRect().bottom > limit->GetScreenRect().bottom)
    {
        const int before = column->GetRect().top;
        scroll(-slot->GetHeight());
        if (column->GetRect().top == before)
            break;
    }
}

// The four parts of a menu's scrolling slot column: the visible pane, the column that moves inside it, the
// frame of the scroll bar and its slider (range 0 at the top to 1 at the bottom). Any may be missing.
struct TSlotScroll
{
    TS50::TWindow* pane = nullptr;
    TS50::TWindow* scroller = nullptr;
    TS50::TWindow* frame = nullptr;
    TS50::TSlider* slider = nullptr;
    TS50::TSharedString sliderName;

    TSlotScroll(TS50::TWindow* menu, const char* paneName, const char* scrollerName, const char* frameName,
                const char* sliderName);
    // How far the column can move; 0 when it fits in the pane or a part is missing.
    int Range() const;
    // The frame shows only while the column is taller than the pane; showing it sets the slider to 0 quietly.
    void UpdateFrame();
    // Moves the column by the pixels within its range and sets the slider to match, quietly.
    void Adjust(int pixels);
    // Places the column at the slider's value; a column that fits goes to the top when toTopWhenFits is set.
    void FollowSlider(bool toTopWhenFits);
    // A slider message from the scroll's own slider: follows it and answers true. False for any other message
    // and without the slider.
    bool OnSliderMessage(const TS50::TMessage* message, bool toTopWhenFits);
};
