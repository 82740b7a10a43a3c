// The start-up window: its seven steps in order after the first draw, its log lines, the assets it keeps, the
// model and the bar.
#include "shelltestsupport.h"
#include "support/testfolders.h"

#include "animals/petlibrary.h"
#include "core/compat40/assetmap40.h"
#include "core/files/fileindex.h"
#include "core/files/zxml.h"
#include "core/window/modalwindow.h"
#include "shell/loadingsteps.h"
#include "shell/startup.h"

using namespace TS50;
using shelltest::TShellTest;

namespace
{
const char* const kStartupLoop = R"(
return function()
	while not gOpenStartup do Pause( 10 ) end
	PushModal( "startup" )
	local depth = GetWindowDepth()
	Startup{ name = "startupwin", x = 0, y = 0, w = 800, h = 600, model = "3d/cat/cat.dae",
		texture1 = "3d/cat/fur", tint1 = Color( 200, 100, 50 ), texture2 = "3d/cat/eyes",
		fps = gStartupFps or 20, modelx = 12, modely = -8, rotation = 90, anim = "idle",
		Window{ name = "frame", x = 10, y = 500, w = 400, h = 20,
			Window{ name = "loadingbar", x = 0, y = 0, w = 400, h = 20 } },
	}()
	-- Hidden before its first draw, it loads nothing.
	if gStartupHidden then SetWindowVisible( "startupwin", false ) end
	gStartupOpen = true
	repeat WaitForMessage() until GetWindowDepth() < depth
	gStartupDone = true
	while true do WaitForMessage() end
end
)";

std::string PetsBook(const std::vector<std::string>& species)
{
    std::string text =
        "<Workbook><Worksheet ss:Name=\"globals\"><Table><Row><Cell><Data>Key</Data></Cell></Row>"
        "<Row><Cell><Data>speed</Data></Cell><Cell><Data>2</Data></Cell></Row></Table></Worksheet>";
    for (const std::string& name : species)
        text +=
            "<Worksheet ss:Name=\"" + name +
            "\"><Table><Row><Cell><Data>Key</Data></Cell></Row>"
            "<Row><Cell><Data>skeleton</Data></Cell><Cell><Data>" +
            name +
            "</Data></Cell></Row>"
            "<Row><Cell><Data>skin</Data></Cell><Cell><Data>plain</Data></Cell></Row>"
            "<Row><Cell><Data>texture</Data></Cell><Cell><Data>coat</Data></Cell></Row>"
            "<Row><Cell><Data>color</Data></Cell><Cell><Data>3-1-2-5</Data></Cell></Row></Table></Worksheet>";
    return text + "</Workbook>";
}

class StartupTest : public TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        WriteAsset("scripts/mainloop.lua", kStartupLoop);
        WriteAsset("config/camera.xml", "<camera><z>10</z><fov>30</fov><yaw>90</yaw></camera>");
        WriteAsset("config/pets.xml", PetsBook({"cat", "dog"}));
        WriteAsset("3d/cat/pet_cat_plain.p3d", "");
        // A real picture: the layer is composed with its untinted marker.
        std::ifstream picture(std::string(TS50::testsupport::SourceDir()) +
                                  "/assets/3d/cat/textures/pet_cat_tabby_coat_0_fur.png",
                              std::ios::binary);
        WriteAsset("3d/cat/textures/pet_cat_plain_coat_0.png",
                   std::string(std::istreambuf_iterator<char>(picture), std::istreambuf_iterator<char>()));
        WriteAsset("audio/sfx/chime.ogg", "x");
        WriteAsset("audio/sfx/pop.ogg", "x");
        WriteAsset("audio/sfx/ambient/wind.ogg", "x");
        WriteAsset("items/apple.png", "x");
        WriteAsset("items/readme.txt", "x");
        WriteAsset("items/seeds/rose.jpg", "x");
    }
    void Open()
    {
        ASSERT_TRUE(Lua("gOpenStartup = true"));
        ASSERT_TRUE(FramesUntil("gStartupOpen", "true")) << Log();
        m_startup = WindowCast<TStartup>(GetWindowManager()->GetTopModal()->FindChild("startupwin", -1));
        ASSERT_NE(m_startup, nullptr);
    }
    // The start-up window closes itself when its steps are done; after that m_startup is gone.
    bool StartupOpen()
    {
        TWindow* top = GetWindowManager()->GetTopModal();
        return top && m_startup && top->FindChild("startupwin", -1) == m_startup;
    }
    TStartup* m_startup = nullptr;
};
} // namespace

