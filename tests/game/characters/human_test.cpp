// The walking human: the actions table, turning the short way, walks over the grid, loops of body actions,
// the tool shown only while watering, and a human without a model.
#include "../world/worldtestsupport.h"
#include "characters/avatarlibrary.h"
#include "characters/human.h"
#include "samplelook.h"
#include "support/testfolders.h"
#include "world/model/animatedmodelsprite.h"
#include "world/model/modelcache.h"
#include "world/tileengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace TS50;

namespace
{
class HumanTest : public worldtest::TWorldTest
{
protected:
    void SetUp() override
    {
        TWorldTest::SetUp();
        std::filesystem::copy(std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / "3d",
                              Path("assets/3d"), std::filesystem::copy_options::recursive);
        StartGame();
        ScanAvatarArt();
        m_tiles.SetTileSize(64, 32);
        m_tiles.Resize(40, 20);
    }
    void TearDown() override
    {
        TModelCache::Destroy();
        TWorldTest::TearDown();
    }
    static void SampleLook(TOutfit& out, int gender) { out = characterstest::SampleLook(gender); }
    // A human with the sample body loaded and dressed in its look.
    std::unique_ptr<THuman> MakeDressed(int gender)
    {
        auto human = std::make_unique<THuman>(&m_tiles);
        human->SetGender(gender);
        human->Load(gender == 1 ? "3d/avatar/m_skin_naked" : "3d/avatar/f_skin_naked");
        TOutfit outfit;
        SampleLook(outfit, gender);
        human->Dress(outfit);
        return human;
    }
    // Updates until the current animation wraps, at most the given number of ticks; answers the ticks used.
    static int TicksToWrap(THuman& human, int limit)
    {
        for (int i = 1; i <= limit; ++i)
        {
            bool wrapped = false;
            human.UpdateMovement(50, &wrapped);
            if (wrapped)
                return i;
        }
        return -1;
    }
    TTileEngine m_tiles;
};
} // namespace

TEST_F(HumanTest, ActionsTableGivesTheMaleBodyTheFemaleFilesForSixToNine)
{
    const char* const female[] = {"idle1", "walk", "harvest", "waterplant", "craft",
                                  "laugh", "wave", "cheer",   "clapping",   "unhappy"};
    for (int action = 0; action < kActionCount; ++action)
    {
        const std::string f = std::string("3d/avatar/anims/f_skin_naked_") + female[action];
        const std::string m =
            std::string("3d/avatar/anims/") + (action >= 6 ? "f" : "m") + "_skin_naked_" + female[action];
        EXPECT_EQ(GetActionAnimationName(0, action).CStr(), f) << action;
        EXPECT_EQ(GetActionAnimationName(1, action).CStr(), m) << action;
    }
    // A saved gender or scripted action outside the table never indexes past it.
    EXPECT_EQ(GetActionAnimationName(7, 2), GetActionAnimationName(0, 2));
    EXPECT_EQ(GetActionAnimationName(-1, 1), GetActionAnimationName(0, 1));
    EXPECT_EQ(GetActionAnimationName(1, 42), GetActionAnimationName(1, kActionIdle));
    EXPECT_EQ(GetActionAnimationName(1, -3), GetActionAnimationName(1, kActionIdle));
}

TEST_F(HumanTest, TurnsAtFourPiPerSecondTheShortWayAndEndsExactlyOnTheTarget)
{
    THuman human(&m_tiles);
    struct Case
    {
        float from, to;
        float step; // the sign of the first step
    };
    for (const Case& c : {Case{3.0f, -3.0f, 1.0f}, Case{-3.0f, 3.0f, -1.0f}, Case{0.0f, 1.0f, 1.0f},
                          Case{1.0f, -0.5f, -1.0f}})
    {
        human.SetFacing(c.from);
        human.SetTargetFacing(c.to);
        EXPECT_TRUE(human.IsTurning());
        human.UpdateMovement(10);
        EXPECT_NEAR(human.GetFacing() - c.from, c.step * THuman::kTurnRate * 0.01f, 1e-4f) << c.from;
        for (int i = 0; i < 100 && human.IsTurning(); ++i)
            human.UpdateMovement(10);
        EXPECT_FALSE(human.IsTurning());
        EXPECT_EQ(human.GetFacing(), c.to);
    }
    // 3.0 to -3.0 passes pi: about 0.28 rad at 12.57 rad/s is three ticks of 10 ms.
    human.SetFacing(3.0f);
    human.SetTargetFacing(-3.0f);
    int ticks = 0;
    while (human.IsTurning() && ticks < 100)
    {
        human.UpdateMovement(10);
        ++ticks;
    }
    EXPECT_EQ(ticks, 3);
}

