/*
 * Drives the renderer through a software test fixture and checks what reaches the back end, the
 * log, the pixels and the lock count of the render mutex. A frame or render target must be opened
 * first, then a 2D or 3D block, and drawing is accepted only inside such a block. Vertices may
 * wait in a draw cache, so several tests look at the recorded draws only after a state change or
 * the end of the block has flushed them. The later tests cover the frame rate, options, quad
 * building, atlas batching and render modes.
 */
#include "core/render/renderer.h"

#include "core/anim/animatedtexture.h"
#include "core/asset/rendermutex.h"
#include "core/base/config.h"
#include "core/render/rendermode.h"
#include "rendertestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::rendertest;

namespace
{
// An animated texture holding one 4 by 4 frame supplied by the test, so that drawing with it shows
// how the renderer treats the texture behind the current frame.
class TFrameTexture : public TAnimatedTexture
{
public:
    explicit TFrameTexture(TTexturePtr frame) : TAnimatedTexture("frames")
    {
        TAnimSequence& s = GetMutableSequence();
        s.frames.resize(1);
        s.frames[0].w = s.frames[0].h = 4;
        // The frame list and the texture list run in parallel, so the single frame needs exactly
        // one texture.
        s.frameTextures.push_back(std::move(frame));
        // The sequence is filled in by hand, so the loaded state has to be set by hand too.
        SetLoadState(kLoaded);
    }
};
} // namespace

TEST(RendererTest, BlockMisuseIsLoggedByName)
{
    // Declared before the fixture, so it is destroyed after it and also outlives the renderer.
    TLogCapture log;
    TRenderFixture f;
    TRenderer& r = *f.renderer;
    struct TStep
    {
        const char* what;
        std::function<bool()> call;
        bool answer;
        const char* message; // null: nothing logged
    };
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 4, 4, 0xFFFFFFFF);
    // The steps share one renderer and run in order: each relies on the frame and block state the
    // earlier ones left, so moving a step changes the expected answers and messages.
    const TStep steps[] = {
        {"2d outside", [&] { return r.Begin2d(); }, false,
         "ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"},
        {"3d outside", [&] { return r.Begin3d(); }, false,
         "ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!"},
        {"end2d idle",
         [&]
         {
             // This step tests only the message, so the lambda returns a fixed answer. Later steps
             // return the state after the call instead.
             r.End2d();
             return false;
         },
         false, "End2d called when not in Begin2d state"},
        {"end3d idle",
         [&]
         {
             r.End3d();
             return false;
         },
         false, "End3d called when not in Begin3d state"},
        {"draw outside",
         [&]
         {
             r.DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
             return false;
         },
         false, "DrawVertices called when not in Begin2d or Begin3d state"},
        {"indexed outside",
         [&]
         {
             const uint16_t i[3] = {0, 1, 2};
             r.DrawIndexedVertices(kPrimTriangleList, TVertexSet(quad, 4), i, 3);
             return false;
         },
         false, "DrawIndexedVertices called when not in Begin2d or Begin3d state"},
        {"begin", [&] { return r.BeginDraw(); }, true, nullptr},
        {"2d", [&] { return r.Begin2d(); }, true, nullptr},
        {"2d again", [&] { return r.Begin2d(); }, false, "Begin2d called when already in Begin2d state"},
        {"3d in 2d", [&] { return r.Begin3d(); }, false, "Begin3d called when already in Begin2d state"},
        {"end2d",
         [&]
         {
             r.End2d();
             return r.IsIn2d();
         },
         false, nullptr},
        {"3d", [&] { return r.Begin3d(); }, true, nullptr},
        {"2d in 3d", [&] { return r.Begin2d(); }, false, "Begin2d called when already in Begin3d state"},
        {"3d again", [&] { return r.Begin3d(); }, false, "Begin3d called when already in Begin3d state"},
        {"end draw",
         [&]
         {
             // The 3D block from the earlier step is still open here. Ending the frame does not
             // close it, which sets up the late End3d in the next step.
             r.EndDraw();
             return r.IsDrawing();
         },
         false, nullptr},
        {"end3d late",
         [&]
         {
             // The block is still marked open but its frame is gone, so End3d logs a different
             // message from the idle case and still clears the 3D state.
             r.End3d();
             return r.IsIn3d();
         },
         false, "Calling End3d after EndDraw or EndRenderTarget!"},
    };
    for (const TStep& s : steps)
    {
        // Cleared for each step so that a message from an earlier one can neither satisfy the
        // count nor spoil the check for silence.
        log.Clear();
        EXPECT_EQ(s.call(), s.answer) << s.what;
        const std::string text = log.Text();
        if (s.message)
            EXPECT_EQ(log.Count(s.message), 1) << s.what << ": " << text;
        else
            EXPECT_EQ(text, "") << s.what;
    }
    EXPECT_TRUE(f.device->draws.empty()) << "draws outside a block are skipped";
    // The one successful BeginDraw was matched by EndDraw, and the refused calls in between took
    // no lock that stayed held.
    EXPECT_EQ(GetRenderMutex().GetLockCount(), 0);
}

