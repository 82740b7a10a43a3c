// The path mover: walk states, first steps across corners, leftover time, re-plans, budgets and easing.
#include "tilegridsupport.h"
#include "world/pathmover.h"
#include "world/tileengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using TS50::TVec2;

namespace
{
using worldtest::MakeGrid;
using worldtest::MakeOpenGrid;

float Distance(const TVec2& a, const TVec2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Updates until the walk leaves state 2; answers the final state.
int WalkOut(TPathMover& mover, TVec2& position, unsigned dtMs, float speed, int limit = 10000)
{
    // Starting from the mover's current state means a walk that has already ended gets no update
    // and leaves the position alone.
    int state = mover.GetState();
    for (int i = 0; i < limit && (state == TPathMover::kWalking || state == TPathMover::kSearching); ++i)
        state = mover.Update(dtMs, speed, position, 0, 0, 1);
    return state;
}
} // namespace

// The factor scales the speed in the first term but is subtracted as a plain number in the second.
// With speed 100 and factor 0.5, half way gives 50 + 99.5 * 0.5 = 99.75.
TEST(PathMover, EasedSpeedIsTheSpeedTimesTheFactorPlusTheSpeedLessTheFactorTimesTheEase)
{
    struct Case
    {
        float speed, minimum, t, expected;
    } cases[] = {
        {100, 1, 0, 100},       // the start of a zone, at the default factor: the full speed
        {100, 1, 1, 199},       // its far end: almost twice the speed
        {100, 1, 0.5f, 149.5f}, // half way, where the sine ease is one half
        {100, 0.5f, 0, 50},     {100, 0.5f, 0.5f, 99.75f}, {100, 0, 1, 100},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EasedSpeed(c.speed, c.minimum, c.t), c.expected, 1e-3f)
            << c.speed << " " << c.minimum << " " << c.t;
}

TEST(PathMover, AStartOrTargetOffTheGridStopsAtOnce)
{
    auto tiles = MakeOpenGrid(20, 10);
    const TVec2 inside(128, 96);
    // Each point leaves the grid on one axis only, so all four sides are tried, both as target and
    // as start.
    const TVec2 offs[] = {TVec2(-5, 96), TVec2(128, -1), TVec2(5000, 96), TVec2(128, 5000)};
    for (const TVec2& off : offs)
    {
        TPathMover mover(tiles.get());
        EXPECT_EQ(mover.StartMove(inside, off), TPathMover::kStopped) << off.x << "," << off.y;
        EXPECT_EQ(mover.StartMove(off, inside), TPathMover::kStopped) << off.x << "," << off.y;
        // The mover still holds the stopped state of the failed starts, so this update has no path
        // and must hand the position back unchanged.
        TVec2 position = off;
        EXPECT_EQ(mover.Update(50, 100, position, 0, 0, 1), TPathMover::kStopped);
        EXPECT_EQ(position, off) << "nothing moves";
        mover.ClearState();
        EXPECT_EQ(mover.GetState(), TPathMover::kIdle);
    }
    // A walk that cannot start leaves nothing of the one before it to follow.
    TPathMover mover(tiles.get());
    ASSERT_EQ(mover.StartMove(inside, TVec2(512, 96)), TPathMover::kWalking);
    // The failed start replaces the destination and path of the walk to (512, 96) with its own
    // start point, so both queries below answer (200, 96).
    EXPECT_EQ(mover.StartMove(TVec2(200, 96), TVec2(-5, 96)), TPathMover::kStopped);
    EXPECT_EQ(mover.GetDestination(), TVec2(200, 96));
    EXPECT_EQ(mover.PointAlongPath(100), TVec2(200, 96));
    // Without a tile engine even a walk from a point to itself stops, before any tile is looked
    // up.
    TPathMover noGround(nullptr);
    EXPECT_EQ(noGround.StartMove(inside, inside), TPathMover::kStopped);
}

TEST(PathMover, ATargetInTheOwnTileArrivesWithoutMoving)
{
    auto tiles = MakeOpenGrid(20, 10);
    TPathMover mover(tiles.get());
    // The target is 10 right and 3 below the centre of a 64 by 32 diamond: 10/32 + 3/16 = 0.5,
    // below 1, so it lies in the same tile. The start still reports walking; the first update
    // reports the arrival.
    EXPECT_EQ(mover.StartMove(TVec2(128, 96), TVec2(138, 99)), TPathMover::kWalking);
    EXPECT_EQ(mover.GetDestination(), TVec2(128, 96));
    TVec2 position(128, 96);
    EXPECT_EQ(mover.Update(50, 100, position, 0, 0, 1), TPathMover::kArrived);
    EXPECT_EQ(position, TVec2(128, 96));
    EXPECT_EQ(mover.PointAlongPath(10), TVec2(128, 96));
}

TEST(PathMover, AFirstStepAcrossACornerHeadsForTheOwnTilesCornerFirst)
{
    struct Case
    {
        const char* name;
        TVec2 target;
        // Straight neighbours touch the own tile only at a corner, so the first waypoint lies one
        // pixel inside that corner: 32 - 1 = 31 across, 16 - 1 = 15 down. A diagonal neighbour
        // shares an edge, so its centre, 32 across and 16 up, is the first waypoint.
        TVec2 firstWaypoint;
    } cases[] = {
        // From (128, 96), tile (6, 2).
        {"north", TVec2(128, 32), TVec2(128, 96 - 15)},
        {"east", TVec2(256, 96), TVec2(128 + 31, 96)},
        {"south", TVec2(128, 160), TVec2(128, 96 + 15)},
        {"west", TVec2(0, 96), TVec2(128 - 31, 96)},
        {"north-east: straight to the neighbour", TVec2(224, 48), TVec2(160, 80)},
    };
    auto tiles = MakeOpenGrid(20, 10);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TPathMover mover(tiles.get());
        ASSERT_EQ(mover.StartMove(TVec2(128, 96), c.target), TPathMover::kWalking);
        TVec2 position(128, 96);
        // One millisecond at speed 1 moves a thousandth of a pixel, so the first waypoint is still
        // ahead when it is read.
        ASSERT_EQ(mover.Update(1, 1, position, 0, 0, 1), TPathMover::kWalking);
        EXPECT_EQ(mover.GetWaypoint(), c.firstWaypoint);
        EXPECT_EQ(WalkOut(mover, position, 20, 200), TPathMover::kArrived);
        EXPECT_EQ(position, c.target);
    }
}

