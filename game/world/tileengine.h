// The ground of the current level: the staggered diamond grid of its tiles file, its layers and walkability.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/point.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/files/xmlnode.h"
#include "core/render/sprite.h"
#include "world/delayedsortsprite.h"
#include "world/dynamictile.h"
#include "world/overlayrule.h"
#include "world/tilecell.h"
#include "world/tiledisplay.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A tile's row and column; (-1, -1) is no tile.
struct TTileCoord
{
    int32_t row = -1, column = -1;
    bool IsValid() const { return row >= 0 && column >= 0; }
    bool operator==(const TTileCoord& other) const { return row == other.row && column == other.column; }
    bool operator!=(const TTileCoord& other) const { return !(*this == other); }
};

// Tiles are diamonds W wide and H high; rows advance by H / 2 and odd rows are shifted right by W / 2, so
// tile (r, c) has its centre at (c W (+ W / 2 on odd rows), r H / 2). The type grid holds two entries per
// tile column: entry 2c + (r mod 2) is the tile's own type, the others are tile corners. Directions run
// clockwise from screen-up: 0 N, 1 NE, 2 E, 3 SE, 4 S, 5 SW, 6 W, 7 NW.
//
// The root sprite holds the seven world layers, back to front (their sprite layers): 2 dynamic tiles, 3 low
// shadows, 4 overlays, 5 ground decorations, 6 shadows, 7 objects, 8 top. The ground images are drawn before
// any of them.
class TTileEngine
{
public:
    static constexpr int32_t kMaxGridSide = 4096;
    // The most tiles a level may claim: about 64 MB of cells and grids. A size beyond it is refused whole.
    static constexpr int64_t kMaxGridTiles = int64_t(1) << 20;
    static constexpr int32_t kFirstLayer = 2, kLayerCount = 7;

    // Without drawing (a reader that wants the grid, the types and the places, not the pictures): images are
    // named by index but never loaded, and no atlas is built.
    explicit TTileEngine(bool drawing = true);
    ~TTileEngine();
    TTileEngine(const TTileEngine&) = delete;
    TTileEngine& operator=(const TTileEngine&) = delete;

    // Geometry and grid.
    TTileCoord PointToTile(float x, float y) const;
    // Inline: the path finder asks it for every step cost.
    TS50::TVec2 TileToPoint(int32_t row, int32_t column) const
    {
        // In 64 bits: dynamic tiles may name any row or column.
        const int64_t x = int64_t(column) * m_w + ((row & 1) ? m_hw : 0);
        return TS50::TVec2(float(x), float(int64_t(row) * m_hh));
    }
    TTileCoord GetNeighbour(int32_t row, int32_t column, int32_t direction) const;
    static int32_t DirectionOf(const TS50::TVec2& v);
    int32_t GetTileWidth() const { return m_w; }
    int32_t GetTileHeight() const { return m_h; }
    float GetWorldWidth() const;
    float GetWorldHeight() const;
    int32_t GetRows() const { return m_rows; }
    int32_t GetColumns() const { return m_columns; }
    bool IsInGrid(int32_t row, int32_t column) const
    {
        return row >= 0 && column >= 0 && row < m_rows && column < m_columns;
    }
    int32_t GetTypeAt(int32_t row, int32_t column) const;
    void SetTypeAt(int32_t row, int32_t column, int32_t type, int32_t layer);
    int32_t GetCornerType(int32_t row, int32_t column, int32_t corner) const;
    int32_t GetLayerAt(int32_t row, int32_t column) const;
    TS50::TSharedString GetTypeNameAt(const TS50::TVec2& point) const;
    const std::vector<TS50::TSharedString>& GetTypeNames() const { return m_typeNames; }
    const std::vector<TS50::TSharedString>& GetImageFiles() const { return m_imageFiles; }
    // The cell of a tile in the grid, else null.
    TTileCell* GetCell(int32_t row, int32_t column);

    // Walkability.
    bool IsTileBlocked(int32_t row, int32_t column) const;
    bool IsBlockedAt(const TS50::TVec2& point) const;
    void BlockRect(const TS50::TRect& rect);
    void SetPathingEnabled(bool enabled) { m_pathingEnabled = enabled; }
    bool IsPathingEnabled() const { return m_pathingEnabled; }
    TS50::TVec2 FindWalkableEndPoint(const TS50::TVec2& from, const TS50::TVec2& to) const;
    TS50::TVec2 FindFreeTileInDirection(const TS50::TVec2& point, int32_t direction) const;
    TS50::TVec2 FindFreeTileToward(const TS50::TVec2& point, const TS50::TVec2& heading) const;
    TS50::TVec2 FindFreeNeighbour(const TS50::TVec2& point, int32_t firstDirection) const;
    TS50::TVec2 FindFreeNeighbourToward(const TS50::TVec2& point, const TS50::TVec2& heading) const;

    // Sprites: each joins its layer last and the layer re-sorts at its next draw.
    void AddObjectSprite(const TS50::TSpritePtr& sprite);
    void AddShadowSprite(const TS50::TSpritePtr& sprite, bool low);
    void AddGroundSprite(const TS50::TSpritePtr& sprite);
    void AddTopSprite(const TS50::TSpritePtr& sprite);
    void AddOverlaySprite(const TS50::TSpritePtr& sprite);
    const TS50::TSpritePtr& GetRootSprite() const { return m_root; }
    // The layer sprite of a sprite layer 2..8, else null.
    TDelayedSortSprite* GetLayer(int32_t spriteLayer) const;
    const std::vector<TS50::TSpritePtr>& GetOverlays() const { return m_overlays; }

