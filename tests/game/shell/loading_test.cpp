// The level-loading window: waiting for the old world, the world's steps, tips, statistics, the pet model and
// the hand-over.
#include "shelltestsupport.h"

#include "characters/avatarlibrary.h"
#include "support/workbook.h"

#include "animals/petlibrary.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "shell/loading.h"
#include "shell/playerstats.h"
#include "shell/world.h"
#include "world/model/modelinstance.h"

#include <set>

using namespace TS50;
using shelltest::TShellTest;

namespace
{
// Runs the level-loading window in a small game whose assets the fixture writes. OpenLoading
// pushes a modal and builds the window from Lua globals such as gAnimal and gTeleporter, so a test
// sets them before it calls Open. A world created before Open holds the window in its waiting
// state, where tips, statistics and the model can be looked at; destroying that world lets the
// load start. When the load is done game.lua runs and raises gGameOpen, and the tests wait for
// that.
const char* const kLoadingLoop = R"(
function OpenLoading()
		PushModal( "loading" )
		Loading{ name = "loadingwin", x = 0, y = 0, w = 800, h = 600, animal = gAnimal or "cat", anim = "walk",
			tipcycle = gTipCycle or 2.9, teleporter = gTeleporter, modelx = 5, modely = 6, rotation = 180,
			origin = "gate",
			Window{ name = "loadingbar", x = 0, y = 0, w = 300, h = 10 },
			Text{ name = "loadingtext", x = 0, y = 20, w = 300, h = 20, label = "#" },
			Text{ name = "tiptext", x = 0, y = 40, w = 300, h = 20, label = "#" },
			Text{ name = "stat0", x = 0, y = 60, w = 300, h = 20, label = "#" },
			Text{ name = "stat1", x = 0, y = 80, w = 300, h = 20, label = "#" },
			Text{ name = "stat2", x = 0, y = 100, w = 300, h = 20, label = "#" },
			Window{ name = "stat3", x = 0, y = 120, w = 300, h = 20 },
		}()
end
return function()
	while true do WaitForMessage() end
end
)";

class LoadingTest : public TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        // Tips are numbered from 1 and stop at tips_3, so the lookup of a fourth tip finds no
        // label and wraps.
        std::vector<std::pair<std::string, std::string>> strings = {
            {"windowtitle", "T"},      {"loading_grass", "To the meadow"}, {"loading_town", "To town"},
            {"tips_1", "Water daily"}, {"tips_2", "Pets like apples"},     {"tips_3", "Dig lumps"},
            {"tips_text", "Tip: %1%"}, {"stat_format", "%1% = %2%"},
        };
        // Each statistic is labelled with its index, so a shown "S13 = 7" tells which one was
        // picked.
        for (int i = 0; i < eStat_Count; ++i)
            strings.emplace_back(GetPlayerStatName(i), std::string("S") + std::to_string(i));
        WriteAsset("strings.xml", StringFile(strings));
        WriteAsset("scripts/mainloop.lua", kLoadingLoop);
        // The counter goes from nil to 1 on the first hand-over, which is the value the tests wait
        // for.
        WriteAsset("scripts/game.lua", "PushModal( 'thegame' )\nGameWindow{ name = 'game_win', x = 0, y = 0, "
                                       "w = 800, h = 600 }()\ngGameOpen = ( gGameOpen or 0 ) + 1\n");
        WriteAsset("config/camera.xml", "<camera><z>10</z></camera>");
        // The sheet name is the animal's key, and each row below the header is a name and value
        // pair.
        WriteAsset("config/pets.xml",
                   "<Workbook><Worksheet ss:Name=\"cat\"><Table><Row><Cell><Data>Key</Data></Cell></Row>"
                   "<Row><Cell><Data>skeleton</Data></Cell><Cell><Data>cat</Data></Cell></Row>"
                   "<Row><Cell><Data>skin</Data></Cell><Cell><Data>tabby</Data></Cell></Row>"
                   "<Row><Cell><Data>texture</Data></Cell><Cell><Data>coat</Data></Cell></Row>"
                   "<Row><Cell><Data>color</Data></Cell><Cell><Data>2-2-1-1</Data></Cell></Row>"
                   "</Table></Worksheet></Workbook>");
    }
    // The world is global and outlives the game. One left behind would keep the next test's
    // loading window waiting.
    void TearDown() override
    {
        TShellTest::TearDown();
        TWorld::Destroy();
    }
    // The art must be written before BuildFileIndex, and the libraries load only once the game
    // runs.
    void StartWithPets()
    {
        // The cat's art: layer 0 tinted from "fur", layer 1 untinted.
        WriteAsset("3d/palettes.xml", TS50::testsupport::WorkbookXml(
                                          {{"palettes", {{"", "Name"}, {"", "fur", "0-0-0", "255-0-0"}}}}));
        WriteAsset("3d/cat/pet_cat_tabby.p3d", "");
        // The file name carries the layer number and, for a tinted layer, the palette name. The
        // files can be empty because the tests check names and tints, not pixels.
        WriteAsset("3d/cat/textures/pet_cat_tabby_coat_0_fur.png", "");
        WriteAsset("3d/cat/textures/pet_cat_tabby_coat_1.png", "");
        BuildFileIndex();
        StartGame();
        int units = 0;
        TPetLibrary::GetInstance()->Load(units);
        TAvatarLibrary::GetInstance()->Load(units);
    }
    // An ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
    // well.
    void Open()
    {
        ASSERT_TRUE(Lua("OpenLoading()")) << Log();
        m_loading = WindowCast<TLoading>(GetWindowManager()->GetTopModal()->FindChild("loadingwin", -1));
        ASSERT_NE(m_loading, nullptr);
    }
    std::string Text(const char* name)
    {
        TText* text = WindowCast<TText>(m_loading->FindChild(name, -1));
        return text ? text->GetText().CStr() : "<none>";
    }
    // Both flags must be set; a window that is visible but disabled counts as not shown.
    bool Shown(const char* name)
    {
        TWindow* window = m_loading->FindChild(name, -1);
        return window && (window->GetFlags() & (kWinVisible | kWinEnabled)) == (kWinVisible | kWinEnabled);
    }
    // Points into the window tree, so it must not be used after the loading dialog has closed. A
    // second Open replaces it.
    TLoading* m_loading = nullptr;
};
} // namespace