TEST(PathMover, LeftoverTimeWalksOnPastWaypointsInTheSameUpdate)
{
    auto tiles = MakeOpenGrid(20, 10);
    TPathMover mover(tiles.get());
    mover.StartMove(TVec2(128, 96), TVec2(384, 96));
    TVec2 position(128, 96);
    // 50 pixels: 31 to the corner, the rest toward the next centre.
    EXPECT_EQ(mover.Update(50, 1000, position, 0, 0, 1), TPathMover::kWalking);
    // Leftover time is cut to whole milliseconds at a waypoint, and at this speed a millisecond is
    // one pixel, hence the tolerance.
    EXPECT_NEAR(position.x, 178, 1.01f);
    EXPECT_GT(position.x, 128 + 31);
    EXPECT_EQ(position.y, 96);
    // Four tiles' worth in one frame passes every waypoint and arrives.
    EXPECT_EQ(mover.Update(1000, 1000, position, 0, 0, 1), TPathMover::kArrived);
    EXPECT_EQ(position, TVec2(384, 96));
    // About 206 pixels were left while the frame had time for 1000. The unused time adds nothing:
    // the total is 384 - 128 = 256.
    EXPECT_NEAR(mover.GetDistanceWalked(), 256, 1.0f);
}

TEST(PathMover, ACutShortWalkReplansUntilItArrives)
{
    auto tiles = MakeOpenGrid(200, 60);
    TPathMover mover(tiles.get());
    // The points are the centres of tiles (2, 1) and (180, 50), far enough apart that one search
    // does not get there.
    const TVec2 from(64, 32), to(64 * 50, 16 * 180);
    ASSERT_EQ(mover.StartMove(from, to), TPathMover::kWalking);
    ASSERT_TRUE(mover.GetPathFinder().WasCutShort()) << "the first search is meant to run out";
    // Until a later search reaches the target, the destination is the end of the partial path.
    // That is why it differs here and equals the target after the walk.
    EXPECT_NE(mover.GetDestination(), to);
    TVec2 position = from;
    EXPECT_EQ(WalkOut(mover, position, 50, 300), TPathMover::kArrived);
    EXPECT_EQ(position, to);
    EXPECT_EQ(mover.GetDestination(), to);
}

