#include "platform/window/presentpacer.h"
#include "platform/window/screenmapping.h"

#include <gtest/gtest.h>

namespace TS50
{
namespace
{

TEST(ScreenMapping, ThePictureIsScaledEvenlyAndCentredInEveryMode)
{
    struct Case
    {
        const char* mode;
        int outW, outH, bufW, bufH;
        int x, y, w, h;
    } cases[] = {
        {"windowed", 800, 600, 800, 600, 0, 0, 800, 600},
        {"full screen, same shape", 1024, 768, 800, 600, 0, 0, 1024, 768},
        {"full screen, wide display", 1920, 1080, 800, 600, 240, 0, 1440, 1080},
        {"full screen, tall display", 1280, 1024, 800, 600, 0, 32, 1280, 960},
        {"letterboxed back buffer", 1920, 1080, 1066, 600, 1, 0, 1918, 1080},
        {"window of unknown size", 0, 0, 800, 600, 0, 0, 800, 600},
    };
    for (const Case& c : cases)
    {
        const TScreenMapping m = TScreenMapping::Compute(c.outW, c.outH, c.bufW, c.bufH);
        EXPECT_EQ(m.x, c.x) << c.mode;
        EXPECT_EQ(m.y, c.y) << c.mode;
        EXPECT_EQ(m.width, c.w) << c.mode;
        EXPECT_EQ(m.height, c.h) << c.mode;
    }
}

TEST(ScreenMapping, TheMouseComesBackToThePixelDrawnUnderIt)
{
    const TScreenMapping sizes[] = {
        TScreenMapping::Compute(800, 600, 800, 600),
        TScreenMapping::Compute(1024, 768, 800, 600),
        TScreenMapping::Compute(1920, 1080, 800, 600),
        TScreenMapping::Compute(1280, 1024, 800, 600),
    };
    for (const TScreenMapping& m : sizes)
    {
        // The output pixel under each buffer pixel's centre maps back to that pixel.
        const int points[][2] = {{0, 0}, {799, 599}, {400, 300}, {17, 583}, {640, 12}};
        for (const auto& p : points)
        {
            int ox = 0, oy = 0, bx = 0, by = 0;
            m.ToOutput(p[0], p[1], &ox, &oy);
            m.ToBuffer(ox, oy, &bx, &by);
            EXPECT_EQ(bx, p[0]) << m.width << "x" << m.height;
            EXPECT_EQ(by, p[1]) << m.width << "x" << m.height;
        }
    }
    // The pointer at the bottom of a 1024 x 768 display is at the bottom of the game's screen, not
    // 162 pixels above it.
    int x = 0, y = 0;
    TScreenMapping::Compute(1024, 768, 800, 600).ToBuffer(512, 740, &x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 578);
    // In a bar beside the picture the pointer lies outside the game's screen.
    TScreenMapping::Compute(1920, 1080, 800, 600).ToBuffer(100, 540, &x, &y);
    EXPECT_LT(x, 0);
    TScreenMapping::Compute(1920, 1080, 800, 600).ToBuffer(1800, 540, &x, &y);
    EXPECT_GE(x, 800);
}

TEST(PresentPacer, OneFramePerRefreshWithoutDriftOrCatchingUp)
{
    TPresentPacer pacer;
    EXPECT_FALSE(pacer.IsPacing());
    EXPECT_EQ(pacer.WaitBeforePresent(1000), 0u);

    pacer.SetRefreshRate(60);
    EXPECT_TRUE(pacer.IsPacing());
    uint64_t now = 1000000;
    EXPECT_EQ(pacer.WaitBeforePresent(now), 0u); // the first is shown at once
    // Quick frames wait for the next refresh; waits rounded up to whole milliseconds do not drift.
    for (int i = 0; i < 60; ++i)
    {
        now += 2000;
        const uint64_t wait = pacer.WaitBeforePresent(now);
        now += (wait + 999) / 1000 * 1000;
    }
    EXPECT_NEAR(double(now - 1000000), 1000000.0, 3000.0);
    // A frame late by less than a refresh is shown at once and keeps the schedule.
    const uint64_t lateBy = 5000;
    const uint64_t due = now + 16666 - (now - 1000000) % 16666;
    EXPECT_EQ(pacer.WaitBeforePresent(due + lateBy), 0u);
    // One far behind starts again from itself.
    now = due + 500000;
    EXPECT_EQ(pacer.WaitBeforePresent(now), 0u);
    EXPECT_EQ(pacer.WaitBeforePresent(now + 1000), 15666u);

    pacer.SetRefreshRate(0);
    EXPECT_EQ(pacer.WaitBeforePresent(now + 2000), 0u);
}

} // namespace
} // namespace TS50
