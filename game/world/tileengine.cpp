// The ground of the current level: the staggered diamond grid of its tiles file, its layers and walkability.
#include "world/tileengine.h"

#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "world/shadowsprite.h"
#include "world/tilelibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Holds the level's ground as a staggered grid of diamond tiles, in which odd rows are shifted
// right by half a tile. LoadTiles parses the file, and repeated calls of ReadTilesXml then fill
// types, sizes, grids, textures, overlays and dynamic tiles in a fixed order, later stages relying
// on earlier ones. Walkability queries turn a point into a tile and combine its blocked flag with
// its block count, which the rule and mask methods change. For display, SetViewRect selects a
// range of tiles and hands their images to the tile display, which is drawn before the sprite
// layers.
int32_t g_processHalfWidth = 0;
// Both half sizes are shared by all engines in the process and hold the values of the last
// SetTileSize call. Switching to the dynamic tile size leaves them alone.
int32_t g_processHalfHeight = 0;

// Stands for a failed search. PointToTile refuses negative coordinates, so no point on the grid
// can be mistaken for it.
const TVec2 kNoPoint(-1.0f, -1.0f);

// UpdateDynamicTileEdges reads row and column back out of this key with the same format, so the
// two must change together.
std::string TileKey(int32_t row, int32_t column)
{
    char key[32];
    std::snprintf(key, sizeof(key), "%d,%d", row, column);
    return key;
}

// A missing node counts as 0, so a document without a tiles element still passes through the
// stages and ends as an empty grid.
int32_t ChildInt(TXmlNode* node, const char* name)
{
    return node ? node->GetChildValue(name).ToInt() : 0;
}

// The side bits of a border place for an active tile in each direction: 1 north, 2 east, 4 west, 8 south.
const int32_t kSideBits[8] = {1, 1 | 2, 2, 2 | 8, 8, 8 | 4, 4, 4 | 1};
} // namespace

int32_t TTileEngine::GetProcessHalfWidth()
{
    return g_processHalfWidth;
}

// Without drawing, the engine still reads the grid, the indices and the walkability, but requests
// no tile images and builds no atlas.
TTileEngine::TTileEngine(bool drawing) : m_root(TSprite::Create(0)), m_drawing(drawing)
{
    for (int32_t i = 0; i < kLayerCount; ++i)
    {
        m_layers[i] = TDelayedSortSprite::Create(kFirstLayer + i);
        m_root->AddChild(m_layers[i]);
    }
}

TTileEngine::~TTileEngine()
{
    // The parent is checked because a tile may already have been taken out of its layer.
    for (auto& [key, tile] : m_dynamicTiles)
        if (tile->GetParent())
            tile->GetParent()->RemoveChild(tile);
    m_dynamicTiles.clear();
    m_document.Clear();
    m_root->RemoveAllChildren();
}

// ---- geometry ----

TTileCoord TTileEngine::PointToTile(float x, float y) const
{
    TTileCoord none;
    // Half sizes of 0 (a tile 1 pixel across) would divide by zero: such a grid holds no point.
    if (m_w == 0 || m_h == 0 || m_hw == 0 || m_hh == 0 || m_rows == 0 || m_columns == 0 || !(x >= 0) ||
        !(y >= 0))
        return none;
    // Far beyond any grid (and beyond what an int holds).
    if (x >= 1e9f || y >= 1e9f)
        return none;
    const int32_t ix = int32_t(x), iy = int32_t(y);
    // The plane is cut into cells of half a tile's width and height, each crossed by one diamond
    // edge. Whether a + b is even decides which way that edge slopes, and s against dy decides the
    // side. With 64 x 32 tiles, (40, 10) gives a = 1, b = 0, dx = 8, dy = 10 and s = 4; as 4 < 10,
    // the tile is row 1, column 0.
    const int32_t a = ix / m_hw, b = iy / m_hh;
    const int32_t dx = ix - a * m_hw, dy = iy - b * m_hh;
    const float s = float(dx) * m_slope;
    TTileCoord t;
    if (b % 2 == 0)
    {
        if (a % 2 == 0)
            t = s < float(m_hh - dy) ? TTileCoord{b, a / 2} : TTileCoord{b + 1, a / 2};
        else
            t = s < float(dy) ? TTileCoord{b + 1, a / 2} : TTileCoord{b, a / 2 + 1};
    }
    else
    {
        if (a % 2 == 0)
            t = s < float(dy) ? TTileCoord{b + 1, a / 2} : TTileCoord{b, a / 2};
        else
            t = s < float(m_hh - dy) ? TTileCoord{b, a / 2} : TTileCoord{b + 1, a / 2 + 1};
    }
    // The cases above can name a row or column one past the last. Neither can be negative, since x
    // and y were checked to be at least 0.
    if (t.row >= m_rows || t.column >= m_columns)
        return none;
    return t;
}

TTileCoord TTileEngine::GetNeighbour(int32_t row, int32_t column, int32_t direction) const
{
    // A tile far off the grid has no neighbour in it (and its row and column never overflow below).
    if (row < -2 || column < -2 || row > kMaxGridSide + 2 || column > kMaxGridSide + 2)
        return TTileCoord();
    // Directions run clockwise from 0, straight up. Rows overlap by half a tile, so straight up or
    // down is two rows away, and the column of a diagonal neighbour depends on the shift of the
    // row: direction 1 leads from (3, 2) to (2, 3), but from (2, 2) to (1, 2).
    const bool odd = (row & 1) != 0;
    TTileCoord n{row, column};
    switch (direction)
    {
    case 0:
        n = {row - 2, column};
        break;
    case 1:
        n = {row - 1, odd ? column + 1 : column};
        break;
    case 2:
        n = {row, column + 1};
        break;
    case 3:
        n = {row + 1, odd ? column + 1 : column};
        break;
    case 4:
        n = {row + 2, column};
        break;
    case 5:
        n = {row + 1, odd ? column : column - 1};
        break;
    case 6:
        n = {row, column - 1};
        break;
    case 7:
        n = {row - 1, odd ? column : column - 1};
        break;
    // Any other direction leaves n as the tile itself, so a loop that walks by direction must rule
    // such values out.
    default:
        break;
    }
    return IsInGrid(n.row, n.column) ? n : TTileCoord();
}