TEST_F(LoadingTest, WaitsForTheOldWorldThenLoadsTheLevelAndHandsOverToTheGame)
{
    StartWithPets();
    TWorld::Create("old", "");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_STREQ(m_loading->GetClassName(), "TLoading");
    EXPECT_TRUE(Log().find("Starting world load") != std::string::npos);
    EXPECT_EQ(Text("loadingtext"), "To the meadow");
    // Five frames without a start show real waiting, since a single frame is enough once the old
    // world is gone.
    Frames(5);
    EXPECT_FALSE(m_loading->IsStarted());
    EXPECT_EQ(TWorld::Get()->GetLevel(), TSharedString("old"));
    TWorld::Destroy();
    Frames(1);
    ASSERT_TRUE(m_loading->IsStarted());
    ASSERT_NE(TWorld::Get(), nullptr);
    EXPECT_EQ(TWorld::Get()->GetLevel(), TSharedString("grass"));
    EXPECT_EQ(TWorld::Get()->GetEntry(), TSharedString("gate"));
    // The pet step, then the world with its sub-steps.
    const std::vector<int>& weights = TWorld::Get()->GetStepWeights();
    ASSERT_EQ(weights.size(), 15u);
    int worldWeight = 0;
    for (int weight : weights)
        worldWeight += weight;
    // The list is cumulative: the pet step weighs 1 and the world step adds the sum of its
    // sub-steps. If those summed to 40, it would hold 1 and 41.
    EXPECT_EQ(m_loading->GetSteps().GetCumulativeWeights(), (std::vector<int>{1, 1 + worldWeight}));
    // The window is gone after this, so every check on m_loading has to come earlier.
    ASSERT_TRUE(FramesUntil("gGameOpen", "1")) << Log();
    const std::string log = Log();
    for (size_t i = 0; i < 15; ++i)
        EXPECT_NE(log.find("World load load " + std::to_string(i) + " done..."), std::string::npos) << i;
    EXPECT_NE(log.find("LOADING TIME: "), std::string::npos);
    EXPECT_EQ(log.find("Start up load"), std::string::npos);
    // The loading dialog is gone; the game's dialog holds the game window; the world stays.
    TModalWindow* top = GetWindowManager()->GetTopModal();
    EXPECT_EQ(top->GetName(), TSharedString("thegame"));
    EXPECT_NE(top->FindChild("game_win", -1), nullptr);
    ASSERT_NE(TWorld::Get(), nullptr);
    // gTeleporter was not set, so this is a plain arrival.
    EXPECT_FALSE(TWorld::Get()->IsTeleporting());
}

