// The movie host over a recording test double of the player control: versions, the movie path, the texts
// handed to the movie, the blocker, closing, and the window script's movie functions.
#include "core/base/config.h"
#include "core/files/stringtable.h"
#include "core/online/flashhost.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscript.h"
#include "support/headlessengine.h"
#include "support/luarunner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::testsupport;
using namespace TS50::Win;
namespace fs = std::filesystem;

namespace
{
// A test double of the player control: it answers from its settings and writes down every call.
class TRecordingFlashControl final : public IFlashControl
{
public:
    // The line is written down before the refusal check, so a refused call still shows in the
    // list. Only FlashVersion and GetVariable fill in *result, and they write it unchecked, so a
    // caller of either must pass a place for the answer. Names not handled here succeed and leave
    // *result alone.
    bool CallMethod(const TSharedString& name, const std::vector<TSharedString>& arguments,
                    TFlashValue* result) override
    {
        std::string line = std::string("call ") + name.CStr();
        for (const TSharedString& a : arguments)
            line += std::string(" ") + a.CStr();
        calls->push_back(line);
        if (refused.count(name.CStr()))
            return false;
        // The player version goes in the upper sixteen bits and 0x2C in the lower ones, so version
        // 10 answers 0x000A002C. A host that compared the whole number with a minimum of 4 or 6
        // would let even version 3 through.
        if (name == "FlashVersion")
            *result = TFlashValue::Int(int(uint32_t(version) << 16 | 0x2Cu));
        else if (name == "GetVariable")
            *result = TFlashValue::Text(variableNames.c_str());
        return true;
    }
    // Each property that is not refused answers with the playing flag, whatever its name. A
    // refusal returns false and leaves *value untouched, so the caller must look at the return
    // value first.
    bool GetProperty(const TSharedString& name, TFlashValue* value) override
    {
        calls->push_back(std::string("get ") + name.CStr());
        if (refused.count(name.CStr()))
            return false;
        *value = TFlashValue::Bool(playing);
        return true;
    }
    bool PutProperty(const TSharedString& name, const TFlashValue& value) override
    {
        // A text is written as it is and any other kind by its boolean, which gives lines such as
        // "put Loop true".
        std::string text =
            value.kind == TFlashValue::TKind::Text ? value.text.CStr() : (value.boolean ? "true" : "false");
        calls->push_back(std::string("put ") + name.CStr() + " " + text);
        return refused.count(name.CStr()) == 0;
    }

    // Not owned: the factory points it at the fixture's list. It must be set before the first
    // call, because the methods write through it without a check.
    std::vector<std::string>* calls = nullptr;
    int version = 10;
    std::string variableNames;
    // Names of methods and of properties share this one set. A name in it makes the call return
    // false after it was written down.
    std::set<std::string> refused;
    bool playing = true;
};

class FlashHostTest : public ::testing::Test
{
protected:
    // The movie files go into a fresh folder that becomes the working folder, so the relative
    // names given to the host resolve there. One movie lies under assets and one beside it, for
    // the two places the host looks in.
    void SetUp() override
    {
        char pattern[] = "/tmp/vt_flash_XXXXXX";
        // mkdtemp replaces the X characters in the array itself, so the pattern must be a writable
        // array and holds the real folder name only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::create_directories(folder / "assets");
        std::ofstream(folder / "assets" / "intro.swf") << "movie";
        std::ofstream(folder / "plain.swf") << "movie";
        savedFolder = fs::current_path();
        fs::current_path(folder);

        engine.Start();
        engine.app->CreateScreen(800, 600, false, false, 0);
        // The cursor starts out shown, because ExpectNothingLeft takes a shown cursor as the state
        // to come back to.
        engine.app->ShowCursor(true);
        SetFlashControlFactory(
            [this](int x, int y, int w, int h) -> std::unique_ptr<IFlashControl>
            {
                // Counted before the null answer, so made tells how often the host asked for a
                // control, not how many it got.
                ++made;
                area = {x, y, w, h};
                if (!makeControl)
                    return nullptr;
                // The control is a copy of the settings at this moment. Changing settings later
                // reaches only the next control; a test that wants to change the open one goes
                // through live.
                auto control = std::make_unique<TRecordingFlashControl>(settings);
                control->calls = &calls;
                // A borrowed pointer: the host owns the control, so live may be used only while
                // that host keeps its movie open.
                live = control.get();
                return control;
            });
    }
    void TearDown() override
    {
        // The factory holds a pointer to this fixture, so it must be gone before the fixture is.
        SetFlashControlFactory(nullptr);
        engine.Stop();
        // The working folder is moved back before the temporary one is deleted, so that the
        // process never stands in a removed folder.
        fs::current_path(savedFolder);
        fs::remove_all(folder);
    }

