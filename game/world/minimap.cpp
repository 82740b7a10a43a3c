// The mini map: the level's map picture with markers for the player and the villagers, walking to a clicked
// point.
#include "world/minimap.h"

#include "common/levellink.h"
#include "common/rollover.h"
#include "common/usersettings.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/window/classid.h"
#include "core/window/modalwindow.h"
#include "world/minimaplink.h"
#include "world/tileengine.h"

using namespace TS50;

namespace
{
// Click-marker flags of a map walk: a player target that clears his earlier ones.
constexpr int kMapWalkFlags = 1 | 4;

// The level stored in the user settings wins; GetCurLevel is asked only when there are no settings
// or they hold no level.
TSharedString MapLevel()
{
    TSharedString level;
    if (TUserSettings* settings = TUserSettings::Get())
        level = settings->GetCurrentLevel();
    if (level.IsEmpty())
        level = GetCurLevel();
    return level;
}

} // namespace

// A triangle wave with a period of 1000 ms: 250 gives 0.5, 500 gives 1, and 750 gives 1.5, which
// is folded back to 0.5.
float MiniMapPulse(int clockMs)
{
    const float t = float(clockMs % 1000) / 1000.0f;
    float p = 2.0f * t;
    if (p > 1.0f)
        p = 2.0f - p;
    return p;
}

TWindow* TMiniMap::Create()
{
    return new TMiniMap;
}
TClassId TMiniMap::ClassId()
{
    // The address of the factory function serves as the class's identity, so IsKindOf can compare
    // ids without further registration.
    return MakeClassId(&TMiniMap::Create);
}
bool TMiniMap::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TMiniMap::~TMiniMap()
{
    // The rollover is shown with this window as its source, so it must be hidden before the window
    // is gone.
    if (IMiniMapLink* link = GetMiniMapLink())
        if (TRollover* rollover = link->GetRollover())
            rollover->Hide(this);
}

void TMiniMap::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    const TSharedString level = MapLevel();
    if (level.NotEmpty())
        m_picture = LoadTexture("levels/" + level + "/minimap");
    // The window takes the picture's size, so window points and map pixels are the same and the
    // hit test and MapToWorld need no offset.
    if (m_picture)
        SetSize(m_picture->GetWidth(), m_picture->GetHeight());
}

// The link refills the list in level coordinates and each marker is then scaled in place, so the
// scaling must run exactly once per refill. With a 200 pixel picture of a 4000 wide world the
// factor is 0.05, and x 1000 becomes 50. Without a tile engine the factors are 0 and all markers
// land in the top left corner.
void TMiniMap::RefreshMarkers()
{
    IMiniMapLink* link = GetMiniMapLink();
    if (!m_picture || !link)
        return;
    const TTileEngine* tiles = link->GetTileEngine();
    const float worldWidth = tiles ? tiles->GetWorldWidth() : 0.0f;
    const float worldHeight = tiles ? tiles->GetWorldHeight() : 0.0f;
    const float sx = worldWidth > 0.0f ? float(m_picture->GetWidth()) / worldWidth : 0.0f;
    const float sy = worldHeight > 0.0f ? float(m_picture->GetHeight()) / worldHeight : 0.0f;
    m_markers.clear();
    link->AddMarkers(m_markers);
    for (TMiniMapMarker& marker : m_markers)
        marker.position = TVec2(marker.position.x * sx, marker.position.y * sy);
}

TVec2 TMiniMap::MapToWorld(const TVec2& point) const
{
    IMiniMapLink* link = GetMiniMapLink();
    const TTileEngine* tiles = link ? link->GetTileEngine() : nullptr;
    if (!m_picture || !tiles || m_picture->GetWidth() <= 0 || m_picture->GetHeight() <= 0)
        return TVec2();
    // The inverse of the scaling in RefreshMarkers: pixel 50 of 200 in a 4000 wide world gives
    // 1000.
    return TVec2(point.x * tiles->GetWorldWidth() / float(m_picture->GetWidth()),
                 point.y * tiles->GetWorldHeight() / float(m_picture->GetHeight()));
}