TEST(RendererTest, RefusedScopeDoesNotEndTheBlockTwiceAndLateEnd2dStillEnds)
{
    TLogCapture log;
    TRenderFixture f;
    ASSERT_TRUE(f.renderer->BeginDraw());
    {
        TRender2dScope outer(f.renderer.get());
        EXPECT_TRUE(outer.Began());
        {
            // The inner scope is refused because the outer one already opened the block. Its
            // destructor must remember that, or it would close the outer scope's block.
            TRender2dScope inner(f.renderer.get());
            EXPECT_FALSE(inner.Began());
        }
        EXPECT_TRUE(f.renderer->IsIn2d()) << "the refused scope left the block open";
    }
    EXPECT_FALSE(f.renderer->IsIn2d());
    ASSERT_TRUE(f.renderer->Begin2d());
    // The frame ends with the 2D block still open, so the End2d below arrives late: it logs an
    // error but must still leave the 2D state.
    f.renderer->EndDraw();
    log.Clear();
    f.renderer->End2d();
    EXPECT_EQ(log.Count("ERROR: Calling End2d after EndDraw or EndRenderTarget!"), 1);
    EXPECT_FALSE(f.renderer->IsIn2d());
}

TEST(RendererTest, LostDeviceFrameReleasesTheMutex)
{
    TLogCapture log;
    TRenderFixture f;
    f.device->failNextBeginScene = GFXERR_DEVICELOST;
    // A failed BeginDraw has to release the mutex itself, since a caller that gets false has no
    // frame to end.
    EXPECT_FALSE(f.renderer->BeginDraw());
    EXPECT_EQ(GetRenderMutex().GetLockCount(), 0);
    EXPECT_FALSE(f.renderer->Begin2d());
    EXPECT_EQ(log.Count("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"), 1);
    // A frame held the mutex from BeginDraw to EndDraw; an EndDraw without a frame gives nothing back.
    f.renderer->EndDraw();
    EXPECT_EQ(GetRenderMutex().GetLockCount(), 0);
}

TEST(RendererTest, RenderTargetIsRefusedInsideAFrameWithoutAMessage)
{
    TLogCapture log;
    TRenderFixture f;
    auto target = TDeviceTexture::Create(8, 8, true);
    ASSERT_TRUE(f.renderer->BeginDraw());
    EXPECT_FALSE(f.renderer->BeginRenderTarget(target));
    // The count of 1 is the frame's own lock; the refused target must neither add to it nor
    // release it.
    EXPECT_EQ(GetRenderMutex().GetLockCount(), 1);
    f.renderer->EndDraw();
    EXPECT_EQ(log.Text(), "");
    EXPECT_FALSE(f.renderer->BeginRenderTarget(TDeviceTexture::Create(8, 8, false))) << "not a render target";
    EXPECT_EQ(GetRenderMutex().GetLockCount(), 0);
}