// Straight up or down needs x to be exactly 0; otherwise a vector at least as steep as 45 degrees
// counts as diagonal. So (-3, 1) gives 6, (-1, -3) gives 7, and the zero vector gives 4.
int32_t TTileEngine::DirectionOf(const TVec2& v)
{
    if (v.x < 0)
        return std::fabs(v.y) < std::fabs(v.x) ? 6 : (v.y < 0 ? 7 : 5);
    if (v.x > 0)
        return std::fabs(v.y) < std::fabs(v.x) ? 2 : (v.y < 0 ? 1 : 3);
    return v.y < 0 ? 0 : 4;
}

float TTileEngine::GetWorldWidth() const
{
    // Reaches to the centre of the last tile in the shifted rows: 10 columns of width 64 give 9 *
    // 64 + 32 = 608.
    return float((m_columns - 1) * m_w + m_hw);
}

float TTileEngine::GetWorldHeight() const
{
    // Rows lie half a tile height apart, so 20 rows with a half height of 16 give 19 * 16 = 304.
    return float((m_rows - 1) * m_hh);
}

int32_t TTileEngine::GetTypeAt(int32_t row, int32_t column) const
{
    if (!IsInGrid(row, column))
        return -1;
    // A row of the type grid has two entries per column, the tiles' own types alternating with
    // corner types. The tile at row 3, column 2 has entry 2 * 2 + 1 = 5; in an even row, tiles
    // take the even entries.
    return m_typeGrid[size_t(row) * size_t(2 * m_columns) + size_t(2 * column + (row & 1))];
}

void TTileEngine::SetTypeAt(int32_t row, int32_t column, int32_t type, int32_t layer)
{
    if (!IsInGrid(row, column))
        return;
    m_typeGrid[size_t(row) * size_t(2 * m_columns) + size_t(2 * column + (row & 1))] = type;
    // The layer grid has no corners, so its rows are one entry per column wide.
    m_layerGrid[size_t(row) * size_t(m_columns) + size_t(column)] = layer;
}

int32_t TTileEngine::GetCornerType(int32_t row, int32_t column, int32_t corner) const
{
    // The four entries around the tile's own are its corners: 0 above, 1 right, 2 left, 3 below.
    // For the tile at (3, 2), whose entry is 5, the upper corner is entry 5 of row 2, where the
    // tiles themselves have even entries.
    const int32_t x = 2 * column + (row & 1);
    int32_t r = row, e = x;
    switch (corner)
    {
    case 0:
        r = row - 1;
        break;
    case 1:
        e = x + 1;
        break;
    case 2:
        e = x - 1;
        break;
    case 3:
        r = row + 1;
        break;
    default:
        return -1;
    }
    if (r < 0 || r >= m_rows || e < 0 || e >= 2 * m_columns)
        return -1;
    return m_typeGrid[size_t(r) * size_t(2 * m_columns) + size_t(e)];
}

int32_t TTileEngine::GetLayerAt(int32_t row, int32_t column) const
{
    return IsInGrid(row, column) ? m_layerGrid[size_t(row) * size_t(m_columns) + size_t(column)] : 0;
}

TSharedString TTileEngine::GetTypeNameAt(const TVec2& point) const
{
    const TTileCoord t = PointToTile(point.x, point.y);
    if (!t.IsValid())
        return TSharedString();
    const int32_t type = GetTypeAt(t.row, t.column);
    if (type < 0 || size_t(type) >= m_typeNames.size())
        return TSharedString();
    return m_typeNames[size_t(type)];
}

// The pointer goes into m_cells and is no longer valid once Resize has run.
TTileCell* TTileEngine::GetCell(int32_t row, int32_t column)
{
    return IsInGrid(row, column) ? &m_cells[size_t(row) * size_t(m_columns) + size_t(column)] : nullptr;
}

// ---- walkability ----

bool TTileEngine::IsTileBlocked(int32_t row, int32_t column) const
{
    // This comes before the grid test, so with pathing off even a tile outside the grid is not
    // blocked. IsBlockedAt still reports a point outside the grid as blocked.
    if (!m_pathingEnabled)
        return false;
    if (!IsInGrid(row, column))
        return true;
    const TTileCell& cell = m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
    // A negative count, left by masks that unblock, wins over the blocked flag. A positive count
    // blocks without the flag.
    if (cell.blockCount < 0)
        return false;
    return cell.blocked || cell.blockCount > 0;
}

bool TTileEngine::IsBlockedAt(const TVec2& point) const
{
    const TTileCoord t = PointToTile(point.x, point.y);
    return !t.IsValid() || IsTileBlocked(t.row, t.column);
}

void TTileEngine::BlockRect(const TRect& rect)
{
    const TTileCoord a = PointToTile(float(rect.left), float(rect.top));
    const TTileCoord b = PointToTile(float(rect.right), float(rect.bottom));
    // Both corners must lie on the grid, or nothing is blocked. Since they do, each row and column
    // between them exists too and GetCell cannot return null below.
    if (!a.IsValid() || !b.IsValid())
        return;
    for (int32_t r = std::min(a.row, b.row); r <= std::max(a.row, b.row); ++r)
        for (int32_t c = std::min(a.column, b.column); c <= std::max(a.column, b.column); ++c)
            GetCell(r, c)->blocked = true;
}

TVec2 TTileEngine::FindWalkableEndPoint(const TVec2& from, const TVec2& to) const
{
    // A start that is itself blocked is given back unchanged.
    if (IsBlockedAt(from))
        return from;
    TVec2 cur = from;
    const TTileCoord goal = PointToTile(to.x, to.y);
    for (;;)
    {
        const TTileCoord t = PointToTile(cur.x, cur.y);
        if (!t.IsValid())
            break;
        // The target tile is reached: its exact point is taken if the tile is free, otherwise the
        // walk ends where it entered this tile or started.
        if (t == goal)
        {
            if (!IsTileBlocked(goal.row, goal.column))
                cur = to;
            break;
        }
        TVec2 p = cur;
        // Moves one coordinate by at most 1 and never past its target. From (10, 10) to (13, 11)
        // the points are (11, 11), (12, 11) and (13, 11): diagonal first, then straight.
        auto step = [](float value, float target)
        {
            if (value < target)
                return std::min(value + 1.0f, target);
            if (value > target)
                return std::max(value - 1.0f, target);
            return value;
        };
        // Goes on in small steps until the point enters another tile or arrives, so that no tile
        // on the way is skipped.
        while (true)
        {
            p = TVec2(step(p.x, to.x), step(p.y, to.y));
            if (PointToTile(p.x, p.y) != t || (p.x == to.x && p.y == to.y))
                break;
        }
        const TTileCoord pt = PointToTile(p.x, p.y);
        // The point is accepted only after its tile has been found free, so cur never lies in a
        // blocked tile. A target outside the grid ends the walk at the grid's edge here.
        if (!pt.IsValid() || (p.x == cur.x && p.y == cur.y) || IsTileBlocked(pt.row, pt.column))
            break;
        cur = p;
    }
    return cur;
}

