// Skeletons: bind and posed world matrices, blending weighted tracks, writing back, parents out of range.
#include "core/model/skeletalanimation.h"
#include "core/model/skeleton.h"
#include "modeltestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TS50;
using namespace TS50::modeltest;

namespace
{
// Checks how a skeleton built from a message turns bind poses and animation tracks into world
// matrices. The tests make skeletons with AddBone, pose them with ApplyTracks and then call
// UpdateWorldMatrices, since the matrices are compared only after that second step. This track
// reports a fixed time and counts its Advance calls, which shows whether the skeleton used it at
// all.
class TFixedTrack : public TAnimationTrack
{
public:
    TFixedTrack(const TAssetPtr& animation, float weight, float time)
        : TAnimationTrack(animation, weight), m_time(time)
    {
    }
    void Advance() override { ++advances; }
    float GetTime() const override { return m_time; }
    int advances = 0;

private:
    float m_time;
};

// An animation holding one pose for the node.
std::shared_ptr<TSkeletalAnimation> Pose(const char* node, TVec4 q, TVec3 t, TVec3 s)
{
    TSkeletalAnimation::TAnimationChannel c;
    c.nodeName = node;
    // One key per list answers alike at any time, so the time given to the track does not matter.
    c.rotationKeys = {q};
    c.translationKeys = {t};
    c.scaleKeys = {s};
    return std::make_shared<TSkeletalAnimation>("pose", std::vector<TSkeletalAnimation::TAnimationChannel>{c},
                                                1.0f);
}

// The root stands at (1, 2, 3) and the child one unit above it, so the child's bind position in
// the world is (1, 3, 3). Many expectations below start from these numbers.
std::shared_ptr<TSkeleton> RootAndChild()
{
    TsProtoBuf::Skeleton message;
    message.set_name("rig");
    AddBone(&message, "root", "Root", -1, TVec3(1, 2, 3));
    AddBone(&message, "child", "Child", 0, TVec3(0, 1, 0));
    return CreateSkeletonFromMessage(message);
}

TVtLinkList<TAnimationTrackPtr> Tracks(std::initializer_list<TAnimationTrackPtr> tracks)
{
    TVtLinkList<TAnimationTrackPtr> list;
    for (const TAnimationTrackPtr& t : tracks)
        list.PushBack(t);
    return list;
}
} // namespace

TEST(SkeletonTest, BindPoseWorldMatricesChainParentsFirst)
{
    auto s = RootAndChild();
    // No UpdateWorldMatrices has been called yet: creating the skeleton already fills the bind
    // matrices.
    ExpectNear(Translation(1, 2, 3), *s->GetBones()[0].GetWorldMatrix());
    ExpectNear(Translation(1, 3, 3), *s->GetBones()[1].GetWorldMatrix());
    // A quarter turn about z at the root turns the child's offset (0, 1, 0) to (-1, 0, 0).
    TsProtoBuf::Skeleton turned;
    const float h = std::sqrt(0.5f);
    AddBone(&turned, "root", "Root", -1, TVec3(0, 0, 0), TVec4(0, 0, h, h));
    AddBone(&turned, "child", "Child", 0, TVec3(0, 1, 0));
    auto t = CreateSkeletonFromMessage(turned);
    const TMat4& w = *t->GetBones()[1].GetWorldMatrix();
    // A bone's position is read from the w column of its matrix.
    ExpectNear(TVec3(-1, 0, 0), TVec3(w[0].w, w[1].w, w[2].w));
    ExpectNear(TVec3(-1, 0, 0), TMat4::TransformPoint(*t->GetBones()[0].GetWorldMatrix(), TVec3(0, 1, 0)));
}

TEST(SkeletonTest, ParentsOutOfRangeOrNotBeforeTheBoneMakeRoots)
{
    // An absent parent index reads as 0: bone 0 would be its own parent.
    TsProtoBuf::Skeleton message;
    message.set_name("odd");
    // The four bones cover the cases: a names itself, b names index 7 of only four bones, c names
    // d, which comes after it, and d names a, which comes before it. Only d keeps its parent.
    AddBone(&message, "a", "A", 0, TVec3(1, 0, 0));
    AddBone(&message, "b", "B", 7, TVec3(0, 1, 0));
    AddBone(&message, "c", "C", 3, TVec3(0, 0, 1));
    AddBone(&message, "d", "D", 0, TVec3(0, 0, 1));
    auto s = CreateSkeletonFromMessage(message);
    EXPECT_EQ(-1, s->GetBones()[0].GetParentIndex());
    EXPECT_EQ(-1, s->GetBones()[1].GetParentIndex());
    EXPECT_EQ(-1, s->GetBones()[2].GetParentIndex());
    EXPECT_EQ(0, s->GetBones()[3].GetParentIndex());
    // Repeated updates must give the same result; a matrix multiplied onto its own old value would
    // drift from one round to the next.
    for (int i = 0; i < 3; ++i)
        s->UpdateWorldMatrices();
    ExpectNear(Translation(1, 0, 0), *s->GetBones()[0].GetWorldMatrix());
    ExpectNear(Translation(1, 0, 1), *s->GetBones()[3].GetWorldMatrix());
}

