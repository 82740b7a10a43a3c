// The level's ground: rebuilding the draw lists of 1200 visible tiles, rastering them through the software
// device against one sprite per tile, relayering 1000 objects a frame against a sort per change, and loading
// a 128 x 128 level with 60 tile pictures and 100 overlays (and its atlas alone).
#include "core/app/engineapp.h"
#include "core/render/renderer.h"
#include "platform/graphics/headlesspresenter.h"
#include "support/headlessengine.h"
#include "support/programfolder.h"
#include "world/delayedsortsprite.h"
#include "world/terrainpathing.h"
#include "world/tileengine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
namespace fs = std::filesystem;

// A headless engine with a device, in a program folder whose assets hold a 128 x 128 level of 60 tile
// pictures and 100 overlays.
class TGroundFixture
{
public:
    TGroundFixture() : m_folder("vt_groundbench")
    {
        m_folder.Enter();
        const fs::path assets = m_folder.Root() / "assets";
        fs::create_directories(assets / "terrain/tiles");
        fs::create_directories(assets / "terrain/overlays");
        fs::create_directories(assets / "levels/bench");
        std::vector<uint32_t> tile(64 * 32), rock(48 * 40);
        std::string files;
        for (int i = 0; i < 60; ++i)
        {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 64; ++x)
                {
                    const bool inside =
                        std::abs(x * 2 + 1 - 64) / 64.0 + std::abs(y * 2 + 1 - 32) / 32.0 <= 1.0;
                    tile[size_t(y) * 64 + x] = inside ? 0xFF000000u | uint32_t(i * 4) << 16 | 0x8040u : 0u;
                }
            const std::string name = "terrain/tiles/t" + std::to_string(i) + ".png";
            GfxWritePng((assets / name).string(), tile.data(), 64, 32, 64, true);
            files += "<f>" + name + "</f>";
        }
        for (size_t i = 0; i < rock.size(); ++i)
            rock[i] = (i % 48 > 6 && i / 48 > 8) ? 0xFF808080u : 0u;
        GfxWritePng((assets / "terrain/overlays/rock.png").string(), rock.data(), 48, 40, 48, true);
        std::ofstream(assets / "terrain/pathing.xml")
            << "<tiles><blocked><tile>water</tile><edge>water</edge><overlay "
               "height=\"0.5\">rock</overlay></blocked>"
               "</tiles>";
        std::string grid, layers, textures, overlays;
        for (int r = 0; r < 128; ++r)
        {
            for (int e = 0; e < 256; ++e)
                grid += std::to_string((r * 7 + e) % 13 == 0 ? 1 : 0) + "-";
            grid += "\n";
            for (int c = 0; c < 128; ++c)
            {
                layers += "0-";
                textures += std::to_string((r + c) % 60) + "," + std::to_string((r * c) % 60) + "-";
            }
            layers += "\n";
            textures += "\n";
        }
        for (int i = 0; i < 100; ++i)
            overlays += "<o><file>terrain/overlays/rock.png</file><x>" +
                        std::to_string(100 + (i % 10) * 700) + "</x><y>" +
                        std::to_string(100 + (i / 10) * 200) + "</y></o>";
        std::ofstream(assets / "levels/bench/tiles.xml")
            << "<tiles><types><t>grass</t><t>water</t></types><files>" << files
            << "</files><width>64</width><height>32</height><columns>128</columns><rows>128</rows><grid>"
            << grid << "</grid><layers>" << layers << "</layers><textures>" << textures
            << "</textures><overlays>" << overlays << "</overlays></tiles>";
        fs::current_path(m_folder.Root());
        m_engine.Start();
        m_engine.platform->RegisterFrameworkCallbacks();
        m_engine.app->CreateScreen(800, 600, false, false, 0);
        m_engine.renderer->PushViewport(TRect(0, 0, 800, 600));
    }
    ~TGroundFixture()
    {
        m_engine.Stop();
        m_folder.Leave();
    }
    std::unique_ptr<TTileEngine> Load()
    {
        auto tiles = std::make_unique<TTileEngine>();
        tiles->LoadTiles("levels/bench/tiles.xml");
        while (!tiles->ReadTilesXml())
        {
        }
        return tiles;
    }
    TRenderer* Renderer() const { return m_engine.renderer; }

private:
    testsupport::TProgramFolder m_folder;
    testsupport::THeadlessEngine m_engine;
};

