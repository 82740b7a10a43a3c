// The game's shared free helpers.
#include "common/gameutils.h"

#include "core/app/engineapp.h"
#include "core/base/matrix.h"
#include "core/files/fileindex.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/render/rendertypes.h"

#include <algorithm>
#include <cmath>

using namespace TS50;

// Stateless helpers for image files, rectangles, headings, random choice and colour mixing. The
// random helpers without a generator parameter draw from the application's generator, so their
// draws advance the sequence for its other users; without an application a 0 stands in for the
// number. LerpColorHsv converts both colours with RgbToHsv, mixes them and converts back with
// HsvToRgb.
bool ImageFileExists(const TSharedString& name)
{
    for (const char* extension : {".png", ".jpg", ".jp2"})
        if (FileExists(name + extension))
            return true;
    return false;
}

bool HasImageExtension(const TSharedString& name)
{
    for (const char* extension : {".jpg", ".png", ".jp2"})
        if (name.Find(extension) >= 0)
            return true;
    return false;
}

void ScaleRectAboutCenter(TRect& rect, float factor)
{
    const int w = rect.Width();
    const int h = rect.Height();
    const int cx = rect.left + w / 2;
    const int cy = rect.top + h / 2;
    // Half sizes are cut to whole pixels: 0 to 10 scaled by 1.5 has its centre at 5 and dx 7, and
    // becomes -2 to 12.
    const int dx = static_cast<int>((w / 2.0) * factor);
    const int dy = static_cast<int>((h / 2.0) * factor);
    rect = TRect(cx - dx, cy - dy, cx + dx, cy + dy);
}

uint32_t RandomBelow(uint32_t n)
{
    TEngineApp* app = TEngineApp::Get();
    return n && app ? app->Random() % n : 0u;
}

float GetHeadingAngle(const TVec2& direction)
{
    // The single-precision values of pi / 2 and pi.
    constexpr double kHalfPi = 1.5707963705062866;
    constexpr float kPi = 3.1415927f;
    // An x of 0 is handled apart: the formula would give -pi for (0, -1) instead of pi, and -pi/2
    // for the zero vector, which gets 0 here.
    if (direction.x != 0.0f)
        return static_cast<float>(std::atan2(direction.y, direction.x) - kHalfPi);
    return direction.y < 0.0f ? kPi : 0.0f;
}

int PickWeightedIndex(const std::vector<int>& weights)
{
    if (weights.empty())
        return 0;
    int sum = 0;
    for (int weight : weights)
        sum += weight;
    if (sum <= 0)
        return 0;
    TEngineApp* app = TEngineApp::Get();
    const uint32_t r = (app ? app->Random() : 0u) % static_cast<uint32_t>(sum);
    int accumulated = 0;
    for (size_t i = 0; i < weights.size(); ++i)
    {
        // Weights {1, 0, 3} sum to 4: r 0 gives index 0, r 1 to 3 give index 2, and the 0 weight
        // is never picked.
        if (weights[i] > 0 && static_cast<int64_t>(r) < static_cast<int64_t>(accumulated) + weights[i])
            return static_cast<int>(i);
        accumulated += weights[i];
    }
    return 0;
}

void DrawColorQuad(const TVec2& corner, float x2, float y2, const TColor& color)
{
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer)
        return;
    // Only a 2D pass opened here is closed below; one the caller already has open stays open.
    const bool began = !renderer->IsIn2d() && renderer->Begin2d();
    TVec2 corners[4] = {TVec2(0.0f, 0.0f), TVec2(x2 - corner.x, 0.0f), TVec2(x2 - corner.x, y2 - corner.y),
                        TVec2(0.0f, y2 - corner.y)};
    const TVec2 uv[2] = {TVec2(0.0f, 0.0f), TVec2(1.0f, 1.0f)};
    TColoredVertex vertices[4];
    BuildSpriteQuad(corner, vertices, corners, uv, TMat3(), color.a, color);
    SetDefaultEffectTexture(nullptr);
    renderer->DrawVertices(kPrimTriangleFan, TVertexSet(vertices, 4));
    if (began)
        renderer->End2d();
}