TEST(RendererTest, ClipStackKeepsItsBottomAndFlushesOnlyOnChange)
{
    TRenderFixture f;
    TRenderer& r = *f.renderer;
    ASSERT_EQ(r.GetState()->clipStack.size(), 1u);
    // Popping the last entry is ignored, so there is still a clip rectangle: the full 64 by 48
    // screen.
    r.PopClipRect();
    EXPECT_EQ(r.GetClipRect(), TRect(0, 0, 64, 48));
    r.PushClipRect(TRect(2, 2, 10, 10));
    EXPECT_EQ(f.impl()->GetClipRect(), TRect(2, 2, 10, 10));
    r.PopClipRect();
    EXPECT_EQ(f.impl()->GetClipRect(), TRect(0, 0, 64, 48));

    // A pending batch survives a pop of the bottom entry and a viewport equal to the current one.
    ASSERT_TRUE(r.BeginDraw());
    ASSERT_TRUE(r.Begin2d());
    TColoredVertex list[6];
    // Six vertices form a triangle list, which the draw cache can hold back and join with later
    // lists.
    MakeQuadList(list, 0, 0, 4, 4, 0xFFFFFFFF);
    r.DrawVertices(kPrimTriangleList, TVertexSet(list, 6));
    ASSERT_TRUE(r.GetDrawCache()->IsPending());
    r.PopClipRect();
    r.PushViewport(r.GetViewport());
    EXPECT_TRUE(r.GetDrawCache()->IsPending());
    r.PushViewport(TRect(1, 1, 20, 20));
    // The waiting vertices belong to the old viewport, so a real change must draw them before it
    // takes effect.
    EXPECT_FALSE(r.GetDrawCache()->IsPending());
    // Two pops match the two pushes: the push of an equal viewport flushed nothing but still added
    // an entry to the stack.
    r.PopViewport();
    r.PopViewport();
    EXPECT_EQ(r.GetViewport(), TRect(0, 0, 64, 48));
    r.End2d();
    r.EndDraw();

    TRenderFixture empty;
    empty.renderer->GetState()->clipStack.clear();
    EXPECT_EQ(empty.renderer->GetClipRect(), TRect());
    empty.renderer->GetState()->viewportStack.clear();
    empty.renderer->PopViewport();
    EXPECT_EQ(empty.renderer->GetState()->viewportStack.size(), 1u) << "re-applies the back end's viewport";
    EXPECT_EQ(empty.renderer->GetState()->viewportStack[0], TRect(0, 0, 64, 48));
}

