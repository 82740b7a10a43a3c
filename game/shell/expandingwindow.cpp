// The expanding window: the snapshot taken before the first draw and grown on the window timer.
#include "shell/expandingwindow.h"
#include "common/dialogparts.h"

#include "core/app/engineapp.h"
#include "core/base/application.h"
#include "core/base/color.h"
#include "core/base/tasklist.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

using namespace TS50;

namespace
{
// About 60 steps a second. The zoom's progress is measured by the clock, so late ticks make it
// coarser, not longer.
constexpr int kFrameMs = 16;
constexpr int kEveryPeriod = 1;
// Render mode 3 writes colour and alpha, so the snapshot keeps the dialog's transparency.
constexpr int kSnapshotMode = 3;

// Moves every child of one window to another without initialising it again.
class TExpandingDetachSpider : public TWindowSpider
{
public:
    TExpandingDetachSpider(TWindow* from, TWindow* to) : m_from(from), m_to(to) {}
    bool Visit(TWindow* window) override
    {
        m_from->RemoveChild(window);
        m_to->AddChild(window, false);
        return true;
    }

private:
    TWindow* m_from;
    TWindow* m_to;
};
} // namespace

TExpandingWindowStart::TExpandingWindowStart(TExpandingWindow* window) : m_window(window)
{
    SetDrawPass(true);
}

bool TExpandingWindowStart::Animate()
{
    if (m_window)
    {
        // Both pointers are cut before the expansion starts: the list deletes this task after the
        // run, and the window must not try to remove it again in its destructor.
        TExpandingWindow* window = m_window;
        m_window = nullptr;
        window->OnStartTaskGone();
        window->StartExpansion();
    }
    return false;
}

TExpandingWindow::TExpandingWindow()
{
    // Without an application there is no task and so no zoom: the children simply stay where they
    // are.
    if (TEngineApp* app = TEngineApp::Get())
    {
        m_start = new TExpandingWindowStart(this);
        app->AddTask(m_start);
    }
}

TExpandingWindow::~TExpandingWindow()
{
    // A waiting task holds a plain pointer to this window and would call into it after its end.
    DropStartTask();
    m_snapshot.reset();
}

TWindow* TExpandingWindow::Create()
{
    return new TExpandingWindow();
}

TClassId TExpandingWindow::ClassId()
{
    return MakeClassId(&TExpandingWindow::Create);
}

const char* TExpandingWindow::GetClassName() const
{
    return "TExpandingWindow";
}

bool TExpandingWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TExpandingWindow::DropStartTask()
{
    if (!m_start)
        return;
    TEngineApp* app = TEngineApp::Get();
    TTaskList* tasks = app ? app->GetTaskList() : nullptr;
    // Deleted here only when the list really gave the task up; otherwise just the pointer is
    // forgotten.
    if (tasks && tasks->Remove(m_start))
        delete m_start;
    m_start = nullptr;
}

void TExpandingWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    m_time = static_cast<float>(style.GetNumber("time", m_time));
    // With the task gone StartExpansion is not run, no snapshot is made and the children show from
    // the first draw.
    if (m_time <= 0.0f)
        DropStartTask();
}

void TExpandingWindow::StartExpansion()
{
    m_snapshot = CreateTexture(GetWidth(), GetHeight(), true, 1);
    // A failed snapshot leaves the children attached, so the window opens at once.
    if (!m_snapshot)
        return;
    // Cleared to full transparency, so parts the dialog does not paint stay see-through in the
    // snapshot.
    FillRenderTarget(m_snapshot, TColor(0.0f, 0.0f, 0.0f, 0.0f));
    // The target is only as large as the window, so the window's corner must lie at the target's
    // origin while the tree is drawn.
    SetPosition(0, 0);
    if (TRenderer_BeginRenderTarget(kSnapshotMode, m_snapshot))
    {
        // The children must still be attached here, or the picture would lack them.
        DrawTree();
        GetFrontRenderer()->EndRenderTarget();
    }
    else
    {
        m_snapshot.reset();
        return;
    }

    auto* container = new TWindow();
    container->SetName(kContainerName);
    TExpandingDetachSpider detach(this, container);
    // The children move before the container is attached; the other way round the walk would meet
    // the container and try to put it into itself.
    WalkChildren(detach);
    AddChild(container, true);
    m_lastTick = GetTimer();
    SetTimer(kFrameMs, kEveryPeriod);
}

void TExpandingWindow::Draw()
{
    if (!m_snapshot)
        return;
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer)
        return;
    TRender2dScope scope(renderer);
    // Grows linearly: 0.125 s of a 0.5 s zoom gives a scale of 0.25.
    const float scale = m_time > 0.0f ? m_elapsed / m_time : 1.0f;
    m_snapshot->DrawAt(static_cast<float>(GetWidth()) / 2.0f, static_cast<float>(GetHeight()) / 2.0f, 1.0f,
                       scale, 0.0f, 0);
}

bool TExpandingWindow::OnTimer()
{
    const int now = GetTimer();
    m_elapsed += static_cast<float>(now - m_lastTick) / 1000.0f;
    m_lastTick = now;
    // Dropping the snapshot is the sign that the zoom is over, for Draw and for the rest of this
    // tick.
    if (m_elapsed > m_time)
        m_snapshot.reset();
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    if (m_snapshot)
        return true;

    TWindow* container = FindChild(kContainerName, -1);
    if (container)
    {
        // The children go back before the container is destroyed, so only an empty window is
        // removed.
        TExpandingDetachSpider restore(container, this);
        container->WalkChildren(restore);
        RemoveAndDestroy(container);
    }
    return false;
}
