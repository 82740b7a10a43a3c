// artgen: draws the sample content's pictures of what stands on the ground (the town's shop and
// the boats at the piers both ways, the apple tree with its leaf crown, the lumps' mounds) and their shadows,
// the menus' small icons, the shopkeeper's and the villagers' portraits and the stable's nest and cards, and
// writes them as PNG files.
//
//   artgen [assets folder]   (default "assets"; pictures go to its "buildings", "trees" and
//                             "terrain/lumps" subfolders)
//
// Shapes are given in the picture's pixels and drawn with 4 x 4 samples a pixel, so the pictures can be
// remade at any time with the same result.

#include "common/pngsheet.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
struct TColour
{
    int r, g, b, a;
};

// A test of a point of the picture and the colour it paints (later shapes paint over earlier ones).
struct TShape
{
    std::function<bool(double, double)> inside;
    TColour colour;
};
using TDrawing = std::vector<TShape>;

TShape Box(double x0, double y0, double x1, double y1, TColour c)
{
    return {[=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, c};
}
TShape Ellipse(double cx, double cy, double rx, double ry, TColour c)
{
    return {[=](double x, double y)
            { return std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2) <= 1.0; },
            c};
}
TShape Triangle(double x0, double y0, double x1, double y1, double x2, double y2, TColour c)
{
    return {[=](double x, double y)
            {
                const double d1 = (x - x1) * (y0 - y1) - (x0 - x1) * (y - y1);
                const double d2 = (x - x2) * (y1 - y2) - (x1 - x2) * (y - y2);
                const double d3 = (x - x0) * (y2 - y0) - (x2 - x0) * (y - y0);
                const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
                const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
                return !(negative && positive);
            },
            c};
}

bool Draw(const TDrawing& shapes, int w, int h, const std::string& path)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    constexpr int kSamples = 4;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
        {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                {
                    const double x = px + (sx + 0.5) / kSamples, y = py + (sy + 0.5) / kSamples;
                    const TColour* paint = nullptr;
                    for (const TShape& shape : shapes)
                        if (shape.inside(x, y))
                            paint = &shape.colour;
                    if (!paint)
                        continue;
                    const double alpha = paint->a / 255.0;
                    r += paint->r * alpha;
                    g += paint->g * alpha;
                    b += paint->b * alpha;
                    a += alpha;
                }
            if (a <= 0)
                continue;
            const int n = kSamples * kSamples;
            const auto channel = [a](double v) { return static_cast<uint32_t>(std::lround(v / a)) & 0xFFu; };
            const uint32_t alpha = static_cast<uint32_t>(std::lround(a / n * 255.0));
            pixels[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)] =
                (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    return TS50::WritePngFile(path, pixels.data(), w, h);
}

const TColour kShadow{20, 24, 16, 110};

// A soft oval shadow, wider than high.
TDrawing ShadowOval(int w, int h)
{
    return {Ellipse(w / 2.0, h / 2.0, w / 2.0 - 1, h / 2.0 - 1, kShadow)};
}

// The ground shadow of a building or tree, an oval ovalH high across the whole w x h image. The world stands
// such an image's top-right corner on the picture's top-right corner and draws its opaque part from the
// image's bottom-left corner, so an image as wide as the picture plus the shadow's reach to the left and as
// high as the picture plus half the oval lays the oval across the picture's foot.
TDrawing FootShadow(int w, int h, int ovalH)
{
    return {Ellipse(w / 2.0, h - ovalH / 2.0, w / 2.0 - 1, ovalH / 2.0 - 1, kShadow)};
}

