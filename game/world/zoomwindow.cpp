// The zoom window: a dialog's picture flies from the button that opened it to its place, leaving a fading
// trail, before the content shows.
#include "world/zoomwindow.h"
#include "common/dialogparts.h"

#include "common/scriptstate.h"
#include "core/base/clock.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/window/classid.h"
#include "core/window/image.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

#include <cmath>
#include <vector>

using namespace TS50;

namespace
{
// Only the timer's period: OnTimer moves the picture by the measured time, so a late tick does not
// slow the flight.
constexpr int kFrameMs = 16;
// HideContent gives the container this name and RestoreContent finds it again by it.
constexpr const char* kContainerName = "_expandingcontainer";

float Length(const TVec2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Whether the moving point has not yet come to or passed the end along one axis.
bool BeforeEnd(float start, float end, float now)
{
    if (end > start)
        return end > now;
    if (end < start)
        return end < now;
    // An axis without movement never ends the flight; the other axis decides.
    return true;
}

// Moves the children from the last to the first: each lands in front of the one moved before it, so their
// order stays as it was.
void MoveChildren(TWindow* source, TWindow* destination)
{
    // The pointers are copied first, because each visit takes a child out of the list being
    // walked.
    std::vector<TWindow*> children;
    TWindowList::Iterator it, end;
    for (source->GetChildren().Begin(it.Out()), source->GetChildren().End(end.Out()); it != end; ++it)
        children.push_back(*it);
    TZoomWindowSpider spider(source, destination);
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        spider.Visit(*child);
}
} // namespace

bool TZoomWindowSpider::Visit(TWindow* window)
{
    m_source->RemoveChild(window);
    m_destination->AddChild(window, false);
    return true;
}

TWindow* TZoomWindow::Create()
{
    return new TZoomWindow;
}
TClassId TZoomWindow::ClassId()
{
    return MakeClassId(&TZoomWindow::Create);
}
bool TZoomWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TZoomWindow::~TZoomWindow() = default;

// Runs once the children exist: Locate looks for the target image among them and ZoomIn moves
// them.
void TZoomWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_startName = style.GetString("start", "");
    m_targetName = style.GetString("target", "");
    m_speed = float(style.GetNumber("speed", 0.0));
    m_height = float(style.GetNumber("height", 0.0));
    m_trails = int(style.GetNumber("trails", 0.0));
    Locate();
    ZoomIn();
}

// Returns early when the start window or the target image is missing, leaving picture and end
// points as they were.
void TZoomWindow::Locate()
{
    TWindow* start = m_startName.NotEmpty() ? FindUnderRoot(m_startName) : nullptr;
    if (!start)
        return;
    TImage* image = m_targetName.NotEmpty() ? WindowCast<TImage>(FindChild(m_targetName)) : nullptr;
    if (!image)
        return;
    m_picture = image->GetTexture();
    const TRect from = start->GetScreenRect();
    // The flight starts at the button's centre but ends at the image's top-left corner: left 100
    // and width 50 give x 125.
    m_start = TVec2(float(from.left + from.Width() / 2), float(from.top + from.Height() / 2));
    m_current = m_start;
    const TRect to = image->GetScreenRect();
    m_target = TVec2(float(to.left), float(to.top));
}

// Equal points would make StartFlight divide by a zero length, zero trails would make OnTimer
// divide by zero, and at zero speed the picture would never arrive.
bool TZoomWindow::CanFly() const
{
    return !(m_start.x == m_target.x && m_start.y == m_target.y) && m_picture && m_trails != 0 &&
           m_speed != 0.0f;
}

void TZoomWindow::HideContent()
{
    TWindow* container = new TWindow;
    container->SetName(kContainerName);
    MoveChildren(this, container);
    // Added only after the move; any earlier, the container would be among the children moved into
    // it.
    AddChild(container, true);
}

void TZoomWindow::StartFlight()
{
    m_current = m_start;
    const TVec2 way(m_target.x - m_start.x, m_target.y - m_start.y);
    const float length = Length(way);
    // Speed is in pixels per second along the way: a way of (300, 400) has length 500, so speed
    // 1000 gives (600, 800).
    m_velocity = TVec2(way.x / length * m_speed, way.y / length * m_speed);
    HideContent();
    m_lastTime = GetEngineTimer();
}

