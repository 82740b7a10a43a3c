// 3D figures among the 2D sprites: a frame of 20 model sprites of about 3,000 skinned triangles each on the
// software device clearing the whole depth target, the rectangle under each sprite or nothing per sprite; the
// depth handling of one sprite alone, with a depth generation counter beside the clears; a four-layer
// 512 x 512 texture compose, an integer blend checked against its float one; and rebuilding 100 composed
// stacks after a device reset.
#include "core/app/engineapp.h"
#include "core/render/renderer.h"
#include "platform/graphics/headlesspresenter.h"
#include "support/headlessengine.h"
#include "support/programfolder.h"
#include "world/model/animatedmodelsprite.h"
#include "world/model/camerasettings.h"
#include "world/model/modelcache.h"
#include "world/model/texturemanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
namespace fs = std::filesystem;

// A grid of 39 x 39 quads (3,042 triangles), 1.6 m tall, skinned to four stacked joints.
std::string FigureDocument()
{
    const int n = 39;
    std::string positions, uvs, vcount, v, p, joints, binds;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
        {
            positions += std::to_string(x * 1.5 - 30) + " " + std::to_string(y * 4) + " " +
                         std::to_string((x % 2) * 3) + " ";
            uvs += std::to_string(x / float(n)) + " " + std::to_string(y / float(n)) + " ";
            vcount += "1 ";
            v += std::to_string(std::min(3, y / 10)) + " 0 ";
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            for (int corner : {a, b, d, a, d, c})
                p += std::to_string(corner) + " " + std::to_string(corner) + " ";
        }
    for (int j = 0; j < 4; ++j)
    {
        joints += "<node type=\"JOINT\" sid=\"j" + std::to_string(j) + "\" name=\"joint" + std::to_string(j) +
                  "\"><matrix>1 0 0 0 0 1 0 " + std::to_string(j ? 40 : 0) + " 0 0 1 0 0 0 0 1</matrix>";
        binds += "1 0 0 0 0 1 0 " + std::to_string(-j * 40) + " 0 0 1 0 0 0 0 1 ";
    }
    for (int j = 0; j < 4; ++j)
        joints += "</node>";
    const int corners = (n + 1) * (n + 1);
    return "<COLLADA><asset><unit meter=\"0.01\"/></asset><library_visual_scenes><visual_scene>" + joints +
           "</visual_scene></library_visual_scenes><library_controllers><controller><skin source=\"#figure\">"
           "<source id=\"s-joints\"><Name_array>j0 j1 j2 j3</Name_array></source><source id=\"s-bind_poses\">"
           "<float_array count=\"64\">" +
           binds +
           "</float_array></source><source id=\"s-weights\">"
           "<float_array count=\"1\">1</float_array></source><vertex_weights count=\"" +
           std::to_string(corners) + "\"><vcount>" + vcount + "</vcount><v>" + v +
           "</v></vertex_weights></skin></controller>"
           "</library_controllers><library_geometries><geometry id=\"figure\"><mesh><source "
           "name=\"position\">"
           "<float_array count=\"" +
           std::to_string(corners * 3) + "\">" + positions +
           "</float_array></source>"
           "<source name=\"map1\"><float_array count=\"" +
           std::to_string(corners * 2) + "\">" + uvs + "</float_array></source><triangles count=\"" +
           std::to_string(2 * n * n) +
           "\"><input "
           "semantic=\"VERTEX\" offset=\"0\"/><input semantic=\"TEXCOORD\" offset=\"1\"/><p>" +
           p + "</p></triangles></mesh></geometry></library_geometries></COLLADA>";
}

// A headless engine with a device, in a program folder holding the figure, its animation and four 512 x 512
// layer pictures.
class TFigureFixture
{
public:
    TFigureFixture() : m_folder("vt_figurebench")
    {
        m_folder.Enter();
        const fs::path assets = m_folder.Root() / "assets";
        fs::create_directories(assets / "3d");
        std::ofstream(assets / "3d/figure.dae") << FigureDocument();
        std::vector<uint32_t> pixels(512 * 512);
        for (int layer = 0; layer < 4; ++layer)
        {
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = (layer > 0 && (i / 7) % 3 == 0)
                                ? 0u
                                : (0xC0000000u | (uint32_t(i * (layer + 3)) & 0xFFFFFFu));
            GfxWritePng((assets / ("3d/layer" + std::to_string(layer) + ".png")).string(), pixels.data(), 512,
                        512, 512, true);
        }
        std::ofstream(assets / "3d/camera.xml")
            << "<camera><z>8</z><yaw>180</yaw><pitch>10</pitch><fov>40</fov><near>5.729578</near>"
               "<far>5729.578</far></camera>";
        fs::current_path(m_folder.Root());
        m_engine.Start();
        m_engine.platform->RegisterFrameworkCallbacks();
        m_engine.app->CreateScreen(800, 600, false, false, 0);
        m_engine.renderer->PushViewport(TRect(0, 0, 800, 600));
        m_camera.Load("3d/camera.xml");
    }
    ~TFigureFixture()
    {
        TModelCache::Destroy();
        TTextureManager::Destroy();
        m_engine.Stop();
        m_folder.Leave();
    }
    TRenderer* Renderer() const { return m_engine.renderer; }
    TCameraSettings* Camera() { return &m_camera; }

private:
    testsupport::TProgramFolder m_folder;
    testsupport::THeadlessEngine m_engine;
    TCameraSettings m_camera;
};

