// Tests of the stable's buildings: which animals the pen shows, how they wander and are culled, and the
// stable's hit.
#include "animalworldtestsupport.h"
#include "support/testfolders.h"

#include "animals/stablebuilding.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "world/model/animatedmodelsprite.h"
#include "world/tileengine.h"
#include "world/town.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>

using namespace TS50;
using animaltest::TAnimalWorldTest;

namespace
{
class StableBuildingTest : public TAnimalWorldTest
{
protected:
    // A stable and, with its pen spot 20 pixels above it, a pen near the player's start; the pen's picture is
    // opaque only in a strip at its left, so the spot and its surroundings stay walkable.
    TWorld* OpenWithPen()
    {
        WriteSolid("buildings/stable.png", 100, 80, 0xFF885533u);
        WriteBox("buildings/stable_pen.png", 200, 100, TRect(0, 0, 10, 100));
        SetLayout("", "<buildings><stable x=\"900\" y=\"300\"/><stable x=\"400\" y=\"560\" pen=\"true\">"
                      "<petpen><x>0</x><y>-20</y></petpen></stable></buildings>");
        TWorld* world = OpenWorld();
        world->CenterViewOn(TVec2(400, 600));
        return world;
    }
    TStableBuilding* Pen()
    {
        for (TStableBuilding* building : TWorld::Get()->GetTown()->GetStableBuildings())
            if (building->IsPen())
                return building;
        return nullptr;
    }
    TStable* Stable() { return TWorld::Get()->GetStable(); }
    // count hatched cats, the first of them the player's pet.
    void AddHatched(int count)
    {
        // A world opened again loads the animals saved by the last one.
        while (Stable()->GetAnimalCount() > 0)
            Stable()->RemoveAnimal(0);
        MakePet();
        for (int i = 1; i < count; ++i)
            Stable()->AddAnimal("cat", 0, 0, 0, false);
    }
    std::vector<const TAnimalStats*> Shown()
    {
        std::vector<const TAnimalStats*> records;
        for (const auto& pet : Pen()->GetPenPets())
            records.push_back(pet->GetStats());
        return records;
    }
};
} // namespace

