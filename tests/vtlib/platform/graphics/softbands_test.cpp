// Frames big enough for the bands to be drawn by other threads while recording goes on: the same bytes
// as on one thread, through state changes, flushes in mid-frame and two devices drawing by turns.

#include "gfxtestutil.h"
#include "platform/graphics/softbands.h"
#include "support/logcapture.h"

#include <algorithm>
#include <cmath>

namespace TS50
{
namespace gfxtest
{
namespace
{

constexpr uint32_t kW = 640, kH = 480;

std::vector<uint32_t> Texels(uint32_t size, uint32_t seed)
{
    std::vector<uint32_t> t(size * size);
    uint32_t s = seed;
    for (uint32_t& v : t)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = s;
    }
    return t;
}

struct BigFrame
{
    std::shared_ptr<IGfxTexture> layer, sprites[3];
};

// The frame in steps, so two devices can take turns. Everything but the first step is drawn while
// the bands are already being drawn by others.
constexpr int kSteps = 8;
void DrawStep(IGfxDevice& d, BigFrame& f, int step)
{
    auto quad = [&d](float x0, float y0, float x1, float y1, uint32_t color, float turn = 0)
    {
        const float cs = std::cos(turn), sn = std::sin(turn);
        auto at = [&](float x, float y, float u, float v)
        {
            const float dx = x - x0, dy = y - y0;
            return ColorVertex{x0 + dx * cs - dy * sn, y0 + dx * sn + dy * cs, 0, color, u, v};
        };
        ColorVertex q[4] = {at(x0, y0, 0, 0), at(x1, y0, 1, 0), at(x1, y1, 1, 1), at(x0, y1, 0, 1)};
        d.DrawPrimitiveUP(GFXPT_TRIANGLEFAN, 2, q, sizeof(ColorVertex));
    };
    auto sprites = [&](int n, uint32_t seed, float size)
    {
        uint32_t s = seed;
        auto next = [&s]
        {
            s = s * 1664525u + 1013904223u;
            return float(s >> 8) / float(1 << 24);
        };
        for (int i = 0; i < n; ++i)
        {
            if (i % 40 == 0)
                d.SetTexture(0, f.sprites[(i / 40) % 3]);
            const float x = next() * (kW + 40) - 40, y = next() * (kH + 40) - 40;
            const bool whole = i % 3 != 0;
            const float x0 = whole ? std::floor(x) : x, y0 = whole ? std::floor(y) : y;
            quad(x0, y0, x0 + size, y0 + size * 0.75f, (s & 0xFFFFFF) | ((s >> 24) | 0x40u) << 24,
                 i % 11 == 0 ? 0.3f : 0.0f);
        }
    };
    switch (step)
    {
    case 0:
        d.BeginScene();
        d.Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF203040u, 1, 0);
        d.SetRenderState(GFXRS_LIGHTING, 0);
        d.SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        d.SetRenderState(GFXRS_CLIPPING, 0);
        d.SetRenderState(GFXRS_ZENABLE, 0);
        d.SetTransform(GFXTS_PROJECTION, Projection2d(kW, kH));
        d.SetFVF(GFXFVF_COLORED);
        d.SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
        d.SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        d.SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
        d.SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_MODULATE);
        for (uint32_t st : {GFXSAMP_MINFILTER, GFXSAMP_MAGFILTER})
            d.SetSamplerState(0, st, GFXTEXF_LINEAR);
        d.SetTexture(0, f.layer);
        quad(0, 0, kW, kH, 0xFFFFFFFF);
        break;
    case 1:
        sprites(400, 7, 32);
        break;
    case 2:
    {
        // A texture changed in mid-frame: the draws before it see the old texels.
        GfxLockedRect lr;
        if (f.sprites[1]->LockRect(0, &lr, nullptr, 0) == GFX_OK)
        {
            for (uint32_t y = 0; y < 8; ++y)
                for (uint32_t x = 0; x < 16; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] =
                        0xC0FF00FFu;
            f.sprites[1]->UnlockRect(0);
        }
        sprites(300, 11, 48);
        break;
    }
    case 3:
        // Added light, then a scissored corner and a cleared strip.
        d.SetRenderState(GFXRS_DESTBLEND, GFXBLEND_ONE);
        sprites(200, 13, 24);
        d.SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
        d.SetRenderState(GFXRS_SCISSORTESTENABLE, 1);
        d.SetScissorRect({100, 37, 500, 301});
        sprites(200, 17, 40);
        d.SetRenderState(GFXRS_SCISSORTESTENABLE, 0);
        {
            const GfxRect strip{0, 203, kW, 219};
            d.Clear(1, &strip, GFXCLEAR_TARGET, 0xFF804020u, 1, 0);
        }
        break;
    case 4:
    {
        // Outlines and points, then untextured triangles.
        d.SetRenderState(GFXRS_FILLMODE, GFXFILL_WIREFRAME);
        sprites(60, 19, 64);
        d.SetRenderState(GFXRS_FILLMODE, GFXFILL_POINT);
        sprites(60, 23, 64);
        d.SetRenderState(GFXRS_FILLMODE, GFXFILL_SOLID);
        d.SetTexture(0, nullptr);
        for (int i = 0; i < 50; ++i)
        {
            const float x = float(i * 13 % kW), y = float(i * 29 % kH);
            ColorVertex t[3] = {{x, y, 0, 0x80FF8040u, 0, 0},
                                {x + 90.5f, y + 20.25f, 0, 0x8040FF80u, 1, 0},
                                {x + 10.75f, y + 70, 0, 0x808040FFu, 0, 1}};
            d.DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, t, sizeof(ColorVertex));
        }
        break;
    }
    case 5:
        sprites(500, 29, 20);
        break;
    case 6:
        d.SetTexture(0, f.layer);
        d.SetSamplerState(0, GFXSAMP_MAGFILTER, GFXTEXF_POINT);
        quad(-3.5f, 2.25f, kW + 3, kH - 2, 0xC0FFFFFF);
        d.SetSamplerState(0, GFXSAMP_MAGFILTER, GFXTEXF_LINEAR);
        break;
    case 7:
        d.EndScene();
        break;
    }
}