// The point's own tile is tried first. The result is a tile's centre, or (-1, -1) if the walk
// leaves the grid without finding a free tile.
TVec2 TTileEngine::FindFreeTileInDirection(const TVec2& point, int32_t direction) const
{
    TTileCoord t = PointToTile(point.x, point.y);
    while (t.IsValid())
    {
        if (!IsTileBlocked(t.row, t.column))
            return TileToPoint(t.row, t.column);
        // Another direction names the tile itself: the walk would never move.
        if (direction < 0 || direction > 7)
            break;
        // Past the edge of the grid this gives an invalid tile, which ends the loop.
        t = GetNeighbour(t.row, t.column, direction);
    }
    return kNoPoint;
}

TVec2 TTileEngine::FindFreeTileToward(const TVec2& point, const TVec2& heading) const
{
    return FindFreeTileInDirection(point, DirectionOf(heading));
}

TVec2 TTileEngine::FindFreeNeighbour(const TVec2& point, int32_t firstDirection) const
{
    const TTileCoord t = PointToTile(point.x, point.y);
    if (!t.IsValid())
        return point;
    // Brings any number, also a negative one, into 0 to 7: -1 becomes 7 and 9 becomes 1.
    const int32_t first = ((firstDirection % 8) + 8) % 8;
    for (int32_t i = 0; i < 8; ++i)
    {
        const TTileCoord n = GetNeighbour(t.row, t.column, (first + i) % 8);
        if (n.IsValid() && !IsTileBlocked(n.row, n.column))
            return TileToPoint(n.row, n.column);
    }
    // With all neighbours blocked or missing the point itself comes back, so a caller sees the
    // failure only by comparing. The point's own tile is never tested.
    return point;
}

TVec2 TTileEngine::FindFreeNeighbourToward(const TVec2& point, const TVec2& heading) const
{
    return FindFreeNeighbour(point, DirectionOf(heading));
}

// ---- sprites ----

TDelayedSortSprite* TTileEngine::GetLayer(int32_t spriteLayer) const
{
    const int32_t i = spriteLayer - kFirstLayer;
    return i >= 0 && i < kLayerCount ? m_layers[i].get() : nullptr;
}

// GetLayer returns null for a number outside the layers and the result is used unchecked, so
// callers must pass the number of an existing layer.
void TTileEngine::AddToLayer(int32_t spriteLayer, const TSpritePtr& sprite)
{
    if (sprite)
        GetLayer(spriteLayer)->AddChild(sprite);
}

void TTileEngine::AddObjectSprite(const TSpritePtr& sprite)
{
    AddToLayer(7, sprite);
}

void TTileEngine::AddShadowSprite(const TSpritePtr& sprite, bool low)
{
    AddToLayer(low ? 3 : 6, sprite);
}

void TTileEngine::AddGroundSprite(const TSpritePtr& sprite)
{
    AddToLayer(5, sprite);
}

void TTileEngine::AddTopSprite(const TSpritePtr& sprite)
{
    AddToLayer(8, sprite);
}

void TTileEngine::AddOverlaySprite(const TSpritePtr& sprite)
{
    if (!sprite)
        return;
    AddToLayer(4, sprite);
    // Remembered besides the layer, because ApplyOverlayMasks later looks up overlays by the name
    // of their texture.
    m_overlays.push_back(sprite);
}

// ---- reading ----

void TTileEngine::LoadTiles(const TSharedString& path)
{
    m_document.Clear();
    TS34::ParseXmlFile(path, m_document);
    m_path = path;
    m_shortLogged = false;
    // Only the parsing is done here. The content is taken over step by step by ReadTilesXml,
    // starting again from stage 0.
    m_stage = 0;
    m_subStage = 0;
}

// Does one small part of the work per call and returns true once, when the last stage is done. The
// order matters: types and sizes come before the grid is made, and the type grid and image files
// come before the textures that refer to them.
bool TTileEngine::ReadTilesXml()
{
    TXmlNode* tiles = m_document.FindChild("tiles");
    switch (m_stage)
    {
    case 0:
        ReadTypes(tiles);
        break;
    case 1:
        ReadFiles(tiles);
        break;
    // Three image files take three calls and an empty list takes one.
    case 2:
        // One call per image file, so that the loading bar follows the images.
        if (++m_subStage < int32_t(m_imageFiles.size()))
            return false;
        m_subStage = 0;
        break;
    case 3:
        // The library's name must be set before Resize, which fills the grid with the type of that
        // name.
        if (tiles)
            if (TXmlNode* library = tiles->FindChild("tilelib"))
                TTileLibrary::Get()->SetName(library->GetChildValue("ddefaulttype"));
        // The tile size must be known before Resize works out the centre of each tile.
        SetTileSize(ChildInt(tiles, "width"), ChildInt(tiles, "height"));
        SetDynamicTileSize(ChildInt(tiles, "dynwidth"), ChildInt(tiles, "dynheight"));
        Resize(ChildInt(tiles, "rows"), ChildInt(tiles, "columns"));
        break;
    case 4:
        if (++m_subStage < 2)
            return false;
        m_subStage = 0;
        break;
    case 5:
        if (tiles)
            ReadNumberGrid(tiles->GetChildValue("grid"), m_typeGrid, 2 * m_columns);
        CheckRowsRead(tiles, "grid");
        break;
    case 6:
        if (tiles)
            ReadNumberGrid(tiles->GetChildValue("layers"), m_layerGrid, m_columns);
        CheckRowsRead(tiles, "layers");
        break;
    // Comes after the type grid, because a transition image is requested only where the corner
    // types differ from the tile's own.
    case 7:
        if (tiles)
            ReadTextures(tiles->GetChildValue("textures"));
        CheckRowsRead(tiles, "textures");
        break;
    case 8:
        ReadOverlays(tiles);
        break;
    case 9:
        ReadDynamicTiles(tiles);
        // The marker of blocked tiles joins the atlas with the level's images.
        if (m_drawing)
        {
            // Images get their place when the atlas is built, so the marker must be requested
            // before that, even if it is never shown.
            m_display.GetImage("terrain/pathdebug");
            m_display.BuildAtlas();
        }
        // The tiles node belongs to the document and must not be used after this.
        m_document.Clear();
        ++m_stage;
        return true;
    // Once the last stage is over, further calls change nothing and return false, so the caller
    // has to stop at the first true.
    default:
        return false;
    }
    ++m_stage;
    return false;
}

