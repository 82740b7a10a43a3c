// The 3D effects: packed lights, the toon and ink states, the silhouette outline, saving and loading.
#include "core/p3d/effect.pb.h"
#include "core/render/effect3d.h"
#include "core/render/renderer.h"
#include "platform/graphics/headlesspresenter.h"
#include "rendererondevice.h"
#include "rendertestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TS50;
using namespace TS50::rendertest;

namespace
{
TLight Light(float x, bool enabled = true)
{
    TLight l;
    l.direction = TVec3(x, 0, 0);
    l.enabled = enabled ? 1 : 0;
    return l;
}

// The process renderer on a software device of 100 x 80: the outline pass draws through it.
class Effect3dTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        system = CreateSoftwareGfxSystem(GfxSystemOptions());
        GfxPresentParameters params;
        params.BackBufferWidth = 100;
        params.BackBufferHeight = 80;
        ASSERT_TRUE(
            GfxSucceeded(system->CreateDevice(params, std::make_shared<HeadlessPresenter>(), &device)));
        renderer = GetFrontRenderer();
        StartRendererOnDevice(
            renderer, [this]() { return device.get(); }, 100, 80);
    }
    void TearDown() override { DestroyFrontRenderer(); }

    TRendererImpl* impl() const { return renderer->GetImpl(); }

    std::shared_ptr<IGfxSystem> system;
    std::shared_ptr<IGfxDevice> device;
    TRenderer* renderer = nullptr;
};

// Identity transforms: model space is clip space, so x maps to (x + 1) * 50 and y to (1 - y) * 40.
TMeshVertex V(float x, float y, float z, float nz)
{
    return TMeshVertex{x, y, z, 0, 0, nz, 0, 0};
}
} // namespace

TEST_F(Effect3dTest, OwnLightsComeFirstThenSceneLightsUpToTheLimit)
{
    renderer->GetState()->sceneLights = {Light(10), Light(11, false), Light(12), Light(13)};
    T3dEffect threeD;
    threeD.GetLight(1) = Light(1);
    threeD.GetLight(3) = Light(3);
    impl()->SetLight(5, Light(99));
    ASSERT_TRUE(threeD.Apply(impl(), renderer->GetState()));
    const std::vector<TLight>& lights = impl()->GetRequestedState().lights;
    ASSERT_GE(lights.size(), 6u);
    const float expected[6] = {1, 3, 10, 12, -1, 99};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], lights[size_t(i)].direction.x) << i;
    // Indices past the last one handed are left alone.
    EXPECT_EQ(99.0f, lights[5].direction.x);

    TToonShadingEffect toon;
    toon.GetLight(0) = Light(7);
    toon.GetLight(2) = Light(8);
    impl()->SetLight(3, Light(42));
    ASSERT_TRUE(toon.Apply(impl(), renderer->GetState()));
    EXPECT_EQ(7.0f, lights[0].direction.x);
    EXPECT_EQ(8.0f, lights[1].direction.x);
    EXPECT_EQ(10.0f, lights[2].direction.x);
    EXPECT_EQ(42.0f, lights[3].direction.x);
    // The toon path, culling and depth from the toon effect's own defaults.
    EXPECT_EQ(3, impl()->GetRequestedState().shadeMode);
    EXPECT_EQ(3, impl()->GetRequestedState().cullMode);
}

TEST_F(Effect3dTest, InkingRebuildsItsMaterialFromTheInkAndDrawsItself)
{
    TInkingEffect ink;
    ink.SetInkColor(TColor(1, 0, 0, 1));
    ink.TakeChanged();
    EXPECT_FALSE(ink.Apply(impl(), renderer->GetState()));
    const TRenderState& s = impl()->GetRequestedState();
    EXPECT_EQ(1, s.shadeMode);
    EXPECT_EQ(1, s.cullMode);
    EXPECT_EQ(TColor(1, 0, 0, 1), s.material.diffuse);
    EXPECT_EQ(TColor(1, 0, 0, 1), s.material.emissive);
    EXPECT_TRUE(ink.GetAmbientEnabled());
    EXPECT_TRUE(ink.TakeChanged());
    // An unchanged ink marks nothing.
    ink.Apply(impl(), renderer->GetState());
    EXPECT_FALSE(ink.TakeChanged());
}