TGroundFixture& Fixture()
{
    static TGroundFixture fixture;
    return fixture;
}

// 40 rows x 30 columns in view: two ranges one row apart, so every call rebuilds.
void BM_GroundRebuild1200(benchmark::State& state)
{
    std::unique_ptr<TTileEngine> tiles = Fixture().Load();
    int first = 0;
    for (auto _ : state)
    {
        first ^= 1;
        tiles->RebuildVisibleTiles(first, first + 40, 0, 30);
        benchmark::DoNotOptimize(tiles->GetTileDisplay().GetDrawLists().data());
    }
    state.SetItemsProcessed(state.iterations() * 1200);
}
BENCHMARK(BM_GroundRebuild1200)->Unit(benchmark::kMicrosecond);

// One frame of 1200 tile pictures through the software device: the ground display (range 0) against one
// sprite per tile on its own texture (range 1).
void BM_GroundRaster1200(benchmark::State& state)
{
    TGroundFixture& fixture = Fixture();
    std::unique_ptr<TTileEngine> tiles = fixture.Load();
    tiles->RebuildVisibleTiles(0, 40, 0, 30);
    TSpritePtr root = TSprite::Create(0);
    if (state.range(0) == 1)
    {
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 30; ++c)
            {
                TSpritePtr sprite = TSprite::Create(
                    0, GetTexture(("terrain/tiles/t" + std::to_string((r + c) % 60)).c_str()));
                const TVec2 p = tiles->TileToPoint(r, c);
                sprite->GetDrawParams().transform[2] = TVec3(p.x, p.y, 1.0f);
                root->AddChild(sprite, true);
            }
        // The pictures load on the loader thread: wait for them before measuring.
        root->GetRect(TDrawParams(), -1);
    }
    TRenderer* renderer = fixture.Renderer();
    for (auto _ : state)
    {
        if (!renderer->BeginDraw())
        {
            state.SkipWithError("no frame");
            break;
        }
        {
            TRender2dScope scope(renderer);
            if (state.range(0) == 0)
                tiles->Draw(TDrawParams());
            else
                root->Draw(TDrawParams(), -1);
        }
        renderer->EndDraw();
    }
    state.SetLabel(state.range(0) == 0 ? "ground display" : "one sprite per tile");
    state.counters["draw calls"] = double(state.range(0) == 0 ? tiles->GetDrawStats().x : 1200);
}
BENCHMARK(BM_GroundRaster1200)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// 1000 objects take a new depth each frame: the delayed layer sorts once at its draw (range 0), a plain
// sprite sorts at every change (range 1).
void BM_Relayer1000(benchmark::State& state)
{
    TSpritePtr layer = state.range(0) == 0 ? TSpritePtr(TDelayedSortSprite::Create(7)) : TSprite::Create(7);
    std::vector<TSpritePtr> objects;
    for (int i = 0; i < 1000; ++i)
    {
        objects.push_back(TSprite::Create(i));
        layer->AddChild(objects.back());
    }
    uint32_t seed = 1;
    for (auto _ : state)
    {
        for (const TSpritePtr& object : objects)
        {
            seed = seed * 1664525u + 1013904223u;
            object->SetLayer(int32_t(seed >> 22));
        }
        if (state.range(0) == 0)
            static_cast<TDelayedSortSprite*>(layer.get())->SortIfDirty();
    }
    state.SetLabel(state.range(0) == 0 ? "one sort at the draw" : "a sort per SetLayer");
}
BENCHMARK(BM_Relayer1000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Reading the whole tiles file and applying the terrain pathing; then the atlas of its 60 pictures alone.
void BM_LevelLoad128(benchmark::State& state)
{
    TGroundFixture& fixture = Fixture();
    for (auto _ : state)
    {
        std::unique_ptr<TTileEngine> tiles = fixture.Load();
        TTerrainPathing pathing;
        pathing.Apply(*tiles);
        benchmark::DoNotOptimize(tiles->GetRows());
    }
}
BENCHMARK(BM_LevelLoad128)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Atlas60(benchmark::State& state)
{
    Fixture();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto display = std::make_unique<TTileDisplay>();
        for (int i = 0; i < 60; ++i)
            display->GetImage(("terrain/tiles/t" + std::to_string(i)).c_str());
        state.ResumeTiming();
        display->BuildAtlas();
        state.PauseTiming();
        display.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Atlas60)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
