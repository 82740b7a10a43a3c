/*
 * Checks how a draw cache gathers vertices into batches, when it hands them to the device, and
 * which draws it refuses. The tests build a cache of their own on a fixture's back end, feed it
 * lists, fans, strips and indexed quads, and then read the draws the fixture's device has recorded
 * beside the cache's own counters. Buffers come from a separate Allocate call, which has to
 * precede the first draw that is meant to get through. Since plain lists stay pending, a test sees
 * them on the device only after a flush or after a draw that cannot join them.
 */
#include "core/render/drawcache.h"

#include "rendertestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::rendertest;

namespace
{
// A draw cache of its own over the fixture's back end, inside a begun 2D frame.
struct TCacheFixture
{
    explicit TCacheFixture(const GfxSystemOptions& options = GfxSystemOptions()) : f(64, 48, options)
    {
        // The cache works on the renderer's own state and back end, so a texture set through
        // f.impl() is the one its draws see.
        cache.reset(new TDrawCache(f.renderer->GetState(), f.impl()));
        EXPECT_TRUE(f.renderer->BeginDraw());
        EXPECT_TRUE(f.renderer->Begin2d());
        // Drops what opening the frame may have recorded, so the tests can count device draws from
        // zero.
        f.device->Reset();
    }
    ~TCacheFixture()
    {
        // The cache goes while the frame is still open and the state and back end it was built on
        // still exist.
        cache.reset();
        f.renderer->End2d();
        f.renderer->EndDraw();
    }
    // Declared before the cache, so it is built first and destroyed last.
    TRenderFixture f;
    std::unique_ptr<TDrawCache> cache;
};
} // namespace

TEST(DrawCacheTest, ConsecutiveListsBatchAndOtherPrimitivesDrawAtOnceAfterThem)
{
    TCacheFixture c;
    c.cache->Allocate();
    TColoredVertex list[6], fan[4];
    MakeQuadList(list, 0, 0, 4, 4, 0xFFFFFFFF);
    MakeQuad(fan, 0, 0, 4, 4, 0xFFFFFFFF);
    c.cache->Draw(kPrimTriangleList, TVertexSet(list, 6));
    c.cache->Draw(kPrimTriangleList, TVertexSet(list, 6));
    EXPECT_TRUE(c.f.device->draws.empty());
    c.cache->Draw(kPrimTriangleFan, TVertexSet(fan, 4));
    // The fan cannot join the batch, so the pending lists go first to keep the drawing order: 6 +
    // 6 vertices make 4 triangles in one draw.
    ASSERT_EQ(c.f.device->draws.size(), 2u);
    EXPECT_EQ(c.f.device->draws[0].type, uint32_t(GFXPT_TRIANGLELIST));
    EXPECT_EQ(c.f.device->draws[0].primitives, 4u);
    EXPECT_EQ(c.f.device->draws[1].type, uint32_t(GFXPT_TRIANGLEFAN));
    EXPECT_FALSE(c.cache->IsPending());

    // A change of kind flushes what is pending.
    TMeshVertex mesh[3] = {};
    c.cache->Draw(kPrimTriangleList, TVertexSet(mesh, 3));
    c.cache->Draw(kPrimTriangleList, TVertexSet(list, 6));
    ASSERT_EQ(c.f.device->draws.size(), 3u);
    // The stride tells the kinds apart: 32 bytes for the mesh vertices, 24 for the coloured ones,
    // which then wait for the Flush.
    EXPECT_EQ(c.f.device->draws[2].stride, 32u);
    c.cache->Flush();
    EXPECT_EQ(c.f.device->draws.size(), 4u);
    EXPECT_EQ(c.f.device->draws[3].stride, 24u);
}

TEST(DrawCacheTest, IndexedBatchesShiftTheirIndicesAndNeverMixWithPlainOnes)
{
    TCacheFixture c;
    c.cache->Allocate();
    TColoredVertex quad[4], list[6];
    MakeQuad(quad, 0, 0, 4, 4, 0xFFFFFFFF);
    MakeQuadList(list, 0, 0, 4, 4, 0xFFFFFFFF);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    c.cache->Draw(kPrimTriangleList, TVertexSet(list, 6));
    c.cache->DrawIndexed(kPrimTriangleList, TVertexSet(quad, 4), indices, 6);
    ASSERT_EQ(c.f.device->draws.size(), 1u) << "the plain batch went first";
    EXPECT_FALSE(c.f.device->draws[0].indexed);
    c.cache->DrawIndexed(kPrimTriangleList, TVertexSet(quad, 4), indices, 6);
    // The second quad lands behind the 4 vertices already in the batch, so 4 is added to its
    // indices: 0, 1, 2, 2, 1, 3 become 4, 5, 6, 6, 5, 7.
    const std::vector<uint16_t> want = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    EXPECT_EQ(std::vector<uint16_t>(c.cache->GetIndexBuffer(), c.cache->GetIndexBuffer() + 12), want);
    c.cache->Draw(kPrimTriangleList, TVertexSet(list, 6));
    ASSERT_EQ(c.f.device->draws.size(), 2u) << "the indexed batch went first";
    EXPECT_TRUE(c.f.device->draws[1].indexed);
    EXPECT_EQ(c.f.device->draws[1].vertices, 8u);
    EXPECT_EQ(c.f.device->draws[1].indices, want);
    // A strip is indexed at once, with the caller's indices.
    c.cache->DrawIndexed(kPrimTriangleStrip, TVertexSet(quad, 4), indices, 4);
    // Two more draws at once: the strip first pushes out the plain list left pending above, then
    // goes out itself.
    ASSERT_EQ(c.f.device->draws.size(), 4u);
    EXPECT_EQ(c.f.device->draws[3].type, uint32_t(GFXPT_TRIANGLESTRIP));
}

