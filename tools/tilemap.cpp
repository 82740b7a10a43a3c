// tilemap: turns an ASCII type map into a level's tiles.xml, and draws the ground pictures it names.
//
//   tilemap pictures [assets folder]          draws terrain/tiles/*.png, the transitions and farm borders,
//                                             terrain/pathdebug.png and the rock overlay with its shadow
//   tilemap level <map file> <tiles.xml>      writes the level's tiles file from its map
//   tilemap minimap <map file> <png> [scale]  draws the level's map picture, one pixel per scale world
//                                             pixels (20 when not given), framed in a dark line
//
// A map file holds "rows R", "columns C", any number of "overlay <file> <x> <y>" lines, then "map" and R
// lines of C characters, one per tile of the staggered grid: "." grass, "=" path, "~" water, "s" sand and
// "f" a farm plot (grass ground with a dynamic tile). Each tile corner takes the strongest type of the tiles
// around it (water, then path, then sand, then grass), and a tile with a stronger corner gets the
// transition picture that paints that type into those corners. The pictures are drawn from a few shapes so
// they can be remade at any time with the same result.

#include "common/pngsheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
constexpr int kW = 64, kH = 32;

// Types in the order of tiles.xml; the strength decides who owns a shared corner.
struct TType
{
    char symbol;
    const char* name;
    int strength;
    uint32_t light, dark;
};
const TType kTypes[] = {
    {'.', "grass", 0, 0xFF5FA040u, 0xFF4C8A33u},
    {'=', "path", 2, 0xFFC8A878u, 0xFFB09060u},
    {'~', "water", 3, 0xFF3A78C8u, 0xFF2C62AAu},
    {'s', "sand", 1, 0xFFE8D49Au, 0xFFD8C080u},
    {'f', "farm", -1, 0, 0},
};
constexpr int kTypeCount = 5;
constexpr int kFarm = 4;
const uint32_t kEarth = 0xFF6B4A2Cu, kEarthDark = 0xFF4E341Eu;

// The picture files, in the order of tiles.xml: the four ground types, the tilled earth, the fifteen
// transitions of path, water and sand (corner masks 1..15), and the fifteen borders of tilled earth.
std::vector<std::string> PictureFiles()
{
    std::vector<std::string> files = {"terrain/tiles/grass.png", "terrain/tiles/path.png",
                                      "terrain/tiles/water.png", "terrain/tiles/sand.png",
                                      "terrain/tiles/earth.png"};
    for (const char* type : {"path", "water", "sand"})
        for (int mask = 1; mask <= 15; ++mask)
            files.push_back(std::string("terrain/tiles/") + type + "_corner" + std::to_string(mask) + ".png");
    for (int pattern = 1; pattern <= 15; ++pattern)
        files.push_back("terrain/farm/border" + std::to_string(pattern) + ".png");
    return files;
}
int TransitionIndex(int type, int mask)
{
    const int set = type == 1 ? 0 : type == 2 ? 1 : 2;
    return 5 + set * 15 + (mask - 1);
}
int BorderIndex(int pattern)
{
    return 50 + pattern - 1;
}

