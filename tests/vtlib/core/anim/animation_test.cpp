// Animation asset kinds, container item names and key-framed timelines.
#include "core/anim/keyframedanimation.h"
#include "core/render/texture.h"
#include "vtlib/core/render/rendertestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;

// Asks one object about its ancestors and about an unrelated class, so a broken link anywhere in
// the chain of kind tests shows up here. The timeline is built in memory, and its Load reports
// false.
TEST(AnimationTest, KindTestsFollowTheHierarchy)
{
    TKeyFramedAnimation timeline("main", 100, 50);
    EXPECT_TRUE(timeline.IsKindOf(&TAsset::ClassId));
    EXPECT_TRUE(timeline.IsKindOf(&TAnimation::ClassId));
    EXPECT_TRUE(timeline.IsKindOf(&T2dAnimation::ClassId));
    EXPECT_TRUE(timeline.IsKindOf(&TKeyFramedAnimation::ClassId));
    EXPECT_FALSE(timeline.IsKindOf(&TTexture::ClassId));
    EXPECT_TRUE(timeline.IsBaseKindOf(&T2dAnimation::ClassId)) << "derived classes route slot 2 to slot 1";
    EXPECT_EQ(timeline.GetClassName(), "TKeyFramedAnimation");
    EXPECT_FALSE(timeline.Load());
    EXPECT_EQ(timeline.GetName(), "main");
    EXPECT_EQ(timeline.GetFrameTime(), 50);
}

TEST(AnimationTest, ContainerItemNames)
{
    // An item name is the text between "<" and a later ">". Empty brackets, a missing ">" or
    // brackets in the wrong order give an empty name instead of an error.
    const struct
    {
        const char* name;
        const char* item;
    } cases[] = {{"3d/pet.p3d<walk>", "walk"},
                 {"3d/pet.p3d", ""},
                 {"a<b>", "b"},
                 {"a<>", ""},
                 {"a<b", ""},
                 {"a>b<c", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GetContainerItemName(c.name), c.item) << c.name;
}

TEST(AnimationTest, DurationIsTheTotalTimeInSeconds)
{
    EXPECT_FLOAT_EQ(TKeyFramedAnimation("a", 1500, 0).GetDuration(), 1.5f);
    EXPECT_FLOAT_EQ(TKeyFramedAnimation("a", 2147483647, 0).GetDuration(), 2147483.647f);
    // Read as an unsigned number of milliseconds.
    EXPECT_FLOAT_EQ(TKeyFramedAnimation("a", -1, 0).GetDuration(), 4294967.295f);
}

TEST(AnimationTest, JumpTargetsResolveToIndexAndName)
{
    rendertest::TLogCapture log;
    TKeyFramedAnimation timeline("main", 1000, 50);
    // Appends a key frame through the timeline's container, so the order of the calls below fixes
    // the indices 0 to 4.
    auto add = [&](const char* name, int32_t kind, const char* target)
    {
        T2dKeyFrame key;
        key.name = name;
        key.targetKind = kind;
        key.target = target;
        timeline.GetKeyFrames().PushBack(key);
    };
    add("start", T2dKeyFrame::kTargetNone, "");
    add("", T2dKeyFrame::kTargetJump, "loop");
    add("loop", T2dKeyFrame::kTargetJump, "7");
    add("loop", T2dKeyFrame::kTargetJump, "nowhere");
    add("", T2dKeyFrame::kTargetLua, "loop");
    // Runs after the last key frame is added, because the jump at index 1 points forward to a name
    // at index 2.
    timeline.ResolveJumpTargets();
    const std::vector<T2dKeyFrame>& keys = timeline.GetKeyFrameArray();
    // A resolved target has the form index;name.
    EXPECT_EQ(keys[1].target, "2;loop") << "the first of two key frames of one name";
    // There are just five key frames, so 7 is not checked against the count.
    EXPECT_EQ(keys[2].target, "7") << "an index stays as it is";
    // An unknown name falls back to index 0 and is reported in the log, so playback has a place to
    // go.
    EXPECT_EQ(keys[3].target, "0;nowhere");
    EXPECT_EQ(keys[4].target, "loop") << "only jumps are resolved";
    EXPECT_EQ(log.Count("Frame name not found: nowhere"), 1);
    EXPECT_EQ(timeline.FindKeyFrameByName("loop"), 2);
    EXPECT_EQ(timeline.FindKeyFrameByName("missing"), -1);

    T2dKeyFrame front;
    // The container refuses to insert at the front, which would shift the indices stored in
    // resolved jumps; the size check after it shows nothing was added.
    EXPECT_FALSE(timeline.GetKeyFrames().PushFront(front));
    EXPECT_EQ(timeline.GetKeyFrames().Size(), 5);
    EXPECT_TRUE(timeline.GetKeyFrames().IsRandomAccess());
}