TEST(DrawCacheTest, SizesFollowTheDeviceAndAFullBatchIsDrawnFirst)
{
    {
        TCacheFixture c;
        c.cache->Allocate();
        EXPECT_EQ(c.cache->GetCapacity(), 0x200000u); // 1048575 primitives x 28 bytes, capped
        TMeshVertex mesh[3] = {};
        TTransformedVertex t[3] = {};
        c.cache->Draw(kPrimTriangleList, TVertexSet(mesh, 3));
        // At 32 bytes a vertex the buffer has room for 0x200000 / 32 = 65536, so here it is the
        // ceiling of 65535 that decides.
        EXPECT_EQ(c.cache->GetVertexLimit(), 65535u);
        c.cache->Draw(kPrimTriangleList, TVertexSet(t, 3));
        EXPECT_EQ(c.cache->GetVertexLimit(), 65535u);
    }
    GfxSystemOptions small;
    small.maxPrimitiveCount = 10; // 280 bytes: 11 vertices of 24 bytes
    TCacheFixture c(small);
    c.cache->Allocate();
    TColoredVertex list[6];
    MakeQuadList(list, 0, 0, 4, 4, 0xFFFFFFFF);
    c.cache->Draw(kPrimTriangleList, TVertexSet(list, 6));
    EXPECT_EQ(c.cache->GetVertexLimit(), 11u);
    c.cache->Draw(kPrimTriangleList, TVertexSet(list, 6));
    // 6 + 6 vertices would pass the limit of 11, so the first list is drawn alone and the second
    // starts a new batch.
    ASSERT_EQ(c.f.device->draws.size(), 1u);
    EXPECT_EQ(c.f.device->draws[0].vertices, 6u);
    EXPECT_EQ(c.cache->GetPendingVertexCount(), 6u);
}

TEST(DrawCacheTest, DroppedDrawsAreLoggedAndTheLimitFollowsAllocate)
{
    TLogCapture log;
    TCacheFixture c;
    TColoredVertex list[6];
    MakeQuadList(list, 0, 0, 4, 4, 0xFFFFFFFF);
    // Before the buffers exist every draw is dropped, and says so.
    c.cache->Draw(kPrimTriangleList, TVertexSet(list, 6));
    EXPECT_EQ(c.cache->GetDroppedCount(), 1u);
    EXPECT_EQ(log.Count("TDrawCache::Draw: dropped a draw of 6 vertices"), 1);
    // The kind stays the same, yet once the buffers exist its draws get through.
    c.cache->Allocate();
    // The dropped draw was already of this vertex kind, so a limit renewed only on a change of
    // kind would still be the one from before Allocate.
    c.cache->Draw(kPrimTriangleList, TVertexSet(list, 6));
    c.cache->Flush();
    EXPECT_EQ(c.f.device->draws.size(), 1u);

    // More than the 65535 vertices a batch can take, so even an empty batch does not help and the
    // draw is dropped whole. The indexed draw fails by its vertex count too, though it uses only
    // three of them.
    std::vector<TColoredVertex> many(70000, list[0]);
    c.cache->Draw(kPrimTriangleList, TVertexSet(many.data(), 70000));
    const uint16_t indices[3] = {0, 1, 2};
    c.cache->DrawIndexed(kPrimTriangleList, TVertexSet(many.data(), 70000), indices, 3);
    EXPECT_EQ(c.cache->GetDroppedCount(), 3u);
    EXPECT_EQ(log.Count("dropped a draw of 70000 vertices"), 2);
    EXPECT_EQ(c.f.device->draws.size(), 1u);
}

TEST(DrawCacheTest, PartlyUsedTexturesHaveTheirCoordinatesRemapped)
{
    TCacheFixture c;
    c.cache->Allocate();
    // An image of 3 x 6 in storage of 4 x 8: the used part ends at 3 / 4 = 0.75 across and 6 / 8 =
    // 0.75 down, so a coordinate of 1 has to become 0.75.
    auto padded = TDeviceTexture::Create(3, 6, false, 4, 8);
    c.f.impl()->SetTexture(padded);
    TColoredVertex quad[4];
    MakeQuad(quad, 0, 0, 4, 4, 0xFFFFFFFF);
    c.cache->Draw(kPrimTriangleFan, TVertexSet(quad, 4));
    ASSERT_EQ(c.f.device->draws.size(), 1u);
    const std::vector<float> want = {0, 0, 0.75f, 0, 0.75f, 0.75f, 0, 0.75f};
    EXPECT_EQ(c.f.device->draws[0].uvs, want);
    EXPECT_FLOAT_EQ(quad[1].u, 1.0f) << "the caller's vertices are left alone";

    // A texture that fills its storage keeps the coordinates as they are.
    c.f.impl()->SetTexture(TDeviceTexture::Create(4, 4, false));
    c.cache->Draw(kPrimTriangleFan, TVertexSet(quad, 4));
    EXPECT_FLOAT_EQ(c.f.device->draws[1].uvs[2], 1.0f);
}
