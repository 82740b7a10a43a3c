// itemart: draws the sample content's item pictures (each item's inventory, world and small picture, the
// eggs' pictures, the pets' HUD badges and icons, the unknown item's, the growing stages of crops and
// flowers, the garden's wet patch, seed bump and plot highlight) from a few shapes and writes them as PNG
// files.
//
//   itemart [assets folder]   (default "assets"; pictures go to its "items" and "pets" subfolders)
//
// Shapes are given on a unit square and drawn with 4 x 4 samples a pixel, so the pictures can be remade
// at any time with the same result.

#include "common/pngsheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Channels run from 0 to 255 and alpha is not multiplied into the colour; Draw does that weighting
// itself while it averages samples.
struct TColour
{
    int r, g, b, a;
};

// A shape: a test of a point of the unit square and the colour it paints (later shapes paint over).
struct TShape
{
    // Takes x to the right and y downwards. The outline pass probes up to 0.03 to each side of a
    // sample, so a test must also give a sensible answer for points slightly outside the square.
    std::function<bool(double, double)> inside;
    TColour colour;
};
using TDrawing = std::vector<TShape>;

// The test captures its numbers by value, as the other shape makers do, because it is called long
// after this function has returned.
TShape Disc(double cx, double cy, double r, TColour c)
{
    return {[=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; }, c};
}
// Both radii are divisors, so neither may be zero. A point is inside when its offsets, each scaled
// by its own radius, lie within a unit circle.
TShape Ellipse(double cx, double cy, double rx, double ry, TColour c)
{
    return {[=](double x, double y)
            { return std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2) <= 1.0; },
            c};
}
// r0 is the hole's radius and r1 the outer one, both edges included. Points in the hole fail the
// test, so whatever was painted earlier shows through there.
TShape Ring(double cx, double cy, double r0, double r1, TColour c)
{
    return {[=](double x, double y)
            {
                const double d = std::hypot(x - cx, y - cy);
                return d >= r0 && d <= r1;
            },
            c};
}
TShape Box(double x0, double y0, double x1, double y1, TColour c)
{
    return {[=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }, c};
}
// Takes the corners in order around the outline, in either direction; the last is joined to the
// first, so it need not be repeated. Concave outlines such as the T-shirt work too, and an empty
// list contains no point.
TShape Polygon(std::vector<std::pair<double, double>> points, TColour c)
{
    return {[=](double x, double y)
            {
                // Counts the edges crossed by a ray going right from the point; an odd count means
                // inside. For the ruby's outer diamond at (0.5, 0.5), two edges span that height,
                // at x of about 0.78 and 0.22. Only the first lies to the right, so the flag flips
                // once and ends true.
                bool in = false;
                for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
                {
                    const auto& [xi, yi] = points[i];
                    const auto& [xj, yj] = points[j];
                    // The first half must stay first: it holds only when the edge's ends lie on
                    // different sides of y, which keeps horizontal edges away from the division by
                    // yj - yi. Comparing strictly at both ends also counts a corner shared by a
                    // rising pair of edges once, not twice.
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                        in = !in;
                }
                return in;
            },
            c};
}

const TColour kOutline = {50, 35, 25, 255};

// Each shape gets a dark rim by drawing it first a little larger.
TDrawing WithOutline(const TDrawing& shapes)
{
    TDrawing out;
    for (const TShape& shape : shapes)
    {
        // Copies the test so that the new closure owns it and does not depend on the caller's
        // drawing.
        auto inside = shape.inside;
        out.push_back({[=](double x, double y)
                       {
                           // Moving the point by 0.03 in eight directions, and not at all, grows
                           // the shape by that much. The step is a share of the picture, so the
                           // rim scales with it: about 1.4 pixels at size 48 but only 0.7 at size
                           // 24.
                           for (double dx : {-0.03, 0.0, 0.03})
                               for (double dy : {-0.03, 0.0, 0.03})
                                   if (inside(x + dx, y + dy))
                                       return true;
                           return false;
                       },
                       kOutline});
    }
    out.insert(out.end(), shapes.begin(), shapes.end());
    return out;
}