TDrawing Shop()
{
    const TColour wall{214, 190, 150, 255}, beam{110, 74, 44, 255}, roof{170, 60, 48, 255};
    const TColour glass{150, 200, 230, 255}, door{96, 60, 36, 255}, sign{240, 220, 120, 255};
    return {Box(20, 70, 180, 150, wall),   Triangle(8, 74, 100, 10, 192, 74, roof),
            Box(20, 70, 180, 76, beam),    Box(20, 144, 180, 150, beam),
            Box(84, 100, 116, 150, door),  Box(34, 92, 70, 124, glass),
            Box(130, 92, 166, 124, glass), Box(70, 78, 130, 92, sign),
            Box(50, 106, 54, 124, beam),   Box(146, 106, 150, 124, beam)};
}

// The eave over the shop's right window, drawn over whoever stands in front of it.
TDrawing ShopAwning()
{
    const TColour red{200, 60, 50, 255}, white{245, 235, 220, 255}, pole{110, 74, 44, 255};
    return {Box(0, 0, 60, 8, pole),   Box(0, 8, 12, 30, red),    Box(12, 8, 24, 30, white),
            Box(24, 8, 36, 30, red),  Box(36, 8, 48, 30, white), Box(48, 8, 60, 30, red),
            Box(54, 30, 58, 40, pole)};
}

// The stable: a red barn with a white-framed door and a hay loft.
TDrawing Stable()
{
    const TColour wall{170, 60, 48, 255}, trim{245, 235, 220, 255}, roof{96, 70, 52, 255};
    const TColour door{120, 60, 40, 255}, hay{230, 200, 90, 255};
    return {Box(20, 70, 200, 170, wall),
            Triangle(6, 76, 110, 8, 214, 76, roof),
            Box(80, 100, 140, 170, trim),
            Box(86, 106, 134, 170, door),
            Triangle(86, 106, 134, 170, 134, 106, trim),
            Box(96, 40, 124, 64, trim),
            Box(100, 44, 120, 64, hay),
            Box(20, 70, 200, 76, trim)};
}

// The pen: a wooden fence around a patch of grass, seen from the front: the back fence (darker, farther) at
// the top, the front fence at the bottom and a line of boards at each side. Only the fence is opaque, and the
// ground under opaque pixels is blocked, so the grass inside stays open for the animals strolling there.
TDrawing StablePen()
{
    const TColour wood{140, 96, 56, 255}, far{112, 76, 44, 255};
    TDrawing fence = {Box(0, 16, 320, 21, far), Box(0, 30, 320, 35, far)};
    for (int x = 0; x <= 312; x += 52)
        fence.push_back(Box(x, 6, x + 6, 40, far));
    fence.push_back(Box(0, 6, 6, 200, wood));
    fence.push_back(Box(314, 6, 320, 200, wood));
    fence.push_back(Box(0, 168, 320, 175, wood));
    fence.push_back(Box(0, 186, 320, 193, wood));
    for (int x = 0; x <= 312; x += 52)
        fence.push_back(Box(x, 156, x + 8, 200, wood));
    return fence;
}

// The stable menu's free nest: a bowl of straw with its hollow seen from above.
TDrawing Nest()
{
    const TColour straw{196, 150, 80, 255}, light{226, 190, 112, 255}, hollow{120, 84, 46, 255};
    return {Ellipse(28, 24, 26, 14, straw), Box(6, 20, 50, 23, light), Box(10, 28, 46, 31, light),
            Ellipse(28, 20, 17, 8, hollow), Ellipse(28, 18, 13, 5, {96, 66, 36, 255})};
}

// A card of the stable menu's list: a cream face in a wooden frame, w x h pixels.
TDrawing StableCard(int w, int h, const TColour& face)
{
    const TColour frame{150, 106, 62, 255};
    return {Box(0, 0, w, h, frame), Box(3, 3, w - 3, h - 3, face)};
}

// The menus' pictures: money, a farm plot, the bag, water, and the recipe and pattern cards.
TDrawing Coin()
{
    return {Ellipse(24, 24, 20, 20, {170, 120, 20, 255}), Ellipse(24, 24, 16, 16, {240, 200, 60, 255}),
            Box(21, 14, 27, 34, {200, 150, 30, 255})};
}

