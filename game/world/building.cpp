// A building of the town: its sprite, footprint, shadow, click and approach point.
#include "world/building.h"

#include "common/gameutils.h"
#include "core/files/xmlnode.h"
#include "core/render/texture.h"
#include "world/buildinglink.h"
#include "world/hitboxkinds.h"
#include "world/shadowsprite.h"
#include "world/tileengine.h"

#include <algorithm>

using namespace TS50;
using TS34::TXmlNode;

// Stands a building's picture in the world, blocks the tiles under it and brings the player to it
// on a click. The position is the middle of the picture's bottom edge. Construction adds sprite,
// blocked tiles, shadow and grid entry, and destruction takes out the grid entry, the walk targets
// and the sprite. A click queues the building as a walk target, GetApproachPoint picks where the
// player should stand, and OnArrive drops the target. The level is reached through
// GetBuildingLink, which is null between levels, so each use checks it.
TBuilding::TBuilding(const TVec2& position, const TXmlNode* levelSetup, const TSharedString& name,
                     bool footprint)
    : m_position(position)
{
    IBuildingLink* link = GetBuildingLink();
    TTileEngine* tiles = link ? link->GetTileEngine() : nullptr;
    const float x = position.x, y = position.y;
    int32_t w = 0, h = 0;
    const TTexturePtr picture = GetTexture(TSharedString("buildings/") + name);
    if (picture)
    {
        w = picture->GetWidth();
        h = picture->GetHeight();
        // The base line decides the drawing layer, adjusted by the level's entry for this name: y
        // 420 with a sortoffset of -15 gives layer 405.
        int32_t layer = static_cast<int32_t>(y);
        const TXmlNode* buildings = levelSetup ? levelSetup->FindChild("buildings") : nullptr;
        if (const TXmlNode* entry = buildings ? buildings->FindChild(name) : nullptr)
            layer += entry->GetAttribute("sortoffset").ToInt();
        m_sprite = TSprite::Create(layer, picture);
        TDrawParams& params = m_sprite->GetDrawParams();
        params.transform[2].x = x;
        // Raised by half the height, so the picture's bottom edge rests on the position.
        params.transform[2].y = y - static_cast<float>(h / 2);
        if (tiles)
        {
            tiles->AddObjectSprite(m_sprite);
            if (footprint)
                tiles->BlockSpriteMask(m_sprite, true, TOverlayRule());
            else
            {
                const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
                // Blocks the lower half: with y 400 and height 100 the rectangle runs from 350 to
                // 400.
                tiles->BlockRect(TRect(ix - w / 2, iy + static_cast<int32_t>(h * 0.5f) - h, ix + w / 2, iy));
            }
        }
    }
    // Made outside the picture check. The offset is half the width to the right and the full
    // height up; without a picture both are zero and the shadow sits at the position.
    const TSpritePtr shadow =
        TShadowSprite::Create(static_cast<int32_t>(y), TSharedString("buildings/") + name + "_shadow",
                              TVec2(x + static_cast<float>(w) / 2.0f, y - static_cast<float>(h)), 0);
    if (tiles && shadow)
        tiles->AddShadowSprite(shadow, false);
    // The object is still under construction, so virtual calls made back from here reach
    // TBuilding's versions, not those of a derived kind.
    if (link)
        link->AddClickable(this, 0);
}

TBuilding::~TBuilding()
{
    if (IBuildingLink* link = GetBuildingLink())
    {
        link->RemoveClickable(this);
        // Walk targets hold a plain pointer to this building, so they must go before it does.
        link->RemoveTargetsOf(this);
    }
    // The parent sprite refers to this one too, so letting go of m_sprite alone would not take the
    // picture out of the scene.
    if (m_sprite)
        if (TSprite* parent = m_sprite->GetParent())
            parent->RemoveChild(m_sprite);
}