TFigureFixture& Fixture()
{
    static TFigureFixture fixture;
    return fixture;
}

void DrawFigures(benchmark::State& state, TClearDepth clearDepth)
{
    TFigureFixture& fixture = Fixture();
    std::vector<std::shared_ptr<TAnimatedModelSprite>> figures;
    for (int i = 0; i < 20; ++i)
    {
        auto sprite = TAnimatedModelSprite::Create(i, "3d/figure");
        sprite->SetCamera(fixture.Camera());
        sprite->SetClearDepth(clearDepth);
        sprite->GetModel()->AddMesh("3d/figure", nullptr, nullptr, 0);
        SetSpritePosition(sprite.get(), TVec2(float(60 + (i % 10) * 75), float(250 + (i / 10) * 250)));
        figures.push_back(sprite);
    }
    TRenderer* renderer = fixture.Renderer();
    for (auto _ : state)
    {
        ModelTrianglesDrawn = 0;
        renderer->BeginDraw();
        renderer->Begin2d();
        for (const auto& figure : figures)
            figure->Draw(TDrawParams(), -1);
        renderer->End2d();
        renderer->EndDraw();
    }
    state.counters["triangles"] = float(ModelTrianglesDrawn);
    state.SetLabel(clearDepth == kClearDepthWhole ? "clearing the whole depth target per sprite"
                   : clearDepth == kClearDepthUnder
                       ? "clearing the rectangle under each sprite; target <= 8 ms"
                       : "no depth clear between sprites");
}
void BM_TwentyFiguresClearDepth(benchmark::State& state)
{
    DrawFigures(state, kClearDepthWhole);
}
void BM_TwentyFiguresClearUnder(benchmark::State& state)
{
    DrawFigures(state, kClearDepthUnder);
}
void BM_TwentyFiguresNoDepthClear(benchmark::State& state)
{
    DrawFigures(state, kClearDepthNone);
}
BENCHMARK(BM_TwentyFiguresClearDepth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwentyFiguresClearUnder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwentyFiguresNoDepthClear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComposeFourLayers512(benchmark::State& state)
{
    Fixture();
    const std::vector<TSharedString> names = {"3d/layer0.png", "3d/layer1.png", "3d/layer2.png",
                                              "3d/layer3.png"};
    const std::vector<TColor> tints = {TColor(0.8f, 0.6f, 0.5f, 1), TColor(0.2f, 0.4f, 0.9f, 1),
                                       TColor(-1, 0, 0, 1), TColor(0.5f, 0.9f, 0.1f, 1)};
    TTexturePtr held;
    TTextureManager::Get()->ComposeLayers(held, names, tints, false);
    for (auto _ : state)
        TTextureManager::Get()->ComposeLayers(held, names, tints, true);
    state.SetLabel("target <= 15 ms");
}
BENCHMARK(BM_ComposeFourLayers512)->Unit(benchmark::kMillisecond);

void BM_RebuildAllHundredStacks(benchmark::State& state)
{
    Fixture();
    std::vector<TTexturePtr> held(100);
    for (int i = 0; i < 100; ++i)
    {
        const std::vector<TSharedString> names = {"3d/layer0.png", "3d/layer1.png", "3d/layer2.png",
                                                  "3d/layer3.png"};
        const std::vector<TColor> tints = {TColor(0.01f * float(i), 0.5f, 0.5f, 1),
                                           TColor(0.3f, 0.3f, 0.3f, 1), TColor(-1, 0, 0, 1),
                                           TColor(0.5f, 0.01f * float(i), 0.1f, 1)};
        TTextureManager::Get()->ComposeLayers(held[size_t(i)], names, tints, false);
    }
    for (auto _ : state)
        TTextureManager::Get()->RebuildAll();
    state.SetLabel("100 four-layer 512 x 512 stacks, target <= 1.5 s");
}
BENCHMARK(BM_RebuildAllHundredStacks)->Unit(benchmark::kMillisecond)->Iterations(2);
// The depth handling of 20 sprites in one frame, without drawing them: arg 0 clears the whole 800 x 600
// target per sprite (480k depth writes), arg 1 the projected rectangle of a figure-sized box (80 x 220 pixels
// with the identity transforms set here), arg 2 nothing (the frame alone, to subtract). The device works
// through its commands by the frame's end, so the frame is what is timed.
void BM_DepthHandlingTwentySprites(benchmark::State& state)
{
    TRenderer* renderer = Fixture().Renderer();
    const TMat4 identity;
    // x = (p.x + 1) * 400, y = (1 - p.y) * 300 on the 800 x 600 viewport.
    const TVec3 low(-0.85f, -0.3f, 0.2f), high(-0.65f, 0.433f, 0.8f);
    for (auto _ : state)
    {
        renderer->BeginDraw();
        renderer->SetWorldTransform(identity);
        renderer->SetViewTransform(identity);
        renderer->SetProjectionTransform(identity);
        for (int sprite = 0; sprite < 20; ++sprite)
        {
            if (state.range(0) == 0)
                renderer->ClearDepth(1.0f);
            else if (state.range(0) == 1)
                renderer->ClearDepthUnder(1.0f, low, high);
        }
        renderer->EndDraw();
    }
    static const char* const kLabels[] = {"whole target per sprite",
                                          "rectangle per sprite; target <= 0.1 ms each",
                                          "no clear: the frame alone"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_DepthHandlingTwentySprites)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The same pixels of one sprite (80 x 220 of an 800 x 600 depth target) depth-tested and written as a
// raster pass would, after arg 0: clearing the whole target, arg 1: clearing the rectangle, arg 2: a depth
// generation counter instead of a clear (each depth carries the generation that wrote it; an older one
// reads as the far plane), so the clear is one increment and every test one compare more.
void BM_DepthGenerationCounter(benchmark::State& state)
{
    const int width = 800, height = 600, left = 60, top = 150, w = 80, h = 220;
    std::vector<float> depth(size_t(width) * size_t(height), 1.0f);
    std::vector<uint32_t> generation(depth.size(), 0);
    uint32_t current = 0;
    int written = 0;
    for (auto _ : state)
    {
        const int mode = int(state.range(0));
        if (mode == 0)
            std::fill(depth.begin(), depth.end(), 1.0f);
        else if (mode == 1)
            for (int y = top; y < top + h; ++y)
                std::fill_n(depth.begin() + y * width + left, w, 1.0f);
        else
            ++current;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
            {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                const float z = 0.5f + 0.001f * float((x + y) & 63);
                const float stored = mode == 2 && generation[i] != current ? 1.0f : depth[i];
                if (z < stored)
                {
                    depth[i] = z;
                    if (mode == 2)
                        generation[i] = current;
                    ++written;
                }
            }
        benchmark::DoNotOptimize(written);
    }
    static const char* const kLabels[] = {"whole clear, then the pixels", "rectangle clear, then the pixels",
                                          "generation counter, the pixels with one more compare"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_DepthGenerationCounter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Whether an integer blend could stand in for the float one the layer compose uses: both blends of every
// (source, alpha, destination) byte triple for an opaque destination; counts the channels where the
// integer result differs. The compose keeps the float blend unless the count is 0.
void BM_IntegerBlendAgainstFloat(benchmark::State& state)
{
    long differing = 0;
    for (auto _ : state)
    {
        differing = 0;
        for (int a = 1; a < 256; ++a)
            for (int s = 0; s < 256; ++s)
                for (int d = 0; d < 256; d += 5)
                {
                    const float sa = float(a) / 255.0f;
                    const float f = (1.0f - sa) * (float(d) / 255.0f) + sa * (float(s) / 255.0f);
                    const int byFloat = int(std::min(255.0f, f * 255.0f));
                    const int byInteger = (d * (255 - a) + s * a) / 255;
                    differing += byFloat != byInteger;
                }
        benchmark::DoNotOptimize(differing);
    }
    state.counters["differing"] = double(differing);
    state.counters["of"] = 255.0 * 256.0 * 52.0;
    state.SetLabel("channels where (d (255 - a) + s a) / 255 differs from the float blend");
}
BENCHMARK(BM_IntegerBlendAgainstFloat)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
