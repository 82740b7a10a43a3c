/*
 * Draws lines into an off-screen calibration target over a software device, reads the pixels back,
 * and checks that the offsets TVtMiniVecDraw derives from such a target light exactly the intended
 * pixels. A target is used in the order Create, Begin, DrawLines, End, ReadPixels. Begin and End
 * borrow the front renderer, so the tests also check that its viewport, drawing state and mutex
 * are as before afterwards.
 */
#include "core/text/renderercalibrationtarget.h"

#include "core/asset/rendermutex.h"
#include "core/base/mutex.h"
#include "core/render/gfxdevice.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "core/text/vtminivecdraw.h"
#include "platform/graphics/headlesspresenter.h"
#include "vtlib/core/render/rendererondevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace TS50
{
namespace
{
// The process's front end over the software device, with a screen smaller than the calibration target
// so that nothing of the screen's size leaks into the target.
class RendererCalibrationTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        system = CreateSoftwareGfxSystem(GfxSystemOptions());
        GfxPresentParameters params;
        params.BackBufferWidth = 320;
        params.BackBufferHeight = 200;
        ASSERT_TRUE(
            GfxSucceeded(system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device)));
        renderer = GetFrontRenderer();
        // The lambda looks at deviceOn at every call, so a test can take the device away and give
        // it back while the renderer lives.
        rendertest::StartRendererOnDevice(
            renderer, [this]() { return deviceOn ? device.get() : nullptr; }, 320, 200);
    }
    void TearDown() override
    {
        // The maker is static and would outlive this test, so it is cleared before the renderer
        // goes.
        TVtMiniVecDraw::SetCalibrationTargetMaker(nullptr);
        DestroyFrontRenderer();
    }

    static void Offsets(const TVtMiniVecDraw& draw, float out[3])
    {
        draw.GetPixelOffsets(out[0], out[1], out[2]);
    }

    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<IGfxDevice> device;
    TRenderer* renderer = nullptr;
    bool deviceOn = true;
};

TEST_F(RendererCalibrationTargetTest, FillsTheTopRowsDrawsLinesAndReadsBack)
{
    TRendererCalibrationTarget target;
    ASSERT_TRUE(target.Create(800, 512));
    ASSERT_TRUE(target.Begin());
    // One white line along pixel row 6 from x = 500 to 600, beyond the screen's width.
    const TTransformedVertex line[2] = {{500.0f, 6.0f, 0.1f, 0.5f, 0xFFFFFFFFu, 0, 0},
                                        {600.0f, 6.0f, 0.1f, 0.5f, 0xFFFFFFFFu, 0, 0}};
    // The count is in vertices, two for each line.
    target.DrawLines(line, 2);
    target.End();
    EXPECT_FALSE(renderer->IsDrawing());
    EXPECT_EQ(GetRenderMutex().GetLockCount(), 0);
    EXPECT_EQ(renderer->GetViewport(), TRect(0, 0, 320, 200)) << "the screen's viewport is back";
    EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, 320, 200));

    std::vector<uint32_t> pixels;
    int pitch = 0;
    ASSERT_TRUE(target.ReadPixels(pixels, pitch));
    ASSERT_EQ(pitch, 800);
    ASSERT_EQ(pixels.size(), 800u * 512u);
    // The pitch is in pixels, not bytes: (550, 6) is element 6 * 800 + 550 = 5350.
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * pitch + x]; };
    for (int x : {0, 399, 799})
        for (int y : {0, 3})
            EXPECT_EQ(at(x, y), 0xFF000000u) << x << "," << y;
    // The mask drops alpha. Only the filled rows above are held to opaque black; here just the
    // colour has to be black.
    EXPECT_EQ(at(10, 4) & 0xFFFFFFu, 0u);
    EXPECT_EQ(at(550, 6) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(at(550, 7) & 0xFFFFFFu, 0u);
    EXPECT_EQ(at(650, 6) & 0xFFFFFFu, 0u);
}