int TBuilding::HitTest(const TPoint& point)
{
    if (!m_sprite || !m_sprite->IsVisible())
        return 0;
    TRect rect;
    GetScreenRect(rect);
    if (!rect.Contains(point))
        return 0;
    // 1 ends the search as a click hit; 5 adds bit 4, so a building with a text also shows its
    // rollover.
    return GetRolloverText().IsEmpty() ? 1 : 5;
}

int TBuilding::GetCursorMode(bool rolloverOnly)
{
    return rolloverOnly ? 0 : 5;
}

void TBuilding::GetRollover(TRolloverInfo& info)
{
    info.text = GetRolloverText();
    info.kind = 2;
    info.placement = 4;
    info.anchor = m_position;
    // Lifts the anchor to the middle of the picture: y 400 with a height of 120 gives 340.
    if (m_sprite && m_sprite->GetTexture())
        info.anchor.y -= static_cast<float>(m_sprite->GetTexture()->GetHeight() / 2);
}

void TBuilding::OnClick(const TPoint& point)
{
    // Flags 1 and 4 replace the player's earlier targets with this building.
    if (IBuildingLink* link = GetBuildingLink())
        link->AddTarget(this, TVec2(static_cast<float>(point.x), static_cast<float>(point.y)), 1 | 4, false);
}

void TBuilding::GetScaledRect(TRect& rect, int hitboxKind)
{
    // The hit grid reads the rectangle of every object, also of one without a picture.
    rect = TRect(0, 0, 0, 0);
    if (!m_sprite)
        return;
    // Empty draw parameters leave the view translation out, so the rectangle is in world
    // coordinates, like the points passed to HitTest.
    rect = m_sprite->GetRect(TDrawParams(), 0);
    if (IBuildingLink* link = GetBuildingLink())
        ScaleRectAboutCenter(rect, link->GetHitboxScale(hitboxKind));
}

void TBuilding::GetScreenRect(TRect& rect)
{
    GetScaledRect(rect, kHitboxBuilding);
}

void TBuilding::Update(unsigned) {}

TSharedString TBuilding::GetRolloverText()
{
    return TSharedString();
}

void TBuilding::OnArrive()
{
    if (IBuildingLink* link = GetBuildingLink())
        link->RemovePlayerTarget();
}

// Finds the point of the picture nearest to the player and looks from there toward the player for
// a free tile. For a 200 by 100 picture at (500, 400) and a player at (700, 380), the search
// starts at (600, 380) in direction (1, 0).
void TBuilding::GetApproachPoint(TVec2& out, const TVec2&)
{
    IBuildingLink* link = GetBuildingLink();
    TVec2 player = m_position;
    if (link)
        link->GetPlayerPosition(player);
    TVec2 q = m_position;
    if (m_sprite && m_sprite->GetTexture())
    {
        const float w = static_cast<float>(m_sprite->GetTexture()->GetWidth());
        const float h = static_cast<float>(m_sprite->GetTexture()->GetHeight());
        q = player;
        q.y = std::max(q.y, m_position.y - h);
        q.y = std::min(q.y, m_position.y);
        q.x = std::max(q.x, m_position.x - w / 2.0f);
        q.x = std::min(q.x, m_position.x + w / 2.0f);
    }
    TVec2 d(player.x - q.x, player.y - q.y);
    // A player inside the rectangle gives a zero vector, which has no direction, so the search
    // goes straight down.
    if (d.x == 0.0f && d.y == 0.0f)
        d = TVec2(0.0f, 1.0f);
    else
        d.Normalize();
    TTileEngine* tiles = link ? link->GetTileEngine() : nullptr;
    const TVec2 free = tiles ? tiles->FindFreeTileToward(q, d) : TVec2(-1.0f, -1.0f);
    // A negative x means no free tile was found; the player is then sent 10 below the base line.
    out = free.x < 0.0f ? TVec2(m_position.x, m_position.y + 10.0f) : free;
}
