/*
 * Runs the application object through start, use and quit on a headless engine, and checks two
 * parts that need no engine: the random generator's sequence and the key names. The engine tests
 * share one path: Start builds the engine, the test calls the application, and the result is read
 * back from the headless window system, the device, the configuration or the log. Screen and
 * cursor tests also need CreateScreen, because there is no device before it. The log folder, the
 * fixed seed and the no-flip switch outlive an engine, so the tests that change them put them back
 * themselves.
 */
#include "core/app/engineapp.h"

#include "core/asset/assetmanager.h"
#include "core/base/config.h"
#include "core/base/log.h"
#include "core/base/mersennetwister.h"
#include "core/base/task.h"
#include "core/files/fileindex.h"
#include "core/particles/particleoperators.h"
#include "core/render/renderer.h"
#include "core/render/rendererimpl.h"
#include "core/render/texture.h"
#include "core/render/texturedata.h"
#include "core/sound/soundmanager.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "platform/gfxframeworkadapter.h"
#include "platform/platformdata.h"
#include "platform/renderersetup.h"
#include "platform/window/headlesswindowsystem.h"

#include "support/headlessengine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// Owns one headless engine per test and keeps plain pointers to its parts. A test calls Start
// itself, so it can first set configuration, seed or log folder that the start has to see.
class EngineAppTest : public ::testing::Test
{
protected:
    void Start(const char* commandLine = "", const GfxSystemOptions& options = GfxSystemOptions())
    {
        engine.Start(commandLine, options);
        ws = engine.windows;
        gfx = engine.gfx;
        platform = engine.platform;
        app = engine.app;
        renderer = engine.renderer;
    }
    // The device cursor's visibility, read without changing it.
    bool DeviceCursorShown()
    {
        // ShowCursor returns the visibility it replaces, so the state can only be read by setting
        // it. The second call puts the old value back; for a hidden cursor the pair goes false to
        // true to false and the result is false.
        IGfxDevice* device = gfx->GetCurrentDevice();
        const bool was = device->ShowCursor(true);
        device->ShowCursor(was);
        return was;
    }
    void TearDown() override
    {
        // Some tests have stopped the engine already, so Stop has to stand a second call. The
        // spawner goes too, since a test's lambda holds references to its own locals, which are
        // gone by now.
        engine.Stop();
        SetUrlSpawnerForTest(nullptr);
    }

    testsupport::THeadlessEngine engine;
    // These pointers are null before Start and are not reset by Stop, so after a Stop they must
    // not be followed until Start fills them again.
    THeadlessWindowSystem* ws = nullptr;
    TPlatformData* platform = nullptr;
    TEngineApp* app = nullptr;
    TGfxFrameworkDriver* gfx = nullptr;
    TRenderer* renderer = nullptr;
};
} // namespace

TEST(MersenneTwisterTest, MatchesTheReferenceSequence)
{
    // The published reference output of init_by_array({0x123, 0x234, 0x345, 0x456}).
    TMersenneTwister mt;
    const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
    mt.InitByArray(key, 4);
    const uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (uint32_t e : expected)
        EXPECT_EQ(mt.Next(), e);
    // Five outputs were compared above and 994 are dropped here (i from 5 to 998), which makes the
    // next draw number 1000.
    for (int i = 5; i < 999; ++i)
        mt.Next();
    EXPECT_EQ(mt.Next(), 3460025646u); // the thousandth output
    const double r = mt.NextReal53();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
}

TEST_F(EngineAppTest, ConstructionStoresSettingsAndDestructionClearsThem)
{
    // A switch without a value is stored as "1" under its name without the dashes.
    Start("--stringtest");
    EXPECT_EQ(TEngineApp::Get(), app);
    EXPECT_EQ(GetLogMemoryLimit(), 100000000);
    EXPECT_EQ(std::string(GetConfig("stringtest", "").CStr()), "1");
    EXPECT_EQ(GetConfig("computerid", "").ByteLength(), 16);
    EXPECT_EQ(std::string(GetConfig("buildtag", "").CStr()), std::string(platform->GetInternalName().CStr()));
    EXPECT_EQ(std::string(GetConfig("gamename", "").CStr()), std::string(platform->GetGameName().CStr()));
    EXPECT_FALSE(GetConfig("version", "").IsEmpty());
    EXPECT_TRUE(FileExists("__systemcursor__.png"));
    ASSERT_NE(app->GetWindowManager()->GetWindowScript(), nullptr);
    EXPECT_TRUE(app->GetTaskList()->Contains(app->GetWindowManager()->GetWindowScript()->GetFrameTask()));
    // Stopped by hand, so that what the destruction clears can be checked inside the test: the
    // global pointers, the stored settings and the built-in cursor's memory file.
    engine.Stop();
    app = nullptr;
    EXPECT_EQ(TEngineApp::Get(), nullptr);
    EXPECT_EQ(TRendererImpl::Get(), nullptr);
    EXPECT_EQ(GetSoundManager(), nullptr);
    EXPECT_TRUE(GetConfig("gamename", "").IsEmpty());
    EXPECT_FALSE(FileExists("__systemcursor__.png"));
}