void TMiniMap::Draw()
{
    if (!m_picture)
        return;
    TRender2dScope scope(GetFrontRenderer());
    m_picture->DrawAt(float(m_picture->GetWidth() / 2), float(m_picture->GetHeight() / 2), 1.0f, 1.0f, 0.0f,
                      0);
    const TModalWindow* modal = GetModalParent();
    const TClockPtr clock = modal ? modal->GetClock() : nullptr;
    // Without a modal parent or its clock the time counts as 0, which gives a pulse of 0.
    const float pulse = MiniMapPulse(clock ? clock->GetTime() : 0);
    for (const TMiniMapMarker& marker : m_markers)
        if (marker.icon)
            marker.icon->DrawAt(marker.position.x, marker.position.y, marker.pulsing ? pulse : 1.0f, 1.0f,
                                0.0f, 0);
}

// Besides answering the owner this updates the hover state and the rollover. A null answer can
// mean the player's marker as well as no marker, and OnMouseDown treats both as open ground.
IDestination* TMiniMap::HitMarker(const TPoint& point)
{
    IMiniMapLink* link = GetMiniMapLink();
    TRollover* rollover = link ? link->GetRollover() : nullptr;
    for (const TMiniMapMarker& marker : m_markers)
    {
        if (!marker.icon)
            continue;
        const int x = int(marker.position.x), y = int(marker.position.y);
        // The rectangle is centred on the marker with whole-pixel halves, so a 15 pixel wide icon
        // reaches 7 pixels to each side.
        const int hw = marker.icon->GetWidth() / 2, hh = marker.icon->GetHeight() / 2;
        if (!TRect(x - hw, y - hh, x + hw, y + hh).Contains(point))
            continue;
        // A copy is kept because the marker list is rebuilt while the rollover may still be asking
        // for name and position. It is set before Show so that GetRollover finds the new marker.
        m_hovered = marker;
        if (rollover)
            rollover->Show(this);
        return marker.owner;
    }
    // Only this window's own rollover is hidden; one that another object is showing stays.
    if (rollover && rollover->IsShownFor(this))
        rollover->Hide(this);
    m_hovered.icon.reset();
    return nullptr;
}

bool TMiniMap::OnMouseMove(const TPoint& point)
{
    // A point outside the client area counts as leaving, which also undoes the attachment to the
    // top modal window made below.
    if (!GetClientRect().Contains(point))
        return OnMouseLeave();
    HitMarker(point);
    AttachToTopModal(this);
    return true;
}

bool TMiniMap::OnMouseLeave()
{
    StopHovering();
    return false;
}

void TMiniMap::StopHovering()
{
    DetachFromTopModal(this);
    if (IMiniMapLink* link = GetMiniMapLink())
        if (TRollover* rollover = link->GetRollover())
            rollover->Hide(this);
}

bool TMiniMap::OnMouseDown(const TPoint& point)
{
    IMiniMapLink* link = GetMiniMapLink();
    // A refused click ends the hovering too and is reported as not handled.
    if (!link || link->RefusesClicks() || !GetClientRect().Contains(point))
        return OnMouseLeave();
    IDestination* destination = HitMarker(point);
    // Over a villager's marker the walk gets the villager as destination, but the target is still
    // the clicked point, not the marker's centre.
    if (!destination)
        destination = link->GetGround();
    AttachToTopModal(this);
    const TVec2 target = MapToWorld(TVec2(float(point.x), float(point.y)));
    // A map walk may cross the whole level, so the next path is searched to its end at once.
    link->WalkPlayer(destination, target, kMapWalkFlags);
    link->CloseFloatingWindows();
    return true;
}

int TMiniMap::HitTest(const TPoint&)
{
    return 4;
}
int TMiniMap::GetCursorMode(bool)
{
    return 0;
}
// Walking is started by OnMouseDown, so there is nothing to do here.
void TMiniMap::OnClick(const TPoint&) {}
void TMiniMap::GetScreenRect(TRect& rect)
{
    rect = TWindow::GetScreenRect();
}

void TMiniMap::GetRollover(TRolloverInfo& info)
{
    const TRect screen = TWindow::GetScreenRect();
    info.screenSpace = true;
    // The marker's position is relative to the window, so the window's corner is added: with the
    // left edge at 300 and a marker at 50 the anchor is at x 330.
    info.anchor =
        TVec2(float(screen.left) + m_hovered.position.x - 20.0f, float(screen.top) + m_hovered.position.y);
    info.text = m_hovered.name;
    info.kind = 0;
    info.placement = 2;
}