// A small deterministic noise so that tiles are not flat.
uint32_t Hash(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

uint32_t Blend(uint32_t a, uint32_t b, double t)
{
    auto channel = [&](int shift)
    {
        const double x = double((a >> shift) & 255), y = double((b >> shift) & 255);
        return uint32_t(std::lround(x + (y - x) * t)) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

// Diamond coordinates of a pixel centre: u across, v down, the diamond is |u| + |v| <= 1.
void Diamond(int x, int y, double& u, double& v)
{
    u = (x + 0.5 - kW / 2.0) / (kW / 2.0);
    v = (y + 0.5 - kH / 2.0) / (kH / 2.0);
}

using TPicture = std::vector<uint32_t>;

// How far a ground tile reaches past its diamond, in the diamond's measure: one pixel up and down, two
// across. Neighbouring tiles then overlap along their edges, so a view at a fraction of a pixel, which
// blends each edge pixel with the clear pixels beyond it, still finds ground under every pixel and no dark
// seam shows between the tiles.
constexpr double kGroundBleed = 2.0 / kH;

// The clear pixels of a ground picture carry its colour at alpha 0. A view at a fraction of a pixel filters
// each edge pixel with its clear neighbours; clear black ones would pull the edge toward black, and the
// blend would then lay a dark dotted line along every diamond edge.
TPicture& TintClear(TPicture& p, uint32_t colour)
{
    for (uint32_t& pixel : p)
        if ((pixel >> 24) == 0)
            pixel = colour & 0x00FFFFFFu;
    return p;
}

TPicture GroundTile(uint32_t light, uint32_t dark, int seed, bool waves)
{
    TPicture p(size_t(kW) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            double u, v;
            Diamond(x, y, u, v);
            if (std::fabs(u) + std::fabs(v) > 1.0 + kGroundBleed)
                continue;
            double t = double(Hash(x, y, seed) % 100) / 300.0;
            if (waves)
                t = 0.5 + 0.5 * std::sin((x * 0.35) + (y * 0.9));
            p[size_t(y) * kW + x] = Blend(light, dark, t);
        }
    return TintClear(p, Blend(light, dark, 1.0 / 6.0));
}

// Corner k (0 top, 1 right, 2 left, 3 bottom) covers the small diamond around that vertex, so the corners
// of the four tiles meeting at a vertex join into one diamond of the other type.
double CornerWeight(double u, double v, int corner, double full = 0.75, double none = 1.05)
{
    static const double kVertex[4][2] = {{0, -1}, {1, 0}, {-1, 0}, {0, 1}};
    const double d = std::fabs(u - kVertex[corner][0]) + std::fabs(v - kVertex[corner][1]);
    return std::clamp((none - d) / (none - full), 0.0, 1.0);
}

// A transition reaches past its diamond as far as the ground does: the neighbour's ground, drawn over the
// edge, would otherwise cut a line of grass through every corner that the tiles share.
TPicture Transition(uint32_t light, uint32_t dark, int mask, int seed)
{
    TPicture p(size_t(kW) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            double u, v;
            Diamond(x, y, u, v);
            if (std::fabs(u) + std::fabs(v) > 1.0 + kGroundBleed)
                continue;
            double w = 0;
            for (int corner = 0; corner < 4; ++corner)
                if (mask & (1 << corner))
                    w = std::max(w, CornerWeight(u, v, corner));
            if (w <= 0)
                continue;
            const uint32_t colour = Blend(light, dark, double(Hash(x, y, seed) % 100) / 300.0);
            p[size_t(y) * kW + x] = (colour & 0x00FFFFFFu) | (uint32_t(std::lround(255 * w)) << 24);
        }
    return TintClear(p, Blend(light, dark, 1.0 / 6.0));
}

// A farm border for a side pattern (1 north, 2 east, 4 west, 8 south): a dark rim of earth along those sides.
TPicture Border(int pattern)
{
    TPicture p(size_t(kW) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            double u, v;
            Diamond(x, y, u, v);
            if (std::fabs(u) + std::fabs(v) > 1.0)
                continue;
            // The sides are those of the vertices: north the top, east the right, west the left, south the
            // bottom.
            double w = 0;
            const int corners[4][2] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}};
            for (const auto& [bit, corner] : corners)
                if (pattern & bit)
                    w = std::max(w, CornerWeight(u, v, corner, 0.55, 0.8));
            if (w > 0)
                p[size_t(y) * kW + x] = (kEarthDark & 0x00FFFFFFu) | (uint32_t(std::lround(200 * w)) << 24);
        }
    return TintClear(p, kEarthDark);
}

// Tilled earth with furrows across the diamond.
TPicture Earth()
{
    TPicture p(size_t(kW) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            double u, v;
            Diamond(x, y, u, v);
            if (std::fabs(u) + std::fabs(v) > 0.97)
                continue;
            const bool furrow = ((x / 2 + y) % 6) < 2;
            p[size_t(y) * kW + x] =
                Blend(furrow ? kEarthDark : kEarth, kEarthDark, double(Hash(x, y, 9) % 100) / 400.0);
        }
    return TintClear(p, kEarth);
}

// A grey boulder on a clear ground, 48 x 40, and its soft shadow to the right.
void Rock(TPicture& rock, TPicture& shadow, int& w, int& h)
{
    w = 48;
    h = 40;
    rock.assign(size_t(w) * h, 0);
    shadow.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const double dx = (x + 0.5 - 22.0) / 20.0, dy = (y + 0.5 - 24.0) / 15.0;
            const double r = dx * dx + dy * dy;
            if (r <= 1.0)
            {
                const double shade = std::clamp(0.35 + 0.5 * (dx + dy) * 0.5 + r * 0.2, 0.0, 1.0);
                rock[size_t(y) * w + x] = Blend(0xFFB0B0A8u, 0xFF5A5A58u, shade);
            }
            const double sx = (x + 0.5 - 30.0) / 17.0, sy = (y + 0.5 - 33.0) / 6.0;
            const double s = sx * sx + sy * sy;
            if (s <= 1.0)
                shadow[size_t(y) * w + x] = uint32_t(std::lround(110 * (1.0 - s * 0.6))) << 24;
        }
}

