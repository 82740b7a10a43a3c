// Engine-4.0 animated sprites: shared textures, frame scripts on the task list, pause, errors and bounds.
#include "compat40testsupport.h"
#include "core/base/application.h"
#include "core/base/clock.h"
#include "core/base/tasklist.h"
#include "core/compat40/animatedsprite40.h"
#include "core/script/script.h"
#include "lauxlib.h"
#include "lua.h"
#include "support/testfolders.h"

#include <deque>
#include <fstream>
#include <iterator>
#include <set>

using namespace TS50;
using namespace TS40;
using namespace TS40::compat40test;

namespace
{
// The engine time in milliseconds. The timer source set in SetUp is a lambda without captures, so
// the value it reads has to live outside the fixture.
int g_now = 0;

// The application's task list and random numbers, stepped by the test.
class TTestApplication : public IApplication
{
public:
    bool StringToClipboard(const TSharedString&) override { return false; }
    TSharedString GetClipboardText() override { return TSharedString(); }
    void ShowCursor(bool) override {}
    void SetCursor(const TSharedString&, int, int) override {}
    // Refresh listeners go to a list of their own, so a test can run them without also stepping
    // the animations.
    void AddRefreshListener(TTask* task) override { refresh.Add(task); }
    void RemoveRefreshListener(TTask* task) override { refresh.Remove(task); }
    void GetScreenMode(int*, int*, bool*, bool*, int*) const override {}
    TStringTable* GetStringTable() const override { return nullptr; }
    TTaskList* GetTaskList() const override { return &tasks; }
    void AddTask(TTask* task) override { tasks.Add(task); }
    void RemoveTask(TTask* task) override { tasks.Remove(task); }
    // Hands out the queued numbers in order, then 0 once the queue is empty, so a test decides
    // what each random call sees.
    uint32_t Random() override
    {
        const uint32_t r = randoms.empty() ? 0 : randoms.front();
        if (!randoms.empty())
            randoms.pop_front();
        return r;
    }

    // Mutable because GetTaskList is const but hands out a list that callers may change.
    mutable TTaskList tasks;
    TTaskList refresh;
    std::deque<uint32_t> randoms;
};

class AnimatedSprite40Test : public TCompat40Test
{
protected:
    void SetUp() override
    {
        TCompat40Test::SetUp();
        g_now = 1000;
        SetTimerSource([] { return g_now; });
        SetApplication(&app);
        // One colour per frame, in frame order: a drawn pixel tells which frame was used, for
        // example green for frame 1 and white for frame 3.
        WriteSheet("anims/walk.png", {kRed, kGreen, kBlue, kWhite});
    }
    void TearDown() override
    {
        // The sprites go first, while the application and its task list are still installed; then
        // the leftover tasks, and only then the application and the timer source.
        sprites.clear();
        app.tasks.Clear();
        SetApplication(nullptr);
        SetTimerSource(nullptr);
        TCompat40Test::TearDown();
    }

    // A definition of the four frames with a script of the given text.
    TAnimatedTexture40Ptr Texture(const std::string& name, const std::string& script,
                                  const std::vector<std::string>& frames = {"", "", "", ""})
    {
        // The script becomes an XML attribute in double quotes, so Lua strings in it must use
        // single quotes. An empty text writes no script element at all.
        const std::string extra = script.empty() ? "" : "<script luascript=\"" + script + "\"/>";
        WriteAsset("anims/" + name + ".xml", SheetXml("walk.png", frames, extra));
        return TAnimatedTexture40::Get(("anims/" + name + ".xml").c_str(), "", "");
    }
    TAnimatedSprite40Ptr Sprite(const TAnimatedTexture40Ptr& texture)
    {
        TAnimatedSprite40Ptr sprite = TAnimatedSprite40::Create(0);
        sprite->SetTexture(texture);
        // The fixture keeps a reference, so the sprite lives until TearDown even if the test lets
        // go of its own. Tests about a sprite's lifetime create it directly instead.
        sprites.push_back(sprite);
        return sprite;
    }
    // Moves the engine time on and runs the application's tasks once.
    void Step(int ms)
    {
        // The list runs once however large the step is, so a long step does not replay the time in
        // between.
        g_now += ms;
        app.tasks.Run(0);
    }
    // Evaluates an expression in the sprite's main Lua state and returns it as text, so numbers
    // are compared as strings like "0". The sprite must already have a main script. If the code
    // fails to load or run, the error message is on top of the stack and is what gets returned.
    std::string Global(const TAnimatedSprite40Ptr& sprite, const char* expression)
    {
        lua_State* L = sprite->GetMainScript()->GetState();
        const std::string code = std::string("return tostring(") + expression + ")";
        (void)(luaL_loadstring(L, code.c_str()) || lua_pcall(L, 0, 1, 0));
        // Copied before the pop, because the text belongs to Lua and may be collected once it is
        // off the stack.
        const std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return out;
    }

