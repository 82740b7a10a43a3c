// Level lines of one colour, drawn as one span each, against the same lines walked pixel by pixel, and
// lines of one colour walked on the planes of their first pixel against the same lines whose planes are
// worked out pixel by pixel.

#include "gfxtestutil.h"

#include <string>
#include <vector>

namespace TS50
{
namespace gfxtest
{
namespace
{

class SoftLevelLinesTest : public GfxFixture
{
protected:
    void SetUp() override { MakeDevice(120, 24); }

    // Text-like spans: overlapping level lines of several colours and alphas, some reaching past the
    // edges, at quarter-pixel ends, both ways round; rise tilts each line a little, which walks it pixel
    // by pixel without changing the pixels it covers. A far end at another depth (with the depth test
    // off) changes no pixel but gives every pixel of the line planes of its own.
    std::vector<uint32_t> Frame(float rise, bool textured, float farDepth = 0.1f)
    {
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF204060u, 1.0f, 0);
        device->BeginScene();
        Begin2d();
        device->SetFVF(GFXFVF_TRANSFORMED);
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
        device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
        std::shared_ptr<IGfxTexture> texture;
        if (textured)
        {
            std::vector<uint32_t> texels(16);
            for (uint32_t i = 0; i < 16; ++i)
                texels[i] = 0x80FFFFFFu - i * 0x00070503u;
            texture = MakeTexture(4, 4, texels);
        }
        device->SetTexture(0, texture);
        std::vector<ScreenVertex> lines;
        for (int i = 0; i < 90; ++i)
        {
            const float y = float(i % 22) + 0.25f * float(i % 3);
            const float x0 = float((i * 37) % 130) - 10.0f + 0.25f * float(i % 4);
            const float x1 = x0 + float(1 + (i * 13) % 40) + 0.25f * float(i % 5);
            const uint32_t colour =
                (uint32_t(40 + (i * 53) % 216) << 24) | (0x00FFFFFFu & (0x9E3779B9u * uint32_t(i)));
            const float u = float(i % 4) * 0.25f + 0.125f;
            const bool back = i % 2 == 1;
            lines.push_back({back ? x1 : x0, y, 0.1f, 0.5f, colour, u, u});
            lines.push_back({back ? x0 : x1, y + rise, farDepth, 0.5f, colour, u, u});
        }
        EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_LINELIST, uint32_t(lines.size() / 2), lines.data(),
                                          sizeof(ScreenVertex)),
                  GFX_OK);
        device->EndScene();
        return ReadBackBuffer();
    }
};

GFX_PIXEL_TEST(SoftLevelLinesTest, ALevelLineIsTheSpanOfItsPixels)
{
    for (bool textured : {false, true})
    {
        SCOPED_TRACE(textured ? "textured" : "coloured");
        const std::vector<uint32_t> level = Frame(0.0f, textured);
        const std::vector<uint32_t> walked = Frame(1e-4f, textured);
        EXPECT_EQ(level, walked);
        EXPECT_EQ(walked, Frame(1e-4f, textured, 0.6f));
    }
}