void TTileEngine::CheckRowsRead(TXmlNode* tiles, const char* element)
{
    // A missing element is an empty part of the level; one that stops early is a file cut short.
    if (m_shortLogged || !tiles || !tiles->FindChild(element))
        return;
    const TSharedString text = tiles->GetChildValue(element);
    // Rows end at a line feed or a space; text after the last end is one more row.
    int32_t rows = 0;
    // Tells whether characters follow the last row end. The text "1-2", line feed, "3-4" has one
    // row end and an open row, which makes 2 rows.
    bool open = false;
    for (const char* p = text.CStr(); *p; ++p)
    {
        const bool end = *p == '\n' || *p == ' ';
        rows += end;
        open = !end;
    }
    rows += open;
    if (rows >= m_rows)
        return;
    // Set so that a file cut short is reported once, and not again for each later element.
    m_shortLogged = true;
    LogMessage("%s ends before its rows: \"%s\" holds %d of %d; the tiles after them are left empty.", m_path,
               element, rows, m_rows);
}

void TTileEngine::ReadTypes(TXmlNode* tiles)
{
    TXmlNode* types = tiles ? tiles->FindChild("types") : nullptr;
    if (!types)
        return;
    // A type's number is its position in this list, and the type grid refers to it by that number.
    for (size_t i = 0; i < types->GetChildCount(); ++i)
        m_typeNames.push_back(types->GetChild(i)->GetValue());
}

void TTileEngine::ReadFiles(TXmlNode* tiles)
{
    TXmlNode* files = tiles ? tiles->FindChild("files") : nullptr;
    if (!files)
        return;
    for (size_t i = 0; i < files->GetChildCount(); ++i)
    {
        std::string file = files->GetChild(i)->GetValue().CStr();
        // Drops an ending of a dot and three letters, so "grass.png" becomes "grass". A name with
        // another kind of ending stays whole.
        if (file.size() > 4 && file[file.size() - 4] == '.')
            file.resize(file.size() - 4);
        m_imageFiles.push_back(TSharedString(file.c_str()));
    }
}

void TTileEngine::SetTileSize(int32_t width, int32_t height)
{
    // The size is kept twice: m_w and m_h are the ones in use and change for dynamic tiles, while
    // m_mainW and m_mainH serve to restore them.
    m_mainW = m_w = width;
    m_mainH = m_h = height;
    m_hw = width / 2;
    m_hh = height / 2;
    // The rise of a diamond's edge per pixel across, 0.5 for 64 x 32, which PointToTile uses to
    // tell the sides of an edge apart.
    m_slope = width != 0 ? float(height) / float(width) : 0.0f;
    g_processHalfWidth = m_hw;
    g_processHalfHeight = m_hh;
}

void TTileEngine::SetDynamicTileSize(int32_t width, int32_t height)
{
    m_dynW = width;
    m_dynH = height;
}

void TTileEngine::Resize(int32_t rows, int32_t columns)
{
    // A negative size is refused; the cap keeps rows and columns within the path finder's keys.
    if (rows < 0 || columns < 0)
        rows = columns = 0;
    rows = std::min(rows, kMaxGridSide);
    columns = std::min(columns, kMaxGridSide);
    // Multiplied in 64 bits, so that the product cannot overflow before it is compared.
    if (int64_t(rows) * int64_t(columns) > kMaxGridTiles)
    {
        LogMessage("%s claims %d x %d tiles, more than the %d a level may hold: the level is left empty.",
                   m_path.IsEmpty() ? TSharedString("The tile grid") : m_path, rows, columns,
                   int32_t(kMaxGridTiles));
        rows = columns = 0;
    }
    const TSharedString library = TTileLibrary::Get()->GetName();
    // Tiles start with the type of the library's name, taking the first match in the list. If the
    // list lacks that name it is appended, so type is a valid index from here on.
    int32_t type = -1;
    for (size_t i = 0; i < m_typeNames.size(); ++i)
        if (m_typeNames[i] == library)
        {
            type = int32_t(i);
            break;
        }
    if (type < 0)
    {
        m_typeNames.push_back(library);
        type = int32_t(m_typeNames.size()) - 1;
    }
    m_rows = rows;
    m_columns = columns;
    // Corners have no type until the grid text gives them one.
    m_typeGrid.assign(size_t(rows) * size_t(2 * columns), -1);
    m_layerGrid.assign(size_t(rows) * size_t(columns), 0);
    m_cells.assign(size_t(rows) * size_t(columns), TTileCell());
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
        {
            m_typeGrid[size_t(r) * size_t(2 * columns) + size_t(2 * c + (r & 1))] = type;
            TTileCell& cell = m_cells[size_t(r) * size_t(columns) + size_t(c)];
            const TVec2 centre = TileToPoint(r, c);
            cell.centreX = centre.x;
            cell.centreY = centre.y;
        }
    // No real view gives this range, so the next SetViewRect fills the display again.
    m_visible[0] = m_visible[1] = m_visible[2] = m_visible[3] = -1;
}

