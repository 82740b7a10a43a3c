// The rules of terrain/pathing.xml: tile types, type borders and decoration images that block walkers.
#pragma once

#include "core/base/sharedstring.h"
#include "core/render/sprite.h"
#include "world/overlayrule.h"

#include <map>
#include <set>

class TTileEngine;

// One set of rules for every level. Their effect is stored in the tile engine's cells: the blocked flag by
// the type rules, the signed block count by overlay and decoration masks.
class TTerrainPathing
{
public:
    // Reads terrain/pathing.xml; without it there are no rules.
    TTerrainPathing();

    // The type rules for every tile, then the masks of the level overlays; once per level.
    void Apply(TTileEngine& tiles) const;
    // A decoration sprite placed or taken away while the level runs; the rule is found by the part of its
    // image name after the last "/".
    void AddSprite(const TS50::TSharedString& name, const TS50::TSpritePtr& sprite, TTileEngine& tiles) const;
    void RemoveSprite(const TS50::TSharedString& name, const TS50::TSpritePtr& sprite,
                      TTileEngine& tiles) const;

    const std::map<TS50::TSharedString, TOverlayRule>& GetBlockedOverlays() const
    {
        return m_blockedOverlays;
    }
    const std::map<TS50::TSharedString, TOverlayRule>& GetUnblockedOverlays() const
    {
        return m_unblockedOverlays;
    }
    const std::set<TS50::TSharedString>& GetBlockedTiles() const { return m_blockedTiles; }
    const std::set<TS50::TSharedString>& GetBlockedEdges() const { return m_blockedEdges; }

private:
    void Mask(const TS50::TSharedString& name, const TS50::TSpritePtr& sprite, TTileEngine& tiles,
              bool add) const;

    std::map<TS50::TSharedString, TOverlayRule> m_blockedOverlays;
    std::map<TS50::TSharedString, TOverlayRule> m_unblockedOverlays;
    std::set<TS50::TSharedString> m_blockedTiles;
    std::set<TS50::TSharedString> m_blockedEdges;
};
