// The mini map: picture and world scale, the player's marker, hovering, walking by a click, refused clicks
// and a villager's marker under the player's.
#include "../characters/npctestsupport.h"
#include "../shell/gametestsupport.h"

#include "characters/player.h"
#include "common/rollover.h"
#include "common/usersettings.h"
#include "core/window/windowstyle.h"
#include "world/minimap.h"
#include "world/tileengine.h"

using namespace TS50;
using shelltest::TGameTest;

namespace
{
class TMiniMapTest : public TGameTest
{
protected:
    // A 200 x 150 map of a 4000 x 3000 world (63 columns of 64, 151 rows of 40), the player at (1000, 600).
    void OpenMapped(bool withPicture = true)
    {
        if (withPicture)
            WritePicture("levels/grass/minimap.png", 200, 150);
        WritePicture("minimap/player.png", 10, 10, 0xFFFF0000u);
        ASSERT_NO_FATAL_FAILURE(OpenGame());
        World()->GetTileEngine()->SetTileSize(64, 40);
        World()->GetTileEngine()->Resize(151, 63);
        World()->GetPlayer()->SetPosition(TVec2(1000.0f, 600.0f));
        m_map = WindowCast<TMiniMap>(m_game->FindChild("minimap"));
        ASSERT_NE(m_map, nullptr);
        m_map->RefreshMarkers();
    }
    // The player target the next update takes up: its point, or (-1, -1) without one.
    TVec2 PlayerTarget(IDestination** owner = nullptr)
    {
        if (!World()->GetClickMarker().HasPlayerTarget())
            World()->GetClickMarker().NextPlayerTarget();
        int ticket = 0;
        IDestination* found = nullptr;
        TVec2 point(-1.0f, -1.0f);
        World()->GetClickMarker().GetPlayerTarget(&ticket, &found, &point);
        if (owner)
            *owner = found;
        return point;
    }

    TMiniMap* m_map = nullptr;
};
} // namespace

TEST_F(TMiniMapTest, TheMapTakesThePictureSizeAndScalesThePlayersMarker)
{
    ASSERT_NO_FATAL_FAILURE(OpenMapped());
    EXPECT_EQ(m_map->GetWidth(), 200);
    EXPECT_EQ(m_map->GetHeight(), 150);
    ASSERT_EQ(m_map->GetMarkers().size(), 1u);
    const TMiniMapMarker& player = m_map->GetMarkers().back();
    EXPECT_FLOAT_EQ(player.position.x, 50.0f);
    EXPECT_FLOAT_EQ(player.position.y, 30.0f);
    EXPECT_EQ(player.owner, nullptr);
    EXPECT_FALSE(player.pulsing);
    EXPECT_EQ(player.icon, World()->GetPlayer()->GetMiniMapIcon());
    EXPECT_EQ(player.name, Settings()->GetCurrentUserName());
    // Markers are rebuilt, never piled up.
    m_map->RefreshMarkers();
    EXPECT_EQ(m_map->GetMarkers().size(), 1u);
}

TEST_F(TMiniMapTest, AClickWalksThePlayerToTheMatchingWorldPoint)
{
    ASSERT_NO_FATAL_FAILURE(OpenMapped());
    // On the player's own marker: it has no owner, so he walks to the ground under it.
    EXPECT_TRUE(m_map->OnMouseDown(TPoint(50, 30)));
    IDestination* owner = nullptr;
    const TVec2 target = PlayerTarget(&owner);
    EXPECT_FLOAT_EQ(target.x, 1000.0f);
    EXPECT_FLOAT_EQ(target.y, 600.0f);
    EXPECT_EQ(owner, static_cast<IDestination*>(World()));
    // A second click replaces the first walk.
    EXPECT_TRUE(m_map->OnMouseDown(TPoint(100, 75)));
    EXPECT_FLOAT_EQ(PlayerTarget().x, 2000.0f);
    EXPECT_FLOAT_EQ(PlayerTarget().y, 1500.0f);
    EXPECT_EQ(World()->GetClickMarker().GetPlayerQueueLength(), 0u);
    EXPECT_TRUE(m_map->GetModalParent()->IsCaptured(m_map));
    // Outside the client rectangle nothing is queued.
    World()->GetClickMarker().ClearPlayerTargets();
    EXPECT_FALSE(m_map->OnMouseDown(TPoint(250, 30)));
    EXPECT_FLOAT_EQ(PlayerTarget().x, -1.0f);
}

TEST_F(TMiniMapTest, ClicksAreRefusedWhileABubbleOrTheRewardSceneShows)
{
    ASSERT_NO_FATAL_FAILURE(OpenMapped());
    World()->OpenSpeechBubble("molly", "", "Hello");
    ASSERT_NE(World()->GetSpeechBubble(), nullptr);
    EXPECT_FALSE(m_map->OnMouseDown(TPoint(50, 30)));
    EXPECT_FLOAT_EQ(PlayerTarget().x, -1.0f);
    World()->CloseSpeechBubble();
    BlockInput(true);
    EXPECT_FALSE(m_map->OnMouseDown(TPoint(50, 30)));
    EXPECT_FLOAT_EQ(PlayerTarget().x, -1.0f);
    BlockInput(false);
    EXPECT_TRUE(m_map->OnMouseDown(TPoint(50, 30)));
    EXPECT_FLOAT_EQ(PlayerTarget().x, 1000.0f);
}