// Renders the drawing as a square of size x size pixels and returns whether the file was written.
// A folder that cannot be created raises an exception from the filesystem library instead of
// returning false.
bool Draw(const TDrawing& drawing, int size, const std::string& path)
{
    // This list has to outlive the pixel loops, because paint points into it.
    const TDrawing shapes = WithOutline(drawing);
    std::vector<uint32_t> pixels(static_cast<size_t>(size * size), 0u);
    constexpr int kSamples = 4;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px)
        {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                {
                    // Samples sit at the centres of a 4 x 4 grid in the pixel, at 0.125, 0.375,
                    // 0.625 and 0.875 of its width. Dividing by size brings them to the unit
                    // square, so one drawing serves every picture size.
                    const double x = (px + (sx + 0.5) / kSamples) / size;
                    const double y = (py + (sy + 0.5) / kSamples) / size;
                    const TColour* paint = nullptr;
                    // Runs through the whole list without stopping, so the last shape containing
                    // the point wins. It replaces the colour and alpha of those below; shapes are
                    // not blended with each other.
                    for (const TShape& shape : shapes)
                        if (shape.inside(x, y))
                            paint = &shape.colour;
                    if (!paint)
                        continue;
                    // A soft light from the top left.
                    const double shade = 1.1 - 0.3 * (x + y) / 2.0;
                    const double alpha = paint->a / 255.0;
                    // The light factor falls from 1.1 in the top left corner to 0.8 in the bottom
                    // right, so bright channels need the cap at 255. Weighting by alpha keeps
                    // empty samples from darkening the colour at the edges.
                    r += std::min(255.0, paint->r * shade) * alpha;
                    g += std::min(255.0, paint->g * shade) * alpha;
                    b += std::min(255.0, paint->b * shade) * alpha;
                    a += alpha;
                }
            // An untouched pixel stays zero, fully transparent, and the divisions by a below never
            // meet a zero.
            if (a <= 0)
                continue;
            // Adding 0.5 before the cast rounds to nearest. The clamp comes first, so the largest
            // value is 255.5, which still becomes 255 and cannot spill into the neighbouring
            // channel.
            const auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0) + 0.5); };
            // Alpha is averaged over all 16 samples, but the colour only over the covered weight
            // a. With 4 opaque samples a is 4 and alpha is 63.75, stored as 64, while the colour
            // keeps its full strength.
            const uint32_t alpha = byte(255.0 * a / (kSamples * kSamples));
            pixels[static_cast<size_t>(py * size + px)] =
                (alpha << 24) | (byte(r / a) << 16) | (byte(g / a) << 8) | byte(b / a);
        }
    // Opening a file for writing does not create its folders, and each item has a folder of its
    // own, so they are made here first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return TS50::WritePngFile(path, pixels.data(), size, size);
}

// The stem starts above the body and ends at 0.3, below the body's top at 0.24, so the two join
// without a gap.
TDrawing Fruit(TColour skin)
{
    return {Disc(0.5, 0.56, 0.32, skin), Box(0.48, 0.14, 0.53, 0.3, {110, 75, 40, 255}),
            Ellipse(0.64, 0.2, 0.12, 0.06, {80, 160, 60, 255}), Disc(0.38, 0.45, 0.07, {255, 255, 255, 120})};
}
// The stem comes first so that the petals cover its upper end. The petals' centres are 0.17 apart,
// less than two petal radii, so neighbours overlap into a closed ring.
TDrawing Flower(TColour petal)
{
    TDrawing d = {Box(0.47, 0.5, 0.53, 0.92, {70, 140, 60, 255})};
    for (int i = 0; i < 6; ++i)
    {
        const double angle = i * 3.14159265 / 3.0;
        d.push_back(Disc(0.5 + 0.17 * std::cos(angle), 0.38 + 0.17 * std::sin(angle), 0.12, petal));
    }
    // Comes last to fill the middle: the petals stop 0.05 short of the centre, and this disc of
    // radius 0.1 covers that gap and their inner ends.
    d.push_back(Disc(0.5, 0.38, 0.1, {250, 200, 50, 255}));
    return d;
}
// The shell must stay first, as the spots are painted over it.
TDrawing Egg(TColour shell, TColour spots)
{
    return {Ellipse(0.5, 0.55, 0.28, 0.36, shell), Disc(0.4, 0.45, 0.06, spots), Disc(0.6, 0.62, 0.07, spots),
            Disc(0.55, 0.35, 0.04, spots)};
}

