// The game-portal bridge on an in-process sink: message texts and posts, suspensions, the mute, the host
// commands and the three portal modes.
#include "core/base/clock.h"
#include "core/gamestate/gamestate.h"
#include "core/online/nativewindows.h"
#include "core/online/portalbridge.h"
#include "core/sound/soundmanager.h"
#include "platform/sound/sounddevice.h"
#include "support/headlessengine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace TS50;

namespace
{
// Records the posts and puts the texts back together from their 8-byte groups.
class TRecordingChannel final : public IPortalChannel
{
public:
    // Accepts each post. The pairs are kept raw, so that tests can check the exact numbers as well
    // as the text they make up.
    bool Post(uint32_t wParam, uint32_t lParam) override
    {
        posts.emplace_back(wParam, lParam);
        return true;
    }
    // Reads each pair with wParam first and the lowest byte first, the reverse of how the numbers
    // look in hexadecimal: 0x74736552 gives R, e, s, t. A zero byte ends a text. A text whose
    // terminator was never posted is not returned.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        std::string current;
        for (const auto& [w, l] : posts)
        {
            // Starts afresh with each post. What follows the terminator in the same post is
            // skipped, and the next text begins with the next post.
            bool ended = false;
            for (uint32_t word : {w, l})
                for (int i = 0; i < 4 && !ended; ++i)
                {
                    const char c = char((word >> (8 * i)) & 0xFF);
                    if (c == 0)
                        ended = true;
                    else
                        current += c;
                }
            if (ended)
            {
                texts.push_back(current);
                current.clear();
            }
        }
        return texts;
    }
    std::vector<std::pair<uint32_t, uint32_t>> posts;
};

// A test double of the game's window: it keeps the cursor and counts what the bridge asks of it.
class TFakeGameWindow final : public IGameWindow
{
public:
    bool IsEngineCursorShown() const override { return cursorShown; }
    // Really keeps the state, so a test can see that a suspension hides the engine's cursor and
    // that its end shows it again.
    void ShowEngineCursor(bool show) override { cursorShown = show; }
    void ShowSystemArrow() override { ++arrows; }
    void RestoreKeptCursor() override { ++restores; }
    void ReleaseMouseCapture() override { ++captureReleases; }
    void FocusGameWindow() override {}
    void GetClientSize(int* w, int* h) const override { *w = 800, *h = 600; }
    void SetFrameworkDialogFlag(bool) override {}
    bool SetDialogBoxMode(bool) override { return true; }
    void GetLetterboxOffset(int* x, int* y) const override { *x = *y = 0; }
    void GetRequestedSize(int* w, int* h) const override { *w = 800, *h = 600; }
    bool IsFullScreen() const override { return false; }
    bool IsHosted() const override { return true; }
    bool IsActive() const override { return true; }
    void MoveGameWindow(int, int, int, int) override {}
    void GetDefaultFontMetrics(int* w, int* h) const override { *w = 7, *h = 16; }
    bool IsPortalQueryMode() const override { return portalQuery; }
    void* GetNativeWindow() const override { return nullptr; }

    bool cursorShown = true;
    // Must be set before the bridge posts anything: in this mode nothing goes out to the channel.
    bool portalQuery = false;
    int arrows = 0, restores = 0, captureReleases = 0;
};