void TTileEngine::ReadNumberGrid(const TSharedString& text, std::vector<int32_t>& grid, int32_t width)
{
    const char* p = text.CStr();
    int32_t row = 0, column = 0, value = 0;
    bool pending = false;
    // Numbers beyond the width or the last row are dropped, so a text larger than the grid cannot
    // write outside it. In a row that is too short, the remaining entries keep what Resize gave
    // them.
    const auto store = [&]
    {
        if (row < m_rows && column < width)
        {
            grid[size_t(row) * size_t(width) + size_t(column)] = value;
            ++column;
        }
        value = 0;
        pending = false;
    };
    for (; *p; ++p)
    {
        const char ch = *p;
        const bool rowEnd = ch == '\n' || ch == ' ';
        // A '-' ends a number, and a line feed or space ends the number and the row. "12-3", line
        // feed, "4" stores 12 and 3 in row 0 and 4 in row 1. As '-' separates, it can never be a
        // minus sign.
        if (rowEnd || ch == '-')
        {
            store();
            if (rowEnd)
            {
                ++row;
                column = 0;
            }
            continue;
        }
        // Every other character counts as a digit, as the format has it.
        value = int32_t(uint32_t(value) * 10u + uint32_t(int32_t(ch) - '0'));
        pending = true;
    }
    // Editors drop the separator after the last number; that number belongs to the grid all the same.
    if (pending)
        store();
}

// Field 0 is the base image and field 1 the transition; further fields are ignored. The index is
// stored as read, even if no image file has that number.
void TTileEngine::StoreTextureField(int32_t row, int32_t column, int32_t field, int32_t value)
{
    TTileCell* cell = GetCell(row, column);
    if (!cell)
        return;
    const bool valid = value >= 0 && size_t(value) < m_imageFiles.size();
    if (field == 0)
    {
        cell->baseIndex = value;
        cell->baseImage = valid && m_drawing ? m_display.GetImage(m_imageFiles[size_t(value)]) : nullptr;
    }
    else if (field == 1)
    {
        cell->transitionIndex = value;
        if (!valid || !m_drawing)
            return;
        // A transition shows only where a corner has another type than the tile.
        const int32_t own = GetTypeAt(row, column);
        // Corners without a type are skipped. An image that no tile shows is never requested here
        // and so takes no room in the atlas.
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const int32_t type = GetCornerType(row, column, corner);
            if (type >= 0 && type != own)
            {
                cell->transitionImage = m_display.GetImage(m_imageFiles[size_t(value)]);
                return;
            }
        }
    }
}

void TTileEngine::ReadTextures(const TSharedString& text)
{
    const char* p = text.CStr();
    int32_t row = 0, column = 0, field = 0, value = 0;
    bool pending = false;
    for (; *p; ++p)
    {
        const char ch = *p;
        const bool rowEnd = ch == '\n' || ch == ' ';
        if (rowEnd || ch == '-' || ch == ',')
        {
            // A comma leads to the next field of the same tile, '-' to the next tile and a row end
            // to the next row. "3,7-4" gives the first tile base 3 and transition 7, and the
            // second tile base 4. An empty field counts as 0.
            StoreTextureField(row, column, field, value);
            value = 0;
            pending = false;
            if (ch == ',')
                ++field;
            else
            {
                field = 0;
                if (rowEnd)
                {
                    ++row;
                    column = 0;
                }
                else
                    ++column;
            }
            continue;
        }
        // Unsigned arithmetic makes an overlong number wrap, where signed overflow would be
        // undefined. StoreTextureField checks the result against the image list before using it.
        value = int32_t(uint32_t(value) * 10u + uint32_t(int32_t(ch) - '0'));
        pending = true;
    }
    // The last tile's field counts without a separator after it, as in the number grids.
    if (pending)
        StoreTextureField(row, column, field, value);
}

void TTileEngine::ReadOverlays(TXmlNode* tiles)
{
    TXmlNode* overlays = tiles ? tiles->FindChild("overlays") : nullptr;
    if (!overlays)
        return;
    for (size_t i = 0; i < overlays->GetChildCount(); ++i)
    {
        TXmlNode* element = overlays->GetChild(i);
        const TSharedString file = element->GetChildValue("file");
        const float x = element->GetChildValue("x").ToFloat();
        const float y = element->GetChildValue("y").ToFloat();
        TSpritePtr sprite = TSprite::Create(0, m_drawing ? GetTexture(file) : TTexturePtr());
        sprite->GetDrawParams().transform[2].x = x;
        sprite->GetDrawParams().transform[2].y = y;
        std::string base = file.CStr();
        // Removes the ending of four characters, dot included; a shorter name becomes empty
        // instead of passing a negative size.
        base.resize(base.size() >= 4 ? base.size() - 4 : 0);
        const std::string shadow = base + "_shadow";
        // An overlay gets a shadow only if a picture of that name exists in one of these three
        // formats.
        if (FileExists(TSharedString((shadow + ".png").c_str())) ||
            FileExists(TSharedString((shadow + ".jpg").c_str())) ||
            FileExists(TSharedString((shadow + ".jp2").c_str())))
        {
            TVec2 anchor(x, y);
            // With a texture, the anchor is moved by half its size to the right and up. A 100 x 60
            // picture at (200, 300) has its anchor at (250, 270); without a texture it stays at
            // (x, y).
            if (const TTexturePtr texture = sprite->GetTexture())
                anchor = TVec2(x + float(texture->GetWidth() / 2), y - float(texture->GetHeight() / 2));
            AddShadowSprite(TShadowSprite::Create(int32_t(y), TSharedString(shadow.c_str()), anchor, 0),
                            true);
        }
        AddOverlaySprite(sprite);
    }
}

// ---- dynamic tiles ----

void TTileEngine::UseDynamicGeometry()
{
    // Makes PointToTile and the edge offsets work with the dynamic tile size. UseMainGeometry must
    // follow before anything else asks for a tile, so no return may come between the two. The
    // number of rows and columns stays that of the main grid.
    m_w = m_dynW;
    m_h = m_dynH;
    m_hw = m_dynW / 2;
    m_hh = m_dynH / 2;
}

void TTileEngine::UseMainGeometry()
{
    m_w = m_mainW;
    m_h = m_mainH;
    m_hw = m_mainW / 2;
    m_hh = m_mainH / 2;
}