TEST_F(EngineAppTest, ConstructionRegistersAssetKindsAndTheFlipSwitch)
{
    // The setting is made before Start, and the switch is forced off, so the true found afterwards
    // can only come from the start reading "noflipcenter".
    SetConfig("noflipcenter", "1");
    TTexture::SetNoFlipCenter(false);
    Start();
    EXPECT_TRUE(TTexture::GetNoFlipCenter());
    // The built-in cursor image is a memory file: the asset manager hands it to the texture factory.
    TAssetPtr cursor = app->GetAssetManager()->LoadAsset("__systemcursor__.png", true, true);
    ASSERT_TRUE(cursor);
    EXPECT_TRUE(cursor->IsKindOf(&TTexture::ClassId));
    // The switch is static and would otherwise carry over into later tests.
    TTexture::SetNoFlipCenter(false);
}

TEST_F(EngineAppTest, TimerCountsFromThePlatformObject)
{
    Start();
    const int t0 = GetTimer();
    // The headless clock moves only by microseconds given here, the timer counts milliseconds: 250
    // * 1000 gives 250.
    ws->AdvanceTime(250 * 1000);
    EXPECT_EQ(GetTimer() - t0, 250);
    EXPECT_LT(t0, 5);
}

TEST_F(EngineAppTest, RandomIsReseededPerApplication)
{
    Start();
    // A generator left at its default seed shows what the first draw would be if the application
    // did not seed its own.
    TMersenneTwister defaultSeeded;
    const uint32_t a = app->Random();
    EXPECT_NE(a, defaultSeeded.Next());
    const double r = app->RandomReal53();
    EXPECT_TRUE(r >= 0.0 && r < 1.0);
    TGuid g1, g2;
    TEngineApp::MakeGuid(&g1);
    TEngineApp::MakeGuid(&g2);
    EXPECT_NE(std::memcmp(g1.bytes, g2.bytes, 16), 0);
}

// A run that must replay fixes the seed: every application then draws the same numbers, and the particles
// theirs, while GUIDs (which must stay unique) still come from the system.
TEST_F(EngineAppTest, AFixedSeedRepeatsTheDrawsButNotTheGuids)
{
    // One whole application life per call. Entries 0 to 3 are the application's draws, entry 4 the
    // particles' first draw while it runs, and entry 5 the particles' first draw after a release
    // and a new acquire.
    const auto draws = [this]()
    {
        Start();
        std::vector<uint32_t> numbers;
        for (int i = 0; i < 4; ++i)
            numbers.push_back(app->Random());
        numbers.push_back(GetParticleRandom().Next());
        TGuid guid;
        TEngineApp::MakeGuid(&guid);
        engine.Stop();
        ReleaseParticleRandom();
        AcquireParticleRandom();
        numbers.push_back(GetParticleRandom().Next());
        ReleaseParticleRandom();
        return std::make_pair(numbers, std::string(reinterpret_cast<const char*>(guid.bytes), 16));
    };
    SetFixedRandomSeed(4242);
    const auto first = draws();
    const auto second = draws();
    SetFixedRandomSeed(4243);
    const auto other = draws();
    // -1 takes the fixed seed away; left set, it would make later tests in this process repeat
    // their draws.
    SetFixedRandomSeed(-1);
    const auto unseeded = draws();
    uint32_t seed = 0;
    EXPECT_FALSE(GetFixedRandomSeed(&seed));

    EXPECT_EQ(first.first, second.first);
    EXPECT_NE(first.second, second.second);
    EXPECT_NE(first.first, other.first);
    EXPECT_NE(first.first, unseeded.first);
    // Each stream is its own: the application's draws are not the particles'.
    EXPECT_NE(first.first[0], first.first[4]);
    // A newly acquired particle generator starts its sequence again from the fixed seed, so both
    // first draws agree.
    EXPECT_EQ(first.first[4], first.first[5]);
}

