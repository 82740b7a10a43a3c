/*
 * Runs the window framework's frame loop headless, with the renderer drawing to the software
 * device, and checks the picture before and after a simulated device loss. The callbacks get the
 * engine through their context pointer. Creation sends phase 2 to the back end, loss sends 4, and
 * a reset sends 1 and then 0 before the screen options and viewport are set. Each callback adds a
 * word to the engine's log, so the test can check the order of events as well as the pixels.
 */
#include "platform/gfxframeworkadapter.h"

#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "platform/graphics/headlesspresenter.h"
#include "platform/window/framework.h"
#include "platform/window/headlesswindowsystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;

namespace
{
// The engine side of the frame loop, as the platform wires it: device phases to the back end, frames
// through the renderer front end.
struct TEngine
{
    TRenderer renderer;
    std::vector<std::string> log;
    // Read anew by each frame, so changing it between two checks shows that the later pixel comes
    // from a new frame.
    uint32_t fillColor = 0xFF3366CC;

    static TEngine* Of(void* c) { return static_cast<TEngine*>(c); }
};
} // namespace

TEST(RendererFrameworkAdapterTest, FrameLoopDrivesTheSoftwareDeviceThroughLossAndReset)
{
    THeadlessWindowSystem windows;
    TGfxFrameworkDriver driver(CreateSoftwareGfxSystem());
    TFramework framework(&windows, &driver);
    TEngine engine;
    // The callbacks below already use the back end while the device is being created, so the host
    // is set before that.
    engine.renderer.GetImpl()->SetHost(driver.MakeRendererHost());
    engine.renderer.SetClock([]() { return 0u; });
    framework.SetCallbackDeviceCreated(
        [](IGraphicsDevice*, const TBackBufferDesc& bb, void* c)
        {
            TEngine* e = TEngine::Of(c);
            e->renderer.GetImpl()->SetTargetSize(bb.width, bb.height);
            e->renderer.GetImpl()->OnDeviceChange(2);
            e->log.push_back("created");
            return kDeviceOk;
        },
        &engine);
    framework.SetCallbackDeviceReset(
        [](IGraphicsDevice*, const TBackBufferDesc& bb, void* c)
        {
            TEngine* e = TEngine::Of(c);
            e->renderer.GetImpl()->OnDeviceChange(1);
            e->renderer.GetImpl()->OnDeviceChange(0);
            e->renderer.SetOption("initcache", "1");
            e->renderer.SetOption("width", TSharedString(std::to_string(bb.width).c_str()));
            e->renderer.SetOption("height", TSharedString(std::to_string(bb.height).c_str()));
            e->renderer.SetViewport(TRect(0, 0, bb.width, bb.height));
            e->log.push_back("reset");
            return kDeviceOk;
        },
        &engine);
    framework.SetCallbackDeviceLost(
        [](void* c)
        {
            TEngine::Of(c)->renderer.GetImpl()->OnDeviceChange(4);
            TEngine::Of(c)->log.push_back("lost");
        },
        &engine);
    framework.SetCallbackFrameRender(
        [](IGraphicsDevice*, double, float, void* c)
        {
            TEngine* e = TEngine::Of(c);
            // A frame that can't begin writes nothing to the log, so the word "frame" stands for a
            // completed draw.
            if (!e->renderer.BeginDraw())
                return;
            TColor color;
            // Unpacks red, green and blue: 0xFF3366CC gives 0x33, 0x66 and 0xCC, with alpha fixed
            // at 255.
            color.FromARGB(
                TColor32(e->fillColor >> 16 & 255, e->fillColor >> 8 & 255, e->fillColor & 255, 255));
            e->renderer.FillRect(TRect(0, 0, 10, 10), color);
            e->renderer.EndDraw();
            e->log.push_back("frame");
        },
        &engine);
    ASSERT_TRUE(framework.CreateWindow("renderer", 64, 48));
    TDeviceSettings settings;
    settings.backBufferWidth = 64;
    settings.backBufferHeight = 48;
    settings.windowed = true;
    ASSERT_GE(framework.CreateDeviceFromSettings(settings), 0);
    ASSERT_NE(driver.GetCurrentDevice(), nullptr);
    EXPECT_EQ(engine.renderer.GetOption("gfxnull"), "0");

    ASSERT_TRUE(framework.StepFrame());
    auto* presenter = dynamic_cast<HeadlessPresenter*>(driver.GetPresenter().get());
    ASSERT_NE(presenter, nullptr);
    ASSERT_GE(presenter->FrameCount(), 1u);
    // Pixel (5, 5) lies inside the 10 x 10 fill; the mask drops the alpha byte.
    EXPECT_EQ(presenter->Pixel(5, 5) & 0xFFFFFF, 0x3366CCu);

    // The framework's developer trigger: lost, then a reset, then frames again with the state sent anew.
    engine.log.clear();
    framework.SimulateDeviceLoss();
    engine.fillColor = 0xFF11AA22;
    // Several steps, as the loss, the reset and the next drawn frame need not fall into one.
    for (int i = 0; i < 3; ++i)
        framework.StepFrame();
    std::string joined;
    for (const std::string& s : engine.log)
        joined += s + " ";
    EXPECT_NE(joined.find("lost"), std::string::npos) << joined;
    // The words are joined with single spaces, so this matches only if a frame directly follows a
    // reset.
    EXPECT_NE(joined.find("reset frame"), std::string::npos) << joined;
    EXPECT_TRUE(engine.renderer.GetImpl()->IsDeviceOk());
    EXPECT_EQ(presenter->Pixel(5, 5) & 0xFFFFFF, 0x11AA22u);
    framework.Shutdown();
    EXPECT_EQ(driver.GetCurrentDevice(), nullptr) << "the framework let the device go";
}
