// The zoom window: a dialog's picture flies from the button that opened it to its place, leaving a fading
// trail, before the content shows.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/texture.h"
#include "core/window/window.h"

#include <list>

// Moves every child of one window into another without initialising it again, keeping their order.
class TZoomWindowSpider : public TS50::TWindowSpider
{
public:
    TZoomWindowSpider(TS50::TWindow* source, TS50::TWindow* destination)
        : m_source(source), m_destination(destination)
    {
    }
    bool Visit(TS50::TWindow* window) override;

private:
    TS50::TWindow* m_source;
    TS50::TWindow* m_destination;
};

// Placed inside a dialog by its script. Style keys: "start" (the window, anywhere below the root, where
// the flight begins), "target" (a child image whose picture flies and at whose top-left it ends), "speed"
// (pixels per second), "height" (of the picture's visible part at the end) and "trails" (images kept).
// While a flight runs the dialog's content waits in a child "_expandingcontainer", which draws nothing.
class TZoomWindow : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    ~TZoomWindow() override;

    const char* GetClassName() const override { return "TZoomWindow"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;

    void Locate();
    void ZoomIn();
    // Without a flight to run the dialog is deleted at once.
    void ZoomOut();
    void RestoreContent();

    const TS50::TVec2& GetStartPoint() const { return m_start; }
    const TS50::TVec2& GetTargetPoint() const { return m_target; }
    const TS50::TVec2& GetCurrentPoint() const { return m_current; }
    float GetFraction() const { return m_fraction; }
    bool IsClosing() const { return m_closing; }
    bool IsExpanded() const { return m_expanded; }
    const std::list<TS50::TDrawParams>& GetTrail() const { return m_trail; }

private:
    bool CanFly() const;
    void HideContent();
    void StartFlight();
    // Takes the dialog (the parent) from its parent and hands it to the safe destruction.
    void CloseDialog();

    int m_lastTime = 0;
    TS50::TVec2 m_start;
    TS50::TVec2 m_target;
    TS50::TVec2 m_current;
    TS50::TVec2 m_velocity;
    float m_speed = 1.0f;
    float m_fraction = 0.0f;
    float m_height = 0.0f;
    int m_trails = 0;
    bool m_closing = false;
    bool m_expanded = false;
    TS50::TSharedString m_targetName;
    TS50::TSharedString m_startName;
    TS50::TTexturePtr m_picture;
    std::list<TS50::TDrawParams> m_trail;
};