// A pet's face for its HUD badge and its icon: ears of the species' kind, eyes and a nose.
enum class EEars
{
    kPointed,
    kLong,
    // Chooses more than the ears: PetFace also gives this kind pale discs around larger eyes, and
    // a beak instead of a round nose.
    kTufts
};
// Built from back to front: ears, head, muzzle, nose or beak, then eyes. Left and right parts
// mirror each other about x = 0.5, so a change to one side needs x replaced by 1 - x on the other.
TDrawing PetFace(TColour fur, TColour inner, EEars ears)
{
    TDrawing d;
    if (ears == EEars::kPointed)
    {
        d.push_back(Polygon({{0.2, 0.45}, {0.25, 0.1}, {0.45, 0.3}}, fur));
        d.push_back(Polygon({{0.8, 0.45}, {0.75, 0.1}, {0.55, 0.3}}, fur));
        d.push_back(Polygon({{0.26, 0.36}, {0.28, 0.18}, {0.4, 0.3}}, inner));
        d.push_back(Polygon({{0.74, 0.36}, {0.72, 0.18}, {0.6, 0.3}}, inner));
    }
    else if (ears == EEars::kLong)
    {
        d.push_back(Ellipse(0.36, 0.22, 0.07, 0.2, fur));
        d.push_back(Ellipse(0.64, 0.22, 0.07, 0.2, fur));
        d.push_back(Ellipse(0.36, 0.24, 0.035, 0.14, inner));
        d.push_back(Ellipse(0.64, 0.24, 0.035, 0.14, inner));
    }
    else
    {
        d.push_back(Polygon({{0.22, 0.4}, {0.2, 0.12}, {0.4, 0.3}}, fur));
        d.push_back(Polygon({{0.78, 0.4}, {0.8, 0.12}, {0.6, 0.3}}, fur));
    }
    // Follows the ears so that it hides their lower ends; its top is at 0.28, while the pointed
    // ears reach down to 0.45.
    d.push_back(Ellipse(0.5, 0.58, 0.32, 0.3, fur));
    d.push_back(Ellipse(0.5, 0.7, 0.18, 0.12, inner));
    const TColour eye = {30, 25, 20, 255};
    const double eyeSize = ears == EEars::kTufts ? 0.08 : 0.045;
    if (ears == EEars::kTufts)
    {
        d.push_back(Disc(0.38, 0.52, 0.11, {250, 240, 200, 255}));
        d.push_back(Disc(0.62, 0.52, 0.11, {250, 240, 200, 255}));
        d.push_back(Polygon({{0.45, 0.62}, {0.55, 0.62}, {0.5, 0.74}}, {230, 160, 40, 255}));
    }
    else
        d.push_back(Disc(0.5, 0.65, 0.035, {200, 90, 110, 255}));
    // The eyes share their centres with the pale discs and must follow them. At radius 0.08 over
    // 0.11 they leave a pale ring 0.03 wide.
    d.push_back(Disc(0.38, 0.52, eyeSize, eye));
    d.push_back(Disc(0.62, 0.52, eyeSize, eye));
    return d;
}