    void Send(uint32_t message, WParam w, LParam l)
    {
        bool noFurther = false;
        engine.platform->WindowProc(nullptr, message, w, l, &noFurther);
    }
    bool DialogFlag() const { return engine.platform->GetFramework()->IsInDialogMode(); }
    bool MouseBlocked() const { return engine.app->GetWindowManager()->IsMouseBlocked(); }
    // Checks the three things an open movie can take from the game: the dialog flag, the mouse and
    // the cursor. Failed openings must pass this check as well as closed ones.
    void ExpectNothingLeft()
    {
        EXPECT_FALSE(DialogFlag());
        EXPECT_FALSE(MouseBlocked());
        EXPECT_TRUE(engine.platform->IsCursorShown());
    }
    // Gives the calls from the first line equal to the text up to the end, so a test can ignore
    // what came before it. The whole line must match, and a text that is not found gives an empty
    // list. Because the first match counts, a test that opens several movies clears the list in
    // between.
    std::vector<std::string> CallsFrom(const std::string& first)
    {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == first)
                return std::vector<std::string>(calls.begin() + long(i), calls.end());
        return {};
    }

    fs::path folder, savedFolder;
    THeadlessEngine engine;
    TRecordingFlashControl settings;
    std::vector<std::string> calls;
    TRecordingFlashControl* live = nullptr;
    bool makeControl = true;
    int made = 0;
    std::vector<int> area;
};
} // namespace

// This test stays outside the fixture, so no factory of a test double is installed. The script
// functions must then answer false, and StopMovie with nothing started must not raise an error.
TEST(FlashInstalled, ThisPlatformHasNoPlayerSoNoMovieStarts)
{
    EXPECT_FALSE(IsFlashInstalled());
    THeadlessEngine engine;
    engine.Start();
    TFlashHost host("intro.swf");
    EXPECT_FALSE(host.Open(false, false, false));
    auto* script = static_cast<TWindowScript*>(engine.app->GetWindowManager()->GetWindowScript());
    ASSERT_TRUE(RunLuaText(script->GetState(), "gStarted = _StartMovie( 'intro.swf', true, false ); "
                                               "gPlaying = _IsMoviePlaying(); StopMovie()"));
    EXPECT_EQ(LuaGlobalText(script->GetState(), "gStarted"), "false");
    EXPECT_EQ(LuaGlobalText(script->GetState(), "gPlaying"), "false");
}

TEST_F(FlashHostTest, ThePlayerMustBeRecentEnoughForTheMovie)
{
    // Without a setting the least version is 4, or 6 when text variables are wanted. The setting
    // can raise that but not lower it: with "8", version 7 fails and 8 opens, while "3" still
    // leaves version 5 too old for text variables.
    struct TCase
    {
        bool textVariables;
        int version;
        const char* setting;
        bool opens;
    };
    const TCase cases[] = {
        {false, 4, "", true},   {false, 3, "", false}, {true, 5, "", false},  {true, 6, "", true},
        {false, 7, "8", false}, {false, 8, "8", true}, {false, 4, "3", true}, {true, 5, "3", false},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.textVariables << " '" << c.setting << "'");
        // Written on each pass, the empty text included, so that no value is carried over from the
        // case before. The version must likewise be set before Open, which is when the control is
        // copied from the settings.
        SetConfig("flashmajorversion", c.setting);
        settings.version = c.version;
        TFlashHost host("intro.swf");
        EXPECT_EQ(host.Open(false, c.textVariables, false), c.opens);
        EXPECT_EQ(host.IsOpen(), c.opens);
        // Also runs after a refused opening, where it must change nothing.
        host.Close();
        ExpectNothingLeft();
    }
}

