// The rules of terrain/pathing.xml: tile types, type borders and decoration images that block walkers.
#include "world/terrainpathing.h"

#include "core/files/xmlnode.h"
#include "world/model/colladatext.h"
#include "world/tileengine.h"

#include <string>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Loads the rules once into sets and maps keyed by name and leaves the blocking itself to the tile
// engine. Apply hands over the rules for a whole level, while AddSprite and RemoveSprite share
// Mask, which finds the rule for one sprite and has its mask added or taken away.
TOverlayRule ReadRule(const TXmlNode& element)
{
    TOverlayRule rule;
    const TSharedString height = element.GetAttribute("height");
    // Without the attribute the height keeps the default of TOverlayRule, whereas a missing block
    // becomes the rectangle (0, 0, 0, 0).
    if (height.NotEmpty())
        rule.height = height.ToFloat();
    rule.block = ParseRect(element.GetAttribute("block"));
    return rule;
}
} // namespace

TTerrainPathing::TTerrainPathing()
{
    TXmlNode document;
    TS34::ParseXmlFile("terrain/pathing.xml", document);
    TXmlNode* tiles = document.FindChild("tiles");
    if (!tiles)
        return;
    if (TXmlNode* blocked = tiles->FindChild("blocked"))
        for (size_t i = 0; i < blocked->GetChildCount(); ++i)
        {
            // Elements with other names are ignored. When an overlay is listed twice, the later
            // rule replaces the earlier one.
            const TXmlNode& element = *blocked->GetChild(i);
            if (element.GetName() == "tile")
                m_blockedTiles.insert(element.GetValue());
            else if (element.GetName() == "edge")
                m_blockedEdges.insert(element.GetValue());
            else if (element.GetName() == "overlay")
                m_blockedOverlays[element.GetValue()] = ReadRule(element);
        }
    if (TXmlNode* unblocked = tiles->FindChild("unblocked"))
        for (size_t i = 0; i < unblocked->GetChildCount(); ++i)
        {
            const TXmlNode& element = *unblocked->GetChild(i);
            // Only overlays can unblock; a tile or edge listed here has no effect.
            if (element.GetName() == "overlay")
                m_unblockedOverlays[element.GetValue()] = ReadRule(element);
        }
}

void TTerrainPathing::Apply(TTileEngine& tiles) const
{
    tiles.ApplyTileRules(m_blockedTiles, m_blockedEdges);
    tiles.ApplyOverlayMasks(m_blockedOverlays, m_unblockedOverlays);
}

void TTerrainPathing::Mask(const TSharedString& name, const TSpritePtr& sprite, TTileEngine& tiles,
                           bool add) const
{
    // This holds for removal too: a sprite that has lost its texture by then keeps its mask in the
    // grid.
    if (!sprite || !sprite->GetTexture())
        return;
    const std::string text = name.CStr();
    const size_t slash = text.rfind('/');
    // "a/b/tree.png" is looked up as "tree.png"; a name without a slash is used whole.
    const TSharedString key(slash == std::string::npos ? text.c_str() : text.c_str() + slash + 1);
    bool blocking = true;
    // The blocked rules are searched first, so an image listed in both maps blocks.
    auto found = m_blockedOverlays.find(key);
    if (found == m_blockedOverlays.end())
    {
        found = m_unblockedOverlays.find(key);
        if (found == m_unblockedOverlays.end())
            return;
        blocking = false;
    }
    // The rules do not change after construction, so removing under the same name finds the rule
    // that was used for adding.
    if (add)
        tiles.BlockSpriteMask(sprite, blocking, found->second);
    else
        tiles.UnblockSpriteMask(sprite, blocking, found->second);
}

void TTerrainPathing::AddSprite(const TSharedString& name, const TSpritePtr& sprite, TTileEngine& tiles) const
{
    Mask(name, sprite, tiles, true);
}

void TTerrainPathing::RemoveSprite(const TSharedString& name, const TSpritePtr& sprite,
                                   TTileEngine& tiles) const
{
    Mask(name, sprite, tiles, false);
}
