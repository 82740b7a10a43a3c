// The mini map: the level's map picture with markers for the player and the villagers, walking to a clicked
// point.
#pragma once

#include "common/clickable.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/texture.h"
#include "core/window/window.h"

#include <vector>

// One mark on the map: made at a world position, turned into map pixels by the refresh. The player's has
// no owner.
struct TMiniMapMarker
{
    TS50::TTexturePtr icon;
    IDestination* owner = nullptr;
    TS50::TVec2 position;
    bool pulsing = false;
    TS50::TSharedString name;
};

// The window named "minimap" of the game window. Its markers are rebuilt on every game tick: the villagers'
// first, the player's last, so his is drawn on top while a villager's wins the hit test.
class TMiniMap : public TS50::TWindow, public IClickable
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    ~TMiniMap() override;

    const char* GetClassName() const override { return "TMiniMap"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void Init(TS50::TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TS50::TPoint& point) override;
    bool OnMouseMove(const TS50::TPoint& point) override;
    bool OnMouseLeave() override;

    // IClickable: a rollover only, shown by the hovered marker.
    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint& point) override;
    void GetScreenRect(TS50::TRect& rect) override;

    void RefreshMarkers();
    // The owner of the first marker under the window point (none for the player's or for no marker).
    IDestination* HitMarker(const TS50::TPoint& point);
    // (0, 0) without a map picture or for a world of no size.
    TS50::TVec2 MapToWorld(const TS50::TVec2& point) const;

    const std::vector<TMiniMapMarker>& GetMarkers() const { return m_markers; }
    const TMiniMapMarker& GetHoveredMarker() const { return m_hovered; }
    const TS50::TTexturePtr& GetPicture() const { return m_picture; }

private:
    void StopHovering();

    TS50::TTexturePtr m_picture;
    TMiniMapMarker m_hovered;
    std::vector<TMiniMapMarker> m_markers;
};

// The alpha of a pulsing marker at the modal clock's time: 0 at whole seconds, 1 at half seconds.
float MiniMapPulse(int clockMs);
