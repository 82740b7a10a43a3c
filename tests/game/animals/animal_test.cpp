// Tests of the animal base: turning, animations with repeat counts, walks, straight moves, the meter and
// hits.
#include "animalworldtestsupport.h"

#include "animals/animal.h"
#include "world/model/animatedmodelsprite.h"
#include "world/pathmover.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace
{
// Runs the behaviour that animals share on a wild animal, and on a pet where the meter colours
// differ between the two. The fixture opens a world and places the animal in it; each test then
// passes the milliseconds itself, through Animate, Update, MoveStraightTo or UpdateMeter, so the
// expected angles, positions and fill levels follow from speed times time. Several tests overshoot
// on purpose to show that a value stops exactly on its target.
class AnimalTest : public animaltest::TAnimalWorldTest
{
protected:
    // Opens the world itself, so a test that starts here must not open it again; the meter test
    // needs a pet as well and calls OpenWorld directly.
    std::unique_ptr<TWildAnimal> Wild(const TVec2& at = TVec2(600, 600))
    {
        OpenWorld();
        return MakeWild(1, at);
    }
};

TEST_F(AnimalTest, LoadsTheSpeciesModelWithItsSpritesAndEndsLoopingIdle)
{
    std::unique_ptr<TWildAnimal> animal = Wild();
    ASSERT_TRUE(animal->GetSprite());
    EXPECT_EQ(animal->GetSprite()->GetModel()->GetSkeletonName(), TSharedString("3d/cat/pet_cat_tabby"));
    EXPECT_TRUE(animal->IsPlayingAnim(TAnimal::kAnimIdle1));
    // A count of -1 means the animation loops until another one is played.
    EXPECT_EQ(animal->GetAnimRepeats(), -1);
    EXPECT_EQ(animal->GetAnimName(TAnimal::kAnimUnhappyWalk),
              TSharedString("3d/cat/anims/pet_cat_unhappywalk"));
    // The marker hangs on the shadow, so it follows the animal without being placed separately.
    EXPECT_EQ(animal->GetTargetMarker()->GetParent(), animal->GetShadow().get());
    EXPECT_FALSE(animal->IsTargetMarkerShown());
    EXPECT_EQ(animal->GetMeterBar()->GetParent(), animal->GetMeterBase().get());
    // The wild meter's bar sits 3 right and 7 down of the base's top-left corner, drawn from its own.
    EXPECT_FLOAT_EQ(animal->GetMeterBar()->GetDrawParams().transform[2].x, -20.0f + 3.0f);
    EXPECT_FLOAT_EQ(animal->GetMeterBar()->GetDrawParams().transform[2].y, -7.0f + 7.0f);
    EXPECT_TRUE(animal->GetMeterBar()->GetDrawParams().flags & kDrawRegistration);
}

TEST_F(AnimalTest, TurnsTheShortWayAtTwoTurnsASecondAndSnapsToTheTarget)
{
    std::unique_ptr<TWildAnimal> animal = Wild();
    animal->SetFacing(-3.0f);
    // Two turns a second is 4 pi radians, so a whole second is more than enough to reach -3 before
    // the real check starts.
    animal->Animate(1000);
    ASSERT_FLOAT_EQ(animal->GetYaw(), -3.0f);
    animal->SetFacing(3.0f);
    animal->Animate(10);
    // Down through -pi rather than up through 0.
    EXPECT_NEAR(animal->GetYaw(), -3.0f - 0.12566371f, 1e-5f);
    // The yaw is now about -3.1257 and the target, 3 - 2 pi, is about -3.2832. The 0.1575 left is
    // less than the 0.5027 that 40 ms allows, so the turn ends on the target, given as 3 and not
    // as its negative equivalent.
    animal->Animate(40);
    EXPECT_FLOAT_EQ(animal->GetYaw(), 3.0f);
    EXPECT_FLOAT_EQ(animal->GetSprite()->GetYaw(), 3.0f);
}

TEST_F(AnimalTest, RepeatCountsPlayAnAnimationThatManyMoreTimesThenIdle)
{
    std::unique_ptr<TWildAnimal> animal = Wild();
    // One repeat means two plays, about 1000 ms in all. The first update, to 510 ms, uses up the
    // repeat and leaves 0; the second, to 1010 ms, passes the end of the last play and brings back
    // the idle.
    animal->PlayAnim(TAnimal::kAnimHappy, 1);
    ASSERT_TRUE(animal->IsPlayingAnim(TAnimal::kAnimHappy));
    // Each loop of the sample's twelve frames at the default 24 frames a second takes half a second.
    animal->Animate(510);
    EXPECT_TRUE(animal->IsPlayingAnim(TAnimal::kAnimHappy));
    EXPECT_EQ(animal->GetAnimRepeats(), 0);
    animal->Animate(500);
    EXPECT_TRUE(animal->IsPlayingAnim(TAnimal::kAnimIdle1));
    EXPECT_EQ(animal->GetAnimRepeats(), -1);

    animal->PlayAnim(TAnimal::kAnimHappy, -1);
    // Five half seconds cover five loops, far past where a finite count of 0 or 1 would have
    // ended.
    for (int i = 0; i < 5; ++i)
        animal->Animate(500);
    EXPECT_TRUE(animal->IsPlayingAnim(TAnimal::kAnimHappy));

    // The same animation again keeps its time and takes the new count.
    animal->Animate(200);
    const float time = animal->GetSprite()->GetModel()->GetTime();
    animal->PlayAnim(TAnimal::kAnimHappy, 0);
    EXPECT_FLOAT_EQ(animal->GetSprite()->GetModel()->GetTime(), time);
    EXPECT_EQ(animal->GetAnimRepeats(), 0);
}

TEST_F(AnimalTest, AWalkReportsItsArrivalOnceAndIdlesInThatUpdate)
{
    std::unique_ptr<TWildAnimal> animal = Wild(TVec2(600, 600));
    animal->WalkTo(TVec2(700, 600));
    int result = TAnimal::kStanding;
    int walking = 0;
    // The limit of 400 updates, 20 seconds of game time, keeps a walk that never arrives from
    // hanging the test; the assertion after the loop then fails.
    for (int i = 0; i < 400 && result != TAnimal::kArrived; ++i)
    {
        // The qualified name calls the base's own update, even if the wild animal overrides it.
        result = animal->TAnimal::Update(50);
        if (result == TAnimal::kWalking)
        {
            ++walking;
            EXPECT_TRUE(animal->IsPlayingAnim(TAnimal::kAnimWalk));
        }
    }
    ASSERT_EQ(result, TAnimal::kArrived);
    EXPECT_GT(walking, 0);
    EXPECT_TRUE(animal->IsPlayingAnim(TAnimal::kAnimIdle1));
    // Arrival is reported by a single update; the next one already says standing.
    EXPECT_EQ(animal->TAnimal::Update(50), TAnimal::kStanding);
    EXPECT_EQ(animal->GetPosition(), TVec2(700, 600));
    EXPECT_FLOAT_EQ(animal->GetShadow()->GetDrawParams().transform[2].x, 700.0f);
    // The layer is the animal's y, 600, and not its x, so animals lower on the screen have higher
    // layers.
    EXPECT_EQ(animal->GetSprite()->GetLayer(), 600);
}

TEST_F(AnimalTest, AStraightMoveStopsExactlyOnItsTarget)
{
    std::unique_ptr<TWildAnimal> animal = Wild(TVec2(600, 600));
    // 100 ms at 50 units a second is 5 units, half of the way.
    EXPECT_FALSE(animal->MoveStraightTo(100, TVec2(610, 600), 50.0f));
    EXPECT_FLOAT_EQ(animal->GetPosition().x, 605.0f);
    // A step that would pass the target ends on it.
    EXPECT_FALSE(animal->MoveStraightTo(1000, TVec2(610, 600), 50.0f));
    // The call that lands here still returns false. True comes from a call that starts out at the
    // target, so a caller has to keep calling after the last step.
    EXPECT_EQ(animal->GetPosition(), TVec2(610, 600));
    // The target is only 0.005 away on each axis, which counts as being there, yet the position is
    // still set to it exactly.
    EXPECT_TRUE(animal->MoveStraightTo(100, TVec2(610.005f, 599.995f), 50.0f));
    EXPECT_EQ(animal->GetPosition(), TVec2(610.005f, 599.995f));
}

TEST_F(AnimalTest, MetersAreColouredByBandAndAWildOneIsAlwaysGreen)
{
    OpenWorld();
    TPet* pet = MakePet();
    const TColor green(0, 1, 0, 1), yellow(1, 1, 0, 1), red(1, 0, 0, 1);
    const struct
    {
        float value;
        TColor colour;
    } cases[] = {{0.8f, green}, {0.6f, yellow}, {0.1f, red}};
    for (const auto& c : cases)
    {
        pet->SetMeterValue(c.value, false);
        const TDrawParams& bar = pet->GetMeterBar()->GetDrawParams();
        // The fill is drawn by scaling the bar's width, so the first column's x equals the meter
        // value.
        EXPECT_FLOAT_EQ(bar.transform[0].x, c.value);
        EXPECT_EQ(bar.tint.r, c.colour.r) << c.value;
        EXPECT_EQ(bar.tint.g, c.colour.g) << c.value;
        EXPECT_EQ(bar.tint.b, c.colour.b) << c.value;
    }
    std::unique_ptr<TWildAnimal> wild = MakeWild(1, TVec2(700, 600));
    // The same 0.1 turned the pet's bar red.
    wild->SetMeterValue(0.1f, false);
    EXPECT_EQ(wild->GetMeterBar()->GetDrawParams().tint.g, 1.0f);
    EXPECT_EQ(wild->GetMeterBar()->GetDrawParams().tint.r, 0.0f);

    // A smooth change moves one whole meter a second.
    pet->SetMeterValue(0.8f, false);
    pet->SetMeterValue(0.2f, true);
    pet->UpdateMeter(300);
    EXPECT_NEAR(pet->GetMeterShown(), 0.5f, 1e-5f);
    // Only 0.3 is left to fall, so a full second would overshoot; the shown value stops at 0.2.
    pet->UpdateMeter(1000);
    EXPECT_FLOAT_EQ(pet->GetMeterShown(), 0.2f);
}

TEST_F(AnimalTest, TheHitTestUsesTheModelRectangleAtTheAnimalsPosition)
{
    std::unique_ptr<TWildAnimal> animal = Wild(TVec2(600, 600));
    // The rectangle is relative to the animal's position. Its left and top edges belong to it and
    // its right edge does not, as the next three checks show.
    const TRect r = animal->GetHitRect();
    ASSERT_LT(r.left, r.right);
    ASSERT_LT(r.top, r.bottom);
    EXPECT_TRUE(animal->TAnimal::HitTest(TPoint(600 + r.left, 600 + r.top), 1.0f));
    EXPECT_FALSE(animal->TAnimal::HitTest(TPoint(600 + r.right, 600 + r.top), 1.0f));
    EXPECT_FALSE(animal->TAnimal::HitTest(TPoint(600 + r.left - 1, 600 + r.top), 1.0f));
    EXPECT_TRUE(animal->TAnimal::HitTest(TPoint(600 + r.left - 1, 600 + (r.top + r.bottom) / 2), 2.0f));
}
} // namespace