TEST(SkeletonTest, TracksBlendByWeightAndUnreachedBonesFallBackToTheBind)
{
    auto s = RootAndChild();
    const TVec3 one(1, 1, 1);
    auto lift = Pose("Child", TVec4(0, 0, 0, 1), TVec3(0, 4, 0), one);
    auto shift = Pose("Child", TVec4(0, 0, 0, 1), TVec3(2, 0, 0), one);

    auto heavy = std::make_shared<TFixedTrack>(lift, 2.0f, 0.0f);
    // A pose replaces the bind translation and is not added to it: the child's offset becomes (0,
    // 4, 0) instead of (0, 1, 0), and the root at (1, 2, 3) brings it to (1, 6, 3).
    s->ApplyTracks(Tracks({heavy}));
    s->UpdateWorldMatrices();
    EXPECT_EQ(1, heavy->advances);
    // Weight 2 alone is weight 1: translations are divided by the total.
    ExpectNear(Translation(1, 6, 3), *s->GetBones()[1].GetWorldMatrix());
    // No track has a channel for the root, so it has no pose and stays at its bind.
    EXPECT_FALSE(s->GetBones()[0].HasPose());

    // The sum 1 * (0, 4, 0) + 3 * (2, 0, 0) = (6, 4, 0) is divided by the total weight 4 and gives
    // (1.5, 1, 0), added to the root's (1, 2, 3).
    s->ApplyTracks(Tracks(
        {std::make_shared<TFixedTrack>(lift, 1.0f, 0.0f), std::make_shared<TFixedTrack>(shift, 3.0f, 0.0f)}));
    s->UpdateWorldMatrices();
    ExpectNear(Translation(1 + 1.5f, 2 + 1, 3), *s->GetBones()[1].GetWorldMatrix());

    // Weight 0 tracks are neither advanced nor sampled.
    auto idle = std::make_shared<TFixedTrack>(lift, 0.0f, 0.0f);
    // The blend of the call before must be gone as well: ApplyTracks starts afresh, and with
    // nothing sampled the child returns to its bind.
    s->ApplyTracks(Tracks({idle}));
    s->UpdateWorldMatrices();
    EXPECT_EQ(0, idle->advances);
    EXPECT_FALSE(s->GetBones()[1].HasPose());
    ExpectNear(Translation(1, 3, 3), *s->GetBones()[1].GetWorldMatrix());
}

TEST(SkeletonTest, OppositeQuaternionsBlendAsOneRotation)
{
    auto s = RootAndChild();
    const float h = std::sqrt(0.5f);
    const TVec3 one(1, 1, 1);
    auto q = Pose("Child", TVec4(0, 0, h, h), TVec3(0, 1, 0), one);
    auto minusQ = Pose("Child", TVec4(0, 0, -h, -h), TVec3(0, 1, 0), one);
    // Added as they stand, the two would cancel to zero and leave nothing to normalize, so one has
    // to be flipped first. The absolute value below accepts the result with either sign.
    s->ApplyTracks(Tracks(
        {std::make_shared<TFixedTrack>(q, 1.0f, 0.0f), std::make_shared<TFixedTrack>(minusQ, 1.0f, 0.0f)}));
    const TVec4 r = s->GetBones()[1].GetRotation();
    EXPECT_NEAR(1.0f, std::fabs(Dot(r, TVec4(0, 0, h, h))), 1e-5f);
}

