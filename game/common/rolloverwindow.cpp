// Rollovers in dialog windows: the invisible hot area that shows a bubble or reveals a window, and the
// watcher that owns a rollover for dialogs shown without a world.
#include "common/rolloverwindow.h"
#include "common/dialogparts.h"

#include "common/levellink.h"
#include "core/files/xmlnode.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/window/classid.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

using namespace TS50;

// Turns mouse movement over an area of a dialog into a shown bubble or a revealed window. The
// first move marks the area as hovering, attaches it to the top modal window and calls SetShown,
// which either shows the named window or claims the rollover; the rollover then calls back
// GetRollover for the text and anchor. Leaving the area or destroying it undoes these steps. A
// watcher supplies and draws a rollover of its own, which an area can pick by name when it is
// initialised.
TRolloverWatcher::TRolloverWatcher()
{
    // The parsed tree lives only in this constructor; the rollover copies the fonts and delay it
    // needs while being built.
    TS34::TXmlNode root;
    const TS34::TXmlNode* settings = ParseTextSettings(root);
    m_rollover = std::make_unique<TRollover>(settings);
}

TWindow* TRolloverWatcher::Create()
{
    return new TRolloverWatcher();
}
TClassId TRolloverWatcher::ClassId()
{
    return MakeClassId(&TRolloverWatcher::Create);
}
bool TRolloverWatcher::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TRolloverWatcher::PostDraw()
{
    // The watcher is a tiny window; its bubble belongs to the whole screen, so neither the watcher's
    // rectangle nor its parent's clips it.
    TRenderer* renderer = GetFrontRenderer();
    renderer->PushViewport(TRect(0, 0, 800, 600));
    renderer->PushClipRect(TRect(0, 0, 800, 600));
    m_rollover->Draw();
    renderer->PopClipRect();
    renderer->PopViewport();
}

TWindow* TRolloverWindow::Create()
{
    return new TRolloverWindow();
}
TClassId TRolloverWindow::ClassId()
{
    return MakeClassId(&TRolloverWindow::Create);
}
bool TRolloverWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

// The rollover and the modal window must not keep a destroyed area, so a hover still in progress
// is undone here. Without one there is nothing to release.
TRolloverWindow::~TRolloverWindow()
{
    if (m_hovering)
    {
        DetachFromTopModal(this);
        SetShown(false);
    }
}

void TRolloverWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_activate = style.GetString("activate", "");
    m_text = style.GetString("text", "");
    ILevelLink* level = GetLevelLink();
    // The level's rollover is the default; a watcher that is named and found replaces it. With
    // neither, the pointer stays null and no bubble is shown.
    m_rollover = level ? level->GetRollover() : nullptr;
    const TSharedString watcher = style.GetString("watcher", "");
    if (watcher.NotEmpty())
    {
        if (TRolloverWatcher* found = WindowCast<TRolloverWatcher>(FindUnderRoot(watcher)))
            m_rollover = found->GetRollover();
    }
    // An empty or unknown position leaves the placement at its initial 0, the same as
    // "bottomcenter".
    const TSharedString position = style.GetString("position", "");
    if (position == "topcenter")
        m_placement = 3;
    else if (position == "leftcenter")
        m_placement = 1;
    else if (position == "rightcenter")
        m_placement = 2;
    else if (position == "bottomcenter")
        m_placement = 0;
    m_offset =
        TVec2(float(style.GetNumber("positionoffsetx", 0.0)), float(style.GetNumber("positionoffsety", 0.0)));
}

int TRolloverWindow::HitTest(const TPoint&)
{
    return 4;
}
int TRolloverWindow::GetCursorMode(bool)
{
    return 0;
}

// The anchor is the middle of the edge opposite the one the position setting names, plus the
// offset. For an area at left 100, top 200, 50 wide and 20 high, "topcenter" (3) gives (125, 220)
// and "bottomcenter" (0) gives (125, 200).
void TRolloverWindow::GetRollover(TRolloverInfo& info)
{
    const TRect r = TWindow::GetScreenRect();
    const int centreX = r.left + r.Width() / 2, centreY = r.top + r.Height() / 2;
    info.screenSpace = true;
    switch (m_placement)
    {
    case 3:
        info.anchor = TVec2(float(centreX), float(r.bottom));
        break;
    case 1:
        info.anchor = TVec2(float(r.right), float(centreY));
        break;
    case 2:
        info.anchor = TVec2(float(r.left), float(centreY));
        break;
    default:
        info.anchor = TVec2(float(centreX), float(r.top));
        break;
    }
    info.anchor.x += m_offset.x;
    info.anchor.y += m_offset.y;
    info.placement = m_placement;
    info.kind = 0;
    info.text = m_text;
}

void TRolloverWindow::GetScreenRect(TRect& rect)
{
    rect = TWindow::GetScreenRect();
}

bool TRolloverWindow::OnMouseMove(const TPoint& point)
{
    if (!m_hovering)
    {
        m_hovering = true;
        AttachToTopModal(this);
        // Later moves do not claim the bubble again; they just test whether the point has left the
        // client rectangle, which ends the hover even without a leave event.
        SetShown(true);
    }
    else if (!GetClientRect().Contains(point))
        StopHovering();
    return false;
}

bool TRolloverWindow::OnMouseLeave()
{
    if (m_hovering)
        StopHovering();
    return false;
}

void TRolloverWindow::StopHovering()
{
    DetachFromTopModal(this);
    m_hovering = false;
    SetShown(false);
}

void TRolloverWindow::SetShown(bool show)
{
    if (m_activate.NotEmpty())
    {
        // The target is looked up on each call, so no pointer to it is kept. If it is not found,
        // nothing is revealed and the bubble is not used instead.
        TModalWindow* modal = GetModalParent();
        if (TWindow* target = modal ? modal->FindChild(m_activate) : nullptr)
        {
            if (show)
            {
                target->AddFlags(kWinEnabled | kWinVisible);
                // An empty text leaves the target's own text as it was.
                if (m_text.NotEmpty())
                    if (TText* text = WindowCast<TText>(target))
                        text->SetText(m_text);
            }
            else
                target->RemoveFlags(kWinEnabled | kWinVisible);
        }
    }
    else if (m_rollover)
    {
        if (show)
            m_rollover->Show(this);
        else
            m_rollover->Hide(this);
    }
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
}
