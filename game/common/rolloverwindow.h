// Rollovers in dialog windows: the invisible hot area that shows a bubble or reveals a window, and the
// watcher that owns a rollover for dialogs shown without a world.
#pragma once

#include "common/clickable.h"
#include "common/rollover.h"
#include "core/base/vector.h"
#include "core/window/window.h"

#include <memory>

// Window type "RolloverWatcher": owns a rollover built from "config/textsettings.xml" and draws it above
// the screen in its post-draw.
class TRolloverWatcher : public TS50::TWindow
{
public:
    TRolloverWatcher();
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override { return "TRolloverWatcher"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostDraw() override;

    TRollover* GetRollover() const { return m_rollover.get(); }

private:
    std::unique_ptr<TRollover> m_rollover;
};

// Window type "RolloverWindow": while the mouse is over it, shows its text in a bubble (through the
// world's rollover or a named watcher's) or, with "activate", reveals that window instead.
class TRolloverWindow : public TS50::TWindow, public IClickable
{
public:
    TRolloverWindow() = default;
    ~TRolloverWindow() override;
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override { return "TRolloverWindow"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnMouseMove(const TS50::TPoint& point) override;
    bool OnMouseLeave() override;

    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint&) override {}
    void GetScreenRect(TS50::TRect& rect) override;

    void SetText(const TS50::TSharedString& text) { m_text = text; }
    const TS50::TSharedString& GetText() const { return m_text; }
    int GetPlacement() const { return m_placement; }
    TRollover* GetUsedRollover() const { return m_rollover; }
    bool IsHovering() const { return m_hovering; }

private:
    void SetShown(bool show);
    void StopHovering();

    int m_placement = 0;
    TS50::TSharedString m_activate;
    TS50::TSharedString m_text;
    bool m_hovering = false;
    TS50::TVec2 m_offset;
    TRollover* m_rollover = nullptr;
};