TEST_F(Effect3dTest, OutlinesCrossTheEdgesWhereFacingChangesSign)
{
    TSilhouette silhouette(3.0f, TColor(0, 0, 1, 1));
    int count = -1;
    // The camera sits at the origin; facing is the normal's z, signed by the vertex's side.
    const TMeshVertex same[3] = {V(0, 0, 1, 1), V(0.5f, 0, 1, 1), V(0, 0.5f, 1, 1)};
    silhouette.BuildOutline(same, 3, nullptr, 0, &count);
    EXPECT_EQ(0, count);

    // Facing +, -, -: the edges (0, 1) and (2, 0) cross at mirrored points, a vertical screen segment at
    // x = 51.14 (the crossings are weighted by the facing values).
    const TMeshVertex straddle[3] = {V(-0.5f, 0, 1, 1), V(0.5f, 0.5f, 1, -1), V(0.5f, -0.5f, 1, -1)};
    const TColoredVertex* out = silhouette.BuildOutline(straddle, 3, nullptr, 0, &count);
    ASSERT_EQ(6, count);
    float minX = 1e9f, maxX = -1e9f;
    for (int i = 0; i < 6; ++i)
    {
        minX = std::min(minX, out[i].x);
        maxX = std::max(maxX, out[i].x);
        EXPECT_EQ(0xFF0000FFu, out[i].color);
        EXPECT_EQ(1.0f, out[i].z);
    }
    EXPECT_NEAR(3.0f, maxX - minX, 1e-4f);
    EXPECT_NEAR(51.14f, (minX + maxX) / 2, 1e-2f);

    // A zero facing against a negative one crosses (at the zero vertex); two zeros do not.
    const TMeshVertex zeros[3] = {V(0, 0, 1, 0), V(0.5f, 0, 1, 0), V(0, 0.5f, 1, -1)};
    silhouette.BuildOutline(zeros, 3, nullptr, 0, &count);
    EXPECT_EQ(6, count);

    // Only whole groups of three: 7 vertices give two triangles, 5 indices one.
    TMeshVertex seven[7] = {straddle[0], straddle[1], straddle[2], straddle[0],
                            straddle[1], straddle[2], straddle[0]};
    silhouette.BuildOutline(seven, 7, nullptr, 0, &count);
    EXPECT_EQ(12, count);
    const uint16_t indices[5] = {0, 1, 2, 0, 1};
    silhouette.BuildOutline(straddle, 3, indices, 5, &count);
    EXPECT_EQ(6, count);
    silhouette.BuildOutline(straddle, 0, indices, 5, &count);
    EXPECT_EQ(0, count);
}

TEST_F(Effect3dTest, DiagonalSegmentsKeepTheirWidthAcrossTheLine)
{
    TSilhouette silhouette(3.0f, TColor(0, 0, 0, 1));
    // Crossings at (0, 0) and (0.4, 0.5) in clip space: (50, 40) to (70, 20) on the screen.
    const TMeshVertex tri[3] = {V(-0.4f, 0, 1, 1), V(0.4f, 0, 1, -1), V(0.4f, 1, 1, -1)};
    int count = 0;
    const TColoredVertex* out = silhouette.BuildOutline(tri, 3, nullptr, 0, &count);
    ASSERT_EQ(6, count);
    // p - e and p + e lie 3 pixels apart, across the segment.
    const float dx = out[1].x - out[0].x, dy = out[1].y - out[0].y;
    EXPECT_NEAR(3.0f, std::sqrt(dx * dx + dy * dy), 1e-4f);
    const float sx = out[2].x - out[1].x, sy = out[2].y - out[1].y;
    EXPECT_NEAR(0.0f, dx * sx + dy * sy, 1e-3f);
}

