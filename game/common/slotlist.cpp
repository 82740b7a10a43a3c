// The menus' slot lists and their scrolling.
#include "common/slotlist.h"

#include "common/dialogparts.h"
#include "core/base/formatstring.h"
#include "core/window/slider.h"
#include "core/window/window.h"
#include "core/window/windowmanager.h"

#include <algorithm>

using namespace TS50;

// Fills a scroller with script-made slots and keeps its position and a slider in step.
// TScrollParts holds plain pointers found by name. ApplyBar goes from slider to scroller, while
// Scroll moves the scroller and then has SyncBar set the slider. The scroller's top runs from 0
// down to minus Range.
void ShowWindow(TWindow* window, bool show)
{
    ShowPart(window, show);
}

TWindow* FindBelow(TWindow* parent, const TSharedString& name)
{
    return FindPart(parent, name);
}

void MakeSlots(TWindow* scroller, const char* function, int count)
{
    if (!scroller)
        return;
    scroller->DeleteChildren();
    scroller->SetSize(0, 0);
    if (TWindowManager* manager = GetWindowManager())
        manager->DoLuaStringInWindow(scroller, FormatString("%s(%d);", function, count));
    scroller->FitToChildren();
}

int CountSlots(TWindow* parent, const char* format)
{
    // Counting stops at the first gap: slot0, slot1 and slot3 give 2.
    int count = 0;
    while (FindBelow(parent, FormatString(format, count)))
        ++count;
    return count;
}

TScrollParts TScrollParts::Find(TWindow* parent, const char* pane, const char* scroller, const char* bar,
                                const char* barWindow)
{
    TScrollParts parts;
    parts.pane = FindBelow(parent, pane);
    parts.scroller = FindBelow(parent, scroller);
    parts.bar = WindowCast<TSlider>(FindBelow(parent, bar));
    parts.barWindow = FindBelow(parent, barWindow);
    return parts;
}

int TScrollParts::Range() const
{
    return pane && scroller ? scroller->GetHeight() - pane->GetHeight() : 0;
}

void TScrollParts::UpdateBar() const
{
    if (!barWindow || !scroller || !pane)
        return;
    // Equal heights count as fitting. Resetting the bar does not move the scroller; ApplyBar does
    // that.
    const bool fits = pane->GetHeight() >= scroller->GetHeight();
    ShowWindow(barWindow, !fits);
    if (bar && fits)
        bar->SetValue(0.0f, true);
}

void TScrollParts::ApplyBar() const
{
    if (!scroller || !bar)
        return;
    const int range = Range();
    // A scroller of 500 in a pane of 200 has a range of 300, so a value of 0.5 puts its top at
    // -150.
    const int y = range > 0 ? -static_cast<int>(static_cast<float>(range) * bar->GetValue()) : 0;
    scroller->MoveTo(scroller->GetRect().left, y);
}

void TScrollParts::Scroll(int pixels) const
{
    const int range = Range();
    if (range <= 0)
        return;
    // Negative pixels reveal later slots: with a range of 300, moving -200 from -150 stops at
    // -300, and SyncBar then sets the slider to 1.
    const int y = std::clamp(scroller->GetRect().top + pixels, -range, 0);
    scroller->MoveTo(scroller->GetRect().left, y);
    SyncBar();
}

void TScrollParts::SyncBar() const
{
    const int range = Range();
    // Also keeps the division below from a zero range.
    if (range <= 0 || !bar)
        return;
    bar->SetValue(
        std::clamp(-static_cast<float>(scroller->GetRect().top) / static_cast<float>(range), 0.0f, 1.0f),
        true);
}
