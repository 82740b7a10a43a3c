// Skeletons and animations of the game's models: bone chains, duplicate names and posing between frames.
#include "support/logcapture.h"
#include "world/model/modelanimation.h"
#include "world/model/modelquat.h"
#include "world/model/modelskeleton.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TS50;

namespace
{
// Builds skeletons and animations in code and checks how bones chain, how names are looked up and
// how frames are blended. AddBone and Track make the parts. Apply writes a pose into the bones'
// local values, which the animation tests read directly, while UpdateBones turns local values into
// the world matrices that the chain test reads. Frame numbers, short tracks and empty tracks are
// pushed past their limits to fix what happens to the pose there.
const float kHalf = std::sqrt(0.5f);

// Bind and local pose get the same values, so a new bone stands at rest and ResetPose has
// something to return to. The skeleton owns the bone; the returned pointer is for looking at it
// and for naming it as a parent, which must therefore be added first.
TModelBone* AddBone(TModelSkeleton& skeleton, const char* name, TModelBone* parent, TVec3 translation,
                    TVec4 rotation = TVec4(0, 0, 0, 1))
{
    auto bone = std::make_unique<TModelBone>(name, parent);
    bone->m_bindTranslation = bone->m_localTranslation = translation;
    bone->m_bindRotation = bone->m_localRotation = rotation;
    TModelBone* raw = bone.get();
    skeleton.AddBone(std::move(bone));
    return raw;
}

// Reads the fourth column of the world matrix, which is up to date only after UpdateBones.
TVec3 Translation(const TModelBone* bone)
{
    return TVec3(bone->m_world[0][3], bone->m_world[1][3], bone->m_world[2][3]);
}

void ExpectNear(const TVec3& a, const TVec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Each translation becomes one key with no rotation, so the number of translations is the track's
// number of frames.
std::unique_ptr<TModelTrack> Track(const char* bone, std::initializer_list<TVec3> translations)
{
    auto track = std::make_unique<TModelTrack>(bone);
    for (const TVec3& t : translations)
        track->AddKey(TVec4(0, 0, 0, 1), t);
    return track;
}
} // namespace

TEST(ModelSkeletonTest, UpdateBonesChainsParentRotationAndTranslation)
{
    TModelSkeleton skeleton("test");
    // The root turns a quarter about z (as its transposed matrix turns x to -y) and stands at (1, 0, 0).
    TModelBone* root = AddBone(skeleton, "root", nullptr, TVec3(1, 0, 0), TVec4(0, 0, kHalf, kHalf));
    TModelBone* arm = AddBone(skeleton, "arm", root, TVec3(2, 0, 0));
    TModelBone* hand = AddBone(skeleton, "hand", arm, TVec3(0, 1, 0), TVec4(0, 0, kHalf, kHalf));
    skeleton.UpdateBones();
    ExpectNear(Translation(root), TVec3(1, 0, 0));
    // The arm's offset (2, 0, 0) is turned by the root to (0, -2, 0) and added to the root's place
    // (1, 0, 0), giving (1, -2, 0).
    ExpectNear(Translation(arm), TVec3(1, -2, 0));
    // The arm has no turn of its own but passes the root's on. It takes the hand's offset (0, 1,
    // 0) to (1, 0, 0), which added to (1, -2, 0) gives (2, -2, 0).
    ExpectNear(Translation(hand), TVec3(2, -2, 0));
    // The hand adds its own quarter turn after its parent's: half a turn in all.
    const TVec3 x = TMat4::TransformPoint(hand->m_world, TVec3(1, 0, 0));
    // Half a turn takes (1, 0, 0) to (-1, 0, 0); from the hand's place (2, -2, 0) that is (1, -2,
    // 0).
    ExpectNear(x, TVec3(1, -2, 0));
}

TEST(ModelSkeletonTest, ARepeatedBoneNameIsLoggedAndTheLaterBoneWins)
{
    testsupport::TLogCapture log;
    TModelSkeleton skeleton("3d/pets/dog");
    TModelBone* first = AddBone(skeleton, "leg", nullptr, TVec3());
    TModelBone* second = AddBone(skeleton, "leg", nullptr, TVec3());
    // Both bones stay in the list, though only the later one can be found by name.
    EXPECT_EQ(skeleton.GetBoneCount(), 2);
    EXPECT_EQ(skeleton.FindBone("leg"), second);
    EXPECT_NE(first, second);
    EXPECT_EQ(
        log.Count("Error: Skeleton 3d/pets/dog has more than one bone with the name: leg. This will cause "
                  "a memory leak and animations will not play correctly."),
        1);
    EXPECT_EQ(skeleton.FindBone("arm"), nullptr);
    // Index 2 is one past the last bone and answers null.
    EXPECT_EQ(skeleton.GetBone(2), nullptr);
}

TEST(ModelAnimationTest, ApplyBlendsBetweenFramesAndWrapsFromTheLastToTheFirst)
{
    TModelSkeleton skeleton("test");
    TModelBone* root = AddBone(skeleton, "root", nullptr, TVec3(9, 9, 9));
    TModelBone* still = AddBone(skeleton, "still", root, TVec3(5, 0, 0));
    TModelAnimation animation("walk");
    animation.AddTrack(Track("root", {TVec3(0, 0, 0), TVec3(2, 0, 0), TVec3(4, 0, 0)}));
    auto turn = std::make_unique<TModelTrack>("still");
    turn->AddKey(TVec4(0, 0, 0, 1), TVec3(1, 1, 1));
    animation.AddTrack(std::move(turn));
    animation.AddTrack(Track("nobody", {TVec3(), TVec3(), TVec3()}));
    // The one-key track does not shorten the animation to a single frame.
    ASSERT_EQ(animation.GetFrameCount(), 3);
    EXPECT_TRUE(animation.HasTrack("root"));
    // Track names are matched with regard to case.
    EXPECT_FALSE(animation.HasTrack("Root"));

    animation.Apply(skeleton, 0, 1, 0.25f);
    // A quarter of the way from x 0 to x 2 is 0.5. The bind pose (9, 9, 9) is replaced, not added
    // to.
    ExpectNear(root->m_localTranslation, TVec3(0.5f, 0, 0));
    // A one-key track always poses its key.
    ExpectNear(still->m_localTranslation, TVec3(1, 1, 1));
    animation.Apply(skeleton, 2, 0, 0.5f);
    // From the last frame, x 4, halfway back to the first, x 0, is 2. The track for "nobody" has
    // no bone here and is passed over.
    ExpectNear(root->m_localTranslation, TVec3(2, 0, 0));
}

TEST(ModelAnimationTest, FramesOutsideTheAnimationLeaveThePoseAlone)
{
    TModelSkeleton skeleton("test");
    TModelBone* root = AddBone(skeleton, "root", nullptr, TVec3(9, 9, 9));
    TModelAnimation animation("walk");
    animation.AddTrack(Track("root", {TVec3(0, 0, 0), TVec3(2, 0, 0)}));
    // The pose differs from the bind pose, so a refused Apply, which leaves 7, can be told from a
    // reset, which gives 9.
    root->m_localTranslation = TVec3(7, 7, 7);
    for (auto [a, b] : {std::pair{-1, 0}, {0, 2}, {2, 0}, {0, -1}})
    {
        // The valid frames are 0 and 1, and one bad frame of the pair is enough to refuse the
        // call, whichever side it is on.
        animation.Apply(skeleton, a, b, 0.5f);
        ExpectNear(root->m_localTranslation, TVec3(7, 7, 7));
    }
    TModelAnimation empty("none");
    // Without tracks there are no frames, so even frame 0 lies outside.
    empty.Apply(skeleton, 0, 0, 0.0f);
    ExpectNear(root->m_localTranslation, TVec3(7, 7, 7));
    // ResetPose puts the bind pose back.
    skeleton.ResetPose();
    ExpectNear(root->m_localTranslation, TVec3(9, 9, 9));
}

TEST(ModelAnimationTest, ShortTracksHoldTheirLastKeyAndKeylessTracksPoseNothing)
{
    TModelSkeleton skeleton("test");
    TModelBone* a = AddBone(skeleton, "a", nullptr, TVec3());
    TModelBone* b = AddBone(skeleton, "b", nullptr, TVec3(3, 3, 3));
    TModelBone* c = AddBone(skeleton, "c", nullptr, TVec3(4, 4, 4));
    TModelAnimation animation("malformed");
    animation.AddTrack(Track("a", {TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(2, 0, 0), TVec3(3, 0, 0)}));
    animation.AddTrack(Track("b", {TVec3(10, 0, 0), TVec3(20, 0, 0)}));
    auto keyless = std::make_unique<TModelTrack>("c");
    animation.AddTrack(std::move(keyless));
    // A track with more rotations than translations counts only its whole keys.
    auto uneven = std::make_unique<TModelTrack>("a");
    // Four rotations and no translations make no whole key, so this second track for bone a must
    // not disturb what the first one poses.
    uneven->m_rotations.assign(4, TVec4(0, 0, 0, 1));
    animation.AddTrack(std::move(uneven));

    // Frame 3 exists thanks to the four keys of a, and an amount of 0 takes it unblended: x 3.
    // Bone b has two keys, so frames 3 and 2 both fall back to its last, x 20. Bone c keeps its
    // bind pose.
    animation.Apply(skeleton, 3, 2, 0.0f);
    ExpectNear(a->m_localTranslation, TVec3(3, 0, 0));
    ExpectNear(b->m_localTranslation, TVec3(20, 0, 0));
    ExpectNear(c->m_localTranslation, TVec3(4, 4, 4));
}
