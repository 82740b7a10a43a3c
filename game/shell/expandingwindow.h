// A window that opens with a zoom: its snapshot grows from nothing to full size, then its children return.
#pragma once

#include "core/base/task.h"
#include "core/render/texture.h"
#include "core/window/window.h"

#include <memory>

class TExpandingWindow;

// Runs once in the pass before the first draw of the window, when its children exist, and starts the
// expansion there.
class TExpandingWindowStart : public TS50::TAnimTask
{
public:
    explicit TExpandingWindowStart(TExpandingWindow* window);
    // Only the pass before drawing.
    bool ShouldRun(int mode) override { return mode == 1; }
    bool Animate() override;

private:
    TExpandingWindow* m_window;
};

// Window type "ExpandingWindow". Style "time": seconds of the zoom (0.5 by default; 0 or less opens at
// once). While it grows the real children wait in the child "_expandingcontainer", whose empty rectangle
// draws nothing, and the window draws only the snapshot. The snapshot is taken with the window moved to
// (0, 0) in its parent, where it then stays; dialogs make it cover their whole modal window.
class TExpandingWindow : public TS50::TWindow
{
public:
    static constexpr const char* kContainerName = "_expandingcontainer";

    TExpandingWindow();
    ~TExpandingWindow() override;
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;

    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;

    // Run by the start task: the snapshot, the container and the timer.
    void StartExpansion();
    // The start task has run (or been dropped).
    void OnStartTaskGone() { m_start = nullptr; }

    float GetExpansionTime() const { return m_time; }
    float GetElapsed() const { return m_elapsed; }
    const TS50::TTexturePtr& GetSnapshot() const { return m_snapshot; }
    bool HasStartTask() const { return m_start != nullptr; }

private:
    void DropStartTask();

    int m_lastTick = 0;
    float m_time = 0.5f;
    float m_elapsed = 0.0f;
    // Owned while it waits in the application's task list; the list deletes it once it has run.
    TExpandingWindowStart* m_start = nullptr;
    TS50::TTexturePtr m_snapshot;
};