TEST_F(StableBuildingTest, TheTownReadsThePenAndItsSpotAndOnlyTheStableIsHit)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPen());
    const auto& buildings = TWorld::Get()->GetTown()->GetStableBuildings();
    ASSERT_EQ(buildings.size(), 2u);
    TStableBuilding* stable = buildings[0];
    TStableBuilding* pen = buildings[1];
    EXPECT_FALSE(stable->IsPen());
    EXPECT_EQ(stable->GetName(), TSharedString("stable"));
    EXPECT_EQ(stable->GetPenSpot().x, 0.0f);
    EXPECT_TRUE(pen->IsPen());
    EXPECT_EQ(pen->GetName(), TSharedString("stable_pen"));
    EXPECT_EQ(pen->GetPenSpot().x, 0.0f);
    EXPECT_EQ(pen->GetPenSpot().y, -20.0f);

    // Inside both pictures on the screen: the pen answers no hit, the stable the rollover hit.
    TRect rect;
    stable->GetScreenRect(rect);
    const TPoint inStable((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    pen->GetScreenRect(rect);
    const TPoint inPen((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    EXPECT_EQ(stable->HitTest(inStable), 5);
    EXPECT_EQ(pen->HitTest(inPen), 0);
    EXPECT_FALSE(stable->GetRolloverText().IsEmpty());
}

TEST_F(StableBuildingTest, ThePenShowsUpToThreeHatchedAnimalsOtherThanThePet)
{
    struct TCase
    {
        int hatched;
        size_t shown;
    };
    for (const TCase c : {TCase{1, 0}, TCase{2, 1}, TCase{4, 3}, TCase{6, 3}})
    {
        SCOPED_TRACE(c.hatched);
        ASSERT_NO_FATAL_FAILURE(OpenWithPen());
        AddHatched(c.hatched);
        // An egg still incubating never walks in the pen.
        Stable()->AddAnimal("cat", 0, 0, 0, true);
        Pen()->Update(16);
        const std::vector<const TAnimalStats*> shown = Shown();
        ASSERT_EQ(shown.size(), c.shown);
        const TAnimalStats* egg = Stable()->GetAnimal(Stable()->GetAnimalCount() - 1);
        for (const TAnimalStats* record : shown)
        {
            EXPECT_NE(record, Stable()->GetCurrentAnimal());
            EXPECT_NE(record, egg);
            EXPECT_EQ(std::count(shown.begin(), shown.end(), record), 1);
        }
        for (const auto& pet : Pen()->GetPenPets())
        {
            EXPECT_EQ(pet->GetHome().x, 400.0f);
            EXPECT_EQ(pet->GetHome().y, 540.0f);
            EXPECT_TRUE(pet->IsMeterHidden());
            EXPECT_EQ(pet->GetSprite()->GetParent(), Pen()->GetSprite().get()) << "drawn with the pen";
        }
    }
}

TEST_F(StableBuildingTest, APetSwappedOutOfThePenLeavesItAndTheOldPetMayJoin)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPen());
    AddHatched(2);
    Pen()->Update(16);
    ASSERT_EQ(Shown().size(), 1u);
    TAnimalStats* oldPet = Stable()->GetCurrentAnimal();
    TAnimalStats* penned = Stable()->GetAnimal(1);
    EXPECT_EQ(Shown()[0], penned);

    Stable()->SetCurrent(1);
    TWorld::Get()->GetPlayer()->CreatePet(Stable());
    Pen()->Update(16);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], oldPet);

    // Removing a pen pet's record by hand, the pen lets it go and has nobody left to show.
    Pen()->RemovePenPet(oldPet);
    EXPECT_TRUE(Shown().empty());
    Stable()->RemoveAnimal(0);
    Pen()->Update(16);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(StableBuildingTest, APenPetInViewWandersAboutHomeAndFacesThePlayersPet)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithPen());
    AddHatched(2);
    TPet* pet = TWorld::Get()->GetPlayer()->GetPet();
    pet->SetPosition(TVec2(600, 540));
    Pen()->Update(16);
    ASSERT_EQ(Pen()->GetPenPets().size(), 1u);
    TStablePet* penned = Pen()->GetPenPets()[0].get();
    EXPECT_TRUE(penned->IsVisible());
    // The first idle moment starts a walk within the range of 50 pixels, and the next one waits up to 5 s.
    EXPECT_TRUE(penned->IsMoving());
    const TVec2 target = penned->GetPathDestination();
    EXPECT_LE(std::abs(target.x - 400.0f), 50.0f);
    EXPECT_LE(std::abs(target.y - 540.0f), 50.0f);
    EXPECT_GE(penned->GetWanderTimer(), 0);
    EXPECT_LT(penned->GetWanderTimer(), 5000);

    // The model follows the walk relative to the pen's sprite.
    for (int i = 0; i < 20; ++i)
        Pen()->Update(50);
    const TDrawParams& model = penned->GetSprite()->GetDrawParams();
    const TDrawParams& building = Pen()->GetSprite()->GetDrawParams();
    EXPECT_FLOAT_EQ(model.transform[2].x, penned->GetPosition().x - building.transform[2].x);
    EXPECT_FLOAT_EQ(model.transform[2].y, penned->GetPosition().y - building.transform[2].y);
}

TEST_F(StableBuildingTest, APenPetWithAWanderRangeBelowOneStandsStill)
{
    animaltest::ts::TSheetRows cat = animaltest::CatRows();
    for (auto& row : cat)
        if (row[0] == "wanderrange")
            row[1] = "0";
    m_petsWorkbook = Workbook({}, cat);
    ASSERT_NO_FATAL_FAILURE(OpenWithPen());
    AddHatched(2);
    Pen()->Update(16);
    ASSERT_EQ(Pen()->GetPenPets().size(), 1u);
    TStablePet* penned = Pen()->GetPenPets()[0].get();
    TPet* pet = TWorld::Get()->GetPlayer()->GetPet();
    pet->SetPosition(TVec2(600, 540));
    for (int i = 0; i < 200; ++i)
        Pen()->Update(50);
    EXPECT_FALSE(penned->IsMoving());
    EXPECT_EQ(penned->GetPosition().x, 400.0f);
    EXPECT_EQ(penned->GetPosition().y, 540.0f);
    // Standing, it keeps turning toward the player's pet.
    const float towardRight = penned->GetTargetYaw();
    pet->SetPosition(TVec2(200, 540));
    Pen()->Update(16);
    EXPECT_NE(penned->GetTargetYaw(), towardRight);
}