class PortalBridgeTest : public ::testing::Test
{
protected:
    // The bridge keeps its state outside the fixture, so it is reset before anything is attached
    // to it. The channel, the window and both clocks are in place before a test creates a bridge.
    void SetUp() override
    {
        ResetPortalBridgeForTest();
        SetPortalChannel(&channel);
        SetGameWindow(&window);
        // Two clocks that tests move separately: the tick count measures the gap between score
        // broadcasts and the length of suspensions, the engine time gives the play time reported
        // with a score.
        SetPortalTickSource([this] { return tick; });
        SetTimerSource([this] { return engineTime; });
        TSoundDeviceOptions options;
        options.kind = TSoundDeviceKind::Null;
        // Set before the sound manager is made, so that it comes up on the null device and needs
        // no sound hardware.
        SetDefaultSoundDeviceOptions(options);
        sound = std::make_unique<TSoundManager>(false);
        // Neither silence nor full volume, so a restored volume can be told from one that was
        // merely reset.
        sound->SetMasterVolume(0.75f);
        state = new TGameState();
    }
    // The game state goes first, while the window, the sound and the clocks its handlers use are
    // still there. The clock sources hold a pointer to the fixture and must be cleared before it
    // ends.
    void TearDown() override
    {
        TGameState::Destroy();
        sound.reset();
        SetDefaultSoundDeviceOptions(TSoundDeviceOptions());
        SetTimerSource(TTimerSource());
        SetPortalTickSource(nullptr);
        SetGameWindow(nullptr);
        SetPortalChannel(nullptr);
        ResetPortalBridgeForTest();
    }

    // The tests drive the bridge through the game state as a game does: a key is set, and the
    // handlers of the state turn it into messages.
    void Set(const char* key, const std::string& value = "1") { state->SetState(key, value.c_str()); }
    // The host's numbered commands come in through the same door, as the value of "windowmessage".
    void Command(int n) { state->SetStateInt("windowmessage", n); }
    // Empties the channel as it reads, so each check sees only the messages since the last one.
    std::vector<std::string> TakeTexts()
    {
        std::vector<std::string> texts = channel.Texts();
        channel.posts.clear();
        return texts;
    }
    // The index -1 asks for the master volume, the one set in SetUp.
    float Volume() const { return sound->GetVolume(-1); }
    bool Suspended() const { return GetPortalBridgeView().suspended; }

    TRecordingChannel channel;
    TFakeGameWindow window;
    uint32_t tick = 100000;
    int engineTime = 0;
    std::unique_ptr<TSoundManager> sound;
    TGameState* state = nullptr;
};

using Texts = std::vector<std::string>;
} // namespace

TEST_F(PortalBridgeTest, TextsAreCutIntoEightByteGroupsWithTheirTerminator)
{
    CreateQuarnBridge();
    // Restart goes out only when a score was submitted and the interval has passed. So the
    // interval is set to 0 seconds, a game is played to its end, and the clock moves on by 1.5
    // seconds.
    Set("cmdline", "game -quarn -com_interval=0");
    Command(7);
    Set("score", "10");
    Set("gameover");
    channel.posts.clear();
    engineTime += 1500;
    Set("restartbutton");
    // "Restart": 7 characters and the terminator in one post.
    ASSERT_EQ(channel.posts.size(), 1u);
    // The first number holds "Rest" and the second "art" with the zero byte on top, as the first
    // character of each group of four lies in the lowest byte.
    EXPECT_EQ(channel.posts[0].first, 0x74736552u);
    EXPECT_EQ(channel.posts[0].second, 0x00747261u);
    channel.posts.clear();

    Set("pause", "1");
    ASSERT_EQ(channel.posts.size(), 4u) << "30 characters take (30 + 8) / 8 posts";
    EXPECT_EQ(channel.posts[0].first, 0x656d6147u);
    EXPECT_EQ(channel.posts[0].second, 0x73756150u);
    EXPECT_EQ(TakeTexts(), Texts{"GamePause(\"<data>true</data>\")"});

    // A mode text that makes the message 48 characters long: (48 + 8) / 8 = 7 posts, the last one carrying
    // only the terminator.
    Set("gamemode", "aaaaaaaaa");
    ASSERT_EQ(channel.posts.size(), 7u);
    EXPECT_EQ(channel.posts[6].first & 0xFFu, 0u);
    EXPECT_EQ(TakeTexts(), Texts{"GameReady(\"<data><mode>aaaaaaaaa</mode></data>\")"});
}