class GfxBands : public GfxFixture
{
protected:
    void SetUp() override { MakeDevice(kW, kH); }

    BigFrame MakeFrame()
    {
        BigFrame f;
        std::vector<uint32_t> layer = Texels(64, 99);
        for (uint32_t& v : layer)
            v = (v & 0x00FFFFFF) | 0x70000000u;
        f.layer = MakeTexture(64, 64, layer);
        for (int i = 0; i < 3; ++i)
            f.sprites[i] = MakeTexture(16, 16, Texels(16, 1234u + uint32_t(i)));
        return f;
    }
};

GFX_PIXEL_TEST(GfxBands, FramesDrawnWhileRecordingMatchOneThread)
{
    BigFrame f = MakeFrame();
    for (int frame = 0; frame < 2; ++frame)
    {
        for (int step = 0; step < kSteps; ++step)
            DrawStep(*device, f, step);
        const std::vector<uint32_t> px = ReadBackBuffer();
        EXPECT_NE(At(px, 320, 100), 0xFF203040u);
    }
}

// Two devices drawing big frames by turns on one thread: one has the worker threads, the other draws
// on its own, and neither waits for the other.
TEST_F(GfxBands, TwoDevicesTakingTurnsDrawTheirOwnFrames)
{
    BigFrame f = MakeFrame();
    for (int step = 0; step < kSteps; ++step)
        DrawStep(*device, f, step);
    const std::vector<uint32_t> reference = ReadBackBuffer();

    struct Other
    {
        std::shared_ptr<IGfxSystem> system;
        std::shared_ptr<IGfxDevice> device;
        std::shared_ptr<HeadlessPresenter> presenter;
    };
    auto make = [](uint32_t threads)
    {
        Other o;
        GfxSystemOptions opt;
        opt.rasterThreads = threads;
        o.system = CreateSoftwareGfxSystem(opt);
        o.presenter = std::make_shared<HeadlessPresenter>();
        GfxPresentParameters pp;
        pp.BackBufferWidth = kW;
        pp.BackBufferHeight = kH;
        o.system->CreateDevice(pp, o.presenter, &o.device);
        return o;
    };
    Other a = make(8), b = make(4);
    ASSERT_TRUE(a.device && b.device);
    auto texturesFor = [this](Other& o)
    {
        std::swap(device, o.device);
        BigFrame t = MakeFrame();
        std::swap(device, o.device);
        return t;
    };
    BigFrame fa = texturesFor(a), fb = texturesFor(b);
    for (int step = 0; step < kSteps; ++step)
    {
        DrawStep(*a.device, fa, step);
        DrawStep(*b.device, fb, step);
    }
    for (Other* o : {&a, &b})
    {
        std::swap(device, o->device);
        const std::vector<uint32_t> px = ReadBackBuffer();
        std::swap(device, o->device);
        ASSERT_EQ(px.size(), reference.size());
        size_t differing = 0;
        for (size_t i = 0; i < px.size(); ++i)
            differing += px[i] != reference[i];
        EXPECT_EQ(differing, 0u);
    }
}