TDrawing FarmPlot()
{
    const TColour soil{120, 85, 50, 255}, leaf{80, 170, 60, 255};
    return {Triangle(2, 30, 24, 18, 46, 30, soil), Triangle(2, 30, 24, 42, 46, 30, soil),
            Box(23, 14, 25, 30, leaf), Ellipse(18, 18, 6, 3, leaf), Ellipse(30, 14, 6, 3, leaf)};
}

TDrawing Sack()
{
    const TColour cloth{190, 150, 100, 255}, tie{120, 80, 40, 255};
    return {Ellipse(24, 30, 17, 15, cloth), Triangle(14, 18, 24, 6, 34, 18, cloth), Box(16, 14, 32, 18, tie)};
}

TDrawing Drop()
{
    return {Triangle(24, 4, 11, 28, 37, 28, {70, 140, 230, 255}),
            Ellipse(24, 30, 13, 13, {70, 140, 230, 255}), Ellipse(19, 29, 3, 5, {200, 230, 255, 255})};
}

TDrawing Card(bool pattern)
{
    const TColour edge{150, 110, 70, 255}, paper{245, 232, 200, 255}, mark{200, 80, 60, 255};
    TDrawing d = {Box(2, 2, 46, 46, edge), Box(5, 5, 43, 43, paper)};
    if (pattern)
        for (int x = 8; x < 40; x += 8)
            d.push_back(Box(x, 40, x + 4, 42, mark));
    else
        d.push_back(Box(8, 38, 40, 40, mark));
    return d;
}

// The general store's shopkeeper, as the shop menu shows her.
TDrawing Shopkeeper()
{
    const TColour hair{120, 70, 40, 255}, skin{240, 200, 170, 255}, apron{90, 140, 90, 255};
    return {Ellipse(32, 26, 20, 22, hair),
            Ellipse(32, 30, 15, 17, skin),
            Ellipse(26, 28, 2, 2, {40, 30, 30, 255}),
            Ellipse(38, 28, 2, 2, {40, 30, 30, 255}),
            Box(26, 38, 38, 40, {190, 90, 90, 255}),
            Box(12, 48, 52, 64, apron)};
}

// A villager's portrait, as the chores, the reward dialog and the friendship icons show it: head and
// shoulders on a round backdrop, in the skin, hair and shirt colours of the villager's outfit. Drawn on a
// 64-pixel grid and scaled to the picture's size (a 40-pixel picture fits the menus' icon windows).
TDrawing Villager(TColour skin, TColour hair, TColour shirt, bool longHair, int size)
{
    const double k = size / 64.0;
    auto ellipse = [k](double cx, double cy, double rx, double ry, TColour c)
    { return Ellipse(cx * k, cy * k, rx * k, ry * k, c); };
    auto box = [k](double x0, double y0, double x1, double y1, TColour c)
    { return Box(x0 * k, y0 * k, x1 * k, y1 * k, c); };
    const TColour ring{120, 92, 60, 255}, backdrop{214, 232, 206, 255}, eye{40, 30, 30, 255};
    const TColour mouth{170, 70, 70, 255}, cheek{236, 150, 140, 150};
    TDrawing d = {ellipse(32, 32, 31.5, 31.5, ring), ellipse(32, 32, 28.5, 28.5, backdrop)};
    if (longHair)
        d.push_back(box(15, 24, 49, 50, hair));
    d.push_back(ellipse(32, 64, 22, 16, shirt));
    d.push_back(box(28, 42, 36, 50, skin));
    d.push_back(ellipse(32, 27, 18, 17, hair));
    d.push_back(ellipse(32, 31, 13.5, 14.5, skin));
    // The fringe leaves the eyes and the brows clear.
    d.push_back(ellipse(32, 19, 14, 6, hair));
    d.push_back(ellipse(26.5, 30, 2.2, 2.6, eye));
    d.push_back(ellipse(37.5, 30, 2.2, 2.6, eye));
    d.push_back(box(24, 25, 29, 26.5, hair));
    d.push_back(box(35, 25, 40, 26.5, hair));
    d.push_back(ellipse(24, 35.5, 2.5, 1.6, cheek));
    d.push_back(ellipse(40, 35.5, 2.5, 1.6, cheek));
    d.push_back(ellipse(32, 37, 4.5, 2.6, mouth));
    d.push_back(ellipse(32, 36, 5, 1.8, skin));
    return d;
}