// The pen's animals hang under the pen's sprite at offsets from it, the pet stands in the object layer: drawn
// through the sample camera, each shows above its feet on the screen.
TEST_F(StableBuildingTest, ThePenAnimalsAndThePetAreDrawnWhereTheyStand)
{
    std::filesystem::copy(
        std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / "config" / "camera.xml",
        Path("assets/config/camera.xml"), std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(OpenWithPen());
    AddHatched(3);
    TWorld* world = TWorld::Get();
    world->GetPlayer()->GetPet()->SetPosition(TVec2(600, 600));
    Pen()->Update(16);
    ASSERT_EQ(Pen()->GetPenPets().size(), 2u);

    world->UpdateCamera();
    const std::vector<uint32_t> pixels = DrawTiles(*world->GetTileEngine(), world->GetViewDrawParams());
    ASSERT_EQ(pixels.size(), 800u * 600u);
    // Coloured pixels in the 40 x 40 box standing on the feet; the shadow and the pen's strip are dark or
    // elsewhere.
    const TVec2 scroll = world->GetScrollPosition();
    const auto figure = [&](const TVec2& feet)
    {
        const int fx = int(feet.x - scroll.x), fy = int(feet.y - scroll.y);
        int n = 0;
        for (int y = std::max(0, fy - 40); y < std::min(600, fy); ++y)
            for (int x = std::max(0, fx - 20); x < std::min(800, fx + 20); ++x)
            {
                const uint32_t p = pixels[size_t(y) * 800 + size_t(x)];
                n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 150;
            }
        return n;
    };
    EXPECT_GT(figure(world->GetPlayer()->GetPet()->GetPosition()), 40) << "the pet";
    for (const auto& penned : Pen()->GetPenPets())
        EXPECT_GT(figure(penned->GetPosition()), 40) << "a pen animal";
    EXPECT_EQ(figure(TVec2(200, 600)), 0) << "open ground";
}

// The village's pen picture and pen spot, on open grass and in view: the fence walls in a patch of grass
// about the spot, so the animals stroll there and never cross the fence.
TEST_F(StableBuildingTest, ThePenAnimalsStrollInsideTheSamplePensFence)
{
    const std::filesystem::path assets = std::filesystem::path(TS50::testsupport::SourceDir()) / "assets";
    std::filesystem::copy(assets / "buildings" / "stable_pen.png", Path("assets/buildings/stable_pen.png"),
                          std::filesystem::copy_options::overwrite_existing);
    std::ifstream in(assets / "levels" / "grass" / "layout.xml");
    const std::string layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch spot;
    ASSERT_TRUE(
        std::regex_search(layout, spot, std::regex(R"(pen="true"><petpen>(<x>-?\d+</x><y>-?\d+</y>))")));
    SetLayout("", "<buildings><stable x=\"1200\" y=\"900\" pen=\"true\"><petpen>" + spot[1].str() +
                      "</petpen></stable></buildings>");
    OpenWorld();
    const TVec2 home(1200.0f + Pen()->GetPenSpot().x, 900.0f + Pen()->GetPenSpot().y);
    TWorld::Get()->CenterViewOn(home);
    AddHatched(4);
    TWorld::Get()->GetPlayer()->GetPet()->SetPosition(TVec2(900, 600));
    Pen()->Update(16);
    ASSERT_EQ(Pen()->GetPenPets().size(), 3u);
    const TRect fence = Pen()->GetSprite()->GetRect(TDrawParams(), 0);
    float farthest = 0.0f;
    int moving = 0;
    // A minute of the pen's ticks.
    for (int tick = 0; tick < 1200; ++tick)
    {
        Pen()->Update(50);
        for (const auto& penned : Pen()->GetPenPets())
        {
            const TVec2 p = penned->GetPosition();
            ASSERT_TRUE(fence.Contains(TPoint(int(p.x), int(p.y)))) << p.x << ", " << p.y;
            farthest = std::max(farthest, std::hypot(p.x - home.x, p.y - home.y));
            moving += penned->IsMoving();
        }
    }
    EXPECT_GT(farthest, 40.0f);
    EXPECT_GT(moving, 300) << "the animals mostly stand";
}

TEST(AnimalViewRect, AnimalsWithinTheBandAroundTheViewAreDrawn)
{
    const TVec2 view(1000.5f, 500.9f);
    struct TCase
    {
        TVec2 at;
        bool shown;
    };
    const TCase cases[] = {
        {{800.0f, 350.0f}, true},   {{799.9f, 350.0f}, false},  {{800.0f, 349.0f}, false},
        {{1999.9f, 1249.9f}, true}, {{2000.0f, 600.0f}, false}, {{1200.0f, 1250.0f}, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsInAnimalViewRect(c.at, view), c.shown) << c.at.x << ", " << c.at.y;
}

// The pen's animals stand inside its fence: drawn over the back fence and behind the front one, like the
// player before and behind a building.
TEST_F(StableBuildingTest, PenAnimalsAreDrawnOverTheBackFenceAndBehindTheFrontFence)
{
    animaltest::ts::TSheetRows cat = animaltest::CatRows();
    for (auto& row : cat)
        if (row[0] == "wanderrange")
            row[1] = "0";
    m_petsWorkbook = Workbook({}, cat);
    std::filesystem::copy(
        std::filesystem::path(TS50::testsupport::SourceDir()) / "assets" / "config" / "camera.xml",
        Path("assets/config/camera.xml"), std::filesystem::copy_options::overwrite_existing);
    // 200 x 100, its foot at y 560: the back fence on rows 0 to 11 (y 460 to 471), the front fence on rows 60
    // to 99 (y 520 to 559), both pure blue; the spot in the middle, at y 510.
    constexpr uint32_t kFence = 0xFF0000FFu;
    WritePicture("buildings/stable_pen.png", 200, 100,
                 [](int, int y) { return y < 12 || y >= 60 ? kFence : 0u; });
    SetLayout("", "<buildings><stable x=\"400\" y=\"560\" pen=\"true\"><petpen><x>0</x><y>-50</y></petpen>"
                  "</stable></buildings>");
    TWorld* world = OpenWorld();
    world->CenterViewOn(TVec2(400, 500));
    AddHatched(3);
    world->GetPlayer()->GetPet()->SetPosition(TVec2(700, 700));
    Pen()->Update(16);
    ASSERT_EQ(Pen()->GetPenPets().size(), 2u);
    // One stands just before the back fence, one with its feet among the front fence's boards.
    const TVec2 back(340, 480), front(460, 540);
    Pen()->GetPenPets()[0]->SetPosition(back);
    Pen()->GetPenPets()[1]->SetPosition(front);
    Pen()->Update(16);
    ASSERT_EQ(Pen()->GetPenPets()[1]->GetPosition().y, front.y);

    world->UpdateCamera();
    const std::vector<uint32_t> pixels = DrawTiles(*world->GetTileEngine(), world->GetViewDrawParams());
    ASSERT_EQ(pixels.size(), 800u * 600u);
    const TVec2 scroll = world->GetScrollPosition();
    // Pixels of the animal's colours (neither fence nor the dark ground) in the world rows [top, bottom) of
    // the 40 pixels about its feet.
    const auto animal = [&](const TVec2& feet, int top, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = int(feet.x) - 20; x < int(feet.x) + 20; ++x)
            {
                const uint32_t p = pixels[size_t(y - int(scroll.y)) * 800 + size_t(x - int(scroll.x))];
                n += (p & 0xFFFFFFu) != (kFence & 0xFFFFFFu) &&
                     ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 150;
            }
        return n;
    };
    EXPECT_GT(animal(back, 460, 472), 20) << "over the back fence";
    EXPECT_GT(animal(front, 500, 520), 20) << "seen above the front fence";
    EXPECT_EQ(animal(front, 520, 540), 0) << "hidden by the front fence";
}