TEST(PathMover, AWalledOffTargetStopsAtTheClosestTileReached)
{
    // Column 5 is a wall from top to bottom.
    auto tiles = MakeGrid(std::vector<std::string>(20, ".....#...."));
    TPathMover mover(tiles.get());
    const TVec2 from(64, 96), to(64 * 8, 96);
    // The start reports walking although the target cannot be reached; the failure shows only when
    // the walk ends as stopped, not arrived.
    ASSERT_EQ(mover.StartMove(from, to), TPathMover::kWalking);
    TVec2 position = from;
    EXPECT_EQ(WalkOut(mover, position, 50, 300), TPathMover::kStopped);
    EXPECT_LT(position.x, 64 * 5);
    EXPECT_LT(Distance(position, to), Distance(from, to));
    EXPECT_EQ(mover.GetDestination(), position);
}

TEST(PathMover, ADistanceBudgetStopsTheWalk)
{
    auto tiles = MakeOpenGrid(20, 10);
    TPathMover mover(tiles.get());
    mover.StartMove(TVec2(128, 96), TVec2(512, 96));
    // The budget is set once the walk has started, since a new walk begins without one.
    mover.SetDistanceBudget(40);
    TVec2 position(128, 96);
    EXPECT_EQ(WalkOut(mover, position, 10, 100), TPathMover::kStopped);
    // Within the frame (1 pixel) that used it up.
    EXPECT_GE(position.x, 128 + 40 - 0.01f);
    // Each frame moves 10 ms * 100 = 1 pixel and the budget is only noticed once used up, so the
    // walk may overshoot 40 by up to one frame.
    EXPECT_LT(position.x, 128 + 41.01f);
    // A new walk starts without a budget.
    mover.ClearState();
    mover.StartMove(position, TVec2(512, 96));
    EXPECT_EQ(WalkOut(mover, position, 10, 1000), TPathMover::kArrived);
}

TEST(PathMover, ANewWalkWhileWalkingKeepsTheDistanceWalked)
{
    auto tiles = MakeOpenGrid(20, 10);
    TPathMover mover(tiles.get());
    mover.StartMove(TVec2(128, 96), TVec2(512, 96));
    TVec2 position(128, 96);
    // This moves 20 pixels, short of the corner waypoint at 31, so the walk is still under way
    // when the next one replaces it.
    mover.Update(100, 200, position, 0, 0, 1);
    const float walked = mover.GetDistanceWalked();
    ASSERT_GT(walked, 0);
    mover.StartMove(position, TVec2(512, 160));
    EXPECT_EQ(mover.GetDistanceWalked(), walked);
    // Once the walk has ended, the next one counts from 0.
    EXPECT_EQ(WalkOut(mover, position, 50, 1000), TPathMover::kArrived);
    mover.ClearState();
    mover.StartMove(position, TVec2(128, 96));
    EXPECT_EQ(mover.GetDistanceWalked(), 0);
}