TEST(EngineAppKeyNameTest, NamesAndCharacters)
{
    const struct
    {
        int32_t code;
        const char* name;
    } cases[] = {
        {13, "Enter"},      {27, "Escape"},     {9, "Tab"},           {8, "Backspace"}, {-128, "Up"},
        {-127, "Down"},     {-126, "Left"},     {-125, "Right"},      {-124, "Paste"},  {-123, "PageUp"},
        {-122, "PageDown"}, {-121, "ShiftKey"}, {-120, "ControlKey"}, {-119, "AltKey"}, {-1, "Delete"},
        {65, "A"},          {0xE9, "\xC3\xA9"}, {-100, ""},           {-89, ""},        {0, ""},
    };
    // Special keys have negative codes, and other codes are characters returned as UTF-8: 0xE9
    // becomes the two bytes C3 A9. Codes without a name, such as -100 and 0, give an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(TEngineApp::GetKeyName(c.code).CStr()), c.name) << c.code;
}

TEST_F(EngineAppTest, ClipboardKeepsUtf8)
{
    Start();
    // The literal is split because a hex escape takes every hex digit after it: without the break,
    // the "e" would become part of \x9F.
    const char* text = "Gr\xC3\xBC\xC3\x9F"
                       "e \xE2\x9C\x93";
    EXPECT_TRUE(app->StringToClipboard(text));
    EXPECT_EQ(std::string(app->GetClipboardText().CStr()), text);
}

TEST_F(EngineAppTest, OpenUrlStartsOnlyWebAddressesWithAnArgumentList)
{
    Start("-host=/opt/portal/browser --other");
    std::vector<std::vector<std::string>> started;
    // Records the argument list instead of starting a program. The refused addresses must not get
    // here, which the count of two below proves.
    SetUrlSpawnerForTest(
        [&](const std::vector<std::string>& argv)
        {
            started.push_back(argv);
            return true;
        });
    // The space and the semicolon stay inside one argument, so no shell gets to split the address
    // or run its tail.
    EXPECT_TRUE(app->OpenUrl("https://example.org/a b;rm"));
    EXPECT_FALSE(app->OpenUrl("file:///etc/passwd"));
    EXPECT_FALSE(app->OpenUrl("/usr/bin/xterm"));
    // Once hosted, the program named by -host= opens the address in place of xdg-open.
    platform->SetHosted(true);
    EXPECT_TRUE(app->OpenUrl("http://example.org/"));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "https://example.org/a b;rm"}));
    EXPECT_EQ(started[1], (std::vector<std::string>{"/opt/portal/browser", "http://example.org/"}));
}

TEST_F(EngineAppTest, ScreenSetUpAndFullScreenSwitch)
{
    Start();
    app->CreateScreen(800, 600, false, false, 0);
    ASSERT_NE(app->GetWindowManager()->GetRootWindow(), nullptr);
    EXPECT_EQ(app->GetWindowManager()->GetRootWindow()->GetWidth(), 800);
    EXPECT_TRUE(ws->HasWindow());
    // The start values differ from the expected ones, so an output that GetScreenMode leaves
    // unwritten fails the test.
    int w = 0, h = 0, m = -1;
    bool full = true, keep = true;
    app->GetScreenMode(&w, &h, &full, &keep, &m);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_FALSE(full);
    EXPECT_FALSE(keep);
    EXPECT_EQ(m, 0);
    // The renderer draws on the new device at the requested size, clipped to the game area.
    EXPECT_NE(gfx->GetCurrentDevice(), nullptr);
    EXPECT_TRUE(app->IsDeviceOk());
    EXPECT_EQ(renderer->GetState()->screenWidth, 800);
    EXPECT_EQ(renderer->GetState()->screenHeight, 600);
    EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, 800, 600));
    EXPECT_EQ(renderer->GetImpl()->GetTargetRect(), TRect(0, 0, 800, 600));
    EXPECT_EQ(renderer->GetOption("gfxnull"), "0");
    EXPECT_TRUE(app->SetFullScreen(true));
    EXPECT_TRUE(app->IsFullScreen());
    EXPECT_TRUE(ws->IsFullScreen());
    app->SetFullScreen(false);
    EXPECT_FALSE(app->IsFullScreen());
}