// The boat at the pier that sails between the levels: a plank jetty on its posts, a small hull with a mast
// and two sails on the water. Sailing (on), the sails catch a warm light and a pennant flies.
TDrawing Portal(bool on)
{
    const TColour water{70, 130, 196, 255}, foam{150, 196, 230, 255}, plank{150, 112, 70, 255};
    const TColour post{98, 70, 44, 255}, hull{118, 70, 40, 255}, rim{84, 48, 28, 255};
    const TColour sail = on ? TColour{255, 240, 190, 255} : TColour{236, 232, 220, 255};
    const TColour jib = on ? TColour{255, 226, 160, 255} : TColour{218, 214, 204, 255};
    TDrawing d = {Ellipse(64, 116, 56, 14, water),
                  Ellipse(78, 117, 40, 6, foam),
                  Box(6, 104, 10, 126, post),
                  Box(32, 104, 36, 126, post),
                  Box(0, 96, 46, 105, plank),
                  Box(0, 100, 46, 101, post),
                  Triangle(40, 100, 52, 116, 52, 100, hull),
                  Box(52, 100, 104, 116, hull),
                  Triangle(104, 100, 104, 116, 118, 100, hull),
                  Box(40, 98, 118, 101, rim),
                  Box(77, 26, 81, 99, post),
                  Triangle(81, 32, 81, 92, 114, 92, sail),
                  Triangle(77, 40, 77, 92, 52, 92, jib)};
    if (on)
        d.push_back(Triangle(81, 20, 81, 30, 100, 25, TColour{220, 70, 60, 255}));
    return d;
}

// The trunk forks under the crown. The leaf crown is drawn on a picture of the trunk's size, so that both
// stand on the same foot: the crown covers the branches and the fruit area of the tree's row (x 22 to 98, y
// 24 to 80), and the trunk shows below it between the two low clusters.
TDrawing AppleTrunk()
{
    const TColour bark{112, 78, 46, 255}, dark{80, 54, 30, 255};
    return {Box(53, 60, 67, 200, bark),
            Triangle(40, 200, 60, 168, 80, 200, bark),
            Box(58, 124, 62, 190, dark),
            Triangle(54, 124, 24, 74, 58, 104, bark),
            Triangle(66, 124, 96, 74, 62, 104, bark),
            Triangle(56, 64, 60, 30, 64, 64, bark)};
}

TDrawing AppleLeaves()
{
    const TColour leaf{70, 150, 60, 255}, light{110, 186, 80, 255}, deep{46, 112, 44, 255};
    return {Ellipse(26, 96, 24, 18, deep),  Ellipse(94, 96, 24, 18, deep), Ellipse(60, 52, 58, 46, deep),
            Ellipse(60, 46, 50, 38, leaf),  Ellipse(28, 92, 18, 12, leaf), Ellipse(92, 92, 18, 12, leaf),
            Ellipse(48, 30, 24, 15, light), Ellipse(86, 56, 12, 9, light), Ellipse(26, 62, 10, 8, light)};
}