TEST(RendererTest, FillRectIsClampedToTheScreenAndLeavesTheStateAlone)
{
    TRenderFixture f;
    f.ClearTarget(0xFF000000);
    f.renderer->FillRect(TRect(70, 0, 90, 10), TColor(1, 1, 1, 1));
    EXPECT_TRUE(f.device->draws.empty()) << "starts right of the screen";
    // Clamped to 0..3 in both directions with the right and bottom edges excluded, so pixel 2 is
    // filled and pixel 3 is not. The checks mask out alpha and compare colour only.
    f.renderer->FillRect(TRect(-5, -5, 3, 3), TColor(0, 0, 1, 1));
    EXPECT_EQ(f.Pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(f.Pixel(2, 2) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(f.Pixel(3, 3) & 0xFFFFFF, 0u);
    // Called outside a frame, the fill must leave neither a frame open nor the mutex locked.
    EXPECT_FALSE(f.renderer->IsDrawing());
    EXPECT_EQ(GetRenderMutex().GetLockCount(), 0);

    // Inside a 3D block the fill steps out and back in, and the requested texture and blend stay.
    auto texture = TDeviceTexture::Create(4, 4, false);
    ASSERT_TRUE(f.renderer->BeginDraw());
    ASSERT_TRUE(f.renderer->Begin3d());
    // Set on the back end directly, so the checks after the fill show whether it put back the
    // state it had to change for its own drawing.
    f.impl()->SetTexture(texture);
    f.impl()->SetBlendMode(2);
    f.renderer->FillRect(TRect(10, 10, 12, 12), TColor(1, 0, 0, 1));
    EXPECT_TRUE(f.renderer->IsIn3d());
    EXPECT_FALSE(f.renderer->IsIn2d());
    EXPECT_EQ(f.impl()->GetTexture(), texture);
    EXPECT_EQ(f.impl()->GetRequestedState().blendMode, 2);
    f.renderer->End3d();
    f.renderer->EndDraw();
    EXPECT_EQ(f.Pixel(11, 11) & 0xFFFFFF, 0xFF0000u);

    // A plain texture target is written directly, clipped to the texture.
    f.device->Reset();
    // The texture is 4 by 4, so the rectangle 2..10 shrinks to 2..4: texel (3,3) turns green and
    // (1,1) keeps its zero.
    f.renderer->FillRect(TRect(2, 2, 10, 10), TColor(0, 1, 0, 1), texture);
    EXPECT_TRUE(f.device->draws.empty());
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(texture->Lock(&pixels, &pitch, 1));
    // The pitch counts pixels, not bytes, as it is used to index a 32-bit pointer.
    EXPECT_EQ(pixels[3 * pitch + 3], 0xFF00FF00u);
    EXPECT_EQ(pixels[1 * pitch + 1], 0u);
    texture->Unlock();
}

TEST(RendererTest, FrameRateOverFourteenIntervalsAndTheOverlay)
{
    TRenderFixture f;
    std::vector<std::string> shown;
    f.renderer->SetOverlayDraw([&](const TSharedString& text) { shown.push_back(text.CStr()); });
    // The rate stays 0 until fifteen frame times are known. The fifteenth frame, after this loop,
    // closes 14 intervals: 14 frames in 140 ms give 100 per second.
    for (int i = 0; i < 14; ++i)
    {
        f.now += 10;
        ASSERT_TRUE(f.renderer->BeginDraw());
        f.renderer->EndDraw();
        EXPECT_EQ(f.renderer->GetFramesPerSecond(), 0.0f);
    }
    f.now += 10;
    ASSERT_TRUE(f.renderer->BeginDraw());
    f.renderer->EndDraw();
    EXPECT_FLOAT_EQ(f.renderer->GetFramesPerSecond(), 100.0f); // 14 intervals of 10 ms

    // Fifteen frames in the same millisecond keep the last rate rather than dividing by zero.
    for (int i = 0; i < 15; ++i)
    {
        ASSERT_TRUE(f.renderer->BeginDraw());
        f.renderer->EndDraw();
    }
    EXPECT_FLOAT_EQ(f.renderer->GetFramesPerSecond(), 100.0f);

    SetConfig("current_sprite_count", "17");
    EXPECT_TRUE(f.renderer->ToggleStatsOverlay());
    ASSERT_TRUE(f.renderer->BeginDraw());
    f.renderer->EndDraw();
    // One entry means the overlay callback ran for this frame only and not for the 30 frames drawn
    // before the overlay was switched on.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Tessera Version 5.0.2.3<br>", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("Sprites: 17<br>Mem: 0kB"), std::string::npos) << shown[0];
    EXPECT_FALSE(f.renderer->IsIn2d());
    EXPECT_FALSE(f.renderer->ToggleStatsOverlay());
    // The setting is stored outside the fixture, so it is emptied again for the tests that follow.
    SetConfig("current_sprite_count", "");
}

TEST(RendererTest, OptionsReachTheBackEndExceptInitcache)
{
    TLogCapture log;
    TRenderFixture f;
    f.renderer->SetOption("failure", "boom");
    // Were this option passed on like the others, the back end could react to it. The count of the
    // bare prefix stays at 1, which is the "boom" line alone.
    f.renderer->SetOption("initcache", "failure");
    EXPECT_EQ(log.Count("DirectX Failure: boom"), 1);
    EXPECT_EQ(log.Count("DirectX Failure: "), 1);
    f.renderer->SetOption("width", "320");
    EXPECT_EQ(f.renderer->GetState()->screenWidth, 320);
}

TEST(RendererTest, SpriteQuadVertices)
{
    TVec2 corners[4] = {TVec2(0, 0), TVec2(2, 0), TVec2(2, 1), TVec2(0, 1)};
    const TVec2 uv[2] = {TVec2(0.25f, 0.5f), TVec2(0.75f, 1.0f)};
    TMat3 m;
    m[2] = TVec3(10, 20, 1); // translation row
    TColoredVertex v[4];
    // Corner 1 starts at (2,0), the matrix moves it to (12,20) and the offset (1,1) gives vertex 1
    // at (13,21). The corners array keeps the position without the offset.
    BuildSpriteQuad(TVec2(1, 1), v, corners, uv, m, 1.5f, TColor(1.5f, 0.5f, 0, 1));
    EXPECT_EQ(v[0].color, 0xFF7E7F00u) << "alpha clamps, a red of 1.5 keeps its low byte (382 & 255)";
    EXPECT_FLOAT_EQ(corners[1].x, 12.0f) << "the caller's corners are transformed";
    EXPECT_FLOAT_EQ(v[1].x, 13.0f);
    EXPECT_FLOAT_EQ(v[2].y, 22.0f);
    EXPECT_FLOAT_EQ(v[3].z, 0.1f);
    // The two uv points are opposite corners of the texture area; going round the quad, u changes
    // between vertices 0 and 1 and v between 1 and 2.
    const float us[4] = {0.25f, 0.75f, 0.75f, 0.25f}, vs[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].u, us[i]);
        EXPECT_FLOAT_EQ(v[i].v, vs[i]);
    }
    // Reuses the corners already transformed above and adds no offset, so vertex 1 lies at x 12,
    // not 13. The negative opacity clamps to an alpha of 0.
    BuildQuadVertices(v, corners, uv, -0.5f, TColor(1, 1, 1, 1));
    EXPECT_EQ(v[0].color >> 24, 0u);
    EXPECT_FLOAT_EQ(v[1].x, 12.0f);
}