TEST_F(PortalBridgeTest, VopSuspendsAfterItsMarkedMessagesAndPostsSessionReadyOnce)
{
    CreateVopBridge();
    // LoadBroadcast is the first of the messages that suspend. The suspension shows the system
    // arrow and hides the engine's cursor; command 5 ends it and undoes both.
    Set("loadbroadcast");
    EXPECT_EQ(TakeTexts(), Texts{"LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")"});
    EXPECT_TRUE(Suspended());
    EXPECT_EQ(window.arrows, 1);
    EXPECT_FALSE(window.cursorShown);
    Command(5);
    EXPECT_FALSE(Suspended());
    EXPECT_EQ(window.restores, 1);
    EXPECT_TRUE(window.cursorShown);

    Set("sessionready");
    EXPECT_EQ(TakeTexts(), Texts{"SessionReady(\"<data></data>\")"});
    EXPECT_TRUE(Suspended());
    Command(6);
    // Neither key posts any more, and without a post there is no suspension either.
    Set("sessionready");
    Set("loadbroadcast");
    EXPECT_TRUE(TakeTexts().empty()) << "SessionReady once; LoadBroadcast only before it";
    EXPECT_FALSE(Suspended());

    Set("gamemode", "story");
    EXPECT_EQ(TakeTexts(), Texts{"GameReady(\"<data><mode>story</mode></data>\")"});
    EXPECT_TRUE(Suspended());
    // Ends the suspension and starts play in one step. Play time in the scores counts from here.
    Command(7);
    EXPECT_FALSE(Suspended());
    EXPECT_TRUE(GetPortalBridgeView().inPlay);
    EXPECT_FALSE(state->QueryRestartMode()) << "the first command 7 starts play, it restarts nothing";

    Set("breaknow");
    EXPECT_EQ(TakeTexts(), Texts{"GameBreak(\"<data><breakpoint>1</breakpoint></data>\")"});
    EXPECT_TRUE(Suspended());
    Command(9);
    // 61000 ms of engine time are reported as 61 whole seconds in the scores below.
    engineTime += 61000;
    Set("score", "1234");
    // The end of the game posts two messages, the final score and GameEnd, in that order. The
    // broadcast before them came from setting the score. For Vop the submitted score has no level
    // in it.
    Set("gameover");
    EXPECT_EQ(TakeTexts(), (Texts{"ScoreBroadcast(\"<game><score>1234</score><time>61</time></game>\")",
                                  "ScoreSubmit(\"<game><score>1234</score><time>61</time></game>\")",
                                  "GameEnd(\"<gamedata></gamedata>\")"}));
    EXPECT_TRUE(Suspended()) << "GameEnd suspends; ScoreSubmit does not";
    EXPECT_FALSE(GetPortalBridgeView().inPlay);
}

TEST_F(PortalBridgeTest, QuarnNeverSuspendsAndReportsPausesLevelsAndRestart)
{
    CreateQuarnBridge();
    Set("cmdline", "thistledown -quarn -com_interval=30 x");
    EXPECT_EQ(GetPortalBridgeView().comInterval, 30);
    Set("loadbroadcast");
    EXPECT_TRUE(TakeTexts().empty()) << "LoadBroadcast is Vop's only";
    Set("sessionready");
    Set("gamemode", "free");
    EXPECT_EQ(TakeTexts(),
              (Texts{"SessionReady(\"<data></data>\")", "GameReady(\"<data><mode>free</mode></data>\")"}));
    EXPECT_FALSE(Suspended());
    EXPECT_FALSE(GetPortalBridgeView().bridgeMuted) << "outside play only Vop is silent";

    Command(7);
    // Only a change is posted: the second "1" adds nothing, so three settings give two messages.
    Set("pause", "1");
    Set("pause", "1");
    Set("pause", "0");
    EXPECT_EQ(TakeTexts(), (Texts{"GamePause(\"<data>true</data>\")", "GamePause(\"<data>false</data>\")"}));

    // Both values are only remembered. They go out later inside ScoreSubmit, the level first,
    // whichever was set first.
    Set("sublevel", "4");
    Set("level", "2");
    EXPECT_EQ(GetPortalBridgeView().level, 2);
    EXPECT_EQ(GetPortalBridgeView().sublevel, 4);
    Set("restartbutton");
    EXPECT_TRUE(TakeTexts().empty()) << "no score submitted yet, the interval not due";
    // The interval of 30 seconds is over after 31, so the state now reports the button as due.
    // Pressing it still posts nothing, as no score has been submitted.
    engineTime += 31000;
    EXPECT_EQ(std::string(state->GetState("restartbutton").CStr()), "1");
    Set("restartbutton");
    EXPECT_TRUE(TakeTexts().empty()) << "no score submitted yet";
    Set("score", "77");
    Set("gameover");
    // Quarn still posts a break after the end of the game, counted as the first one of this play.
    Set("breaknow");
    EXPECT_EQ(TakeTexts(), (Texts{"ScoreBroadcast(\"<game><score>77</score><time>31</time></game>\")",
                                  "ScoreSubmit(\"<game><score>77</score><time>31</time><level>2</level>"
                                  "<sublevel>4</sublevel></game>\")",
                                  "GameEnd(\"<gamedata></gamedata>\")",
                                  "GameBreak(\"<data><breakpoint>1</breakpoint></data>\")"}));
    EXPECT_FALSE(Suspended());
    Set("restartbutton");
    EXPECT_EQ(TakeTexts(), Texts{"Restart"});
}

TEST_F(PortalBridgeTest, ComIntervalIsReadFourteenCharactersAfterTheSwitch)
{
    CreateQuarnBridge();
    // The switch itself has 13 characters, so reading 14 further on skips one separator, be it "="
    // or a space. No switch gives -1, also after a line that had one. A switch without a number
    // gives 0.
    const std::pair<const char*, int> cases[] = {
        {"-quarn -com_interval=45", 45}, {"-quarn", -1}, {"-com_interval 7 -quarn", 7}, {"-com_interval", 0},
        {"-com_interval=x", 0},
    };
    for (const auto& [line, expected] : cases)
    {
        Set("cmdline", line);
        EXPECT_EQ(GetPortalBridgeView().comInterval, expected) << line;
    }
    EXPECT_EQ(std::string(state->GetState("restartbutton").CStr()), "0");
}

TEST_F(PortalBridgeTest, OrvelPostsNothingTakesMuteAndAnswersItsSystemMode)
{
    CreateOrvelBridge();
    Set("cmdline", "thistledown -orvel");
    EXPECT_EQ(std::string(state->GetState("systemmode").CStr()), "orvel");
    // The key counts as handled, so the game state does not mute by itself either. In Quarn mode
    // the same key does silence the game.
    Set("mute", "1");
    EXPECT_FLOAT_EQ(Volume(), 0.75f) << "the bridge takes \"mute\" and does nothing with it";
    Set("sessionready");
    Set("gamemode", "story");
    Command(7);
    Set("breaknow");
    Set("pause", "1");
    // Not even the keys that post in the other modes produce anything here, and no suspension has
    // built up any suspended time.
    EXPECT_TRUE(channel.posts.empty());
    EXPECT_FALSE(GetPortalBridgeView().bridgeMuted);
    EXPECT_EQ(PortalGetSuspendedTime(), 0);
}

TEST_F(PortalBridgeTest, SystemModeTakesTheLastModeThatApplies)
{
    // Without a bridge there is no handler to answer, so the state gives an empty text.
    EXPECT_EQ(std::string(state->GetState("systemmode").CStr()), "");
    CreateQuarnBridge();
    EXPECT_EQ(std::string(state->GetState("systemmode").CStr()), "quarn");
    CreateVopBridge();
    EXPECT_EQ(std::string(state->GetState("systemmode").CStr()), "vop");
    // Outside Quarn mode a handler that saw "-orvel" on the command line answers for Orvel.
    ResetPortalBridgeForTest();
    CreateVopBridge();
    // Both switches are on the line and Vop is the mode created, yet the answer is Orvel.
    Set("cmdline", "game -vop -orvel");
    EXPECT_EQ(std::string(state->GetState("systemmode").CStr()), "orvel");
}

TEST_F(PortalBridgeTest, ScoreBroadcastsAreThrottledOnTheUnsignedTickDifference)
{
    CreateQuarnBridge();
    Set("score", "1");
    EXPECT_TRUE(TakeTexts().empty()) << "not in play before command 7";
    // Close below the 32-bit limit: 4096 more ticks bring the count to 0, so the 4999 below end at
    // 903. A plain comparison of the two counts would go wrong there, while the unsigned
    // difference is still 4999.
    tick = 0xFFFFF000u;
    Command(7);
    Set("score", "1");
    tick += 4999;
    Set("score", "2");
    EXPECT_EQ(TakeTexts().size(), 1u) << "4999 ms apart, across the wrap of the tick count";
    // Now 5000 ms have passed since score 1 was posted. The score held back in between did not
    // start the wait anew, and it is not posted later.
    tick += 1;
    Set("score", "3");
    EXPECT_EQ(TakeTexts(), Texts{"ScoreBroadcast(\"<game><score>3</score><time>0</time></game>\")"});
    tick += 5000;
    Set("score", "4");
    EXPECT_EQ(TakeTexts().size(), 1u) << "exactly 5000 ms later";
}

TEST_F(PortalBridgeTest, GameBreaksCountAgainFromOneAfterEachStartOfPlay)
{
    CreateQuarnBridge();
    Command(7);
    for (int i = 0; i < 3; ++i)
        Set("breaknow");
    // A command 7 during play counts as a new start, so the break number returns to 1.
    Command(7);
    Set("breaknow");
    EXPECT_EQ(TakeTexts(), (Texts{"GameBreak(\"<data><breakpoint>1</breakpoint></data>\")",
                                  "GameBreak(\"<data><breakpoint>2</breakpoint></data>\")",
                                  "GameBreak(\"<data><breakpoint>3</breakpoint></data>\")",
                                  "GameBreak(\"<data><breakpoint>1</breakpoint></data>\")"}));
}

TEST_F(PortalBridgeTest, RestartAndMenuRequestsAreTakenOnceByTheirQueries)
{
    CreateVopBridge();
    Command(7);
    EXPECT_FALSE(state->QueryRestartMode());
    // Play is already running, so this one asks for a restart. The request stays until the query
    // has read it.
    Command(7);
    EXPECT_TRUE(state->QueryRestartMode()) << "a later command 7 restarts";
    EXPECT_FALSE(state->QueryRestartMode()) << "the query takes the request";
    // Command 8 asks for a restart too.
    Command(8);
    EXPECT_TRUE(state->QueryRestartMode());

    // Command 1 asks for the menu and also ends play, which is why the next command 7 is a first
    // start again.
    Command(1);
    EXPECT_TRUE(state->QueryJumpToMenu());
    EXPECT_FALSE(state->QueryJumpToMenu());
    EXPECT_TRUE(GetPortalBridgeView().atMenu);
    EXPECT_FALSE(GetPortalBridgeView().inPlay);
    Command(7);
    EXPECT_FALSE(state->QueryRestartMode()) << "back from the menu, command 7 only starts play";
    EXPECT_FALSE(GetPortalBridgeView().atMenu);
}

TEST_F(PortalBridgeTest, TheMuteSavesAndRestoresTheMasterVolume)
{
    CreateQuarnBridge();
    // Command 2 mutes for the bridge. The volume of 0.75 is saved at that moment, to be put back
    // later.
    Command(2);
    EXPECT_TRUE(state->QueryMuteGame());
    EXPECT_FLOAT_EQ(Volume(), 0.0f);
    EXPECT_FLOAT_EQ(GetPortalBridgeView().savedVolume, 0.75f);
    // From here two sides want silence, the bridge and the game state. Command 3 withdraws only
    // the first, so the volume comes back when "mute" goes to 0. After that the saved volume is 0
    // again.
    Set("mute", "1");
    Command(3);
    EXPECT_FLOAT_EQ(Volume(), 0.0f) << "the game state's mute still wants silence";
    Set("mute", "0");
    EXPECT_FLOAT_EQ(Volume(), 0.75f);
    EXPECT_FALSE(state->QueryMuteGame());
    EXPECT_FLOAT_EQ(GetPortalBridgeView().savedVolume, 0.0f);
}

TEST_F(PortalBridgeTest, VopIsSilentOutsidePlayAndEveryCommandReevaluatesTheMute)
{
    CreateVopBridge();
    // None of these numbers stands for a command, yet each makes the bridge look at the mute
    // again, and Vop outside play is to be silent.
    for (int unlisted : {0, 11, -1})
    {
        Command(unlisted);
        EXPECT_TRUE(state->QueryMuteGame()) << unlisted;
    }
    Command(7);
    EXPECT_FALSE(state->QueryMuteGame());
    EXPECT_FLOAT_EQ(Volume(), 0.75f);

    // In portal-query mode a post only marks the game in play, without a look at the mute; the next
    // command, listed or not, takes it into account.
    ResetPortalBridgeForTest();
    window.portalQuery = true;
    CreateVopBridge();
    Command(0);
    EXPECT_TRUE(state->QueryMuteGame());
    // Nothing is posted and nothing suspends, though both keys would do so for Vop outside this
    // mode.
    Set("breaknow");
    Set("sessionready");
    EXPECT_TRUE(channel.posts.empty());
    EXPECT_FALSE(Suspended());
    EXPECT_TRUE(GetPortalBridgeView().inPlay);
    // Still the old answer, although the game now counts as in play. It changes only with the next
    // command.
    EXPECT_TRUE(state->QueryMuteGame());
    Command(11);
    EXPECT_FALSE(state->QueryMuteGame());
}

TEST_F(PortalBridgeTest, SuspendedTimeCountsOnceTheSuspensionEnds)
{
    CreateQuarnBridge();
    Command(7);
    engineTime = 2000;
    // Suspends from the host's side, which works for Quarn too, although its own messages never
    // suspend. The play clock stops at 2000.
    Command(4);
    EXPECT_TRUE(Suspended());
    EXPECT_TRUE(state->QueryMuteGame());
    tick += 2500;
    engineTime += 2500;
    EXPECT_EQ(PortalGetSuspendedTime(), 0);
    EXPECT_EQ(GetPortalBridgeView().playClockTime, 2000);
    // Suspending again neither restarts the measurement nor stacks up: a single command 10 ends
    // it, with the full 2500 ms counted.
    Command(4);
    Command(10);
    EXPECT_EQ(PortalGetSuspendedTime(), 2500);
    EXPECT_FALSE(state->QueryMuteGame());

    // A pause during a suspension moves no clock and posts nothing, but is remembered.
    Command(4);
    channel.posts.clear();
    Set("pause", "1");
    EXPECT_TRUE(channel.posts.empty());
    // Only the tick count moves, and the suspended time grows by just this amount, 2500 + 1000 =
    // 3500.
    tick += 1000;
    Command(5);
    engineTime += 5000;
    EXPECT_EQ(PortalGetSuspendedTime(), 3500);
    EXPECT_EQ(GetPortalBridgeView().playClockTime, 2000) << "still paused after the resumption";
    // The pause keeps the game silent although the suspension is over.
    EXPECT_TRUE(state->QueryMuteGame());
}

TEST_F(PortalBridgeTest, VopAndPortalQueryTogetherAddOneHandler)
{
    CreateVopBridge();
    // The second call must find the handler already there. With two of them, the one break below
    // could be counted twice.
    CreateVopBridge();
    EXPECT_EQ(state->GetHandlerCount(), 1);
    Command(7);
    Set("breaknow");
    EXPECT_EQ(GetPortalBridgeView().breakCount, 1);
}

TEST_F(PortalBridgeTest, LongTextsAreCutAtTwoHundredFiftyFiveCharacters)
{
    CreateQuarnBridge();
    // The fixed text around the mode has 39 characters, so the whole message would have 439. The
    // cut loses the closing tags, but the terminator is still sent, or the channel would return no
    // text at all.
    Set("gamemode", std::string(400, 'm'));
    const Texts texts = TakeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].size(), 255u);
    EXPECT_EQ(texts[0].compare(0, 24, "GameReady(\"<data><mode>m"), 0);
}