TEST(SkeletonTest, PosedRootsIgnoreScaleAndPosedChildrenKeepIt)
{
    auto s = RootAndChild();
    const TVec3 two(2, 2, 2);
    TSkeletalAnimation::TAnimationChannel root, child;
    // Both bones get the scale 2, and the root's translation is zero in place of its bind (1, 2,
    // 3).
    root.nodeName = "Root";
    root.rotationKeys = {TVec4(0, 0, 0, 1)};
    root.translationKeys = {TVec3(0, 0, 0)};
    root.scaleKeys = {two};
    child = root;
    child.nodeName = "Child";
    child.translationKeys = {TVec3(0, 1, 0)};
    auto a = std::make_shared<TSkeletalAnimation>(
        "grow", std::vector<TSkeletalAnimation::TAnimationChannel>{root, child}, 1.0f);
    s->ApplyTracks(Tracks({std::make_shared<TClockedAnimationTrack>(a, 1.0f, true)}));
    s->UpdateWorldMatrices();
    // The posed root comes out as the identity: its scale is dropped.
    ExpectNear(TMat4(), *s->GetBones()[0].GetWorldMatrix());
    // The child keeps its own scale of 2 on the diagonal. Its offset stays 1 and is not doubled,
    // because the root passes no scale down.
    TMat4 expected;
    expected[0].x = expected[1].y = expected[2].z = 2.0f;
    expected[1].w = 1.0f;
    ExpectNear(expected, *s->GetBones()[1].GetWorldMatrix());
}

TEST(SkeletonTest, CopiesPoseOnTheirOwn)
{
    auto s = RootAndChild();
    // The copy must own its pose and matrices. Posing it moves its child to (1, 2, 3) + (5, 5, 5)
    // = (6, 7, 8), while the first skeleton stays at its bind.
    auto copy = std::make_shared<TSkeleton>(*s);
    copy->ApplyTracks(Tracks({std::make_shared<TFixedTrack>(
        Pose("Child", TVec4(0, 0, 0, 1), TVec3(5, 5, 5), TVec3(1, 1, 1)), 1.0f, 0.0f)}));
    copy->UpdateWorldMatrices();
    ExpectNear(Translation(1, 3, 3), *s->GetBones()[1].GetWorldMatrix());
    ExpectNear(Translation(6, 7, 8), *copy->GetBones()[1].GetWorldMatrix());
    // Nodes and joints are looked up by separate names, both with case. "child" is a joint name
    // only, so the node search answers -1.
    EXPECT_EQ(1, copy->FindNode("Child"));
    EXPECT_EQ(1, copy->FindJoint("child"));
    EXPECT_EQ(-1, copy->FindNode("child"));
}

TEST(SkeletonTest, WriteMessageKeepsBindPosesAndOmitsParentZero)
{
    TsProtoBuf::Skeleton message;
    message.set_name("rig");
    const float h = std::sqrt(0.5f);
    AddBone(&message, "root", "Root", -1, TVec3(1, 2, 3), TVec4(0, h, 0, h));
    AddBone(&message, "child", "Child", 0, TVec3(0, 1, 0));
    auto s = CreateSkeletonFromMessage(message);
    TsProtoBuf::Skeleton back;
    s->WriteMessage(&back);
    EXPECT_EQ("rig", back.name());
    ASSERT_EQ(2, back.bones_size());
    // The root's -1 must be written, because an absent index would read back as 0. The child's 0
    // can be left out for the same reason.
    EXPECT_EQ(-1, back.bones(0).parent_index());
    EXPECT_FALSE(back.bones(1).has_parent_index());
    EXPECT_EQ(3.0f, back.bones(0).position().z());
    const auto& q = back.bones(0).rotation().value();
    // The dot product with the quaternion that went in; the absolute value allows for the writer
    // giving it back negated.
    EXPECT_NEAR(1.0f, std::fabs(q.y() * h + q.w() * h), 1e-5f);
    // Read back, the same matrices.
    auto again = CreateSkeletonFromMessage(back);
    ExpectNear(*s->GetBones()[1].GetWorldMatrix(), *again->GetBones()[1].GetWorldMatrix());
}

TEST(SkeletonTest, ClockedTracksWrapOrHoldAtTheEnd)
{
    auto a = Pose("Child", TVec4(0, 0, 0, 1), TVec3(0, 0, 0), TVec3(1, 1, 1));
    TClockedAnimationTrack loop(a, 1.0f, true), once(a, 1.0f, false);
    // The animation is 1.0 long. After adding 2.25 the looping track has wrapped twice and stands
    // at 0.25, while the other holds at 1.0.
    loop.AddTime(2.25f);
    once.AddTime(2.25f);
    loop.Advance();
    once.Advance();
    EXPECT_NEAR(0.25f, loop.GetTime(), 1e-6f);
    EXPECT_EQ(1.0f, once.GetTime());
}
