// A building of the town: a picture standing on the ground that blocks its tiles, casts a shadow and sends
// the player to it when clicked.
#pragma once

#include "common/clickable.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"

namespace TS34
{
class TXmlNode;
}

// The base of the shops, the stable buildings and the portals. The picture is "buildings/" + name; a missing
// picture gives a building that blocks nothing and is never hit, though it keeps its shadow and grid entry.
class TBuilding : public IClickable, public IDestination
{
public:
    // The level set-up element may be null; with the footprint flag the picture's opaque pixels block the
    // tiles, else the lower half of its rectangle does.
    TBuilding(const TS50::TVec2& position, const TS34::TXmlNode* levelSetup, const TS50::TSharedString& name,
              bool footprint);
    ~TBuilding() override;
    TBuilding(const TBuilding&) = delete;
    TBuilding& operator=(const TBuilding&) = delete;

    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint& point) override;
    void GetScreenRect(TS50::TRect& rect) override;
    // The picture stays put; a kind that swaps it re-inserts itself.
    bool HitsOnlyInScreenRect() const override { return true; }
    virtual void Update(unsigned dtMs);
    // Already looked up in the string table; empty (no rollover) for a plain building.
    virtual TS50::TSharedString GetRolloverText();

    void OnArrive() override;
    void GetApproachPoint(TS50::TVec2& out, const TS50::TVec2& clicked) override;

    TS50::TSpritePtr GetSprite() const { return m_sprite; }
    const TS50::TVec2& GetPosition() const { return m_position; }

protected:
    // The sprite's rectangle scaled about its centre by the world's hit-box scale of that kind; an empty
    // rectangle without a sprite.
    void GetScaledRect(TS50::TRect& rect, int hitboxKind);

private:
    TS50::TVec2 m_position;
    TS50::TSpritePtr m_sprite;
};