bool Write(const std::string& folder, const std::string& name, const TPicture& p, int w = kW, int h = kH)
{
    const std::string path = folder + "/" + name;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (!WritePngFile(path, p.data(), w, h))
    {
        std::fprintf(stderr, "tilemap: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int Pictures(const std::string& assets)
{
    bool ok = true;
    for (int t = 0; t < 4; ++t)
        ok &= Write(assets, std::string("terrain/tiles/") + kTypes[t].name + ".png",
                    GroundTile(kTypes[t].light, kTypes[t].dark, t + 1, t == 2));
    ok &= Write(assets, "terrain/tiles/earth.png", Earth());
    for (int t : {1, 2, 3})
        for (int mask = 1; mask <= 15; ++mask)
            ok &= Write(assets,
                        std::string("terrain/tiles/") + kTypes[t].name + "_corner" + std::to_string(mask) +
                            ".png",
                        Transition(kTypes[t].light, kTypes[t].dark, mask, t + 1));
    for (int pattern = 1; pattern <= 15; ++pattern)
        ok &= Write(assets, "terrain/farm/border" + std::to_string(pattern) + ".png", Border(pattern));
    // The mark of blocked tiles: a translucent red diamond.
    TPicture debug(size_t(kW) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            double u, v;
            Diamond(x, y, u, v);
            if (std::fabs(u) + std::fabs(v) <= 0.9)
                debug[size_t(y) * kW + x] = 0x80E02020u;
        }
    ok &= Write(assets, "terrain/pathdebug.png", debug);
    TPicture rock, shadow;
    int w = 0, h = 0;
    Rock(rock, shadow, w, h);
    ok &= Write(assets, "terrain/overlays/rock.png", rock, w, h);
    ok &= Write(assets, "terrain/overlays/rock_shadow.png", shadow, w, h);
    return ok ? 0 : 1;
}

struct TMap
{
    int rows = 0, columns = 0;
    std::vector<std::string> lines;
    struct TOverlay
    {
        std::string file;
        float x, y;
    };
    std::vector<TOverlay> overlays;
};

bool ReadMap(const std::string& path, TMap& map)
{
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "tilemap: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    bool inMap = false;
    while (std::getline(in, line))
    {
        if (inMap)
        {
            if (int(map.lines.size()) < map.rows)
                map.lines.push_back(line);
            continue;
        }
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "rows")
            words >> map.rows;
        else if (word == "columns")
            words >> map.columns;
        else if (word == "overlay")
        {
            TMap::TOverlay overlay;
            words >> overlay.file >> overlay.x >> overlay.y;
            map.overlays.push_back(overlay);
        }
        else if (word == "map")
            inMap = true;
    }
    if (map.rows <= 0 || map.columns <= 0 || int(map.lines.size()) != map.rows)
    {
        std::fprintf(stderr, "tilemap: %s needs rows, columns and %d map lines\n", path.c_str(), map.rows);
        return false;
    }
    return true;
}

int TypeOf(char symbol)
{
    for (int t = 0; t < kTypeCount; ++t)
        if (kTypes[t].symbol == symbol)
            return t;
    return 0;
}

int Level(const std::string& mapPath, const std::string& outPath)
{
    TMap map;
    if (!ReadMap(mapPath, map))
        return 1;
    const int R = map.rows, C = map.columns, E = 2 * C;
    // The ground type of every tile: farm plots lie on grass.
    std::vector<int> tile(size_t(R) * C, 0);
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
        {
            const char symbol = c < int(map.lines[size_t(r)].size()) ? map.lines[size_t(r)][size_t(c)] : '.';
            const int type = TypeOf(symbol);
            tile[size_t(r) * C + c] = type == kFarm ? 0 : type;
        }
    auto tileAt = [&](int r, int c)
    { return r >= 0 && r < R && c >= 0 && c < C ? tile[size_t(r) * C + c] : -1; };
    // The type grid: entry 2c + (r mod 2) of row r is tile (r, c); the other entries are the vertices where
    // tiles (r, x - 1), (r, x + 1) in entry space and (r - 1, x), (r + 1, x) meet.
    std::vector<int> grid(size_t(R) * E, 0);
    auto entryTile = [&](int r, int x) { return (x - (r & 1)) % 2 == 0 ? tileAt(r, (x - (r & 1)) / 2) : -1; };
    for (int r = 0; r < R; ++r)
        for (int x = 0; x < E; ++x)
        {
            if ((x - (r & 1)) % 2 == 0)
            {
                grid[size_t(r) * E + x] = tileAt(r, (x - (r & 1)) / 2);
                continue;
            }
            int best = -1;
            for (const auto& [rr, xx] :
                 {std::pair{r, x - 1}, std::pair{r, x + 1}, std::pair{r - 1, x}, std::pair{r + 1, x}})
            {
                const int t = xx >= 0 && xx < E ? entryTile(rr, xx) : -1;
                if (t >= 0 && (best < 0 || kTypes[t].strength > kTypes[best].strength))
                    best = t;
            }
            grid[size_t(r) * E + x] = best < 0 ? 0 : best;
        }
    auto corner = [&](int r, int c, int k)
    {
        const int x = 2 * c + (r & 1);
        const int rr = k == 0 ? r - 1 : k == 3 ? r + 1 : r;
        const int xx = k == 1 ? x + 1 : k == 2 ? x - 1 : x;
        return rr >= 0 && rr < R && xx >= 0 && xx < E ? grid[size_t(rr) * E + xx] : -1;
    };

    std::ofstream out(outPath);
    if (!out)
    {
        std::fprintf(stderr, "tilemap: cannot write %s\n", outPath.c_str());
        return 1;
    }
    out << "<tiles>\n<types>";
    for (int t = 0; t < kTypeCount; ++t)
        out << "<t>" << kTypes[t].name << "</t>";
    out << "</types>\n<files>\n";
    for (const std::string& file : PictureFiles())
        out << "<f>" << file << "</f>\n";
    out << "</files>\n<tilelib><ddefaulttype>grass</ddefaulttype></tilelib>\n";
    out << "<width>" << kW << "</width><height>" << kH << "</height><dynwidth>" << kW
        << "</dynwidth><dynheight>" << kH << "</dynheight>\n<columns>" << C << "</columns><rows>" << R
        << "</rows>\n";
    // Every number is followed by "-", so the last one of a row is stored too.
    out << "<grid>";
    for (int r = 0; r < R; ++r)
    {
        for (int x = 0; x < E; ++x)
            out << grid[size_t(r) * E + x] << "-";
        out << "\n";
    }
    out << "</grid>\n<layers>";
    for (int r = 0; r < R; ++r)
    {
        for (int c = 0; c < C; ++c)
            out << "0-";
        out << "\n";
    }
    out << "</layers>\n<textures>";
    for (int r = 0; r < R; ++r)
    {
        for (int c = 0; c < C; ++c)
        {
            const int own = tileAt(r, c);
            // The strongest corner type above the tile's own paints its corners.
            int other = -1;
            for (int k = 0; k < 4; ++k)
            {
                const int t = corner(r, c, k);
                if (t >= 0 && t != own && kTypes[t].strength > kTypes[own].strength &&
                    (other < 0 || kTypes[t].strength > kTypes[other].strength))
                    other = t;
            }
            int transition = 0;
            if (other >= 0)
            {
                int mask = 0;
                for (int k = 0; k < 4; ++k)
                    if (corner(r, c, k) == other)
                        mask |= 1 << k;
                transition = TransitionIndex(other, mask);
            }
            out << own << "," << transition << "-";
        }
        out << "\n";
    }
    out << "</textures>\n<overlays>\n";
    for (const TMap::TOverlay& overlay : map.overlays)
        out << "<o><file>" << overlay.file << "</file><x>" << overlay.x << "</x><y>" << overlay.y
            << "</y></o>\n";
    out << "</overlays>\n<dyntiles>\n";
    std::string edges;
    for (int pattern = 1; pattern <= 15; ++pattern)
        edges += (pattern > 1 ? "-" : "") + std::to_string(BorderIndex(pattern));
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            if (c < int(map.lines[size_t(r)].size()) && map.lines[size_t(r)][size_t(c)] == 'f')
                out << "<d><type>" << kFarm << "</type><r>" << r << "</r><c>" << c
                    << "</c><base>4</base><edges>" << edges << "</edges></d>\n";
    out << "</dyntiles>\n</tiles>\n";
    return out.good() ? 0 : 1;
}
// The mini map: every pixel takes the colour of the tile under its world point, farm plots as earth.
int MiniMap(const std::string& mapPath, const std::string& outPath, int scale)
{
    TMap map;
    if (!ReadMap(mapPath, map) || scale <= 0)
        return 1;
    const int R = map.rows, C = map.columns;
    const float worldW = float((C - 1) * kW + kW / 2), worldH = float((R - 1) * (kH / 2));
    const int w = std::max(1, int(worldW) / scale), h = std::max(1, int(worldH) / scale);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
        {
            const float x = (float(px) + 0.5f) * worldW / float(w),
                        y = (float(py) + 0.5f) * worldH / float(h);
            // The nearest tile centre in the diamond's own measure.
            int bestR = 0, bestC = 0;
            float best = 1e30f;
            const int r0 = int(y / float(kH / 2));
            for (int r = std::max(0, r0 - 1); r <= std::min(R - 1, r0 + 1); ++r)
            {
                const float shift = (r & 1) ? float(kW / 2) : 0.0f;
                const int c0 = int((x - shift) / float(kW));
                for (int c = std::max(0, c0 - 1); c <= std::min(C - 1, c0 + 1); ++c)
                {
                    const float dx = std::fabs(x - (float(c * kW) + shift)) / float(kW / 2);
                    const float dy = std::fabs(y - float(r * (kH / 2))) / float(kH / 2);
                    if (dx + dy < best)
                        best = dx + dy, bestR = r, bestC = c;
                }
            }
            const std::string& line = map.lines[size_t(bestR)];
            const int type = TypeOf(bestC < int(line.size()) ? line[size_t(bestC)] : '.');
            const uint32_t colour =
                type == kFarm ? kEarth : ((px + py) % 7 == 0 ? kTypes[type].dark : kTypes[type].light);
            const bool frame = px == 0 || py == 0 || px == w - 1 || py == h - 1;
            pixels[size_t(py) * size_t(w) + size_t(px)] = frame ? 0xFF2E2418u : colour;
        }
    return WritePngFile(outPath, pixels.data(), w, h) ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "pictures")
        return Pictures(argc > 2 ? argv[2] : "assets");
    if (command == "level" && argc > 3)
        return Level(argv[2], argv[3]);
    if (command == "minimap" && argc > 3)
        return MiniMap(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 20);
    std::fprintf(stderr, "usage: tilemap pictures [assets folder] | tilemap level <map file> <tiles.xml> | "
                         "tilemap minimap <map file> <png> [scale]\n");
    return 2;
}