void TTileEngine::ReadDynamicTiles(TXmlNode* tiles)
{
    TXmlNode* list = tiles ? tiles->FindChild("dyntiles") : nullptr;
    if (!list)
        return;
    UseDynamicGeometry();
    for (size_t i = 0; i < list->GetChildCount(); ++i)
    {
        TXmlNode* element = list->GetChild(i);
        const int32_t type = element->GetChildValue("type").ToInt();
        // A tile with an unknown type is left out, as it would have no name to be created from.
        if (type < 0 || size_t(type) >= m_typeNames.size())
            continue;
        TDynamicTile::TDynamicTilePtr tile = TDynamicTile::Create(m_typeNames[size_t(type)]);
        const int32_t r = element->GetChildValue("r").ToInt();
        const int32_t c = element->GetChildValue("c").ToInt();
        const TVec2 at = TileToPoint(r, c);
        tile->GetDrawParams().transform[2].x = at.x;
        tile->GetDrawParams().transform[2].y = at.y;
        const int32_t base = element->GetChildValue("base").ToInt();
        if (base >= 0 && size_t(base) < m_imageFiles.size() && m_drawing)
            tile->SetBase(m_imageFiles[size_t(base)]);
        std::vector<TSharedString> edges;
        const std::string text = element->GetChildValue("edges").CStr();
        size_t start = 0;
        while (!text.empty() && start <= text.size())
        {
            const size_t dash = text.find('-', start);
            const std::string part =
                text.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
            // The text is a list of image numbers separated by '-', such as "5-8-2". A number
            // without an image adds an empty name, so that the images after it keep their
            // position.
            const int32_t index = std::atoi(part.c_str());
            edges.push_back(index >= 0 && size_t(index) < m_imageFiles.size() ? m_imageFiles[size_t(index)]
                                                                              : TSharedString());
            if (dash == std::string::npos)
                break;
            start = dash + 1;
        }
        tile->SetEdgeImages(edges);
        m_dynamicTiles[TileKey(r, c)] = tile;
        AddToLayer(2, tile);
    }
    // Done after the loop, because a tile's edges depend on which of its neighbours exist. It also
    // has to run before the main tile size is restored.
    UpdateDynamicTileEdges();
    UseMainGeometry();
}

void TTileEngine::UpdateDynamicTileEdges()
{
    // The places on the grid that touch an active dynamic tile but hold none themselves. The set
    // keeps each place once, however many active tiles surround it.
    std::set<std::string> candidates;
    for (auto& [key, tile] : m_dynamicTiles)
    {
        tile->ClearEdges();
        if (!tile->IsActive())
            continue;
        int32_t row = 0, column = 0;
        // Reads the row and column back from the key made by TileKey.
        if (std::sscanf(key.c_str(), "%d,%d", &row, &column) != 2)
            continue;
        for (int32_t d = 0; d < 8; ++d)
        {
            const TTileCoord n = GetNeighbour(row, column, d);
            if (!n.IsValid())
                continue;
            auto found = m_dynamicTiles.find(TileKey(n.row, n.column));
            if (found == m_dynamicTiles.end() || !found->second->IsActive())
                candidates.insert(TileKey(n.row, n.column));
        }
    }
    // Indexed by the direction from the border place to the active tile, but holding the way back
    // from that tile to the place. If the active tile lies above, direction 0, the place is one
    // tile height below it, at (0, m_h).
    const TVec2 offsets[8] = {TVec2(0, float(m_h)),  TVec2(float(-m_hw), float(m_hh)),
                              TVec2(float(-m_w), 0), TVec2(float(-m_hw), float(-m_hh)),
                              TVec2(0, float(-m_h)), TVec2(float(m_hw), float(-m_hh)),
                              TVec2(float(m_w), 0),  TVec2(float(m_hw), float(m_hh))};
    for (const std::string& key : candidates)
    {
        int32_t row = 0, column = 0;
        std::sscanf(key.c_str(), "%d,%d", &row, &column);
        int32_t pattern = 0;
        TDynamicTile* owner = nullptr;
        TVec2 offset;
        for (int32_t d = 0; d < 8; ++d)
        {
            const TTileCoord n = GetNeighbour(row, column, d);
            if (!n.IsValid())
                continue;
            auto found = m_dynamicTiles.find(TileKey(n.row, n.column));
            if (found == m_dynamicTiles.end() || !found->second->IsActive())
                continue;
            // Collects the sides on which active tiles lie. Tiles above and to the right give 1 |
            // 2 = 3, the same as a single tile at the upper right.
            pattern |= kSideBits[d];
            if (!owner)
            {
                owner = found->second.get();
                offset = offsets[d];
            }
        }
        // The first active neighbour, counted clockwise from the top, draws the edge for all of
        // them, so each place gets a single edge. The pattern runs from 1 to 15, so the index
        // passed on runs from 0 to 14.
        if (owner)
            owner->AddEdge(pattern - 1, offset);
    }
}

TDynamicTile::TDynamicTilePtr TTileEngine::GetDynamicTileAt(const TVec2& point)
{
    // The size is switched for the lookup alone and restored before the first return.
    UseDynamicGeometry();
    const TTileCoord t = PointToTile(point.x, point.y);
    UseMainGeometry();
    if (!t.IsValid())
        return nullptr;
    auto found = m_dynamicTiles.find(TileKey(t.row, t.column));
    return found != m_dynamicTiles.end() ? found->second : nullptr;
}

// Whether tiles are active is read only while the edges are worked out, so a change of that state
// needs this call to become visible at the borders.
void TTileEngine::RefreshDynamicTileEdges()
{
    UseDynamicGeometry();
    UpdateDynamicTileEdges();
    UseMainGeometry();
}

// ---- display ----

void TTileEngine::AddCellToDisplay(const TTileCell& cell, int32_t layer)
{
    // Entries are placed by the top left of the full image, half a tile from the centre: a centre
    // of (96, 48) with halves of 32 and 16 gives (64, 32).
    const TVec2 p(cell.centreX - float(g_processHalfWidth), cell.centreY - float(g_processHalfHeight));
    // A cell without one of these images needs no test here, as AddEntry ignores null. Transition
    // and marker go one list higher, so they are drawn after the base images of this layer, and
    // the cell's marker after its transition.
    m_display.AddEntry(cell.baseImage, p, layer);
    m_display.AddEntry(cell.transitionImage, p, layer + 1);
    m_display.AddEntry(cell.markerImage, p, layer + 1);
}