TEST_F(FlashHostTest, TheMovieIsLookedForUnderAssetsThenByItsOwnName)
{
    {
        TFlashHost host("intro.swf");
        ASSERT_TRUE(host.Open(true, false, false));
        // The version is asked before the movie is loaded, and the list ends with Loop: without
        // text variables the host sends neither Stop nor Play.
        EXPECT_EQ(CallsFrom("call FlashVersion"),
                  (std::vector<std::string>{"call FlashVersion",
                                            "put Movie " + (folder / "assets" / "intro.swf").string(),
                                            "put Loop true"}));
        EXPECT_EQ(area, (std::vector<int>{0, 0, 800, 600}));
        EXPECT_TRUE(DialogFlag());
        EXPECT_FALSE(engine.platform->IsCursorShown());
    }
    // Nobody called Close here. The host went out of scope, and its destructor must give
    // everything back.
    ExpectNothingLeft();
    calls.clear();
    {
        TFlashHost host("plain.swf");
        ASSERT_TRUE(host.Open(false, false, false));
        // The two lines are the movie's path and the Loop that follows it. This file is not under
        // assets, so the path is the one directly in the working folder.
        EXPECT_EQ(CallsFrom("put Movie " + (folder / "plain.swf").string()).size(), 2u);
    }
    calls.clear();
    TFlashHost missing("nowhere.swf");
    EXPECT_FALSE(missing.Open(false, false, true));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(CallsFrom("put Movie").size(), 0u);
    ExpectNothingLeft();
    // A refused property fails the opening as well.
    settings.refused = {"Loop"};
    // The movie path is accepted before Loop is refused, so the host has to undo an opening that
    // is already half done.
    TFlashHost refused("intro.swf");
    EXPECT_FALSE(refused.Open(false, false, false));
    ExpectNothingLeft();
}

TEST_F(FlashHostTest, TextVariablesComeFromTheStringTable)
{
    // The title and body rows are sent only if the movie names them. The FLASH_volume row is sent
    // in each case below, under its name without the prefix, as "volume".
    engine.app->GetStringTable()->ParseRows(
        "<Row><Cell><Data>title</Data></Cell><Cell><Data>Thistledown</Data></Cell></Row>"
        "<Row><Cell><Data>body</Data></Cell><Cell><Data>Welcome</Data></Cell></Row>"
        "<Row><Cell><Data>FLASH_volume</Data></Cell><Cell><Data>80</Data></Cell></Row>");
    // A name counts only when a semicolon closes it, so "title;body" sends the title and drops the
    // body. An empty list still leaves the FLASH_ row to be sent.
    for (const auto& [names, expected] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"title;body;", {"call SetVariable title Thistledown", "call SetVariable body Welcome"}},
             {"title;body", {"call SetVariable title Thistledown"}},
             {"", {}},
         })
    {
        SCOPED_TRACE(names);
        calls.clear();
        settings.variableNames = names;
        TFlashHost host("intro.swf");
        ASSERT_TRUE(host.Open(false, true, true));
        // The order matters: the movie is stopped before it is asked for its names, and played
        // only after the last text is set.
        std::vector<std::string> wanted = {"call Stop", "call GetVariable textvarnames"};
        wanted.insert(wanted.end(), expected.begin(), expected.end());
        wanted.push_back("call SetVariable volume 80");
        wanted.push_back("call Play");
        EXPECT_EQ(CallsFrom("call Stop"), wanted);
    }
    // A SetVariable the movie refuses is passed over; a refused Play is not.
    settings.variableNames = "title;";
    settings.refused = {"SetVariable"};
    TFlashHost passed("intro.swf");
    EXPECT_TRUE(passed.Open(false, true, false));
    passed.Close();
    settings.refused = {"Play"};
    // Play is the last step of the opening, so its refusal comes when everything else is already
    // in place and must be taken back.
    TFlashHost unplayed("intro.swf");
    EXPECT_FALSE(unplayed.Open(false, true, false));
    ExpectNothingLeft();
}