TVec3 RgbToHsv(const TVec3& rgb)
{
    const float r = rgb.x, g = rgb.y, b = rgb.z;
    const float max = std::max(r, std::max(g, b));
    const float min = std::min(r, std::min(g, b));
    float h = 0.0f;
    if (max != min)
    {
        const float range = max - min;
        if (r >= g && r >= b)
            h = (g - b) / range * 0.16666667f;
        else if (g >= r && g >= b)
            h = (b - r) / range * 0.16666667f + 0.33333334f;
        else
            h = (r - g) / range * 0.16666667f + 0.6666667f;
    }
    const float s = max == 0.0f ? 0.0f : 1.0f - min / max;
    // When red is largest and blue exceeds green the hue is negative and is moved up by whole
    // turns: magenta (1, 0, 1) gives -1/6 and ends as 5/6.
    if (h < 0.0f)
        h += static_cast<float>(static_cast<int>(-h)) + 1.0f;
    h -= static_cast<float>(static_cast<int>(h));
    return TVec3(h, s, max);
}

TColor HsvToRgb(const TVec3& hsv)
{
    const float h = hsv.x, s = hsv.y, v = hsv.z;
    // The hue circle has six sectors; i is the sector and f the place inside it. Hue 0.5 with s
    // and v 1 gives i 3, f 0, p 0 and q 1, which is cyan (0, 1, 1).
    const float scaled = h * 6.0f;
    int i = static_cast<int>(scaled);
    // A hue of 1 or more starts the circle again: its fraction is taken from the sector it lands in, so
    // no component leaves [0, v].
    float f = scaled - static_cast<float>(i);
    if (i >= 6)
        i = 0;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - f * s) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    switch (i)
    {
    case 0:
        return TColor(v, t, p, 1.0f);
    case 1:
        return TColor(q, v, p, 1.0f);
    case 2:
        return TColor(p, v, t, 1.0f);
    case 3:
        return TColor(p, q, v, 1.0f);
    case 4:
        return TColor(t, p, v, 1.0f);
    default:
        return TColor(v, p, q, 1.0f);
    }
}

TColor LerpColorHsv(const TColor& a, const TColor& b, float t)
{
    const TVec3 ha = RgbToHsv(TVec3(a.r, a.g, a.b));
    const TVec3 hb = RgbToHsv(TVec3(b.r, b.g, b.b));
    const TVec3 mixed(ha.x + (hb.x - ha.x) * t, ha.y + (hb.y - ha.y) * t, ha.z + (hb.z - ha.z) * t);
    TColor result = HsvToRgb(mixed);
    result.a = a.a + (b.a - a.a) * t;
    return result;
}

double RandomReal53(uint32_t a, uint32_t b)
{
    // 27 bits of a and 26 bits of b form one whole number below 2^53, which is divided by 2^53, so
    // the result never reaches 1.
    return ((a >> 5) * 67108864.0 + (b >> 6)) * (1.0 / 9007199254740992.0);
}

double RandomReal53()
{
    TEngineApp* app = TEngineApp::Get();
    if (!app)
        return 0.0;
    // Separate statements fix which number is drawn first; C++ does not fix the order in which a
    // call's arguments are evaluated.
    const uint32_t a = app->Random();
    const uint32_t b = app->Random();
    return RandomReal53(a, b);
}

int RandomInt(int lo, int hi)
{
    // The real number is below 1, so hi is the largest result: for 1 to 6, 0.5 gives 1 + 3 = 4 and
    // 0.99 gives 1 + 5 = 6.
    return lo + static_cast<int>(RandomReal53() * (hi - lo + 1));
}

int RandomInt(TMersenneTwister& generator, int lo, int hi)
{
    const uint32_t a = generator.Next();
    const uint32_t b = generator.Next();
    return lo + static_cast<int>(RandomReal53(a, b) * (hi - lo + 1));
}