void TTileEngine::RebuildVisibleTiles(int32_t firstRow, int32_t endRow, int32_t firstColumn,
                                      int32_t endColumn)
{
    // While the view stays within the same tiles, the lists from the last call are kept. A change
    // to a cell's images therefore needs m_visible reset to take effect.
    if (m_visible[0] == firstRow && m_visible[1] == endRow && m_visible[2] == firstColumn &&
        m_visible[3] == endColumn)
        return;
    m_visible[0] = firstRow;
    m_visible[1] = endRow;
    m_visible[2] = firstColumn;
    m_visible[3] = endColumn;
    m_display.ClearEntries();
    // The ends are exclusive and the range is cut to the grid. Going row by row makes lower tiles
    // of a list draw over the ones above them.
    for (int32_t r = std::max(firstRow, 0); r < endRow && r < m_rows; ++r)
        for (int32_t c = std::max(firstColumn, 0); c < endColumn && c < m_columns; ++c)
            AddCellToDisplay(m_cells[size_t(r) * size_t(m_columns) + size_t(c)], GetLayerAt(r, c));
}

void TTileEngine::SetViewRect(float left, float top, float right, float bottom)
{
    // Both are divisors below, and they are 0 until a level has set its tile size.
    if (m_hh == 0 || m_w == 0)
        return;
    // Tiles above the view whose images reach down into it are drawn too.
    top = std::max(0.0f, top - float(m_display.GetTallestImageHeight() - m_h));
    left = std::max(0.0f, left);
    // The 2 covers the partly visible tile at the far side and the exclusive end. With 64 x 32
    // tiles and a tallest image of 96, a view from (130, 100) to (930, 700) moves its top to 36
    // and gives rows 2 to 44 and columns 2 to 15.
    RebuildVisibleTiles(int32_t(top) / m_hh, int32_t(bottom) / m_hh + 2, int32_t(left) / m_w,
                        int32_t(right) / m_w + 2);
}

void TTileEngine::Draw(const TDrawParams& view)
{
    // The ground has to come first, so that the sprite layers are drawn over it.
    m_display.Draw(view);
    m_root->Draw(view, -1);
}

TPoint TTileEngine::GetDrawStats() const
{
    return TPoint(m_display.GetDrawCalls(), m_display.GetQuadsDrawn());
}

void TTileEngine::SetLayerVisible(int32_t which, bool visible)
{
    // Number 0 is the tile display, 1 to kLayerCount are the sprite layers, and other numbers are
    // ignored.
    if (which == 0)
        m_display.SetEnabled(visible);
    else if (which >= 1 && which <= kLayerCount)
        m_layers[which - 1]->SetVisible(visible);
}

void TTileEngine::ShowPathDebug(bool on)
{
    // The marker got its place in the atlas when the level was read. With pathing off no tile
    // counts as blocked, so no cell is changed.
    TTileImage* marker = on && m_drawing ? m_display.GetImage("terrain/pathdebug") : nullptr;
    for (int32_t r = 0; r < m_rows; ++r)
        for (int32_t c = 0; c < m_columns; ++c)
            if (IsTileBlocked(r, c))
                m_cells[size_t(r) * size_t(m_columns) + size_t(c)].markerImage = marker;
    // The markers show at once rather than at the next scroll.
    int32_t range[4] = {m_visible[0], m_visible[1], m_visible[2], m_visible[3]};
    // Makes the range differ from the saved one, as RebuildVisibleTiles would otherwise return at
    // once. If no view has been set yet, the saved range also starts with -1 and nothing is
    // rebuilt.
    m_visible[0] = -1;
    RebuildVisibleTiles(range[0], range[1], range[2], range[3]);
}

// ---- terrain pathing ----

int32_t TTileEngine::CellImageHeight(const TTileCell& cell) const
{
    // These are heights after trimming, so transparent rows above or below the picture do not
    // count. Without images the result is 0.
    int32_t height = 0;
    if (cell.baseImage)
        height = std::max(height, int32_t(cell.baseImage->height));
    if (cell.transitionImage)
        height = std::max(height, int32_t(cell.transitionImage->height));
    return height;
}

void TTileEngine::ApplyTileRules(const std::set<TSharedString>& blockedTiles,
                                 const std::set<TSharedString>& blockedEdges)
{
    // The rules by type, looked up once per type rather than once per tile and corner: each type's first
    // index among those of the same name (names decide, and a name may be listed twice), and whether its
    // name blocks a tile or an edge. A type beyond the list has the empty name: the last slot.
    const size_t typeCount = m_typeNames.size();
    std::vector<int32_t> sameName(typeCount + 1);
    std::vector<char> blocksTile(typeCount + 1), blocksEdge(typeCount + 1);
    std::map<TSharedString, int32_t> firstOfName;
    for (size_t i = 0; i <= typeCount; ++i)
    {
        const TSharedString name = i < typeCount ? m_typeNames[i] : TSharedString();
        // emplace keeps an existing entry, so a repeated name gets the index of its first use:
        // "grass", "rock", "grass" give 0, 1, 0.
        sameName[i] = firstOfName.emplace(name, int32_t(i)).first->second;
        blocksTile[i] = blockedTiles.count(name) != 0;
        blocksEdge[i] = blockedEdges.count(name) != 0;
    }
    // The conversion turns a negative type into a huge number, which also ends up in the last
    // slot.
    const auto slot = [typeCount](int32_t type)
    { return size_t(type) < typeCount ? size_t(type) : typeCount; };
    for (int32_t r = 0; r < m_rows; ++r)
        for (int32_t c = 0; c < m_columns; ++c)
        {
            const int32_t t = GetTypeAt(r, c);
            if (t < 0)
                continue;
            TTileCell& cell = *GetCell(r, c);
            int32_t blockType = -1;
            // The type that caused the block is remembered, because it decides below where the
            // overhang stops.
            if (blocksTile[slot(t)])
            {
                cell.blocked = true;
                blockType = t;
            }
            for (int32_t corner = 0; corner < 4; ++corner)
            {
                const int32_t k = GetCornerType(r, c, corner);
                if (k < 0)
                    continue;
                // A corner of a blocked tile type always blocks. A blocked edge type counts only
                // where it meets a tile of another name, so its own inner tiles stay free. The
                // first corner that matches decides the block type, replacing the tile's own.
                if (blocksTile[slot(k)] || (blocksEdge[slot(k)] && sameName[slot(k)] != sameName[slot(t)]))
                {
                    cell.blocked = true;
                    blockType = k;
                    break;
                }
            }
            const int32_t imageHeight = CellImageHeight(cell);
            // Only the part above one tile height hangs over, so a blocked tile with an ordinary
            // image affects no other. The test of m_h also makes sure that the loop below comes to
            // an end.
            if (blockType < 0 || imageHeight <= m_h || m_h <= 0)
                continue;
            // A tall image (a wall, a cliff) hangs over the tiles below it.
            for (int32_t direction : {4, 5, 3})
            {
                // Starts at the tiles straight below, lower left and lower right, and goes
                // straight down from each. A height of 100 over tiles of 32 leaves 68, then 36,
                // then 4, so up to three tiles are blocked in each of the three columns.
                int32_t remaining = imageHeight - m_h;
                TTileCoord n = GetNeighbour(r, c, direction);
                while (remaining > 0 && n.IsValid())
                {
                    // The walk ends at a tile of the blocking type itself. Only types are compared
                    // here, never the blocked flags, so the order in which tiles are visited does
                    // not change the result.
                    if (GetTypeAt(n.row, n.column) == blockType)
                        break;
                    GetCell(n.row, n.column)->blocked = true;
                    n = GetNeighbour(n.row, n.column, 4);
                    remaining -= m_h;
                }
            }
        }
}