    TTestApplication app;
    std::vector<TAnimatedSprite40Ptr> sprites;
};

TEST_F(AnimatedSprite40Test, SpritesSharingATextureEachDrawTheirOwnFrame)
{
    TAnimatedTexture40Ptr texture = Texture("walk", "");
    TAnimatedSprite40Ptr a = Sprite(texture), b = Sprite(texture);
    a->SetCurrentFrame(1);
    b->SetCurrentFrame(3);
    EXPECT_EQ(3, texture->GetCurrentFrame()); // the value written last
    ClearTarget(0xFF000000);
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    // Both sprites use one texture, whose frame is 3 at this point. Each draw has to put its own
    // sprite's frame into the texture first, or the first picture would be white.
    a->Draw(TDrawParams(TVec2(10, 10)), -1);
    b->Draw(TDrawParams(TVec2(30, 10)), -1);
    renderer->End2d();
    renderer->EndDraw();
    EXPECT_EQ(kGreen, Pixel(12, 12));
    EXPECT_EQ(kWhite, Pixel(32, 12));

    // Frames are 8 by 8, so the rectangle runs from 10 to 18. Asking for it also writes the
    // sprite's frame into the texture, as does the hit test after it.
    EXPECT_EQ(TRect(10, 10, 18, 18), a->GetRect(TDrawParams(TVec2(10, 10)), -1));
    EXPECT_EQ(1, texture->GetCurrentFrame());
    EXPECT_TRUE(b->HitTest(TPoint(31, 11), TDrawParams(TVec2(30, 10)), -1, -1));
    EXPECT_EQ(3, texture->GetCurrentFrame());

    // A frame past the table is kept by the sprite but never written into the texture.
    a->SetCurrentFrame(9);
    // A negative frame is ignored, so the 9 set before it stays.
    a->SetCurrentFrame(-5);
    EXPECT_EQ(9, a->GetCurrentFrame());
    a->Draw(TDrawParams(), -1);
    EXPECT_EQ(3, texture->GetCurrentFrame());
}

TEST_F(AnimatedSprite40Test, FrameListsStepOnePerDelayAndFade)
{
    // The frames list in a script counts from 1 while GetCurrentFrame counts from 0, so 2, 3, 4
    // show up as 1, 2, 3. The fade over three frames takes a third of the alpha with each one:
    // 2/3, 1/3, 0.
    TAnimatedSprite40Ptr sprite =
        Sprite(Texture("fade", "function Go() delay(100); fadeout(3); frames{2,3,4}; end"));
    // The function runs up to its first wait inside Play, so the first frame is visible without a
    // step.
    sprite->Play("Go");
    EXPECT_EQ(1, sprite->GetCurrentFrame());
    EXPECT_NEAR(2.0f / 3.0f, sprite->GetDrawParams().alpha, 1e-5f);
    EXPECT_TRUE(sprite->IsPlaying(0));
    Step(99);
    EXPECT_EQ(1, sprite->GetCurrentFrame());
    Step(1);
    EXPECT_EQ(2, sprite->GetCurrentFrame());
    EXPECT_NEAR(1.0f / 3.0f, sprite->GetDrawParams().alpha, 1e-5f);
    Step(100);
    EXPECT_EQ(3, sprite->GetCurrentFrame());
    EXPECT_NEAR(0.0f, sprite->GetDrawParams().alpha, 1e-5f);
    // The last frame is held for its delay as well, so the animation is still playing at alpha 0.
    EXPECT_TRUE(sprite->IsPlaying(0));
    Step(100);
    EXPECT_FALSE(sprite->IsPlaying(0)); // the function returned
    EXPECT_EQ("0", Global(sprite, "alphadelta"));
}

TEST_F(AnimatedSprite40Test, TheDefaultScriptAndRunPlayTheDefinition)
{
    TAnimatedSprite40Ptr sprite = Sprite(Texture("walk", ""));
    // The definition contains no script, yet DoAnim can be played: a default one is supplied.
    sprite->Play("DoAnim");
    EXPECT_EQ(0, sprite->GetCurrentFrame());
    Step(60);
    EXPECT_EQ(1, sprite->GetCurrentFrame());

    // "run" loads another definition into the sprite and plays its function.
    Texture("other", "function Spin() frames{4,3}; end");
    // Adds a function to the live Lua state, so Play can start it although the definition file
    // does not contain it.
    sprite->GetMainScript()->DoLuaString("function Other() run{ 'anims/other.xml', anim = 'Spin' } end");
    sprite->Play("Other");
    EXPECT_EQ(3, sprite->GetCurrentFrame());
    EXPECT_EQ("anims/", std::string(sprite->GetAnimationTexture()->GetFolder().CStr()));
    EXPECT_EQ(4, sprite->GetAnimationTexture()->GetFrameCount());
    Step(60); // the delay the first script set stays with the state
    EXPECT_EQ(2, sprite->GetCurrentFrame());
}

TEST_F(AnimatedSprite40Test, PauseReachesAnimatedDescendantsByDepth)
{
    // Never returns, so each of the three sprites is waiting for its next frame whenever the test
    // looks.
    const std::string forever = "function Forever() while true do frames{1,2} end end";
    TAnimatedSprite40Ptr parent = Sprite(Texture("loop", forever));
    TAnimatedSprite40Ptr child = Sprite(parent->GetAnimationTexture());
    TAnimatedSprite40Ptr grandchild = Sprite(parent->GetAnimationTexture());
    parent->AddChild(child);
    child->AddChild(grandchild);
    for (const auto& s : {parent, child, grandchild})
        s->Play("Forever");

    // Depth -1 reaches all descendants; depth 0, used below, affects the sprite alone.
    parent->Pause(true, -1);
    for (const auto& s : {parent, child, grandchild})
        EXPECT_FALSE(s->GetAnimationThread()->IsScheduled());
    EXPECT_TRUE(parent->IsPlaying(0)); // still waiting, only not due
    parent->Pause(false, 0);
    EXPECT_TRUE(parent->GetAnimationThread()->IsScheduled());
    EXPECT_FALSE(child->GetAnimationThread()->IsScheduled());
    Step(1);
    // A single millisecond is enough: lifting the pause makes the animation due at once instead of
    // finishing its old delay.
    EXPECT_EQ(1, parent->GetCurrentFrame());
    EXPECT_EQ(0, child->GetCurrentFrame());

    // Lua "halt" from the grandchild's own state stops only it (it has no children).
    grandchild->Pause(false, 0);
    grandchild->GetMainScript()->DoLuaString("halt()");
    EXPECT_FALSE(grandchild->GetAnimationThread()->IsScheduled());

    // A sprite whose animation ended is playing while a descendant waits.
    TAnimatedSprite40Ptr top = Sprite(Texture("once", "function Once() end"));
    top->AddChild(parent);
    top->Play("Once");
    // With depth 0 only the sprite's own finished animation counts; -1 also asks the descendants,
    // and parent is still scheduled.
    EXPECT_FALSE(top->IsPlaying(0));
    EXPECT_TRUE(top->IsPlaying(-1));
}

TEST_F(AnimatedSprite40Test, WaitingWithoutATimeLastsUntilPauseIsLifted)
{
    // SetCurrentFrame in a script counts from 0, unlike the frames list, so the 2 here is the 2
    // read back below.
    TAnimatedSprite40Ptr sprite = Sprite(
        Texture("wait", "function Hold() SetCurrentFrame(2) WaitLuaNextFrame() SetCurrentFrame(3) end"));
    sprite->Play("Hold");
    EXPECT_EQ(2, sprite->GetCurrentFrame());
    // Ten seconds do not wake it: a wait without a time has no due moment, and only Pause(false)
    // schedules it.
    Step(10000);
    EXPECT_EQ(2, sprite->GetCurrentFrame());
    sprite->Pause(false, 0);
    Step(1);
    EXPECT_EQ(3, sprite->GetCurrentFrame());
}

TEST_F(AnimatedSprite40Test, WaitingWhereLuaCannotYieldReturnsAtOnce)
{
    // The pcall body and the __index function are places from which the coroutine cannot yield.
    // The wait must return there instead of raising an error, so the lines after it run and set
    // the two globals.
    TAnimatedSprite40Ptr sprite = Sprite(Texture(
        "guarded", "function Guarded() pcall(function() WaitLuaNextFrame(100) gInPcall = true end) "
                   "local t = setmetatable({}, { __index = function() WaitLuaNextFrame(100) gInMeta = true "
                   "return 1 end }) "
                   "local x = t.any SetCurrentFrame(1) WaitLuaNextFrame(100) SetCurrentFrame(2) end"));
    sprite->Play("Guarded");
    EXPECT_EQ("true", Global(sprite, "gInPcall"));
    EXPECT_EQ("true", Global(sprite, "gInMeta"));
    // The body itself still waits.
    EXPECT_EQ(1, sprite->GetCurrentFrame());
    Step(150);
    EXPECT_EQ(2, sprite->GetCurrentFrame());
}

TEST_F(AnimatedSprite40Test, RandomStaysInItsRangeAndAnswersTheLowEndForAnEmptyOne)
{
    // The results agree with low end plus number modulo width, the high end being excluded. For 3
    // to 7 the width is 4: 0, 1, 2, 3 give 3, 4, 5, 6, then 4 gives 3 again and 4294967295 gives
    // 6.
    app.randoms = {0, 1, 2, 3, 4, 4294967295u};
    std::set<int> seen;
    for (int i = 0; i < 6; ++i)
        seen.insert(TAnimatedSprite40::Random(3, 7));
    EXPECT_EQ(std::set<int>({3, 4, 5, 6}), seen);
    // An empty range, and a reversed one below, have no width to divide by, so the low argument is
    // returned.
    EXPECT_EQ(5, TAnimatedSprite40::Random(5, 5));
    EXPECT_EQ(7, TAnimatedSprite40::Random(7, 3));
    TAnimatedSprite40Ptr sprite = Sprite(Texture("walk", ""));
    // Playing an empty name starts no function here but does create the main script that Global
    // needs.
    sprite->Play("");
    app.randoms = {8};
    // 10 + 8 % 3 = 12.
    EXPECT_EQ("12", Global(sprite, "random(10, 13)"));
}

TEST_F(AnimatedSprite40Test, GetRectPlacesByTheFrameRegistrationMirroredWhenFlipped)
{
    TAnimatedTexture40Ptr texture = Texture("reg", "", {"regx=\"2\" regy=\"4\"", "", "", ""});
    TAnimatedSprite40Ptr sprite = Sprite(texture);
    sprite->GetDrawParams().flags = kDrawFlipX;
    TTexture::SetNoFlipCenter(true);
    const TRect rect = sprite->GetRect(TDrawParams(TVec2(20, 20)), -1);
    // The switch is static and would carry over into other tests, so it is put back before the
    // checks.
    TTexture::SetNoFlipCenter(false);
    EXPECT_FLOAT_EQ(6.0f, sprite->GetDrawParams().registration.x); // 8 - 2
    EXPECT_FLOAT_EQ(4.0f, sprite->GetDrawParams().registration.y);
    EXPECT_EQ(0u, sprite->GetDrawParams().flags & kDrawRegistration);
    // The position minus the registration point: 20 - 6 = 14 and 20 - 4 = 16, plus 8 in each
    // direction.
    EXPECT_EQ(TRect(14, 16, 22, 24), rect);

    // With no frame to read, the registration point stays as it is.
    sprite->GetDrawParams().registration = TVec2(1, 1);
    // The definition has four frames, so 7 is past the table.
    sprite->SetCurrentFrame(7);
    sprite->GetRect(TDrawParams(), -1);
    EXPECT_FLOAT_EQ(1.0f, sprite->GetDrawParams().registration.x);
}

TEST_F(AnimatedSprite40Test, FailedStartsAreLoggedAndDieRetiresTheScript)
{
    TAnimatedSprite40Ptr bare = TAnimatedSprite40::Create(0);
    bare->Play("DoAnim"); // no texture: nothing
    // Without a texture Play does not even create a script.
    EXPECT_EQ(nullptr, bare->GetMainScript());
    EXPECT_FALSE(bare->Load("anims/none.xml", "", ""));

    TAnimatedSprite40Ptr sprite =
        Sprite(Texture("die", "function Bad() error('no frames here') end "
                              "function Quit() SetCurrentFrame(1) die() SetCurrentFrame(2) end "
                              "function Wait() pause(100) end"));
    sprite->SetName("hero");
    sprite->Play("Bad");
    sprite->Play("Missing");
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find(":hero]::Play: lua_resume [2] error: "));
    EXPECT_NE(std::string::npos, log.find("no frames here"));