TEST_F(PortalBridgeTest, OutsideThePortalModesNothingIsHandledButMute)
{
    // Added by hand and not through one of the create functions, so no portal mode is switched on.
    // What SetState returns tells whether the handler took the key for itself.
    auto* handler = new TVopQuarnHandler();
    state->AddHandler(handler);
    EXPECT_TRUE(handler->SetState("mute", "1"));
    EXPECT_FALSE(handler->SetState("score", "5"));
    EXPECT_FALSE(handler->SetState("gameover", "1"));
    // The command is taken as well, but outside the modes it leaves no request behind, as the menu
    // query shows.
    EXPECT_TRUE(handler->SetState("windowmessage", "1"));
    EXPECT_FALSE(handler->QueryJumpToMenu());
    EXPECT_FALSE(handler->QueryPaused());
    EXPECT_TRUE(channel.posts.empty());
}

TEST(PortalSuspendedTime, TheApplicationTimerStandsStillWhileSuspendedAndNeverRunsBack)
{
    // This test runs on the real application timer and so does without the fixture, doing its own
    // reset before and after.
    ResetPortalBridgeForTest();
    uint32_t tick = 5000;
    SetPortalTickSource([&tick] { return tick; });
    testsupport::THeadlessEngine engine;
    engine.Start();
    CreateQuarnBridge();
    TGameState* state = TGameState::Get();
    ASSERT_NE(state, nullptr);
    // The host's tick count and the timer's clock move together, as they do in a real run.
    const auto pass = [&](uint32_t milliseconds)
    {
        tick += milliseconds;
        // The windows' clock counts in microseconds, hence the factor 1000. If only one of the two
        // clocks moved, the timer would take off more or less time than had really passed.
        engine.windows->AdvanceTime(uint64_t(milliseconds) * 1000);
    };
    state->SetStateInt("windowmessage", 7);
    pass(1000);
    const int before = GetTimer();
    state->SetStateInt("windowmessage", 4);
    pass(2500);
    EXPECT_EQ(GetTimer(), before) << "the suspended time is left out while it passes";
    pass(2500);
    EXPECT_EQ(PortalGetSuspendedTime(), 0) << "a suspension still running is not counted yet";
    state->SetStateInt("windowmessage", 5);
    // The 5000 ms move into the total at the same moment as the running suspension stops being
    // left out. Were they taken off twice, the timer would jump back.
    EXPECT_EQ(PortalGetSuspendedTime(), 5000);
    EXPECT_EQ(GetTimer(), before) << "the end of the suspension takes nothing back";
    pass(16);
    EXPECT_EQ(GetTimer(), before + 16) << "play goes on at once";

    // A second suspension adds to the first.
    state->SetStateInt("windowmessage", 4);
    pass(60000);
    state->SetStateInt("windowmessage", 10);
    pass(100);
    // The 60000 ms are left out; what counts is 16 ms after the first suspension and 100 after the
    // second, 116 together.
    EXPECT_EQ(GetTimer(), before + 116);
    // The engine stops before the game state is destroyed. The tick source refers to a local
    // variable, so it has to be cleared before the test returns.
    engine.Stop();
    TGameState::Destroy();
    SetPortalTickSource(nullptr);
    ResetPortalBridgeForTest();
}