TEST_F(EngineAppTest, DialogBoxModeStepsOutOfTheFrameToSwitch)
{
    char folder[] = "/tmp/vt_dialogmode_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    SetLogFolder(folder);
    // Reads the whole file again each time. Lines pile up over the test, so a check that a text is
    // absent has to come before the step that logs it.
    const auto log = [&folder]
    {
        std::ifstream in(std::string(folder) + "/logfile.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    Start();
    EXPECT_FALSE(app->SetDialogBoxMode(true)); // no device yet: nothing to switch
    app->CreateScreen(800, 600, false, false, 0);
    EXPECT_TRUE(app->SetDialogBoxMode(true));
    EXPECT_EQ(log().find("SetDialogBoxMode"), std::string::npos);

    // Inside a frame the first attempt fails and is logged; the switch then succeeds outside the
    // frame, and drawing is resumed before the call returns.
    ASSERT_TRUE(renderer->BeginDraw());
    EXPECT_TRUE(app->SetDialogBoxMode(false));
    EXPECT_TRUE(renderer->IsDrawing()); // the frame goes on
    renderer->EndDraw();
    EXPECT_NE(log().find("pd3dDevice->SetDialogBoxMode(0) failed"), std::string::npos);
    EXPECT_NE(log().find("Trying again while not IN DRAW"), std::string::npos);
    EXPECT_EQ(log().find("still failed"), std::string::npos);
    EXPECT_EQ(log().find("DX Error"), std::string::npos);

    // A lost device fails the switch without a frame being open, so this time the error itself is
    // logged and the caller gets false.
    gfx->GetCurrentDevice()->SimulateDeviceLoss();
    EXPECT_FALSE(app->SetDialogBoxMode(true));
    EXPECT_NE(log().find("pd3dDevice->SetDialogBoxMode(1) failed"), std::string::npos);
    EXPECT_NE(log().find("DX Error: "), std::string::npos) << log();
    // The log is turned away from the folder before the folder is deleted.
    SetLogFolder(static_cast<const char*>(nullptr));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(EngineAppTest, OutOfVideoMemoryCallsTheHookBeforeTheLine)
{
    GfxSystemOptions small;
    // 512 x 512 is 262144 pixels, four times this limit even at one byte each, so the texture
    // below cannot fit.
    small.textureMemoryLimit = 64 * 1024;
    Start("", small);
    app->CreateScreen(64, 48, false, false, 0);
    const int before = app->GetOutOfVideoMemoryCount();
    std::unique_ptr<TTextureData> data = CreateTextureData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->Create(512, 512, true));
    EXPECT_GT(app->GetOutOfVideoMemoryCount(), before);
}

TEST_F(EngineAppTest, CursorSelectionAndVisibility)
{
    Start();
    app->CreateScreen(800, 600, false, false, 0);
    // An empty name selects the built-in cursor image.
    app->SetCursor("", 7, 7);
    // The built-in image reaches the device (a missing surface or a refused image would be logged).
    EXPECT_EQ(std::string(platform->GetCurrentCursorTexture().CStr()), "");
    EXPECT_TRUE(DeviceCursorShown());
    app->SetCursor("cursors/hand.png", 4, 2);
    EXPECT_EQ(std::string(platform->GetCurrentCursorTexture().CStr()), "cursors/hand.png");
    EXPECT_EQ(platform->GetCursorHotSpotY(), 2);
    app->ShowCursor(false);
    EXPECT_FALSE(DeviceCursorShown());
    EXPECT_FALSE(ws->IsCursorShown());
    app->ShowCursor(true);
    EXPECT_TRUE(DeviceCursorShown());
    // A device reset applies the current cursor again with its visibility.
    app->ShowCursor(false);
    // The cursor was hidden just before, so applying it again must not make it visible.
    platform->OnResetDevice(nullptr, TBackBufferDesc());
    EXPECT_FALSE(DeviceCursorShown());

    uint32_t size = 0;
    const unsigned char* png = GetSystemCursorPng(&size);
    ASSERT_GT(size, 24u);
    EXPECT_EQ(std::memcmp(png, "\x89PNG", 4), 0);
    // 32 x 32, 8-bit RGBA.
    EXPECT_EQ(png[19], 32);
    // A PNG header stores width and height as big-endian numbers in bytes 16 to 23, so a size of
    // 32 shows in bytes 19 and 23. Colour type 6 in byte 25 is RGBA.
    EXPECT_EQ(png[23], 32);
    EXPECT_EQ(png[25], 6);
}

TEST_F(EngineAppTest, TasksAndQuit)
{
    Start();
    struct TOnce : TTask
    {
        // Returning false ends the task: one pass of the list runs it and takes it out, which
        // brings the count back to base.
        bool Run() override { return false; }
    };
    // The window script made by the constructor is the list's first task.
    const int base = app->GetTaskList()->Count();
    EXPECT_GE(base, 1);
    app->AddTask(new TOnce());
    EXPECT_EQ(app->GetTaskList()->Count(), base + 1);
    app->GetTaskList()->Run(0);
    EXPECT_EQ(app->GetTaskList()->Count(), base);
    // Quit does not end the process; the next StepFrame returns false and the framework keeps the
    // code.
    app->Quit(3);
    EXPECT_FALSE(platform->GetFramework()->StepFrame());
    EXPECT_EQ(platform->GetFramework()->GetQuitCode(), 3);
}