TEST(RendererTest, AtlasEntriesBatchAndAnimatedFramesBindOnlyAtlasEntries)
{
    TRenderFixture f;
    auto atlas = TDeviceTexture::Create(64, 64, false);
    auto a = std::make_shared<TProxyTexture>(atlas, 0, 0, 32, 32);
    auto b = std::make_shared<TProxyTexture>(atlas, 32, 32, 32, 32);
    auto plain = TDeviceTexture::Create(4, 4, false);
    ASSERT_TRUE(f.renderer->BeginDraw());
    ASSERT_TRUE(f.renderer->Begin2d());
    auto effect = f.renderer->GetDefault2dEffect();
    TColoredVertex list[6];
    MakeQuadList(list, 0, 0, 4, 4, 0xFFFFFFFF);
    f.device->Reset();
    effect->SetTexture(a);
    f.renderer->DrawVertices(kPrimTriangleList, TVertexSet(list, 6));
    effect->SetTexture(b);
    f.renderer->DrawVertices(kPrimTriangleList, TVertexSet(list, 6));
    // Ending the block flushes the cache, so the recorded draws are complete only after this call.
    f.renderer->End2d();
    ASSERT_EQ(f.device->draws.size(), 1u) << "one draw for both entries of the page";
    const TDrawCall& call = f.device->draws[0];
    EXPECT_EQ(call.vertices, 12u);
    // Each vertex has two values in uvs, so 2 * 2 is the u of vertex 2. Entry a covers 0..32 of a
    // 64-pixel page, which maps u 1 to 0.5; entry b covers 32..64, which maps u 0 to 0.5 and v 1
    // to 1.
    EXPECT_FLOAT_EQ(call.uvs[2 * 2], 0.5f) << "first entry's right edge";
    EXPECT_FLOAT_EQ(call.uvs[6 * 2], 0.5f) << "second entry's left edge";
    EXPECT_FLOAT_EQ(call.uvs[8 * 2 + 1], 1.0f);

    // The animated texture's frame is no atlas entry: no texture is bound.
    ASSERT_TRUE(f.renderer->Begin2d());
    effect->SetTexture(std::make_shared<TFrameTexture>(plain));
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 4, 4, 0xFFFFFFFF);
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    EXPECT_EQ(f.impl()->GetTexture(), nullptr);
    effect->SetTexture(std::make_shared<TFrameTexture>(b));
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    // The back end is given the atlas entry itself, not the page it lies on.
    EXPECT_EQ(f.impl()->GetTexture(), b);
    f.renderer->End2d();
    f.renderer->EndDraw();
}