TEST_F(Effect3dTest, TheOutlinePassDrawsInkOverTheViewportAndRestoresTransforms)
{
    device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    TMat4 world;
    world[3].z = 0.25f;
    renderer->SetWorldTransform(world);
    auto ink = std::make_shared<TInkingEffect>();
    ink->SetInkColor(TColor(1, 0, 0, 1));
    ink->SetLineWidth(4.0f);
    ink->SetDepthTest(false);
    renderer->SetEffect(ink);
    TMeshVertex tri[3] = {V(-0.5f, 0, 0.5f, 1), V(0.5f, 0.5f, 0.5f, -1), V(0.5f, -0.5f, 0.5f, -1)};
    const uint16_t indices[3] = {0, 1, 2};
    renderer->DrawIndexedVertices(kPrimTriangleList, TVertexSet(kVertexMesh, tri, 3), indices, 3);
    EXPECT_EQ(0.25f, renderer->GetWorldTransform()[3].z);
    renderer->End3d();
    renderer->EndDraw();
    auto pixel = [this](int x, int y)
    {
        std::shared_ptr<IGfxSurface> bb, copy;
        device->GetBackBuffer(0, 0, &bb);
        GfxSurfaceDesc desc;
        bb->GetDesc(&desc);
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, GFXPOOL_SYSTEMMEM, &copy);
        device->GetRenderTargetData(bb, copy);
        GfxLockedRect locked;
        copy->LockRect(&locked, nullptr, GFXLOCK_READONLY);
        const uint32_t v = *reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                              y * locked.Pitch + x * 4);
        copy->UnlockRect();
        return v & 0xFFFFFFu;
    };
    // The segment runs down x = 51 from y = 30 to 50; only the outline is drawn, not the surface.
    EXPECT_EQ(0xFF0000u, pixel(51, 40));
    EXPECT_EQ(0xFF0000u, pixel(52, 35));
    EXPECT_EQ(0xFFFFFFu, pixel(60, 40));
    EXPECT_EQ(0xFFFFFFu, pixel(51, 20));
}

TEST(Effect3dSaveTest, ToonAndInkingLevelsSaveAndLoadBack)
{
    TToonShadingEffect toon;
    TMaterial m;
    m.diffuse = TColor(1, 0, 0, 1);
    toon.SetMaterial(m);
    toon.SetAmbientEnabled(true);
    toon.SetAmbient(TColor(0, 1, 0, 1));
    toon.SetBlendMode(1);
    TsProtoBuf::Effect message;
    toon.Save(&message);
    ASSERT_TRUE(message.has_toon());
    EXPECT_FALSE(message.toon().has_texture());
    EXPECT_FALSE(message.has_basic());
    EXPECT_TRUE(message.toon().ambient_enabled());
    TEffectPtr back = TEffect::CreateFromMessage("models/x", message);
    auto toonBack = EffectCast<TToonShadingEffect>(back);
    ASSERT_NE(nullptr, toonBack);
    EXPECT_EQ(TColor(1, 0, 0, 1), toonBack->GetMaterial().diffuse);
    EXPECT_EQ(TColor(0, 1, 0, 1), toonBack->GetAmbient());
    EXPECT_EQ(1, toonBack->GetBlendMode());

    TInkingEffect ink;
    ink.SetInkColor(TColor(0, 0, 1, 1));
    ink.SetLineWidth(2.5f);
    TsProtoBuf::Effect inked;
    ink.Save(&inked);
    EXPECT_TRUE(inked.has_effect3d());
    EXPECT_FALSE(inked.inking().has_effect3d());
    auto inkBack = EffectCast<TInkingEffect>(TEffect::CreateFromMessage("x", inked));
    ASSERT_NE(nullptr, inkBack);
    EXPECT_EQ(2.5f, inkBack->GetLineWidth());
    EXPECT_EQ(TColor(0, 0, 1, 1), inkBack->GetInkColor());

    // An inking level without fields: no width, no colour.
    TsProtoBuf::Effect bare;
    bare.mutable_inking();
    auto bareInk = EffectCast<TInkingEffect>(TEffect::CreateFromMessage("x", bare));
    ASSERT_NE(nullptr, bareInk);
    EXPECT_EQ(0.0f, bareInk->GetLineWidth());
    EXPECT_EQ(TColor(0, 0, 0, 0), bareInk->GetInkColor());

    // The 3D level's shade modes and lights start cleared.
    T3dEffect flat;
    flat.SetShadeMode(1);
    TsProtoBuf::Effect flatMessage;
    flat.Save(&flatMessage);
    EXPECT_EQ(TsProtoBuf::SHADE_FLAT, flatMessage.effect3d().shade_mode());
    EXPECT_EQ(0, flat.GetLight(0).enabled);
}
