/*
 * Checks how drawing parameters are built and how a child's are combined with those of its parent.
 * Combining multiplies the transforms and alphas, merges part of the flags and keeps the child's
 * remaining fields, with the blend mode falling back to the parent's when the child has none.
 * Points are treated as row vectors, so placement sits in the last row of the matrix and the order
 * of multiplication matters.
 */
#include "core/base/drawparams.h"

#include <gtest/gtest.h>

using namespace TS50;

TEST(DrawParamsTest, ConstructorPlacesAndScales)
{
    // A scale of 1 leaves the identity matrix with the position in its last row. The remaining
    // fields take neutral values: white tint, empty source rectangle and -1 for no blend mode of
    // its own.
    const TDrawParams plain(TVec2(3.5f, -2.0f), 0.5f, 1.0f, kDrawFlipX | kDrawRegistration);
    EXPECT_EQ(TVec3(1.0f, 0.0f, 0.0f), plain.transform[0]);
    EXPECT_EQ(TVec3(0.0f, 1.0f, 0.0f), plain.transform[1]);
    EXPECT_EQ(TVec3(3.5f, -2.0f, 1.0f), plain.transform[2]);
    EXPECT_EQ(TVec2(), plain.registration);
    EXPECT_EQ(TColor(1.0f, 1.0f, 1.0f, 1.0f), plain.tint);
    EXPECT_EQ(0.5f, plain.alpha);
    EXPECT_EQ(TRect(), plain.sourceRect);
    EXPECT_EQ(kDrawFlipX | kDrawRegistration, plain.flags);
    EXPECT_EQ(-1, plain.blendMode);

    const TDrawParams scaled(TVec2(7.0f, 9.0f), 1.0f, 2.0f, 0);
    EXPECT_EQ(TVec3(2.0f, 0.0f, 0.0f), scaled.transform[0]);
    EXPECT_EQ(TVec3(0.0f, 2.0f, 0.0f), scaled.transform[1]);
    EXPECT_EQ(TVec3(7.0f, 9.0f, 1.0f), scaled.transform[2]);
    // The point is scaled before it is moved: (1, 1) becomes (2, 2), and adding (7, 9) gives (9,
    // 11).
    EXPECT_EQ(TVec2(9.0f, 11.0f), TMat3::TransformPoint(TVec2(1.0f, 1.0f), scaled.transform));
}

TEST(DrawParamsTest, ConcatAppliesChildTransformFirst)
{
    // A child at (10, 0) under a parent turned a quarter and placed at (100, 50): the child's origin lands
    // at (100, 60) only when the child's transform acts before the parent's.
    TDrawParams parent(TVec2(100.0f, 50.0f), 0.5f, 1.0f, 0);
    // The turn applies before the placement already in the matrix, so the parent stays at (100,
    // 50). The child's offset (10, 0) turns into (0, 10), which gives (100, 60).
    parent.transform.Rotate(1.5707964f);
    const TDrawParams child(TVec2(10.0f, 0.0f), 0.5f, 2.0f, 0);

    const TDrawParams both = child.Concat(parent);
    const TVec2 origin = TMat3::TransformPoint(TVec2(), both.transform);
    EXPECT_NEAR(100.0f, origin.x, 1e-4f);
    EXPECT_NEAR(60.0f, origin.y, 1e-4f);
    // The child's scale survives: a unit step along x becomes two along y.
    const TVec2 step = TMat3::TransformPoint(TVec2(1.0f, 0.0f), both.transform) - origin;
    // The origin was subtracted, so only scale and rotation remain: (1, 0) doubles to (2, 0) and
    // turns to (0, 2). The tolerance allows for the rounded angle.
    EXPECT_NEAR(0.0f, step.x, 1e-4f);
    EXPECT_NEAR(2.0f, step.y, 1e-4f);
    // Alphas multiply, 0.5 times 0.5, so a child fades along with its parent.
    EXPECT_EQ(0.25f, both.alpha);

    // The child is left as it was.
    EXPECT_EQ(TVec3(10.0f, 0.0f, 1.0f), child.transform[2]);
    EXPECT_EQ(0.5f, child.alpha);
}

// The horizontal and vertical flips combine by exclusive or, so two flips on the same axis cancel
// out, as in the first case. Every other flag comes from the child alone: a parent's registration,
// source rectangle or in-place flip is not handed down, while the child's own are kept.
TEST(DrawParamsTest, ConcatPassesOnlyFlipsDown)
{
    struct Case
    {
        uint32_t child, parent, expected;
    };
    const Case cases[] = {
        {kDrawFlipX, kDrawFlipX | kDrawRegistration, 0},
        {kDrawFlipX | kDrawRegistration, kDrawFlipX, kDrawRegistration},
        {0, kDrawFlipX | kDrawFlipY | kDrawSourceRect | kDrawFlipInPlace, kDrawFlipX | kDrawFlipY},
        {kDrawFlipY | kDrawSourceRect, kDrawFlipX, kDrawFlipX | kDrawFlipY | kDrawSourceRect},
        {kDrawFlipInPlace, 0, kDrawFlipInPlace},
    };
    for (const Case& c : cases)
    {
        const TDrawParams child(TVec2(), 1.0f, 1.0f, c.child);
        const TDrawParams parent(TVec2(), 1.0f, 1.0f, c.parent);
        EXPECT_EQ(c.expected, child.Concat(parent).flags) << c.child << " under " << c.parent;
    }
}

TEST(DrawParamsTest, ConcatBlendModeAndChildOwnFields)
{
    // The parent gets a different value in each field, so a field wrongly taken from it would show
    // in the result.
    TDrawParams parent;
    parent.blendMode = 5;
    parent.tint = TColor(0.1f, 0.2f, 0.3f, 0.4f);
    parent.registration = TVec2(8.0f, 8.0f);
    parent.sourceRect = TRect(1, 1, 2, 2);

    TDrawParams child;
    child.blendMode = 2;
    child.tint = TColor(1.0f, 0.0f, 0.0f, 1.0f);
    child.registration = TVec2(3.0f, 4.0f);
    child.sourceRect = TRect(0, 0, 16, 16);

    TDrawParams out = child.Concat(parent);
    // The child names a mode of its own, so the parent's 5 is ignored.
    EXPECT_EQ(2, out.blendMode);
    EXPECT_EQ(child.tint, out.tint);
    EXPECT_EQ(child.registration, out.registration);
    EXPECT_EQ(child.sourceRect, out.sourceRect);

    child.blendMode = -1;
    // -1 means that the child sets no mode, so it takes the parent's. If neither sets one, the
    // result stays -1 and can still be filled in by the next parent up.
    EXPECT_EQ(5, child.Concat(parent).blendMode);
    parent.blendMode = -1;
    EXPECT_EQ(-1, child.Concat(parent).blendMode);
}