void TZoomWindow::ZoomIn()
{
    // A repeated zoom-in first unpacks the content, so that StartFlight does not wrap one
    // container in another.
    if (m_expanded)
        RestoreContent();
    m_closing = false;
    m_expanded = true;
    if (!CanFly())
        return;
    StartFlight();
    SetTimer(kFrameMs, kScheduleFromRunTime);
    DoWindowScriptString("OnDialogZoom(true);");
}

void TZoomWindow::ZoomOut()
{
    // A second close while the dialog already flies back does not turn the flight round again.
    if (m_closing && GetTimerTask())
        return;
    m_closing = true;
    m_expanded = false;
    if (!CanFly())
    {
        // Nothing to fly back: the dialog goes at once rather than staying open with nothing to close it.
        CloseDialog();
        return;
    }
    // With the ends swapped, StartFlight and OnTimer serve the way back unchanged.
    std::swap(m_start, m_target);
    StartFlight();
    // Scripts no longer find the closing dialog under its own name.
    if (TWindow* dialog = GetParent())
        dialog->SetName("_zoomwindowclosing");
    SetTimer(kFrameMs, kScheduleFromRunTime);
    DoWindowScriptString("OnDialogZoom(false);");
}

// One step of either flight; true keeps it going, false ends it. Reaching the end on one axis is
// enough to arrive.
bool TZoomWindow::OnTimer()
{
    const int now = GetEngineTimer();
    const int dt = now - m_lastTime;
    m_lastTime = now;
    m_current.x += m_velocity.x * float(dt) / 1000.0f;
    m_current.y += m_velocity.y * float(dt) / 1000.0f;
    const TVec2 a(m_current.x - m_start.x, m_current.y - m_start.y);
    const TVec2 b(m_target.x - m_start.x, m_target.y - m_start.y);
    const float total = Length(b);
    const bool flying = total != 0.0f && BeforeEnd(m_start.x, m_target.x, m_current.x) &&
                        BeforeEnd(m_start.y, m_target.y, m_current.y);
    if (flying)
    {
        // The share of the way covered, counted down when closing: 100 of 500 pixels gives 0.2
        // opening and 0.8 closing.
        m_fraction = m_closing ? 1.0f - Length(a) / total : Length(a) / total;
        if (dt > 0 && m_fraction > 0.0f && m_picture)
        {
            if (int(m_trail.size()) >= m_trails)
                m_trail.pop_front();
            TDrawParams params(m_current, 1.0f, m_fraction, kDrawSourceRect | kDrawRegistration);
            // The visible height follows the fraction: height 200 at 0.2 shows the picture's top
            // 40 rows.
            params.sourceRect = TRect(0, 0, m_picture->GetWidth(), int(m_height * m_fraction));
            m_trail.push_back(params);
            int age = 0;
            // Fades from the newest backwards: four trails get 1, 0.75, 0.5 and 0.25.
            for (auto it = m_trail.rbegin(); it != m_trail.rend(); ++it, ++age)
                it->alpha = 1.0f - float(age) / float(m_trails);
        }
        return true;
    }
    if (!m_closing)
    {
        RestoreContent();
        StopTimer();
        return false;
    }
    // The timer stops first, since CloseDialog removes the dialog this window sits in.
    StopTimer();
    CloseDialog();
    return false;
}

// Destroys the parent dialog, not just this window; a dialog without a holder stays.
void TZoomWindow::CloseDialog()
{
    m_closing = false;
    TWindow* dialog = GetParent();
    TWindow* holder = dialog ? dialog->GetParent() : nullptr;
    if (!holder)
        return;
    RemoveAndDestroy(dialog);
}

void TZoomWindow::RestoreContent()
{
    if (TWindow* container = FindChild(kContainerName, 1))
    {
        MoveChildren(container, this);
        RemoveAndDestroy(container);
    }
    // Cleared although the content now shows: Draw goes by this flag and stops painting the trail.
    m_expanded = false;
}

void TZoomWindow::Draw()
{
    if (!m_picture || (!m_expanded && !m_closing))
        return;
    TRenderer* renderer = GetFrontRenderer();
    // The trail lies in screen coordinates and begins at another window, so drawing is not
    // confined to this one.
    const TRect screen(0, 0, 800, 600);
    renderer->PushViewport(screen);
    renderer->PushClipRect(screen);
    {
        TRender2dScope scope(renderer);
        for (const TDrawParams& params : m_trail)
            m_picture->Draw(params);
    }
    renderer->PopClipRect();
    renderer->PopViewport();
}
