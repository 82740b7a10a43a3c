// A ground piece switched on and off while the level runs (a farm plot), with the borders it owns.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"
#include "core/render/texture.h"

#include <memory>
#include <vector>

// Draws only its children: the base picture while active, and the border pictures of the places around it
// that it owns.
class TDynamicTile : public TS50::TSprite
{
public:
    using TDynamicTilePtr = std::shared_ptr<TDynamicTile>;

    static TDynamicTilePtr Create(const TS50::TSharedString& typeName);

    explicit TDynamicTile(const TS50::TSharedString& typeName);
    ~TDynamicTile() override;
    TS50::TSharedString GetClassName() const override { return "TDynamicTile"; }

    // The base picture, not yet shown.
    void SetBase(const TS50::TSharedString& file);
    void SetEdgeImages(const std::vector<TS50::TSharedString>& names);
    bool IsActive() const { return m_active; }
    void Activate();
    void Deactivate();
    // Takes every border away; an active tile keeps its base.
    void ClearEdges();
    // A border picture for the side pattern index + 1, drawn at offset from the tile.
    void AddEdge(int index, const TS50::TVec2& offset);
    // The base texture's height, 0 without one.
    int32_t GetTextureHeight() const;
    // The base picture's sprite (empty until SetBase).
    const TS50::TSprite::TSpritePtr& GetTileSprite() const { return m_baseSprite; }
    const TS50::TSharedString& GetTypeName() const { return m_typeName; }
    const std::vector<TS50::TSharedString>& GetEdgeImages() const { return m_edgeImages; }

private:
    bool m_active = false;
    TS50::TSharedString m_typeName;
    TS50::TSprite::TSpritePtr m_baseSprite;
    TS50::TTexturePtr m_baseTexture;
    std::vector<TS50::TSharedString> m_edgeImages;
};