TEST_F(StartupTest, RunsTheSevenStepsInOrderAndPopsItselfWithItsLogLines)
{
    StartGame();
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_STREQ(m_startup->GetClassName(), "TStartup");
    const TLoadingSteps& steps = m_startup->GetSteps();
    ASSERT_EQ(steps.GetCount(), 7);
    // Avatar library 1 + the files under "3d", here the cat's two; economy, pets, NPCs 1 each; pets 40;
    // two sounds directly in "audio/sfx"; three files below "items/".
    EXPECT_EQ(steps.GetCumulativeWeights(), (std::vector<int>{3, 4, 5, 6, 46, 48, 51}));
    ASSERT_TRUE(FramesUntil("gStartupDone", "true")) << Log();
    const std::string log = Log();
    size_t at = log.find("Starting startup load...");
    ASSERT_NE(at, std::string::npos);
    for (int i = 0; i < 7; ++i)
    {
        const size_t next = log.find("Start up load " + std::to_string(i) + " done...", at);
        ASSERT_NE(next, std::string::npos) << i << log;
        at = next;
    }
    EXPECT_NE(log.find("STARTUP TIME: ", at), std::string::npos);
    EXPECT_EQ(log.find("Start up load 7"), std::string::npos);

    // Sounds without the subfolder, pictures with theirs, under their names without the extension, and the
    // pet models' assets; the text file counted but kept nothing.
    TS40::TAssetMap40& assets = GetStartupAssetMap();
    EXPECT_EQ(assets.GetEntryCount(), 5u);
    EXPECT_NE(assets.GetSound("audio/sfx/chime.ogg"), nullptr);
    EXPECT_NE(assets.GetSound("audio/sfx/pop.ogg"), nullptr);
    EXPECT_EQ(assets.GetEntryCount(), 5u);
    // The libraries stay for the game; the map empties at shut-down.
    EXPECT_NE(TPetLibrary::Peek(), nullptr);
    StopGame();
    EXPECT_EQ(GetStartupAssetMap().GetEntryCount(), 0u);
}

TEST_F(StartupTest, ReadsItsModelFromTheStyleAndCapsTheModelsTimeAtOneFrame)
{
    StartGame();
    // Hidden, so that it keeps ticking without loading (the fake steps would finish at once).
    ASSERT_TRUE(Lua("gStartupFps = 25 gStartupHidden = true"));
    ASSERT_NO_FATAL_FAILURE(Open());
    TAnimatedModelSprite* model = m_startup->GetModelSprite();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetModel()->GetSkeletonName(), TSharedString("3d/cat/cat.dae"));
    ASSERT_EQ(model->GetModel()->GetMeshCount(), 1);
    const TModelInstanceMesh& mesh = *model->GetModel()->GetMesh(0);
    EXPECT_EQ(mesh.name, TSharedString("3d/cat/cat"));
    ASSERT_EQ(mesh.layerNames.size(), 2u);
    EXPECT_EQ(mesh.layerNames[1], TSharedString("3d/cat/eyes"));
    EXPECT_NEAR(mesh.layerTints[0].r, 200.0f / 255.0f, 0.01f);
    // The sample has no "idle" animation: the model keeps the speed and a clock.
    EXPECT_FLOAT_EQ(model->GetModel()->GetSpeed(), 25.0f);
    EXPECT_NEAR(model->GetYaw(), 3.1415927f / 2, 1e-5f);
    EXPECT_FLOAT_EQ(model->GetDrawParams().transform[2].x, 12.0f);
    EXPECT_FLOAT_EQ(model->GetDrawParams().transform[2].y, -8.0f);
    ASSERT_NE(model->GetCamera(), nullptr);
    EXPECT_NEAR(model->GetCamera()->m_near, 0.1f, 1e-5f);
    EXPECT_EQ(m_startup->GetLongestTick(), 40u);
    Frames(1);
    const float before = model->GetModel()->GetTime();
    // A frame of 20 ms advances 20 ms; a frame of a whole second only one animation frame.
    Frames(1);
    EXPECT_NEAR(model->GetModel()->GetTime() - before, 0.02f, 0.0015f);
    const float mid = model->GetModel()->GetTime();
    m_windows->AdvanceTime(1000000);
    m_platform->GetFramework()->StepFrame();
    EXPECT_LE(model->GetModel()->GetTime() - mid, 0.0401f);
    EXPECT_FALSE(m_startup->WasDrawn());
    EXPECT_EQ(m_startup->GetSteps().GetCurrent(), 0);
    // Shown, it is drawn and loads.
    m_startup->AddFlags(kWinVisible);
    Frames(1);
    EXPECT_TRUE(m_startup->WasDrawn());
}