    sprite->Play("Quit");
    // die takes the script and the thread away from the sprite while the coroutine is still
    // running, so the statements after it still reach the sprite.
    EXPECT_EQ(nullptr, sprite->GetMainScript());
    EXPECT_EQ(nullptr, sprite->GetAnimationThread());
    EXPECT_EQ(2, sprite->GetCurrentFrame()); // the retired coroutine runs on to its end
    Step(100);
    sprite->Play("Wait"); // a fresh script
    EXPECT_NE(nullptr, sprite->GetMainScript());
    EXPECT_TRUE(sprite->IsPlaying(0));
}

TEST_F(AnimatedSprite40Test, ASpriteRemovedFromInsideItsAnimationLivesUntilTheAnimationReturns)
{
    TAnimatedSprite40Ptr parent = Sprite(Texture("walk", ""));
    {
        // Created directly and not stored in the fixture, so once this block ends the test holds
        // no reference that would keep it alive.
        TAnimatedSprite40Ptr child = TAnimatedSprite40::Create(1);
        child->SetTexture(Texture(
            "leave", "function Leave() pause(10) SetCurrentFrame(2) RemoveSprite() SetCurrentFrame(3) end"));
        parent->AddChild(child);
        child->Play("Leave");
    }
    EXPECT_EQ(1, parent->GetChildren().Size());
    // After RemoveSprite the script still calls SetCurrentFrame, so the sprite has to outlive its
    // place in the parent until the function returns.
    Step(10); // the child leaves, finishes and goes
    EXPECT_EQ(0, parent->GetChildren().Size());
    Step(10);

    // Removed from its main state rather than its animation: it goes at the next pass of the list.
    std::weak_ptr<TSprite> watch;
    {
        TAnimatedSprite40Ptr child = TAnimatedSprite40::Create(1);
        child->SetTexture(parent->GetAnimationTexture());
        parent->AddChild(child);
        child->Play("");
        watch = child;
        child->GetMainScript()->DoLuaString("RemoveSprite()");
    }
    // Its parent has dropped it and the test holds only a weak reference, yet it stays alive until
    // the task list runs.
    EXPECT_FALSE(watch.expired());
    Step(1);
    EXPECT_TRUE(watch.expired());
    TAnimatedSprite40Ptr orphan = Sprite(Texture("walk", ""));
    orphan->RemoveSprite(); // no parent: nothing
}
} // namespace