// The count adds up pixels, not sprites: a mask with 200 pixels on a tile changes its count by
// 200. Taking it back needs the same pixels with the opposite delta.
void TTileEngine::AddToCount(const TPoint& point, int32_t delta)
{
    const TTileCoord t = PointToTile(float(point.x), float(point.y));
    if (t.IsValid())
        GetCell(t.row, t.column)->blockCount += delta;
}

void TTileEngine::CountMask(const TTexturePtr& texture, const TOverlayRule& rule,
                            const std::vector<TPoint>& origins, int32_t delta)
{
    if (!texture || origins.empty())
        return;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture->Lock(&pixels, &pitch, 1))
        return;
    const int32_t w = texture->GetWidth(), h = texture->GetHeight();
    // Only the lowest part of the picture counts, rule.height being the share of its height. For
    // 80 rows and 0.25 it starts at row 60; a share above 1 is cut to the whole picture.
    const int32_t firstRow = std::max(0, h - int32_t(float(h) * rule.height));
    for (const TPoint& origin : origins)
    {
        for (int32_t y = firstRow; y < h; ++y)
        {
            // The pitch is counted in pixels, not bytes, because the pointer is one to 32-bit
            // values. A pixel counts as soon as its top byte, the alpha, is not 0.
            const uint32_t* row = pixels + size_t(y) * size_t(pitch);
            for (int32_t x = 0; x < w; ++x)
                if (row[x] >> 24)
                    AddToCount(TPoint(origin.x + x, origin.y + y), delta);
        }
        // The rule's extra rectangle lies relative to the origin and counts without regard to
        // alpha. A pixel in both the rectangle and the mask counts twice, in either direction, so
        // adding and removing still cancel out.
        if (rule.block.Width() > 0)
            for (int32_t y = rule.block.top; y < rule.block.bottom; ++y)
                for (int32_t x = rule.block.left; x < rule.block.right; ++x)
                    AddToCount(TPoint(origin.x + x, origin.y + y), delta);
    }
    texture->Unlock();
}

void TTileEngine::MaskSprite(const TSpritePtr& sprite, const TOverlayRule& rule, int32_t delta)
{
    if (!sprite || !sprite->GetTexture())
        return;
    // Default parameters leave out the view's translation, so the corner is a world position, as
    // PointToTile needs.
    const TRect rect = sprite->GetRect(TDrawParams(), 0);
    CountMask(sprite->GetTexture(), rule, {rect.TopLeft()}, delta);
}

void TTileEngine::BlockSpriteMask(const TSpritePtr& sprite, bool blocking, const TOverlayRule& rule)
{
    MaskSprite(sprite, rule, blocking ? 1 : -1);
}

// The exact reverse of BlockSpriteMask with the same arguments. The counts return to their old
// values only if the sprite still has the position and texture it had then.
void TTileEngine::UnblockSpriteMask(const TSpritePtr& sprite, bool blocking, const TOverlayRule& rule)
{
    MaskSprite(sprite, rule, blocking ? -1 : 1);
}

void TTileEngine::ApplyOverlayMasks(const std::map<TSharedString, TOverlayRule>& blocked,
                                    const std::map<TSharedString, TOverlayRule>& unblocked)
{
    auto apply = [this](const std::map<TSharedString, TOverlayRule>& rules, int32_t delta)
    {
        for (const auto& [name, rule] : rules)
        {
            const std::string full = std::string("terrain/overlays/") + name.CStr();
            TTexturePtr mask;
            std::vector<TPoint> origins;
            // Overlays with the same texture name share one mask, so their positions are collected
            // first and the texture is locked once for all of them.
            for (const TSpritePtr& overlay : m_overlays)
            {
                const TTexturePtr texture = overlay->GetTexture();
                if (!texture)
                    continue;
                std::string textureName = texture->GetName().CStr();
                // Cuts the name at its first dot, since the rules name pictures without an ending.
                textureName = textureName.substr(0, textureName.find('.'));
                if (textureName != full)
                    continue;
                if (!mask)
                    mask = texture;
                origins.push_back(overlay->GetRect(TDrawParams(), 0).TopLeft());
            }
            CountMask(mask, rule, origins, delta);
        }
    };
    // Both passes only add to the counts, so their order does not matter. Where the unblocking
    // pixels outnumber the blocking ones, the count falls below 0 and the tile is free even if a
    // tile rule blocked it.
    apply(blocked, 1);
    apply(unblocked, -1);
}