TEST(RendererTest, RenderModesSetTheWritesOfTheDefault2dEffect)
{
    TLogCapture log;
    TRenderFixture f;
    // Both tables are indexed by render mode: mode 4 writes only alpha, while modes 2, 5 and 6
    // write only colour.
    const bool colour[7] = {true, true, true, true, false, true, true};
    const bool alpha[7] = {true, true, false, true, true, false, false};
    auto effect = f.renderer->GetDefault2dEffect();
    for (int mode = 0; mode < 7; ++mode)
    {
        SetRenderMode(f.renderer.get(), mode);
        EXPECT_EQ(effect->GetColorWrite(), colour[mode]) << mode;
        EXPECT_EQ(effect->GetAlphaWrite(), alpha[mode]) << mode;
    }
    EXPECT_EQ(log.Text(), "");
    SetRenderMode(f.renderer.get(), 9);
    EXPECT_EQ(log.Count("Unknown TRenderer mode 9"), 1);
    // Mode 6, the last one set, had alpha writing off, so finding it on shows that an unknown mode
    // switches both writes on rather than leaving them as they were.
    EXPECT_TRUE(effect->GetColorWrite());
    EXPECT_TRUE(effect->GetAlphaWrite());

    // Mode 4 inside a target: the draw changes only the alpha.
    auto target = TDeviceTexture::Create(8, 8, true);
    // Fills the target with opaque red, 0xFFFF0000, so that a change to colour and a change to
    // alpha can be told apart afterwards.
    f.renderer->FillRect(TRect(0, 0, 8, 8), TColor(1, 0, 0, 1), target);
    ASSERT_TRUE(TRenderer_BeginRenderTarget(f.renderer.get(), 4, target));
    // Begin2d sets both writes on again; the mode is applied to what is drawn after it.
    ASSERT_TRUE(f.renderer->Begin2d());
    SetRenderMode(f.renderer.get(), 4);
    effect->SetBlendMode(5);
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 8, 8, 0x4000FF00);
    f.renderer->DrawVertices(kPrimTriangleFan, TVertexSet(quad, 4));
    f.renderer->End2d();
    f.renderer->EndRenderTarget();
    std::vector<uint32_t> pixels(64);
    ASSERT_TRUE(target->ReadPixels(pixels.data()));
    // Index 9 is column 1 of row 1 in the 8-wide target. The red survives from the fill, and only
    // the alpha 0x40 of the green quad was written.
    EXPECT_EQ(pixels[9], 0x40FF0000u);
    log.Clear();
    ASSERT_TRUE(f.renderer->BeginDraw());
    EXPECT_FALSE(TRenderer_BeginRenderTarget(f.renderer.get(), 0, target));
    f.renderer->EndDraw();
    // The renderer refuses a target inside a frame silently; this message comes from the helper
    // function around it.
    EXPECT_EQ(log.Count("TRenderer_BeginRenderTarget failed"), 1);
}
