// Helpers of the game's native dialog windows: parts by name, showing and hiding, texts and labels.
#include "common/dialogparts.h"

#include "core/app/engineapp.h"
#include "core/files/stringtable.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/slider.h"
#include "core/window/text.h"
#include "core/window/windowmanager.h"

#include <algorithm>

using namespace TS50;

// Finds the windows of a dialog by name and shows, hides, fills, centres or removes them. A part
// that is missing comes back as null, and the helpers that change a window skip null. TSlotScroll
// keeps a scrolling column and its slider in step: Adjust moves the column and then sets the
// slider, while OnSliderMessage passes the slider's value on to the column through FollowSlider.
TWindow* FindPart(TWindow* parent, const TSharedString& name)
{
    return parent ? parent->FindChild(name, -1) : nullptr;
}

void ShowPart(TWindow* window, bool show)
{
    if (!window)
        return;
    if (show)
        window->AddFlags(kWinEnabled | kWinVisible);
    else
        window->RemoveFlags(kWinEnabled | kWinVisible);
}

bool IsPartShown(const TWindow* window)
{
    // The comparison is with the whole mask, so a window with only one of the two flags counts as
    // not shown.
    return window && (window->GetFlags() & (kWinEnabled | kWinVisible)) == (kWinEnabled | kWinVisible);
}

void SetPartText(TWindow* parent, const TSharedString& name, const TSharedString& text)
{
    if (TText* part = FindPartAs<TText>(parent, name))
        part->SetText(text);
}

TSharedString GetPartText(TWindow* parent, const TSharedString& name)
{
    TText* part = FindPartAs<TText>(parent, name);
    return part ? part->GetText() : TSharedString();
}

TPoint GetScreenCentre(const TWindow* window)
{
    const TRect rect = window->GetScreenRect();
    return TPoint(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
}

TWindow* FindUnderRoot(const TSharedString& name)
{
    TWindowManager* manager = GetWindowManager();
    TWindow* root = manager ? manager->GetRootWindow() : nullptr;
    return root ? root->FindChild(name, -1) : nullptr;
}

void RemoveAndDestroy(TWindow* window)
{
    if (!window)
        return;
    // Detached first, so the parent no longer holds the window while the manager waits to delete
    // it.
    if (TWindow* parent = window->GetParent())
        parent->RemoveChild(window);
    if (TWindowManager* manager = GetWindowManager())
        manager->SafeDestroyWindow(window);
}

void FitAndCentre(TWindow* window)
{
    if (!window)
        return;
    // Fitting comes first because the position is worked out from the fitted size: a 400 x 300
    // dialog lands at (200, 150).
    window->FitToChildren();
    // Unsigned like the screen size, so a dialog wider than the screen wraps as it always has.
    window->MoveTo(static_cast<int>((800u - static_cast<unsigned>(window->GetWidth())) / 2u),
                   static_cast<int>((600u - static_cast<unsigned>(window->GetHeight())) / 2u));
}

TWindow* OpenCentredDialog(const TSharedString& name, const TSharedString& script)
{
    TWindowManager* manager = GetWindowManager();
    TWindow* parent = FindUnderRoot("game_win");
    if (!manager || !parent)
        return nullptr;
    auto* window = new TWindow();
    window->SetName(name);
    if (!parent->AddChild(window, false))
    {
        // Attached nowhere, the window would be lost.
        delete window;
        return nullptr;
    }
    manager->RunScriptInWindow(window, script);
    // Only now does the window have the children the script made; fitting it earlier would measure
    // an empty window.
    FitAndCentre(window);
    return window;
}

TSharedString LabelText(const TSharedString& label, const TSharedString& a1, const TSharedString& a2,
                        const TSharedString& a3, const TSharedString& a4, const TSharedString& a5)
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    return strings ? strings->GetString(label, a1, a2, a3, a4, a5) : label;
}

// Inside the initialisers sliderName means the parameter, so the slider look-up does not read the
// member string, which is built last. The parts are looked up once and kept as plain pointers, so
// they must outlive the use of this object.
TSlotScroll::TSlotScroll(TWindow* menu, const char* paneName, const char* scrollerName, const char* frameName,
                         const char* sliderName)
    : pane(FindPart(menu, paneName)), scroller(FindPart(menu, scrollerName)),
      frame(FindPart(menu, frameName)), slider(FindPartAs<TSlider>(menu, sliderName)), sliderName(sliderName)
{
}

int TSlotScroll::Range() const
{
    // A column 500 high in a pane 300 high can move 200, so its top runs from 0 to -200.
    return pane && scroller ? std::max(0, scroller->GetHeight() - pane->GetHeight()) : 0;
}

void TSlotScroll::UpdateFrame()
{
    if (!frame || !scroller || !pane)
        return;
    if (pane->GetHeight() >= scroller->GetHeight())
    {
        ShowPart(frame, false);
        return;
    }
    ShowPart(frame, true);
    if (slider)
        slider->SetValue(0.0f, true);
}

void TSlotScroll::Adjust(int pixels)
{
    const int range = Range();
    if (range <= 0)
        return;
    // Negative pixels move the column up. With a range of 200 and the top at -180, -50 asks for
    // -230, is held at -200 and puts the slider at 1.
    const int y = std::clamp(scroller->GetRect().top + pixels, -range, 0);
    scroller->SetPosition(scroller->GetRect().left, y);
    if (slider)
        slider->SetValue(std::clamp(static_cast<float>(-y) / static_cast<float>(range), 0.0f, 1.0f), true);
}

bool TSlotScroll::OnSliderMessage(const TMessage* message, bool toTopWhenFits)
{
    if (!message || message->GetType() != kMsgSliderValChanged || message->GetText() != sliderName || !slider)
        return false;
    FollowSlider(toTopWhenFits);
    return true;
}

void TSlotScroll::FollowSlider(bool toTopWhenFits)
{
    if (!slider || !scroller || !pane)
        return;
    const int range = Range();
    // With a range of 200, a slider at 0.25 puts the column's top at -50.
    if (range > 0)
        scroller->SetPosition(scroller->GetRect().left,
                              -static_cast<int>(static_cast<float>(range) * slider->GetValue()));
    else if (toTopWhenFits)
        scroller->SetPosition(scroller->GetRect().left, 0);
}