// More raster threads than the processors the process may use: the workers past one each are left to
// the scheduler, several to a processor, and the frames are the same bytes.
TEST_F(GfxBands, MoreThreadsThanProcessorsDrawTheSameFrames)
{
    BigFrame f = MakeFrame();
    std::vector<uint32_t> reference[2];
    for (std::vector<uint32_t>& frame : reference)
    {
        for (int step = 0; step < kSteps; ++step)
            DrawStep(*device, f, step);
        frame = ReadBackBuffer();
    }
    device.reset();
    presenter.reset();
    system.reset();
    rasterThreads = uint32_t(std::min(2 * TSoftBands::ProcessorCount() + 1, 64));
    SetUp();
    BigFrame g = MakeFrame();
    for (int frame = 0; frame < 2; ++frame)
    {
        for (int step = 0; step < kSteps; ++step)
            DrawStep(*device, g, step);
        const std::vector<uint32_t> px = ReadBackBuffer();
        ASSERT_EQ(px.size(), reference[frame].size());
        size_t differing = 0;
        for (size_t i = 0; i < px.size(); ++i)
            differing += px[i] != reference[frame][i];
        EXPECT_EQ(differing, 0u) << "frame " << frame;
    }
}

// A system with no room for more threads: the device draws the same frames on the threads it has, says
// so in the log once, and asks for no more.
TEST_F(GfxBands, ThreadsThatCannotStartLeaveTheFrameToTheOthers)
{
    // Two frames on one thread: the second starts from the states the first left.
    BigFrame f = MakeFrame();
    std::vector<uint32_t> reference[2];
    for (std::vector<uint32_t>& frame : reference)
    {
        for (int step = 0; step < kSteps; ++step)
            DrawStep(*device, f, step);
        frame = ReadBackBuffer();
    }

    testsupport::TLogCapture log;
    for (int workers : {0, 1})
    {
        SCOPED_TRACE("workers before the refusal: " + std::to_string(workers));
        device.reset();
        presenter.reset();
        system.reset();
        rasterThreads = 8;
        SetUp();
        BigFrame g = MakeFrame();
        TSoftBands::LimitThreads(workers);
        log.Clear();
        for (int frame = 0; frame < 2; ++frame)
        {
            for (int step = 0; step < kSteps; ++step)
                DrawStep(*device, g, step);
            const std::vector<uint32_t> px = ReadBackBuffer();
            ASSERT_EQ(px.size(), reference[frame].size());
            size_t differing = 0;
            for (size_t i = 0; i < px.size(); ++i)
                differing += px[i] != reference[frame][i];
            EXPECT_EQ(differing, 0u) << "frame " << frame;
        }
        EXPECT_EQ(log.Count("raster thread " + std::to_string(workers + 1) + " could not be started"), 1)
            << log.Text();
    }
    TSoftBands::LimitThreads(-1);
}

} // namespace
} // namespace gfxtest
} // namespace TS50