    // Loading, display and life.
    void LoadTiles(const TS50::TSharedString& path);
    // The next reading stage; true after the last.
    bool ReadTilesXml();
    // The document LoadTiles read, until the last stage lets it go (a caller may look before reading).
    const TS34::TXmlNode& GetTilesDocument() const { return m_document; }
    void SetTileSize(int32_t width, int32_t height);
    void SetDynamicTileSize(int32_t width, int32_t height);
    void Resize(int32_t rows, int32_t columns);
    void SetViewRect(float left, float top, float right, float bottom);
    void RebuildVisibleTiles(int32_t firstRow, int32_t endRow, int32_t firstColumn, int32_t endColumn);
    void Draw(const TS50::TDrawParams& view);
    // (draw calls, tile quads) of the last ground draw.
    TS50::TPoint GetDrawStats() const;
    void SetLayerVisible(int32_t which, bool visible);
    void ShowPathDebug(bool on);
    TTileDisplay& GetTileDisplay() { return m_display; }

    // Dynamic tiles.
    TDynamicTile::TDynamicTilePtr GetDynamicTileAt(const TS50::TVec2& point);
    void RefreshDynamicTileEdges();
    const std::map<std::string, TDynamicTile::TDynamicTilePtr>& GetDynamicTiles() const
    {
        return m_dynamicTiles;
    }
    int32_t GetDynamicTileWidth() const { return m_dynW; }
    int32_t GetDynamicTileHeight() const { return m_dynH; }

    // Terrain pathing.
    void ApplyTileRules(const std::set<TS50::TSharedString>& blockedTiles,
                        const std::set<TS50::TSharedString>& blockedEdges);
    void ApplyOverlayMasks(const std::map<TS50::TSharedString, TOverlayRule>& blocked,
                           const std::map<TS50::TSharedString, TOverlayRule>& unblocked);
    void BlockSpriteMask(const TS50::TSpritePtr& sprite, bool blocking, const TOverlayRule& rule);
    void UnblockSpriteMask(const TS50::TSpritePtr& sprite, bool blocking, const TOverlayRule& rule);

    // The half width of the most recent tile size, by which ground images are offset.
    static int32_t GetProcessHalfWidth();

private:
    void ReadTypes(TS34::TXmlNode* tiles);
    void ReadFiles(TS34::TXmlNode* tiles);
    void ReadNumberGrid(const TS50::TSharedString& text, std::vector<int32_t>& grid, int32_t width);
    void ReadTextures(const TS50::TSharedString& text);
    // Logs once when the element is there but holds fewer rows than the grid claims.
    void CheckRowsRead(TS34::TXmlNode* tiles, const char* element);
    void StoreTextureField(int32_t row, int32_t column, int32_t field, int32_t value);
    void ReadOverlays(TS34::TXmlNode* tiles);
    void ReadDynamicTiles(TS34::TXmlNode* tiles);
    void UpdateDynamicTileEdges();
    void UseDynamicGeometry();
    void UseMainGeometry();
    void AddCellToDisplay(const TTileCell& cell, int32_t layer);
    void AddToLayer(int32_t spriteLayer, const TS50::TSpritePtr& sprite);
    // Adds delta to the count of the tile under every counted pixel of the mask, at each origin.
    void CountMask(const TS50::TTexturePtr& texture, const TOverlayRule& rule,
                   const std::vector<TS50::TPoint>& origins, int32_t delta);
    void MaskSprite(const TS50::TSpritePtr& sprite, const TOverlayRule& rule, int32_t delta);
    void AddToCount(const TS50::TPoint& point, int32_t delta);
    int32_t CellImageHeight(const TTileCell& cell) const;

    TS50::TSpritePtr m_root;
    TDelayedSortSprite::TDelayedSortSpritePtr m_layers[kLayerCount];
    std::vector<TS50::TSpritePtr> m_overlays;
    TTileDisplay m_display;
    bool m_drawing;
    int32_t m_visible[4] = {-1, -1, -1, -1};
    int32_t m_w = 0, m_h = 0, m_hw = 0, m_hh = 0;
    int32_t m_mainW = 0, m_mainH = 0;
    int32_t m_dynW = 0, m_dynH = 0;
    float m_slope = 0;
    int32_t m_rows = 0, m_columns = 0;
    std::vector<int32_t> m_typeGrid;
    std::vector<int32_t> m_layerGrid;
    std::vector<TTileCell> m_cells;
    std::vector<TS50::TSharedString> m_typeNames;
    std::vector<TS50::TSharedString> m_imageFiles;
    std::map<std::string, TDynamicTile::TDynamicTilePtr> m_dynamicTiles;
    bool m_pathingEnabled = true;
    TS34::TXmlNode m_document;
    TS50::TSharedString m_path;
    // A file that ends before its rows is named in the log once.
    bool m_shortLogged = false;
    int32_t m_stage = 0;
    int32_t m_subStage = 0;
};