TDrawing Mound(double rx, double ry, int w, int h)
{
    const TColour earth{132, 96, 60, 255}, top{160, 122, 80, 255}, grass{96, 150, 70, 255};
    return {Ellipse(w / 2.0, h - ry, rx, ry, earth),
            Ellipse(w / 2.0 - rx / 5, h - ry * 1.3, rx * 0.5, ry * 0.45, top),
            Box(w / 2.0 - 2, h - ry * 2 - 4, w / 2.0 + 1, h - ry * 2 + 2, grass)};
}
} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path root = argc > 1 ? argv[1] : "assets";
    struct TPicture
    {
        const char* name;
        int w, h;
        TDrawing drawing;
    };
    const std::vector<TPicture> pictures = {
        {"buildings/shop_general", 200, 150, Shop()},
        {"buildings/shop_general_shadow", 216, 168, FootShadow(216, 168, 36)},
        {"buildings/shop_general_clip", 60, 40, ShopAwning()},
        {"buildings/stable", 220, 170, Stable()},
        {"buildings/stable_shadow", 240, 190, FootShadow(240, 190, 40)},
        {"buildings/stable_pen", 320, 200, StablePen()},
        {"ui/icon_money", 48, 48, Coin()},
        {"ui/nest", 56, 40, Nest()},
        {"ui/stable_slot", 330, 72, StableCard(330, 72, {248, 238, 214, 255})},
        {"ui/stable_incubating", 172, 68, StableCard(172, 68, {236, 226, 246, 255})},
        {"ui/stable_eggslot", 150, 54, StableCard(150, 54, {250, 240, 200, 255})},
        {"ui/icon_farm", 48, 48, FarmPlot()},
        {"ui/icon_bag", 48, 48, Sack()},
        {"ui/icon_water", 48, 48, Drop()},
        {"ui/icon_recipe", 48, 48, Card(false)},
        {"ui/icon_pattern", 48, 48, Card(true)},
        {"npcs/hazel", 64, 64, Shopkeeper()},
        {"npcs/molly", 40, 40,
         Villager({235, 190, 150, 255}, {200, 150, 80, 255}, {220, 190, 90, 255}, true, 40)},
        {"npcs/silas", 40, 40,
         Villager({160, 110, 75, 255}, {60, 40, 25, 255}, {80, 140, 90, 255}, false, 40)},
        {"npcs/fern", 40, 40,
         Villager({250, 215, 185, 255}, {170, 60, 30, 255}, {230, 230, 220, 255}, true, 40)},
        {"npcs/bram", 40, 40,
         Villager({200, 150, 110, 255}, {40, 40, 45, 255}, {180, 70, 60, 255}, false, 40)},
        {"buildings/portal_tropics_off", 120, 132, Portal(false)},
        {"buildings/portal_tropics_on", 120, 132, Portal(true)},
        {"buildings/portal_tropics_off_shadow", 132, 144, FootShadow(132, 144, 24)},
        {"buildings/portal_grass_off", 120, 132, Portal(false)},
        {"buildings/portal_grass_on", 120, 132, Portal(true)},
        {"buildings/portal_grass_off_shadow", 132, 144, FootShadow(132, 144, 24)},
        {"trees/appletree", 120, 200, AppleTrunk()},
        {"trees/appletree_leaves", 120, 200, AppleLeaves()},
        {"trees/appletree_shadow", 115, 214, FootShadow(115, 214, 28)},
        {"terrain/lumps/mound1", 40, 30, Mound(16, 9, 40, 30)},
        {"terrain/lumps/mound1_shadow", 40, 14, ShadowOval(40, 14)},
        {"terrain/lumps/mound2", 56, 40, Mound(24, 13, 56, 40)},
        {"terrain/lumps/mound2_shadow", 56, 18, ShadowOval(56, 18)},
    };
    int failures = 0;
    for (const TPicture& picture : pictures)
    {
        const std::filesystem::path path = root / (std::string(picture.name) + ".png");
        std::filesystem::create_directories(path.parent_path());
        if (!Draw(picture.drawing, picture.w, picture.h, path.string()))
        {
            std::fprintf(stderr, "artgen: cannot write %s\n", path.string().c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