struct TItemArt
{
    // Becomes the item's folder name under "items", so it must be usable in a path.
    std::string name;
    TDrawing drawing;
};
} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "assets";
    const std::vector<TItemArt> items = {
        {"carrot",
         {Polygon({{0.35, 0.3}, {0.65, 0.3}, {0.5, 0.92}}, {240, 130, 40, 255}),
          Polygon({{0.5, 0.3}, {0.35, 0.08}, {0.45, 0.1}, {0.5, 0.25}, {0.6, 0.06}, {0.65, 0.12}},
                  {80, 170, 60, 255})}},
        {"pumpkin",
         {Ellipse(0.5, 0.6, 0.38, 0.3, {235, 130, 30, 255}),
          Ellipse(0.5, 0.6, 0.12, 0.3, {250, 160, 60, 255}), Box(0.46, 0.2, 0.54, 0.34, {90, 120, 50, 255})}},
        {"apple", Fruit({215, 40, 40, 255})},
        {"iron",
         {Polygon({{0.2, 0.6}, {0.3, 0.35}, {0.55, 0.25}, {0.8, 0.4}, {0.82, 0.68}, {0.55, 0.8}, {0.3, 0.78}},
                  {140, 140, 150, 255}),
          Disc(0.45, 0.45, 0.06, {200, 200, 210, 255})}},
        {"ruby",
         {Polygon({{0.5, 0.15}, {0.82, 0.45}, {0.5, 0.88}, {0.18, 0.45}}, {200, 20, 60, 255}),
          Polygon({{0.5, 0.15}, {0.62, 0.45}, {0.5, 0.88}, {0.38, 0.45}}, {240, 70, 110, 255})}},
        {"honey",
         {Box(0.25, 0.3, 0.75, 0.88, {235, 170, 40, 255}), Box(0.22, 0.2, 0.78, 0.32, {150, 90, 50, 255}),
          Box(0.32, 0.5, 0.68, 0.68, {250, 240, 210, 255})}},
        {"daisyseed",
         {Box(0.22, 0.12, 0.78, 0.88, {225, 200, 150, 255}), Disc(0.5, 0.45, 0.16, {250, 250, 250, 255}),
          Disc(0.5, 0.45, 0.06, {250, 200, 50, 255})}},
        {"daisy", Flower({250, 250, 250, 255})},
        {"tulip",
         {Box(0.47, 0.5, 0.53, 0.92, {70, 140, 60, 255}),
          Polygon({{0.3, 0.2}, {0.4, 0.32}, {0.5, 0.16}, {0.6, 0.32}, {0.7, 0.2}, {0.68, 0.5}, {0.32, 0.5}},
                  {220, 50, 70, 255})}},
        {"oldkey",
         {Ring(0.32, 0.5, 0.09, 0.18, {200, 170, 70, 255}), Box(0.48, 0.46, 0.88, 0.54, {200, 170, 70, 255}),
          Box(0.76, 0.54, 0.82, 0.66, {200, 170, 70, 255})}},
        {"applepie",
         {Ellipse(0.5, 0.6, 0.4, 0.22, {210, 160, 90, 255}),
          Ellipse(0.5, 0.55, 0.34, 0.16, {230, 190, 120, 255}),
          Box(0.3, 0.52, 0.7, 0.56, {170, 110, 60, 255})}},
        {"redcollar",
         {Ring(0.5, 0.5, 0.26, 0.36, {200, 40, 40, 255}), Disc(0.5, 0.86, 0.08, {240, 200, 60, 255})}},
        {"top_tshirt_blue",
         {Polygon({{0.3, 0.15},
                   {0.7, 0.15},
                   {0.92, 0.35},
                   {0.8, 0.48},
                   {0.72, 0.4},
                   {0.72, 0.88},
                   {0.28, 0.88},
                   {0.28, 0.4},
                   {0.2, 0.48},
                   {0.08, 0.35}},
                  {60, 110, 210, 255})}},
        {"held_bouquet_daisy",
         {Polygon({{0.38, 0.5}, {0.62, 0.5}, {0.54, 0.92}, {0.46, 0.92}}, {70, 140, 60, 255}),
          Disc(0.35, 0.35, 0.13, {250, 250, 250, 255}), Disc(0.65, 0.35, 0.13, {250, 250, 250, 255}),
          Disc(0.5, 0.22, 0.13, {220, 50, 70, 255}), Disc(0.35, 0.35, 0.05, {250, 200, 50, 255}),
          Disc(0.65, 0.35, 0.05, {250, 200, 50, 255})}},
        {"unknown",
         {Disc(0.5, 0.5, 0.36, {170, 170, 170, 255}), Ring(0.5, 0.4, 0.08, 0.16, {90, 90, 90, 255}),
          Box(0.46, 0.52, 0.54, 0.64, {90, 90, 90, 255}), Disc(0.5, 0.74, 0.05, {90, 90, 90, 255})}},
    };
    // Gathers the result of every picture. Draw stands to the left of && throughout, so a failed
    // write does not keep the later pictures from being tried.
    bool ok = true;
    for (const TItemArt& item : items)
    {
        const std::string base = folder + "/items/" + item.name + "/";
        ok = Draw(item.drawing, 48, base + "inventory.png") && ok;
        // The placeholder gets an inventory picture only.
        if (item.name == "unknown")
            continue;
        // Each size is sampled afresh from the shapes, not scaled down from the larger picture.
        ok = Draw(item.drawing, 32, base + "world.png") && ok;
        ok = Draw(item.drawing, 24, base + "small.png") && ok;
    }
    // Growing stages: "seed" and "sprout" while growing, "harvest" when ripe, "shadow" under the plant.
    const TColour leaf = {80, 170, 60, 255};
    // One sprout serves all the plants; its stem runs to 0.98, almost the bottom edge of the
    // picture.
    const TDrawing sprout = {Box(0.47, 0.45, 0.53, 0.98, leaf), Ellipse(0.36, 0.55, 0.14, 0.06, leaf),
                             Ellipse(0.64, 0.45, 0.14, 0.06, leaf)};
    const TDrawing shadow = {Ellipse(0.5, 0.5, 0.45, 0.2, {0, 0, 0, 90})};
    struct TStages
    {
        // Matches a name in the item list above, so the stages land beside that item's other
        // pictures; the file names differ and nothing is overwritten.
        std::string name;
        TDrawing seed, harvest;
    };
    const std::vector<TStages> stages = {
        {"carrot",
         {Ellipse(0.5, 0.85, 0.3, 0.12, {120, 85, 50, 255}), Box(0.47, 0.6, 0.53, 0.8, leaf)},
         {Polygon({{0.38, 0.55}, {0.62, 0.55}, {0.5, 0.98}}, {240, 130, 40, 255}),
          Polygon({{0.5, 0.55}, {0.25, 0.1}, {0.4, 0.12}, {0.5, 0.45}, {0.62, 0.05}, {0.72, 0.15}}, leaf)}},
        {"pumpkin",
         {Ellipse(0.5, 0.85, 0.3, 0.12, {120, 85, 50, 255}), Disc(0.5, 0.7, 0.1, {235, 130, 30, 255})},
         {Ellipse(0.5, 0.72, 0.4, 0.26, {235, 130, 30, 255}), Box(0.47, 0.3, 0.53, 0.48, leaf)}},
        {"daisy",
         {Ellipse(0.5, 0.85, 0.25, 0.1, {120, 85, 50, 255}), Disc(0.5, 0.7, 0.08, {250, 250, 250, 255})},
         Flower({250, 250, 250, 255})},
        {"tulip",
         {Ellipse(0.5, 0.85, 0.25, 0.1, {120, 85, 50, 255}), Disc(0.5, 0.7, 0.08, {220, 50, 70, 255})},
         {Box(0.47, 0.45, 0.53, 0.98, leaf),
          Polygon(
              {{0.3, 0.15}, {0.4, 0.27}, {0.5, 0.11}, {0.6, 0.27}, {0.7, 0.15}, {0.68, 0.45}, {0.32, 0.45}},
              {220, 50, 70, 255})}},
    };
    for (const TStages& plant : stages)
    {
        const std::string base = folder + "/items/" + plant.name + "/";
        ok = Draw(plant.seed, 24, base + "seed.png") && ok;
        ok = Draw(sprout, 32, base + "sprout.png") && ok;
        ok = Draw(plant.harvest, 48, base + "harvest.png") && ok;
        ok = Draw(shadow, 32, base + "shadow.png") && ok;
    }
    ok = Draw({Ellipse(0.5, 0.5, 0.48, 0.3, {60, 45, 40, 150})}, 48, folder + "/plants/wet.png") && ok;
    ok = Draw({Ellipse(0.5, 0.7, 0.4, 0.22, {130, 95, 60, 255})}, 32, folder + "/plants/seedbump.png") && ok;
    // The plot highlight: the plot's diamond in a light wash.
    ok = Draw({Polygon({{0.0, 0.5}, {0.5, 0.25}, {1.0, 0.5}, {0.5, 0.75}}, {255, 255, 220, 110})}, 64,
              folder + "/ui/farm_highlight.png") &&
         ok;
    // Eggs are pictured under "pets/", one per species and the default for the others.
    ok = Draw(Egg({245, 235, 215, 255}, {200, 140, 90, 255}), 48, folder + "/pets/cat_egg.png") && ok;
    // The eggs share one shape and differ only in their shell and spot colours.
    ok = Draw(Egg({250, 250, 245, 255}, {170, 190, 220, 255}), 48, folder + "/pets/rabbit_egg.png") && ok;
    ok = Draw(Egg({235, 230, 220, 255}, {190, 190, 190, 255}), 48, folder + "/pets/default_egg.png") && ok;
    ok = Draw(Egg({225, 205, 170, 255}, {120, 95, 70, 255}), 48, folder + "/pets/owl_egg.png") && ok;
    // Each species' HUD badge and its icon.
    struct TPetArt
    {
        std::string name;
        TDrawing face;
    };
    // The name begins both file names. A species added here gets a badge and an icon, but its egg
    // needs its own line above.
    const std::vector<TPetArt> pets = {
        {"cat", PetFace({215, 140, 70, 255}, {245, 215, 180, 255}, EEars::kPointed)},
        {"rabbit", PetFace({190, 180, 170, 255}, {245, 200, 205, 255}, EEars::kLong)},
        {"owl", PetFace({150, 110, 75, 255}, {220, 195, 160, 255}, EEars::kTufts)},
    };
    for (const TPetArt& pet : pets)
    {
        ok = Draw(pet.face, 64, folder + "/pets/" + pet.name + "_hud.png") && ok;
        ok = Draw(pet.face, 96, folder + "/pets/" + pet.name + "_icon.png") && ok;
    }
    // The exit code is 1 if even one picture could not be written, so a calling script can notice.
    return ok ? 0 : 1;
}