TEST(PathMover, ShortWalksEaseOverHalfTheirLengthAtEachEnd)
{
    // A 60-pixel walk with 50-pixel zones: each end eases over 30 pixels.
    auto tiles = MakeOpenGrid(20, 10);
    TPathMover mover(tiles.get());
    const float speed = 100;
    // The target lies 4 pixels short of the next tile's centre at 192; the walk ends on the exact
    // point, not on the centre.
    mover.StartMove(TVec2(128, 96), TVec2(188, 96));
    TVec2 position(128, 96);
    // Seeding with 0 makes walked[i] the distance before frame i, and moved[i] the step taken in
    // it.
    std::vector<float> walked{0};
    std::vector<float> moved;
    int state = TPathMover::kWalking;
    while (state == TPathMover::kWalking && moved.size() < 1000)
    {
        const float before = position.x;
        state = mover.Update(10, speed, position, 50, 50, 1);
        moved.push_back(position.x - before);
        walked.push_back(position.x - 128);
    }
    ASSERT_EQ(state, TPathMover::kArrived);
    EXPECT_EQ(position.x, 188);
    // The first frame runs at the plain speed.
    EXPECT_NEAR(moved.front(), 1.0f, 1e-4f);
    // The last frame is left out because arriving cuts its step short.
    for (size_t i = 0; i + 1 < moved.size(); ++i)
    {
        const float w = walked[i];
        float expected = speed;
        // The distance walked drives the ease at the start and the distance left drives it at the
        // end. After 15 pixels the ease is half way: 149.5 pixels a second, or 1.495 in a 10 ms
        // frame.
        if (w < 30)
            expected = EasedSpeed(speed, 1, w / 30);
        else if (60 - w < 30)
            expected = EasedSpeed(speed, 1, (60 - w) / 30);
        // The corner waypoint at 31 pixels truncates the frame's leftover to whole milliseconds.
        if (w < 31 && w + moved[i] > 31)
            continue;
        EXPECT_NEAR(moved[i], expected / 100, 1e-3f) << "at " << w;
    }
}

TEST(PathMover, AnIncrementalSearchWaitsAcrossUpdatesThenWalks)
{
    auto tiles = MakeOpenGrid(60, 20);
    TPathMover mover(tiles.get());
    // Incremental mode is set before the start, so the start returns with the search still open
    // and the updates carry it on.
    mover.SetIncrementalMode(true, 5);
    const TVec2 from(64, 32), to(64 * 15, 16 * 50);
    ASSERT_EQ(mover.StartMove(from, to), TPathMover::kSearching);
    TVec2 position = from;
    int waits = 0;
    int state = TPathMover::kSearching;
    while (state == TPathMover::kSearching && waits < 1000)
    {
        state = mover.Update(10, 100, position, 0, 0, 1);
        if (state == TPathMover::kSearching)
        {
            ++waits;
            EXPECT_EQ(position, from) << "nothing moves while the search runs";
        }
    }
    // Without at least one wait the loop above would have checked nothing about standing still.
    EXPECT_GT(waits, 0);
    // The update that finishes the search already walks.
    EXPECT_EQ(state, TPathMover::kWalking);
    EXPECT_NE(position, from);
    EXPECT_EQ(mover.GetDestination(), to);
    EXPECT_EQ(WalkOut(mover, position, 50, 1000), TPathMover::kArrived);
    EXPECT_EQ(position, to);
}

TEST(PathMover, PointAlongPathFollowsTheRemainingCentres)
{
    auto tiles = MakeOpenGrid(20, 10);
    TPathMover mover(tiles.get());
    mover.StartMove(TVec2(128, 96), TVec2(384, 96));
    // Steps east: (192, 96), (256, 96), (320, 96), (384, 96).
    EXPECT_EQ(mover.PointAlongPath(0), TVec2(192, 96));
    EXPECT_EQ(mover.PointAlongPath(64), TVec2(192, 96));
    EXPECT_EQ(mover.PointAlongPath(65), TVec2(256, 96));
    EXPECT_EQ(mover.PointAlongPath(200), TVec2(384, 96));
    EXPECT_EQ(mover.PointAlongPath(10000), TVec2(384, 96));
}