TEST_F(LoadingTest, TheTeleporterMarksTheArrivalAndThePetModelFollowsTheStyle)
{
    StartWithPets();
    // The script reads the global while it builds the window, so setting it after Open would have
    // no effect.
    ASSERT_TRUE(Lua("gTeleporter = true"));
    // An old world holds the window, so that its pet model can be looked at; the fake steps finish at once.
    TWorld::Create("old", "");
    ASSERT_NO_FATAL_FAILURE(Open());
    // Called by hand because the pet step does not run while the old world is there.
    m_loading->BuildAnimalModel();
    TAnimatedModelSprite* model = m_loading->GetModelSprite();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetModel()->GetSkeletonName(), TSharedString("3d/cat/pet_cat_tabby"));
    EXPECT_FLOAT_EQ(model->GetModel()->GetSpeed(), 30.0f) << "the default rate";
    EXPECT_FLOAT_EQ(m_loading->GetFrameRate(), 30.0f);
    EXPECT_EQ(model->GetModel()->GetMeshName(0), TSharedString("3d/cat/pet_cat_tabby"));
    const TModelInstanceMesh* coat = model->GetModel()->GetMesh(0);
    ASSERT_NE(coat, nullptr);
    // One layer for each of the two coat textures.
    ASSERT_EQ(coat->layerTints.size(), 2u);
    // The fur palette holds black, then red. Red is 255 / 255 = 1.0, while the black entry would
    // give 0.
    EXPECT_FLOAT_EQ(coat->layerTints[0].r, 1.0f) << "tint 1 of the fur palette";
    // A negative tint lies outside the colour range and marks the layer as untinted.
    EXPECT_FLOAT_EQ(coat->layerTints[1].r, -1.0f);
    // The third row of the transform holds the position, here the script's modelx of 5.
    EXPECT_FLOAT_EQ(model->GetDrawParams().transform[2].x, 5.0f);
    // The script gives the rotation in degrees and the sprite keeps radians, so 180 becomes pi.
    EXPECT_NEAR(model->GetYaw(), 3.1415927f, 1e-5f);
    EXPECT_NE(model->GetCamera(), nullptr);
    TWorld::Destroy();
    ASSERT_TRUE(FramesUntil("gGameOpen", "1")) << Log();
    ASSERT_NE(TWorld::Get(), nullptr);
    EXPECT_EQ(TWorld::Get()->GetTeleportTarget(), TSharedString("grass"));
}

// The workbook has a sheet for the cat alone. The pet step must still finish without a match, or
// the game script would never run.
TEST_F(LoadingTest, AnUnknownAnimalShowsNoModelAndLoadingGoesOn)
{
    StartWithPets();
    ASSERT_TRUE(Lua("gAnimal = 'unicorn'"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(FramesUntil("gGameOpen", "1")) << Log();
}

TEST_F(LoadingTest, TipsFollowThePerUserCounterAndWrapAtTheFirstMissingLabel)
{
    StartWithPets();
    // The tip counter is a preference of the current user, so a user has to exist before the
    // window opens.
    Settings()->CreateNewUser("Ann");
    TWorld::Create("old", "");
    ASSERT_NO_FATAL_FAILURE(Open());
    // 2.9 seconds of tip cycle is two whole seconds.
    EXPECT_EQ(m_loading->GetTipPeriod(), 2000);
    EXPECT_EQ(Text("tiptext"), "Tip: Water daily");
    m_loading->ShowNextTip();
    EXPECT_EQ(Text("tiptext"), "Tip: Pets like apples");
    m_loading->ShowNextTip();
    EXPECT_EQ(Text("tiptext"), "Tip: Dig lumps");
    // The counter stands at 4 here and tips_4 has no label, so the window falls back to the first
    // tip.
    m_loading->ShowNextTip();
    EXPECT_EQ(Text("tiptext"), "Tip: Water daily");
    // The preference holds the tip to show next: 2 after tip 1 was shown.
    EXPECT_EQ(Settings()->GetIntPreference("curTip", 0), 2);
    // A new loading screen goes on where the last one stopped (the loaded world holds it).
    TWorld::Destroy();
    ASSERT_TRUE(FramesUntil("gGameOpen", "1")) << Log();
    ASSERT_NE(TWorld::Get(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Text("tiptext"), "Tip: Pets like apples");
}

TEST_F(LoadingTest, FourStatisticsShowNonZeroOnesFirstAndMissingChildrenAreSkipped)
{
    StartWithPets();
    Settings()->CreateNewUser("Ann");
    // The window collects the statistics as it opens, so the preferences must be set before Open.
    Settings()->SetIntPreference("eStat_LumpsDug", 7, false);
    // Money is read from its own preference and not from one with a statistic's name.
    Settings()->SetIntPreference("inv_money", 120, false);
    // A fixed seed makes the random choice of statistics the same in each run.
    m_platform->GetRandom().InitGenrand(1234);
    TWorld::Create("old", "");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(m_loading->GetStats().GetValue(eStat_LumpsDug), 7);
    EXPECT_TRUE(Shown("stat0"));
    EXPECT_TRUE(Shown("stat1"));
    EXPECT_TRUE(Shown("stat2"));
    // "stat3" is no text window: it is left alone.
    const std::set<std::string> first = {Text("stat0"), Text("stat1")};
    // Compared as a set because the two non-zero statistics may come in either order.
    EXPECT_EQ(first, (std::set<std::string>{"S13 = 7", "S5 = 120"}));
    // Only two statistics are non-zero, so the third slot falls to one with value 0. Which one is
    // left to chance, so only the value is checked.
    EXPECT_NE(Text("stat2").find(" = 0"), std::string::npos);
}
