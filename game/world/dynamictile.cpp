// A ground piece switched on and off while the level runs (a farm plot), with the borders it owns.
#include "world/dynamictile.h"

using namespace TS50;

TDynamicTile::TDynamicTilePtr TDynamicTile::Create(const TSharedString& typeName)
{
    return std::make_shared<TDynamicTile>(typeName);
}

TDynamicTile::TDynamicTile(const TSharedString& typeName) : TSprite(0), m_typeName(typeName) {}

TDynamicTile::~TDynamicTile() = default;

// The picture is only kept here. An active tile goes on showing its earlier base until the next
// Activate or ClearEdges adds the new one.
void TDynamicTile::SetBase(const TSharedString& file)
{
    m_baseTexture = TS50::GetTexture(file);
    m_baseSprite = TSprite::Create(0, m_baseTexture);
}

// Appends to the names already there, so a second call leaves the earlier indices valid.
void TDynamicTile::SetEdgeImages(const std::vector<TSharedString>& names)
{
    m_edgeImages.insert(m_edgeImages.end(), names.begin(), names.end());
}

void TDynamicTile::Activate()
{
    // Starting from no children keeps a repeated Activate from adding the base twice. It also
    // drops the borders, so they have to be added after this call.
    Deactivate();
    if (m_baseSprite)
        AddChild(m_baseSprite);
    m_active = true;
}

void TDynamicTile::Deactivate()
{
    RemoveAllChildren();
    m_active = false;
}

void TDynamicTile::ClearEdges()
{
    // This takes the base away with the borders, hence its return below for an active tile.
    RemoveAllChildren();
    if (m_active && m_baseSprite)
        AddChild(m_baseSprite);
}

void TDynamicTile::AddEdge(int index, const TVec2& offset)
{
    if (index < 0 || size_t(index) >= m_edgeImages.size())
        return;
    TSpritePtr edge = TSprite::Create(0, TS50::GetTexture(m_edgeImages[size_t(index)]));
    edge->GetDrawParams().transform[2].x = offset.x;
    edge->GetDrawParams().transform[2].y = offset.y;
    AddChild(edge);
}

int32_t TDynamicTile::GetTextureHeight() const
{
    return m_baseTexture ? m_baseTexture->GetHeight() : 0;
}