namespace
{
TEST_F(AnimatedSprite40Test, TheSampleAnimationsPlayTheirScripts)
{
    for (const char* name : {"lantern.xml", "lantern.png", "bird.anm", "bird.png"})
    {
        // The samples are copied from the source tree into the test's asset folder, in binary mode
        // so the PNG bytes arrive unchanged.
        std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/assets/anims40/" + name,
                         std::ios::binary);
        WriteAsset(std::string("anims40/") + name,
                   std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // Given without an extension, the name still finds lantern.xml; the bird is asked for by its
    // full name.
    TAnimatedTexture40Ptr lantern = TAnimatedTexture40::Get("anims40/lantern", "", "");
    TAnimatedTexture40Ptr bird = TAnimatedTexture40::Get("anims40/bird.anm", "", "");
    ASSERT_NE(nullptr, lantern);
    ASSERT_NE(nullptr, bird);
    EXPECT_EQ(6, lantern->GetFrameCount());
    EXPECT_EQ(4, bird->GetFrameCount());
    EXPECT_EQ("beak", std::string(bird->GetFrame(0)->anchors[0].name.CStr()));

    TAnimatedSprite40Ptr flame = Sprite(lantern), flapping = Sprite(bird), gliding = Sprite(bird);
    flame->Play("DoAnim");
    flapping->Play("DoAnim");
    gliding->Play("Glide");
    std::set<int> lanternFrames, birdFrames;
    // 40 steps of 30 ms make 1200 ms, and the sets collect each frame seen on the way: all six of
    // the lantern and all four of the bird must turn up.
    for (int i = 0; i < 40; ++i)
    {
        Step(30);
        lanternFrames.insert(flame->GetCurrentFrame());
        birdFrames.insert(flapping->GetCurrentFrame());
    }
    EXPECT_EQ(6u, lanternFrames.size());
    EXPECT_EQ(4u, birdFrames.size());
    EXPECT_TRUE(gliding->IsPlaying(0));
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(std::string::npos, Log().find("rror")) << Log();
}
} // namespace

namespace
{
TEST_F(AnimatedSprite40Test, PalettedTexturesShareOneRefreshListenerOfTheApplication)
{
    // An 8 by 4 image in which each pixel has palette index 3.
    std::vector<uint8_t> indices(8 * 4, 3);
    WriteAsset("anims/pal.png", IndexedPng(8, 4, indices));
    WriteAsset("anims/pal1.xml", SheetXml("pal.png?palettized", {""}));
    WriteAsset("anims/pal2.xml", SheetXml("pal.png?palettized", {""}));
    TAnimatedTexture40Ptr first = TAnimatedTexture40::Get("anims/pal1.xml", "", "");
    TAnimatedTexture40Ptr second = TAnimatedTexture40::Get("anims/pal2.xml", "", "");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Two paletted textures are loaded, but the application sees one listener that serves both.
    EXPECT_EQ(1, app.refresh.Count());
    TAnimatedSprite40Ptr sprite = Sprite(first);
    sprite->Draw(TDrawParams(), -1); // outside a frame: converts, draws nothing
    ASSERT_EQ(1u, first->GetFrameSet().cache.size());
    EXPECT_NE(nullptr, first->GetFrameSet().cache[0].key);
    // Running the listener must clear the cached key, so that the conversion made for the old
    // device is not taken as still valid.
    app.refresh.Run(0); // a device reset
    EXPECT_EQ(nullptr, first->GetFrameSet().cache[0].key);
}
} // namespace
