// The particle collection and the 2D particle renderer: slots, quads, options, batches and animated frames.
#include "core/anim/animatedtexture.h"
#include "core/base/config.h"
#include "core/particles/particlecollection.h"
#include "core/particles/particlerenderer.h"
#include "core/render/renderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace TS50
{
namespace
{
// Records every batch instead of drawing it.
class TRecordingRenderer : public T2dParticleRenderer
{
public:
    // What one batch looked like when it was drawn. The first vertex is stored by value, so it can
    // still be checked after the draw has finished.
    struct TBatch
    {
        int vertices;
        int indices;
        bool indexed;
        int blendMode;
        uint16_t maxIndex;
        TColoredVertex first;
    };
    std::vector<TBatch> batches;

protected:
    void DrawBatch(const TVertexSet& vertices, const uint16_t* indices, int32_t indexCount) override
    {
        // Stays 0 for a plain vertex list, where the index pointer is null and the loop does not
        // run.
        uint16_t maxIndex = 0;
        for (int i = 0; indices && i < indexCount; ++i)
            maxIndex = std::max(maxIndex, indices[i]);
        // The blend mode has to be read here, during the draw, because the renderer sets the
        // shared effect back afterwards. Taking the first vertex requires a batch that is not
        // empty.
        batches.push_back({vertices.GetCount(), indexCount, indices != nullptr,
                           GetFrontRenderer()->GetDefault2dEffect()->GetBlendMode(), maxIndex,
                           *static_cast<const TColoredVertex*>(vertices.GetData())});
    }
};

// Particles of the 2D layout at the given positions.
struct TParticles
{
    // The collection works on memory it is given, so the vector gets its full size before Resize
    // receives its pointer and must not be resized later. With n = 0 nothing is created.
    explicit TParticles(int n) : storage(size_t(n) * 10)
    {
        collection.Resize(n, 10, storage.data());
        for (int i = 0; i < n; ++i)
        {
            float* p = collection.Create();
            // In record order: position (i, 0), up (0, -1), scale 1, opaque white, frame 0.
            const float values[10] = {float(i), 0, 0, -1, 1, 1, 1, 1, 1, 0};
            std::copy(values, values + 10, p);
        }
    }
    std::vector<float> storage;
    TParticleCollection collection;
};

// Two loaded frames: 4 x 4 registered at (2, 2), 8 x 8 registered at (3, 5).
class TTwoFrames : public TAnimatedTexture
{
public:
    TTwoFrames() : TAnimatedTexture("twoframes")
    {
        TAnimSequence& s = GetMutableSequence();
        // The frames are written straight into the sequence, and the texture is then marked as
        // loaded, so no image file is needed.
        s.frames.resize(2);
        s.frames[0].w = s.frames[0].h = 4;
        s.frames[0].regx = s.frames[0].regy = 2;
        // Puts the second frame just right of the first, which is 4 wide.
        s.frames[1].x = 4;
        s.frames[1].w = s.frames[1].h = 8;
        s.frames[1].regx = 3;
        s.frames[1].regy = 5;
        SetLoadState(kLoaded);
    }
};

TEST(ParticleCollectionTest, SlotsMoveBetweenTheLists)
{
    float storage[9];
    TParticleCollection collection;
    // Three records of three floats make a stride of 12 bytes.
    collection.Resize(3, 3, storage);
    EXPECT_EQ(collection.GetStride(), 12);
    // The first slot handed out is the last one in storage, and the next follows below it. New
    // particles go to the front of the live list.
    EXPECT_EQ(collection.Create(), storage + 6);
    EXPECT_EQ(collection.Create(), storage + 3);
    EXPECT_EQ(collection.GetCount(), 2);
    EXPECT_EQ(collection.GetLive().front(), storage + 3);
    collection.Remove(collection.GetLive().begin());
    // A removed slot goes to the front of the free list, so the next Create returns the same
    // memory. A pointer kept to a removed particle would then refer to the new one.
    EXPECT_EQ(collection.GetFree().front(), storage + 3);
    EXPECT_EQ(collection.Create(), storage + 3);
    EXPECT_EQ(collection.Create(), storage + 0);
    // All three slots are in use, and a full collection answers null.
    EXPECT_EQ(collection.Create(), nullptr);
    collection.Reset();
    EXPECT_EQ(collection.GetCapacity(), 0);
    EXPECT_TRUE(collection.GetLive().empty());
}

TEST(ParticleRendererTest, QuadsFollowPositionScaleUpAndAlpha)
{
    const float particle[10] = {10, 20, 0, -1, 2, 1, 1, 1, 1, 0};
    TColoredVertex v[4];
    // The 8 x 4 size doubled by the scale gives half extents of 8 and 4 around (10, 20), so x runs
    // from 2 to 18 and y from 16 to 24. Corners come left before right, the upper row first. The
    // alpha of 0.5 times 255 is 127.5, cut to 0x7F.
    T2dParticleRenderer::BuildQuad(particle, 0, 0, 0.5f, 0.5f, TVec2(8, 4), v);
    const float xs[4] = {2, 18, 2, 18}, ys[4] = {16, 16, 24, 24}, us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(v[k].x, xs[k]) << k;
        EXPECT_FLOAT_EQ(v[k].y, ys[k]) << k;
        EXPECT_FLOAT_EQ(v[k].z, 0.5f);
        EXPECT_EQ(v[k].u, us[k]);
        EXPECT_EQ(v[k].v, vs[k]);
        EXPECT_EQ(v[k].color, 0x7FFFFFFFu);
    }
    // Up pointing right turns the quad a quarter: its width now runs along y.
    const float turned[10] = {0, 0, 1, 0, 1, 1, 0, 0, 0.5f, 0};
    T2dParticleRenderer::BuildQuad(turned, 0, 0, 0, 1.0f, TVec2(8, 4), v);
    // Half the width, 4, now lies along y and half the height, 2, along x, which puts the first
    // corner at (2, -4).
    EXPECT_FLOAT_EQ(v[0].x, 2);
    EXPECT_FLOAT_EQ(v[0].y, -4);
    EXPECT_FLOAT_EQ(v[3].x, -2);
    EXPECT_FLOAT_EQ(v[3].y, 4);
    // Here the half alpha comes from the particle and the overall alpha is 1. The two are
    // multiplied, so the result is again 0x7F.
    EXPECT_EQ(v[0].color, 0x7FFF0000u);
}

TEST(ParticleRendererTest, OptionsAndDefaults)
{
    T2dParticleRenderer renderer;
    // Options arrive as four floats. The blend mode uses the first and drops its fraction, so 2.7
    // becomes 2.
    const float mode[4] = {2.7f, 0, 0, 0};
    renderer.SetOption("blendmode", mode);
    EXPECT_EQ(renderer.GetBlendMode(), 2);
    const float other[4] = {5, 0, 0, 0};
    // An unknown option name changes nothing.
    renderer.SetOption("somethingelse", other);
    EXPECT_EQ(renderer.GetBlendMode(), 2);
    EXPECT_EQ(renderer.GetDefaultValueCount(), 10);
    EXPECT_EQ(renderer.GetDefaultValues()[3], -1.0f);
    // Without a texture the size is 1, so the particle's scale alone sets the size of the quad.
    EXPECT_EQ(renderer.GetTextureSize().x, 1.0f);
}

TEST(ParticleRendererTest, OneBatchPerRunAndTheBlendModeIsReset)
{
    TRecordingRenderer renderer;
    const float mode[4] = {2, 0, 0, 0};
    renderer.SetOption("blendmode", mode);
    TParticles none(0);
    // An empty live list must not produce a batch.
    renderer.Draw(TVec3(0, 0, 0), 1.0f, none.collection.GetLive(), 0);
    EXPECT_TRUE(renderer.batches.empty());

    TParticles few(5);
    renderer.Draw(TVec3(0, 0, 0), 1.0f, few.collection.GetLive(), few.collection.GetCapacity());
    ASSERT_EQ(renderer.batches.size(), 1u);
    // Each quad has four vertices and is drawn as two triangles of three indices, so five quads
    // give 20 and 30.
    EXPECT_EQ(renderer.batches[0].vertices, 20);
    EXPECT_EQ(renderer.batches[0].indices, 30);
    EXPECT_TRUE(renderer.batches[0].indexed);
    EXPECT_EQ(renderer.batches[0].blendMode, 2);
    // The default 2D effect is shared, so a mode left at 2 would carry over into later drawing.
    EXPECT_EQ(GetFrontRenderer()->GetDefault2dEffect()->GetBlendMode(), 0);
}

TEST(ParticleRendererTest, ManyParticlesDrawInSeveralBatches)
{
    TRecordingRenderer renderer;
    // Needs 80000 vertices, more than 16-bit indices can address in one batch.
    TParticles many(20000);
    renderer.Draw(TVec3(0, 0, 0), 1.0f, many.collection.GetLive(), many.collection.GetCapacity());
    ASSERT_EQ(renderer.batches.size(), 2u);
    EXPECT_EQ(renderer.batches[0].vertices, 4 * T2dParticleRenderer::kMaxBatchQuads);
    EXPECT_EQ(renderer.batches[1].vertices, 4 * (20000 - T2dParticleRenderer::kMaxBatchQuads));
    // The highest index belongs to the last corner of the last quad. A count that overflowed 16
    // bits would wrap and show a smaller number.
    EXPECT_EQ(renderer.batches[0].maxIndex, 4 * T2dParticleRenderer::kMaxBatchQuads - 1);
}

TEST(ParticleRendererTest, AnimatedFramesBatchByRunAndKeepFrameZerosRegistration)
{
    TRecordingRenderer renderer;
    renderer.SetTexture(std::make_shared<TTwoFrames>());
    TParticles particles(4);
    // The live list is newest first: frames 0, 1, 1, 0 in drawing order.
    const float frames[4] = {0, 1, 1, 0};
    int i = 0;
    for (float* p : particles.collection.GetLive())
    {
        // TParticles spreads the particles along x. Putting them all at 0 leaves the frame as the
        // one thing that moves a quad.
        p[0] = 0;
        p[9] = frames[i++];
    }
    renderer.Draw(TVec3(0, 0, 0), 1.0f, particles.collection.GetLive(), particles.collection.GetCapacity());
    // Only neighbours with the same frame share a batch. The two particles of frame 0 are apart in
    // drawing order, so they stay separate and the order is kept.
    ASSERT_EQ(renderer.batches.size(), 3u);
    EXPECT_EQ(renderer.batches[0].vertices, 4);
    EXPECT_EQ(renderer.batches[1].vertices, 8);
    EXPECT_EQ(renderer.batches[2].vertices, 4);
    // Frame 0: a 4 x 4 quad around (-0.5, -0.5), at depth 1.
    EXPECT_FLOAT_EQ(renderer.batches[0].first.x, -2.5f);
    EXPECT_FLOAT_EQ(renderer.batches[0].first.y, -2.5f);
    EXPECT_FLOAT_EQ(renderer.batches[0].first.z, 1.0f);
    // Frame 1 is shifted by the registration difference (-1, -3) and half the growth (2, 2).
    EXPECT_FLOAT_EQ(renderer.batches[1].first.x, -3.5f);
    EXPECT_FLOAT_EQ(renderer.batches[1].first.y, -5.5f);
}

TEST(ParticleRendererTest, BrokenIndexedVerticesDrawPlainLists)
{
    SetConfig("brokenindexedverts", "1");
    TRecordingRenderer renderer;
    // The setting is read when the renderer is constructed, so it can be put back at once for the
    // tests that follow without changing this renderer.
    SetConfig("brokenindexedverts", "0");
    TParticles few(3);
    renderer.Draw(TVec3(0, 0, 0), 1.0f, few.collection.GetLive(), few.collection.GetCapacity());
    ASSERT_EQ(renderer.batches.size(), 1u);
    EXPECT_FALSE(renderer.batches[0].indexed);
    // Without indices each quad spells out both triangles, so three quads take 18 vertices.
    EXPECT_EQ(renderer.batches[0].vertices, 18);
}
} // namespace
} // namespace TS50