TEST_F(HumanTest, WalksToTheTargetFacingItsWayWithShadowAndSortLayerFollowing)
{
    auto human = MakeDressed(1);
    ASSERT_TRUE(human->GetSprite());
    m_tiles.AddObjectSprite(human->GetSprite());
    // Tile centres straight down the screen, so the way keeps one x.
    human->SetPosition(TVec2(128.0f, 96.0f));
    EXPECT_EQ(human->GetSprite()->GetLayer(), 96);
    human->WalkTo(TVec2(128.0f, 288.0f));
    EXPECT_TRUE(human->IsWalking());
    EXPECT_EQ(human->GetGoalPosition().y, 288.0f);
    EXPECT_EQ(human->UpdateMovement(100), THuman::kMoveWalking);
    EXPECT_TRUE(human->IsPlayingAction(kActionWalk));
    // Down the screen is yaw 0.
    EXPECT_EQ(human->GetTargetFacing(), 0.0f);
    const TVec2 at = human->GetPosition();
    EXPECT_GT(at.y, 96.0f);
    EXPECT_EQ(human->GetShadow()->GetDrawParams().transform[2].y, at.y);
    EXPECT_EQ(human->GetSprite()->GetDrawParams().transform[2].y, at.y);
    EXPECT_EQ(human->GetSprite()->GetLayer(), static_cast<int>(at.y));
    int result = THuman::kMoveWalking;
    for (int i = 0; i < 100 && result == THuman::kMoveWalking; ++i)
        result = human->UpdateMovement(100);
    EXPECT_EQ(result, THuman::kMoveArrived);
    EXPECT_FALSE(human->IsWalking());
    EXPECT_EQ(human->GetPosition(), TVec2(128.0f, 288.0f));
    // The walk gives way to idle as soon as it ends.
    EXPECT_TRUE(human->IsPlayingAction(kActionIdle));
    EXPECT_EQ(human->UpdateMovement(100), THuman::kMoveIdle);
}

TEST_F(HumanTest, WalksThatCannotStartOrEndShortAnswerTheirResult)
{
    THuman human(&m_tiles);
    // A tile centre, with the tiles to the east on the same line.
    human.SetPosition(TVec2(128.0f, 96.0f));
    // Outside the grid: never starts.
    human.WalkTo(TVec2(-50.0f, 96.0f));
    EXPECT_FALSE(human.IsWalking());
    EXPECT_EQ(human.UpdateMovement(50), THuman::kMoveIdle);
    EXPECT_EQ(human.GetPosition().x, 128.0f);
    // In the tile under the feet: arrives on the next update without a step toward the target.
    human.WalkTo(TVec2(130.0f, 97.0f));
    EXPECT_EQ(human.UpdateMovement(50), THuman::kMoveArrived);
    EXPECT_EQ(human.GetPosition(), TVec2(128.0f, 96.0f));
    // A capped walk stops once 50 more pixels are walked, within the frame that used them up (7.5 pixels).
    human.WalkTo(TVec2(600.0f, 96.0f));
    human.CapRemainingWalk();
    int result = THuman::kMoveWalking;
    for (int i = 0; i < 100 && result == THuman::kMoveWalking; ++i)
        result = human.UpdateMovement(50);
    EXPECT_EQ(result, THuman::kMoveStopped);
    EXPECT_GE(human.GetPosition().x, 178.0f - 0.01f);
    EXPECT_LT(human.GetPosition().x, 178.0f + 7.5f);
    // Stop ends a walk at once.
    human.WalkTo(TVec2(600.0f, 96.0f));
    EXPECT_TRUE(human.IsWalking());
    human.Stop();
    EXPECT_FALSE(human.IsWalking());
    EXPECT_EQ(human.UpdateMovement(50), THuman::kMoveIdle);
    EXPECT_EQ(human.GetGoalPosition().x, human.GetPosition().x);
}

TEST_F(HumanTest, LoopsCountWrapsAndAnActionPlayingIsNotRestarted)
{
    auto human = MakeDressed(0);
    struct Case
    {
        int loops;
        int plays; // wraps before idle
    };
    for (const Case& c : {Case{0, 1}, Case{2, 3}})
    {
        human->PlayAction(kActionLaugh, c.loops);
        int plays = 0;
        while (human->IsPlayingAction(kActionLaugh) && plays < 10)
        {
            ASSERT_GT(TicksToWrap(*human, 400), 0);
            ++plays;
        }
        EXPECT_EQ(plays, c.plays) << c.loops;
        EXPECT_TRUE(human->IsPlayingAction(kActionIdle));
    }
    human->PlayAction(kActionCheer, -1);
    for (int i = 0; i < 4; ++i)
        ASSERT_GT(TicksToWrap(*human, 400), 0);
    EXPECT_TRUE(human->IsPlayingAction(kActionCheer));
    EXPECT_EQ(human->GetActionLoops(), -1);

    // Playing it again keeps its clock and only changes the loops.
    human->UpdateMovement(50);
    const float clock = human->GetSprite()->GetModel()->GetTime();
    human->PlayAction(kActionCheer, 0);
    EXPECT_EQ(human->GetSprite()->GetModel()->GetTime(), clock);
    EXPECT_EQ(human->GetActionLoops(), 0);
    ASSERT_GT(TicksToWrap(*human, 400), 0);
    EXPECT_TRUE(human->IsPlayingAction(kActionIdle));
}