TEST_F(TMiniMapTest, HoveringAMarkerShowsItsNameLeftOfIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenMapped());
    TRollover* rollover = World()->GetRollover();
    // The 10 x 10 icon covers (45, 25) to (55, 35), right and bottom outside.
    EXPECT_TRUE(m_map->OnMouseMove(TPoint(54, 34)));
    EXPECT_TRUE(rollover->IsShownFor(m_map));
    EXPECT_EQ(m_map->GetHoveredMarker().name, Settings()->GetCurrentUserName());
    TRolloverInfo info;
    m_map->GetRollover(info);
    const TRect screen = m_map->TWindow::GetScreenRect();
    EXPECT_TRUE(info.screenSpace);
    EXPECT_FLOAT_EQ(info.anchor.x, float(screen.left) + 50.0f - 20.0f);
    EXPECT_FLOAT_EQ(info.anchor.y, float(screen.top) + 30.0f);
    EXPECT_EQ(info.placement, 2);
    EXPECT_EQ(m_map->HitTest(TPoint(0, 0)), 4);
    // Off the marker the rollover goes and the hovered icon is released.
    EXPECT_TRUE(m_map->OnMouseMove(TPoint(55, 35)));
    EXPECT_FALSE(rollover->IsShownFor(m_map));
    EXPECT_EQ(m_map->GetHoveredMarker().icon, nullptr);
    m_map->OnMouseMove(TPoint(50, 30));
    EXPECT_FALSE(m_map->OnMouseLeave());
    EXPECT_FALSE(rollover->IsShownFor(m_map));
}

TEST_F(TMiniMapTest, WithoutAPictureTheMapKeepsItsSizeBuildsNoMarkersAndWalksToTheOrigin)
{
    ASSERT_NO_FATAL_FAILURE(OpenMapped(false));
    EXPECT_EQ(m_map->GetWidth(), 100);
    EXPECT_TRUE(m_map->GetMarkers().empty());
    EXPECT_TRUE(m_map->OnMouseDown(TPoint(50, 30)));
    EXPECT_FLOAT_EQ(PlayerTarget().x, 0.0f);
    EXPECT_FLOAT_EQ(PlayerTarget().y, 0.0f);
    m_map->Draw();
}

TEST(TMiniMapPulse, ATriangleWaveOfTheClockEachSecond)
{
    const std::pair<int, float> cases[] = {{0, 0.0f},   {250, 0.5f},  {500, 1.0f},
                                           {750, 0.5f}, {1000, 0.0f}, {2500, 1.0f}};
    for (const auto& [ms, alpha] : cases)
        EXPECT_FLOAT_EQ(MiniMapPulse(ms), alpha) << ms;
}

namespace
{
class TMiniMapVillagerTest : public npctest::TNPCTest
{
};
} // namespace

TEST_F(TMiniMapVillagerTest, AVillagersMarkerWinsWhereItOverlapsThePlayersWhichIsDrawnOnTop)
{
    WriteQuests({{"chat", "_TalkTo('molly'); coroutine.yield()"}});
    WriteSolid("minimap/player.png", 10, 10, 0xFFFF0000u);
    TWorld* world = OpenWith(Npc("molly", 600, 500));
    TNPC* molly = Villager("molly");
    ASSERT_NE(molly, nullptr);
    molly->Update(16);
    ASSERT_EQ(molly->GetShownMarker(), TNPC::kMarkerQuest) << Log();
    world->GetPlayer()->SetPosition(molly->GetPosition());
    // The map of the level the map window reads: the user's current one, else the world's.
    TSharedString level = TUserSettings::Get()->GetCurrentLevel();
    if (level.IsEmpty())
        level = world->GetLevel();
    WriteSolid("levels/" + std::string(level.CStr()) + "/minimap.png", 200, 150, 0xFF208020u);
    BuildFileIndex();
    std::unique_ptr<TWindow> window(TMiniMap::Create());
    TWindowStyle style(nullptr);
    window->Init(style);
    TMiniMap* map = WindowCast<TMiniMap>(window.get());
    ASSERT_NE(map->GetPicture(), nullptr);
    map->RefreshMarkers();
    const std::vector<TMiniMapMarker>& markers = map->GetMarkers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers.front().owner, static_cast<IDestination*>(molly));
    EXPECT_EQ(markers.back().owner, nullptr) << "the player's marker comes last, so it is drawn over hers";
    EXPECT_EQ(markers.back().position, markers.front().position);
    // Her 8 x 8 icon lies inside his 10 x 10 one: where both are, she wins; on his rim alone, he does.
    const TPoint centre(int(markers.front().position.x), int(markers.front().position.y));
    EXPECT_EQ(map->HitMarker(centre), static_cast<IDestination*>(molly));
    EXPECT_EQ(map->GetHoveredMarker().name, TSharedString("Molly"));
    EXPECT_EQ(map->HitMarker(TPoint(centre.x + 4, centre.y + 4)), nullptr);
    EXPECT_EQ(map->GetHoveredMarker().icon, world->GetPlayer()->GetMiniMapIcon());
    window->Draw();
}