TEST_F(RendererCalibrationTargetTest, CalibrationFindsOffsetsThatLightExactlyTheSamplePixels)
{
    // Installs the maker from which Calibrate() without an argument gets its target.
    InstallRendererCalibrationTarget();
    TVtMiniVecDraw draw(false);
    draw.Calibrate();
    float got[3];
    Offsets(draw, got);
    // The last test shows both triples: the first is set when drawing fails, the second is what a
    // new object starts with.
    EXPECT_FALSE(got[0] == -0.75f && got[1] == -0.75f && got[2] == 0.25f) << "not the fallback";
    EXPECT_FALSE(got[0] == 0.25f && got[1] == 0.25f && got[2] == 0.25f) << "calibration ran";
    EXPECT_EQ(draw.GetBatchSize(), TVtMiniVecDraw::kDefaultBatch);

    // The two spans of a sample drawn with those offsets light their two pixels and nothing around them.
    TRendererCalibrationTarget target;
    ASSERT_TRUE(target.Create(800, 512));
    ASSERT_TRUE(target.Begin());
    const uint32_t white = 0xFFFFFFFFu;
    // got[0] shifts a span's start, got[1] its end and got[2] its row. With the starting offsets
    // of 0.25 the first span would run from x = 1.25 to 2.0 at y = 1.25.
    const TTransformedVertex spans[4] = {
        {1.0f + got[0], 1.0f + got[2], 0.1f, 0.5f, white, 0, 0},
        {1.75f + got[1], 1.0f + got[2], 0.1f, 0.5f, white, 0, 0},
        {2.0f + got[0], 2.0f + got[2], 0.1f, 0.5f, white, 0, 0},
        {2.75f + got[1], 2.0f + got[2], 0.1f, 0.5f, white, 0, 0},
    };
    target.DrawLines(spans, 4);
    target.End();
    std::vector<uint32_t> pixels;
    int pitch = 0;
    ASSERT_TRUE(target.ReadPixels(pixels, pitch));
    const auto lit = [&](int x, int y)
    { return (pixels[static_cast<size_t>(y) * pitch + x] & 0xFFFFFFu) != 0; };
    EXPECT_TRUE(lit(1, 1));
    EXPECT_TRUE(lit(2, 2));
    // The pixels on all four sides of (1, 1), and those to the right of and below (2, 2).
    for (const auto& dark : {std::pair<int, int>{0, 1}, {2, 1}, {1, 0}, {1, 2}, {3, 2}, {2, 3}})
        EXPECT_FALSE(lit(dark.first, dark.second)) << dark.first << "," << dark.second;
}

TEST_F(RendererCalibrationTargetTest, WithoutATargetOrADrawCalibrationKeepsOrFallsBack)
{
    TVtMiniVecDraw draw(false);
    float got[3];

    // No device: the target cannot be made and the offsets stay as they were.
    deviceOn = false;
    {
        TRendererCalibrationTarget target;
        draw.Calibrate(target);
    }
    Offsets(draw, got);
    EXPECT_EQ(got[0], 0.25f);
    EXPECT_EQ(got[1], 0.25f);
    EXPECT_EQ(got[2], 0.25f);
    deviceOn = true;

    // Inside a frame the target cannot be opened: the fallback offsets, and the frame is left alone.
    ASSERT_TRUE(renderer->BeginDraw());
    {
        TRendererCalibrationTarget target;
        draw.Calibrate(target);
        // Calibrate has already tried this target; a further Begin must still be refused while the
        // frame is open.
        EXPECT_FALSE(target.Begin());
    }
    Offsets(draw, got);
    EXPECT_EQ(got[0], -0.75f);
    EXPECT_EQ(got[1], -0.75f);
    EXPECT_EQ(got[2], 0.25f);
    EXPECT_TRUE(renderer->IsDrawing());
    EXPECT_EQ(renderer->GetViewport(), TRect(0, 0, 320, 200));
    renderer->EndDraw();
    // A lock kept by one of the refused Begin calls would show up here.
    EXPECT_EQ(GetRenderMutex().GetLockCount(), 0);
}
} // namespace
} // namespace TS50