TEST_F(HumanTest, TheToolShowsOnlyWhileWateringAndHidesTheHeldItem)
{
    auto human = std::make_unique<THuman>(&m_tiles);
    human->Load("3d/avatar/f_skin_naked");
    TClothingPart can("wateringcan");
    can.model = "wateringcan";
    can.texture = "def";
    human->SetToolPart(can);
    TOutfit outfit;
    SampleLook(outfit, 0);
    human->Dress(outfit);
    const int tool = human->GetToolMesh();
    ASSERT_NE(tool, 0);
    EXPECT_EQ(human->GetHeldMesh(), 0);
    auto visible = [&](int id)
    {
        TModelInstance* model = human->GetSprite()->GetModel();
        for (int i = 0; i < model->GetMeshCount(); ++i)
            if (model->GetMesh(i)->id == id)
                return model->GetMesh(i)->visible;
        return false;
    };
    for (int action = 0; action < kActionCount; ++action)
    {
        human->PlayAction(action, -1);
        EXPECT_EQ(visible(tool), action == kActionWaterPlant) << action;
    }

    // Without a tool model nothing is shown or hidden.
    auto plain = MakeDressed(0);
    EXPECT_EQ(plain->GetToolMesh(), 0);
    EXPECT_EQ(plain->GetHeldMesh(), 0);
    plain->PlayAction(kActionWaterPlant, 0);
}

TEST_F(HumanTest, WithoutAModelItStillWalksTurnsAndMovesItsShadow)
{
    THuman human(&m_tiles);
    EXPECT_FALSE(human.GetSprite());
    EXPECT_EQ(human.GetGender(), 1);
    EXPECT_EQ(human.GetToolPart().name, "dynamicitem");
    // The shadow layer just below the objects.
    EXPECT_EQ(human.GetShadow()->GetParent(), m_tiles.GetLayer(6));
    // Along a row of tile centres.
    human.SetPosition(TVec2(192.0f, 192.0f));
    human.WalkTo(TVec2(448.0f, 192.0f));
    bool wrapped = true;
    EXPECT_EQ(human.UpdateMovement(100, &wrapped), THuman::kMoveWalking);
    EXPECT_FALSE(wrapped);
    EXPECT_GT(human.GetPosition().x, 192.0f);
    EXPECT_EQ(human.GetShadow()->GetDrawParams().transform[2].x, human.GetPosition().x);
    // Facing right is -pi/2, reached by turning.
    EXPECT_NEAR(human.GetTargetFacing(), -1.5707964f, 1e-5f);
    EXPECT_LT(human.GetFacing(), 0.0f);
    human.PlayAction(kActionWave, 0);
    EXPECT_FALSE(human.IsPlayingAction(kActionWave));
    EXPECT_TRUE(human.GetCurrentAnimationName().IsEmpty());
}

TEST_F(HumanTest, DressedFaceBlinksBetweenItsOpenAndClosedEyes)
{
    auto human = MakeDressed(1);
    TModelInstance* model = human->GetSprite()->GetModel();
    int open = 0, closed = 0;
    for (int i = 0; i < model->GetMeshCount(); ++i)
        if (model->GetMesh(i)->name.Find("eyes_generic") >= 0)
            (open ? closed : open) = model->GetMesh(i)->id;
    ASSERT_NE(open, 0);
    ASSERT_NE(closed, 0);
    auto visible = [&](int id)
    {
        for (int i = 0; i < model->GetMeshCount(); ++i)
            if (model->GetMesh(i)->id == id)
                return model->GetMesh(i)->visible;
        return false;
    };
    // Right after dressing the timer is 0: the first step closes the eyes.
    human->UpdateMovement(10);
    EXPECT_FALSE(visible(open));
    EXPECT_TRUE(visible(closed));
    // The sample's eyes stay closed below 180 ms.
    human->UpdateMovement(180);
    EXPECT_TRUE(visible(open));
    EXPECT_FALSE(visible(closed));
}