TEST_F(StartupTest, LoadingWaitsForTheFirstDrawAndTheBarNeverRunsAhead)
{
    StartGame();
    ASSERT_TRUE(Lua("gStartupHidden = true"));
    ASSERT_NO_FATAL_FAILURE(Open());
    // Hidden, it is never drawn and loads nothing.
    Frames(5);
    EXPECT_EQ(m_startup->GetSteps().GetCurrent(), 0);
    EXPECT_EQ(m_startup->GetSteps().GetDone(), 0);
    EXPECT_EQ(Log().find("Start up load 0 done..."), std::string::npos);
    // The slices run on a clock of the test's: two Loads a tick, so the bar can be watched moving.
    TLoadingSteps& steps = m_startup->GetSteps();
    uint32_t clock = 0;
    steps.SetTimer([&clock] { return clock += 20; });
    const TWindow* bar = m_startup->GetBar().GetWindow();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(m_startup->GetBar().GetFullWidth(), 400);
    int last = bar->GetWidth();
    EXPECT_EQ(last, 0);
    m_startup->AddFlags(kWinVisible);
    int ticks = 0;
    for (; ticks < 200; ++ticks)
    {
        Frames(1);
        if (Global("gStartupDone") == "true" || !StartupOpen())
            break;
        EXPECT_LE(bar->GetWidth(), static_cast<int>(400 * steps.GetFraction()) + 1);
        // At most five widths a second: 20 ms frames grow it by 40 pixels or less.
        EXPECT_LE(bar->GetWidth() - last, 40 + 1);
        last = bar->GetWidth();
    }
    EXPECT_GT(ticks, 5);
    ASSERT_TRUE(FramesUntil("gStartupDone", "true")) << Log();
}

TEST_F(StartupTest, APetPreLoaderWithoutSpeciesFinishesAtOnce)
{
    WriteAsset("config/pets.xml", PetsBook({}));
    StartGame();
    TPetLibrary::GetInstance();
    int units = 0;
    ASSERT_TRUE(TPetLibrary::GetInstance()->Load(units));
    TPetPreLoader loader(&GetStartupAssetMap());
    EXPECT_EQ(loader.GetWeight(), 40);
    units = 0;
    EXPECT_TRUE(loader.Load(units));
    EXPECT_EQ(GetStartupAssetMap().GetEntryCount(), 0u);
}

TEST_F(StartupTest, ThePetPreLoaderTakesOneSpeciesACallAndKeepsItsAssets)
{
    StartGame();
    int units = 0;
    ASSERT_TRUE(TPetLibrary::GetInstance()->Load(units));
    ScanAvatarArt();
    EXPECT_NE(TAvatarLibrary::GetInstance()->FindTexture(2, "cat", "plain", "coat"), nullptr);
    const TPetSpecies* cat = TPetLibrary::GetInstance()->FindSpecies("cat");
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->skeleton, TSharedString("cat"));
    EXPECT_EQ(cat->tints[0], 2);
    EXPECT_EQ(cat->tints[3], 4);
    TPetPreLoader loader(&GetStartupAssetMap());
    units = 0;
    EXPECT_FALSE(loader.Load(units));
    EXPECT_EQ(units, 1);
    units = 0;
    EXPECT_TRUE(loader.Load(units));
    // The cat's layer texture exists; the dog's does not.
    EXPECT_EQ(GetStartupAssetMap().GetEntryCount(), 1u);
}

// The sample workbook, as xlsxml wrote it from its CSV sheets, and its packed form read alike.
TEST_F(StartupTest, TheSamplePetWorkbookHoldsItsSpeciesPlainAndPacked)
{
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/assets/config/pets.xml",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    for (const std::string& bytes : {text.str(), PackZxml(text.str())})
    {
        WriteAsset("config/pets.xml", bytes);
        BuildFileIndex();
        TPetLibrary::DestroyInstance();
        int units = 0;
        ASSERT_TRUE(TPetLibrary::GetInstance()->Load(units));
        std::map<TSharedString, const TPetSpecies*> species;
        TPetLibrary::GetInstance()->CopySpecies(species);
        std::set<TSharedString> names;
        for (const auto& entry : species)
            names.insert(entry.first);
        EXPECT_EQ(names, (std::set<TSharedString>{"cat", "owl", "rabbit"}));
        const TPetSpecies* cat = TPetLibrary::GetInstance()->FindSpecies("cat");
        ASSERT_NE(cat, nullptr);
        EXPECT_EQ(cat->skin, TSharedString("tabby"));
        EXPECT_EQ(cat->texture, TSharedString("coat"))
            << "the texture set the avatar library finds for the cat";
        EXPECT_EQ(std::vector<int>(cat->tints, cat->tints + 4), (std::vector<int>{2, 0, 1, -1}));
    }
    TPetLibrary::DestroyInstance();
}