TEST_F(FlashHostTest, AClickOnTheBlockerEndsTheMovie)
{
    TFlashHost host("intro.swf");
    ASSERT_TRUE(host.Open(false, false, false));
    EXPECT_FALSE(MouseBlocked());
    EXPECT_TRUE(host.IsPlaying());
    // Only the left button counts: the right one at the same spot leaves the movie playing.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, MakePointLParam(100, 100));
    EXPECT_TRUE(host.IsPlaying());
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(100, 100));
    EXPECT_FALSE(host.IsPlaying()) << "the movie still plays, yet the click ended it";
    EXPECT_TRUE(live->playing);
    host.Close();
    ExpectNothingLeft();
    // A new opening forgets the click.
    ASSERT_TRUE(host.Open(false, false, false));
    EXPECT_TRUE(host.IsPlaying());
    // The second opening made a new control, so live now points at that one and no longer at the
    // control of the first opening.
    live->playing = false;
    EXPECT_FALSE(host.IsPlaying());
    live->playing = true;
    live->refused = {"Playing"};
    EXPECT_FALSE(host.IsPlaying()) << "a failed query counts as not playing";
}

TEST_F(FlashHostTest, AnExclusiveMovieBlocksTheGamesMouseAndTakesNoBlockerClicks)
{
    TFlashHost host("intro.swf");
    ASSERT_TRUE(host.Open(false, false, true));
    EXPECT_TRUE(MouseBlocked());
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(100, 100));
    EXPECT_TRUE(host.IsPlaying());
    host.Close();
    // The second Close must not give back the mouse or the cursor a second time.
    host.Close();
    ExpectNothingLeft();
}

TEST_F(FlashHostTest, NoControlOrDxBrokenLeavesNothingBehind)
{
    makeControl = false;
    TFlashHost host("intro.swf");
    EXPECT_FALSE(host.Open(false, false, false));
    ExpectNothingLeft();
    makeControl = true;
    SetConfig("dxbroken", "1");
    // The failed opening above already asked the factory once. Starting again from zero shows that
    // with dxbroken set the host does not even ask for a control.
    made = 0;
    EXPECT_FALSE(host.Open(false, false, true));
    EXPECT_EQ(made, 0);
    ExpectNothingLeft();
}

TEST_F(FlashHostTest, TheWindowScriptKeepsOneMovieFromStartToStop)
{
    auto* script = static_cast<TWindowScript*>(engine.app->GetWindowManager()->GetWindowScript());
    lua_State* L = script->GetState();
    // The last argument makes the movie exclusive, which is why the mouse is blocked below. An
    // empty name is refused.
    ASSERT_TRUE(RunLuaText(L,
                           "gEmpty = _StartMovie( '', false, false ); gStarted = _StartMovie( 'intro.swf', "
                           "false, true ); gPlaying = _IsMoviePlaying()"));
    EXPECT_EQ(LuaGlobalText(L, "gEmpty"), "false");
    EXPECT_EQ(LuaGlobalText(L, "gStarted"), "true");
    EXPECT_EQ(LuaGlobalText(L, "gPlaying"), "true");
    EXPECT_TRUE(MouseBlocked());
    ASSERT_TRUE(
        RunLuaText(L, "gMissing = _StartMovie( 'nowhere.swf', false, false ); gPlaying = _IsMoviePlaying()"));
    EXPECT_EQ(LuaGlobalText(L, "gMissing"), "false");
    EXPECT_EQ(LuaGlobalText(L, "gPlaying"), "false") << "the failed movie replaced the kept one";
    ExpectNothingLeft();
    ASSERT_TRUE(RunLuaText(L, "_StartMovie( 'intro.swf', false, true )"));
    EXPECT_TRUE(MouseBlocked());
    // The game's window closing stops the movie too.
    Send(WM_CLOSE, 0, 0);
    ExpectNothingLeft();
    // The movie is already gone through the closing window, so StopMovie has nothing to stop and
    // must still run without an error.
    ASSERT_TRUE(RunLuaText(L, "gPlaying = _IsMoviePlaying(); StopMovie()"));
    EXPECT_EQ(LuaGlobalText(L, "gPlaying"), "false");
}