// Level lines longer than the spans the device shades at once, blended and not, across a wide target.
GFX_PIXEL_TEST(SoftLevelLinesTest, LongLevelLinesDrawWholeAsTheirWalk)
{
    MakeDevice(1000, 6);
    auto frame = [&](float rise)
    {
        device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF204060u, 1.0f, 0);
        device->BeginScene();
        Begin2d();
        device->SetFVF(GFXFVF_TRANSFORMED);
        device->SetTexture(0, nullptr);
        const float lengths[] = {255.0f, 257.0f, 600.5f, 990.0f};
        for (bool blend : {false, true})
        {
            device->SetRenderState(GFXRS_ALPHABLENDENABLE, blend ? 1 : 0);
            device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
            device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
            for (int i = 0; i < 4; ++i)
            {
                const float y = float(i % 3) + (blend ? 3.0f : 0.0f), x0 = 3.25f + float(i);
                const uint32_t colour = 0x80000000u | (0x00FFFFFFu & (0x9E3779B9u * uint32_t(i + 1)));
                const ScreenVertex line[2] = {{x0, y, 0.1f, 0.5f, colour, 0, 0},
                                              {x0 + lengths[i], y + rise, 0.1f, 0.5f, colour, 0, 0}};
                EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_LINELIST, 1, line, sizeof(ScreenVertex)), GFX_OK);
            }
        }
        device->EndScene();
        return ReadBackBuffer();
    };
    const std::vector<uint32_t> level = frame(0.0f), walked = frame(1e-4f);
    EXPECT_EQ(level, walked);
    EXPECT_NE(level[3 * 1000 + 900], 0xFF204060u);
}
// Level lines of one colour, clear, opaque and translucent, copied or blended, into the back buffer and
// into a target with alpha, several lines of a colour in a row and colours changing, against the plain
// loops: the same bytes.
GFX_PIXEL_TEST(SoftLevelLinesTest, LevelLinesOfOneColourGiveThePlainLoopsBytes)
{
    const uint32_t colours[] = {0x00FFFFFFu, 0xFF000000u, 0xFFFFE0A0u, 0x80FF8040u, 0x01FFFFFFu, 0xFE102030u};
    for (bool alphaTarget : {false, true})
        for (bool blend : {false, true})
        {
            SCOPED_TRACE(std::string(alphaTarget ? "target with alpha" : "back buffer") +
                         (blend ? ", blended" : ", copied"));
            std::vector<uint32_t> frames[2];
            for (bool plain : {true, false})
            {
                GfxSystemOptions options;
                options.plainRasterLoops = plain;
                MakeDevice(300, 12, false, GFXFMT_D16, options);
                std::shared_ptr<IGfxSurface> target;
                std::shared_ptr<IGfxTexture> rt;
                if (alphaTarget)
                {
                    ASSERT_EQ(device->CreateTexture(300, 12, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8,
                                                    GFXPOOL_DEFAULT, &rt),
                              GFX_OK);
                    rt->GetSurfaceLevel(0, &target);
                    device->SetRenderTarget(0, target);
                }
                else
                    device->GetBackBuffer(0, 0, &target);
                // A clear alpha in the destination shows a target without alpha forcing its own.
                device->Clear(0, nullptr, GFXCLEAR_TARGET, 0x00204060u, 1.0f, 0);
                device->BeginScene();
                Begin2d();
                device->SetFVF(GFXFVF_TRANSFORMED);
                device->SetTexture(0, nullptr);
                device->SetRenderState(GFXRS_ALPHABLENDENABLE, blend ? 1 : 0);
                device->SetRenderState(GFXRS_SRCBLEND, GFXBLEND_SRCALPHA);
                device->SetRenderState(GFXRS_DESTBLEND, GFXBLEND_INVSRCALPHA);
                std::vector<ScreenVertex> lines;
                for (int i = 0; i < 72; ++i)
                {
                    const uint32_t colour = colours[(i / 3) % 6]; // three lines of each colour in a row
                    const float y = float(i % 12), x0 = float((i * 29) % 200) - 6.25f + 0.25f * float(i % 4);
                    const float x1 = x0 + float(1 + (i * 17) % 90) + (i % 9 == 0 ? 300.0f : 0.0f);
                    lines.push_back({x0, y, 0.1f, 0.5f, colour, 0, 0});
                    lines.push_back({x1, y, 0.1f, 0.5f, colour, 0, 0});
                }
                ASSERT_EQ(device->DrawPrimitiveUP(GFXPT_LINELIST, uint32_t(lines.size() / 2), lines.data(),
                                                  sizeof(ScreenVertex)),
                          GFX_OK);
                device->EndScene();
                frames[plain ? 0 : 1] = ReadTarget(target);
            }
            ASSERT_EQ(frames[0].size(), frames[1].size());
            for (size_t i = 0; i < frames[0].size(); ++i)
                ASSERT_EQ(frames[1][i], frames[0][i]) << "x " << i % 300 << ", y " << i / 300;
        }
}
} // namespace
} // namespace gfxtest
} // namespace TS50
