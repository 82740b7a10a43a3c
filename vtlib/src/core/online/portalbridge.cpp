// The game-portal bridge: the shared bridge state, the message texts and their posts, the host commands.
#include "core/online/portalbridge.h"

#include "core/base/clock.h"
#include "core/base/system.h"
#include "core/gamestate/gamestate.h"
#include "core/online/nativewindows.h"
#include "core/sound/soundmanager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace TS50
{
namespace
{
// The one bridge state of the process, shared by every bridge handler.
struct TPortalState
{
    // Set by CreateVopBridge and CreateQuarnBridge and cleared only by a reset. Both can be set at
    // once, so the code has to say which one wins.
    bool vopMode = false;
    bool quarnMode = false;
    bool vopHandlerAdded = false;
    bool sessionReadySent = false;
    bool menuRequested = false;
    bool restartRequested = false;
    // hostMute follows host commands 2 and 3, stateMute follows the "mute" key. bridgeMuted is the
    // result: it is set while UpdateMute holds the sound silent.
    bool hostMute = false;
    bool stateMute = false;
    bool bridgeMuted = false;
    // Meaningful only while bridgeMuted is set.
    float savedVolume = 0.0f;
    bool suspended = false;
    bool inPlay = false;
    bool paused = false;
    bool scoreSubmitted = false;
    int breakCount = 0;
    // The tick at which the running suspension began; suspendedTotal sums the milliseconds of the
    // finished ones.
    uint32_t suspendStart = 0;
    int suspendedTotal = 0;
    uint32_t lastBroadcast = 0;
    int level = 0, sublevel = 0;
    TClockPtr playClock;
    // Seconds of play that must pass before a restart is offered; negative means no interval was
    // given, and then it never falls due.
    int comInterval = -1;
    // Tells host command 7 whether it starts the first game from the menu or restarts a running
    // one.
    bool atMenu = true;
};

TPortalState g_state;
IPortalChannel* g_channel = nullptr;
std::function<uint32_t()> g_tickSource;
std::function<void(bool)> g_suspensionListener;

// The longest text GameReady, ScoreSubmit and ScoreBroadcast are formatted into.
constexpr size_t kMaxFormatted = 255;
constexpr uint32_t kBroadcastGapMs = 5000;

uint32_t TickCount()
{
    return g_tickSource ? g_tickSource() : GetSystem().MonotonicMilliseconds();
}

bool IsPortalMode()
{
    return g_state.vopMode || g_state.quarnMode;
}

bool IsPortalQuery()
{
    const IGameWindow* window = GetGameWindow();
    return window && window->IsPortalQueryMode();
}

int ReadInt(const char* text)
{
    return text ? std::atoi(text) : 0;
}

int StoredInt(const char* key)
{
    TGameState* state = TGameState::Peek();
    return state ? state->GetState(key).ToInt() : 0;
}

void EnsurePlayClock()
{
    if (!g_state.playClock)
        g_state.playClock = MakeClock();
}

// Whole seconds of play.
unsigned long PlaySeconds()
{
    EnsurePlayClock();
    return static_cast<unsigned long>(static_cast<uint32_t>(g_state.playClock->GetTime()) / 1000u);
}

// At most kMaxFormatted characters: a longer text is cut.
template <typename... TArgs> std::string FormatBounded(const char* format, TArgs... args)
{
    char buffer[kMaxFormatted + 1];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

uint32_t Word(const unsigned char* bytes)
{
    // Built by shifts, so the result does not depend on the machine's byte order: the bytes "abcd"
    // give 0x64636261.
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
           (uint32_t(bytes[3]) << 24);
}

// Folds every reason for silence into one decision and touches the sound only when that decision
// changes. Call it after changing any of the flags it reads. Outside quarn mode, not being in play
// is itself a reason for silence.
void UpdateMute()
{
    const bool silence = g_state.hostMute || g_state.paused || g_state.suspended || g_state.stateMute ||
                         (!g_state.quarnMode && !g_state.inPlay);
    TSoundManager* sound = GetSoundManager();
    if (silence && !g_state.bridgeMuted)
    {
        g_state.bridgeMuted = true;
        // Saved only on the change into silence; saving again while a second reason is added would
        // overwrite the player's volume with 0.
        g_state.savedVolume = sound ? sound->GetVolume(-1) : 0.0f;
        if (sound)
            sound->SetMasterVolume(0.0f);
    }
    else if (!silence && g_state.bridgeMuted)
    {
        g_state.bridgeMuted = false;
        if (sound)
            sound->SetMasterVolume(g_state.savedVolume);
        g_state.savedVolume = 0.0f;
    }
}

void Suspend()
{
    EnsurePlayClock();
    if (g_state.suspended)
        return;
    g_state.suspended = true;
    g_state.suspendStart = TickCount();
    if (g_suspensionListener)
        g_suspensionListener(true);
    // SetPause has already stopped the clock of a paused game, so only the suspension itself is
    // recorded.
    if (g_state.paused)
        return;
    g_state.playClock->Pause();
    if (IGameWindow* window = GetGameWindow())
    {
        window->ShowEngineCursor(false);
        window->ShowSystemArrow();
    }
}

void Resume()
{
    EnsurePlayClock();
    if (!g_state.suspended)
        return;
    g_state.suspended = false;
    // Unsigned subtraction stays right when the tick counter wraps: a start of 4294967000 and an
    // end of 704 give 1000 ms.
    g_state.suspendedTotal += int(TickCount() - g_state.suspendStart);
    g_state.suspendStart = 0;
    if (g_suspensionListener)
        g_suspensionListener(false);
    // The game is still paused, so the clock stays stopped until SetPause starts it.
    if (g_state.paused)
        return;
    g_state.playClock->Start();
    if (IGameWindow* window = GetGameWindow())
    {
        window->RestoreKeptCursor();
        window->ShowEngineCursor(true);
    }
}

// The text and its terminator in groups of 8 bytes, each posted as two little-endian words.
void PostMessageText(const std::string& text, bool suspendAfter)
{
    // In query mode nothing is posted and nothing is suspended; the game just counts as in play.
    if (IsPortalQuery())
    {
        g_state.inPlay = true;
        return;
    }
    // A quarn host never has the game suspended by a message; only its command 4 does that.
    if (g_state.quarnMode)
        suspendAfter = false;
    // "Restart" with its terminator fills exactly one group of 8, while an 8-character text needs
    // a second group that holds only zeros.
    const size_t size = text.size() + 1;
    for (size_t at = 0; at < size; at += 8)
    {
        unsigned char group[8] = {};
        std::memcpy(group, text.c_str() + at, std::min<size_t>(8, size - at));
        // Without a channel the text is dropped, but the suspension and mute below still take
        // effect.
        if (g_channel)
            g_channel->Post(Word(group), Word(group + 4));
    }
    if (suspendAfter)
        Suspend();
    UpdateMute();
}

std::string Message(const char* name, const std::string& payload)
{
    return std::string(name) + "(\"" + payload + "\")";
}

void SessionReady()
{
    if (!IsPortalMode() || g_state.sessionReadySent)
        return;
    // Set before posting; it limits the message to one and also ends the load broadcasts.
    g_state.sessionReadySent = true;
    PostMessageText(Message("SessionReady", "<data></data>"), true);
}

void LoadBroadcast(int percent)
{
    if (!g_state.vopMode || g_state.quarnMode || g_state.sessionReadySent)
        return;
    percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    PostMessageText(Message("LoadBroadcast",
                            FormatBounded("<data><percentcomplete>%d</percentcomplete></data>", percent)),
                    true);
}

void GameReady(const char* mode)
{
    if (!IsPortalMode())
        return;
    PostMessageText(FormatBounded("GameReady(\"<data><mode>%s</mode></data>\")", mode ? mode : ""), true);
}

void ScoreBroadcast(int score)
{
    if (!IsPortalMode() || !g_state.inPlay)
        return;
    const uint32_t now = TickCount();
    // Too early scores are dropped, not queued: after a broadcast at tick 10000, one at 14999 is
    // lost and one at 15000 goes out. The unsigned difference survives a wrap of the counter.
    if (uint32_t(now - g_state.lastBroadcast) < kBroadcastGapMs)
        return;
    g_state.lastBroadcast = now;
    PostMessageText(FormatBounded("ScoreBroadcast(\"<game><score>%ld</score><time>%ld</time></game>\")",
                                  long(score), long(PlaySeconds())),
                    false);
}

void ScoreSubmit(int score)
{
    if (!IsPortalMode())
        return;
    if (g_state.quarnMode)
    {
        // RestartButton asks for this flag, so a restart is posted only once a score has been
        // submitted.
        g_state.scoreSubmitted = true;
        PostMessageText(
            FormatBounded("ScoreSubmit(\"<game><score>%ld</score><time>%ld</time><level>%d</level>"
                          "<sublevel>%d</sublevel></game>\")",
                          long(score), long(PlaySeconds()), g_state.level, g_state.sublevel),
            false);
        return;
    }
    PostMessageText(FormatBounded("ScoreSubmit(\"<game><score>%ld</score><time>%ld</time></game>\")",
                                  long(score), long(PlaySeconds())),
                    false);
}

void GameEnd()
{
    if (!IsPortalMode())
        return;
    // Cleared before the post, because the post ends in UpdateMute, which reads it.
    g_state.inPlay = false;
    PostMessageText(Message("GameEnd", "<gamedata></gamedata>"), true);
}

void SetPause(bool paused)
{
    if (!IsPortalMode())
        return;
    EnsurePlayClock();
    if (paused == g_state.paused)
        return;
    g_state.paused = paused;
    // While suspended the clock is already stopped, so only the flag changes and no GamePause is
    // posted. Resume reads the flag later: a game unpaused during a suspension gets its clock
    // started there.
    if (!g_state.suspended)
    {
        if (paused)
            g_state.playClock->Pause();
        else
            g_state.playClock->Start();
        if (g_state.quarnMode)
            PostMessageText(Message("GamePause", paused ? "<data>true</data>" : "<data>false</data>"), false);
    }
    UpdateMute();
}

void GameBreak()
{
    if (!IsPortalMode())
        return;
    ++g_state.breakCount;
    PostMessageText(
        Message("GameBreak", FormatBounded("<data><breakpoint>%d</breakpoint></data>", g_state.breakCount)),
        true);
}

bool ComIntervalDue()
{
    EnsurePlayClock();
    if (g_state.comInterval < 0)
        return false;
    // The comparison is strict: with an interval of 3, play time of 3000 ms is not yet due and
    // 4000 ms is.
    return g_state.playClock->GetTime() / 1000 > g_state.comInterval;
}

void RestartButton()
{
    if (g_state.quarnMode && ComIntervalDue() && g_state.scoreSubmitted)
        PostMessageText("Restart", false);
}

// Carries out a numbered command from the host. Menu and restart wishes are only recorded here;
// the game collects them through QueryJumpToMenu and QueryRestartMode. Numbers without a case
// change nothing.
void HostCommand(int command)
{
    if (!IsPortalMode())
        return;
    switch (command)
    {
    case 1:
        g_state.menuRequested = true;
        break;
    case 2:
        g_state.hostMute = true;
        break;
    case 3:
        g_state.hostMute = false;
        break;
    case 4:
        if (IsPortalQuery())
            if (IGameWindow* window = GetGameWindow())
                window->ReleaseMouseCapture();
        Suspend();
        break;
    case 5:
    case 6:
    case 9:
    case 10:
        Resume();
        break;
    case 7:
        g_state.inPlay = true;
        g_state.lastBroadcast = 0;
        // Cleared before Resume, which would otherwise return early and leave the clock and cursor
        // as they were. Resume also makes sure the clock exists for the two calls after it.
        g_state.paused = false;
        Resume();
        g_state.playClock->Stop();
        g_state.playClock->Start();
        g_state.breakCount = 0;
        // The first start from the menu is not a restart; a later command 7 asks for one, until
        // QueryJumpToMenu puts the game back at the menu.
        if (g_state.atMenu)
            g_state.atMenu = false;
        else
            g_state.restartRequested = true;
        break;
    case 8:
        g_state.restartRequested = true;
        break;
    default:
        break;
    }
    UpdateMute();
}

void AddBridgeHandler()
{
    auto* handler = new TVopQuarnHandler();
    // The handler is deleted here only when there is no game state to add it to.
    if (TGameState* state = TGameState::Get())
        state->AddHandler(handler);
    else
        delete handler;
}
} // namespace

IPortalChannel* GetPortalChannel()
{
    return g_channel;
}

void SetPortalChannel(IPortalChannel* channel)
{
    g_channel = channel;
}

void SetPortalTickSource(std::function<uint32_t()> source)
{
    g_tickSource = std::move(source);
}

void SetPortalSuspensionListener(std::function<void(bool suspended)> listener)
{
    g_suspensionListener = std::move(listener);
}

bool IsPortalSuspended()
{
    return IsPortalMode() && g_state.suspended;
}

// Turns changes of game state keys into bridge actions. The keys that return true are the bridge's
// own commands; for the rest, such as "score" or "level", it acts on the change but returns false.
bool TVopQuarnHandler::SetState(const char* key, const char* value)
{
    const std::string name = key ? key : "";
    if (name == "windowmessage")
    {
        HostCommand(ReadInt(value));
        return true;
    }
    if (name == "loadbroadcast")
    {
        LoadBroadcast(100);
        return true;
    }
    if (name == "sessionready")
    {
        SessionReady();
        return true;
    }
    if (name == "mute")
    {
        if (IsPortalMode())
        {
            g_state.stateMute = ReadInt(value) != 0;
            UpdateMute();
        }
        return true;
    }
    if (name == "cmdline")
    {
        const std::string line = value ? value : "";
        if (g_state.quarnMode)
        {
            const size_t at = line.find("-com_interval");
            // The option is 13 characters long and one separator follows, so the number starts 14
            // further on: "-com_interval=30" gives 30. A line that ends right after the option
            // gives 0, and a line without it gives -1.
            g_state.comInterval =
                at == std::string::npos ? -1 : (at + 14 <= line.size() ? ReadInt(line.c_str() + at + 14) : 0);
        }
        else if (line.find("-orvel") != std::string::npos)
            m_orvel = true;
    }
    else if (name == "level")
    {
        g_state.level = ReadInt(value);
        // The other half of the pair comes from the game state, so a later ScoreSubmit sends both
        // numbers.
        g_state.sublevel = StoredInt("sublevel");
    }
    else if (name == "sublevel")
    {
        g_state.level = StoredInt("level");
        g_state.sublevel = ReadInt(value);
    }
    else if (name == "pause")
        SetPause(ReadInt(value) != 0);
    else if (name == "breaknow")
        GameBreak();
    else if (name == "score")
        ScoreBroadcast(ReadInt(value));
    else if (name == "gamemode")
        GameReady(value);
    else if (name == "gameover")
    {
        // The score goes first, because GameEnd ends play and, outside quarn mode, suspends the
        // game.
        ScoreSubmit(StoredInt("score"));
        GameEnd();
    }
    else if (name == "restartbutton")
        RestartButton();
    return false;
}

TSharedString TVopQuarnHandler::GetState(const char* key, const char* value)
{
    const std::string name = key ? key : "";
    if (name == "systemmode")
    {
        const char* answer = value ? value : "";
        // Later tests override earlier ones: orvel wins over vop, vop over quarn, and the caller's
        // value stands when none applies.
        if (g_state.quarnMode)
            answer = "quarn";
        if (g_state.vopMode)
            answer = "vop";
        if (m_orvel)
            answer = "orvel";
        return TSharedString(answer);
    }
    if (name == "restartbutton")
        return TSharedString(ComIntervalDue() ? "1" : "0");
    return TSharedString(value ? value : "");
}

bool TVopQuarnHandler::QueryRestartMode()
{
    if (!IsPortalMode())
        return false;
    // Reading takes the request away, so each one is reported once. Play is marked as running at
    // the same moment, which lets UpdateMute bring the sound back.
    const bool requested = g_state.restartRequested;
    g_state.restartRequested = false;
    if (requested)
    {
        g_state.inPlay = true;
        UpdateMute();
    }
    return requested;
}

bool TVopQuarnHandler::QueryJumpToMenu()
{
    if (!IsPortalMode())
        return false;
    const bool requested = g_state.menuRequested;
    g_state.menuRequested = false;
    if (requested)
    {
        // Makes the next host command 7 count as a first start instead of a restart.
        g_state.atMenu = true;
        g_state.inPlay = false;
        UpdateMute();
    }
    return requested;
}

bool TVopQuarnHandler::QueryMuteGame()
{
    return g_state.bridgeMuted;
}

bool TVopQuarnHandler::QueryPaused()
{
    return IsPortalMode() && g_state.suspended;
}

void CreateVopBridge()
{
    g_state.vopMode = true;
    EnsurePlayClock();
    // "-vop" together with "-pq=" asks twice; a second handler would act on every key twice.
    if (g_state.vopHandlerAdded)
        return;
    g_state.vopHandlerAdded = true;
    AddBridgeHandler();
}

void CreateQuarnBridge()
{
    g_state.quarnMode = true;
    AddBridgeHandler();
}

void CreateOrvelBridge()
{
    AddBridgeHandler();
}

bool IsVopMode()
{
    return g_state.vopMode;
}

bool IsQuarnMode()
{
    return g_state.quarnMode;
}

int PortalGetSuspendedTime()
{
    // Counts finished suspensions only; the running one is added when Resume ends it.
    return IsPortalMode() ? g_state.suspendedTotal : 0;
}

TPortalBridgeView GetPortalBridgeView()
{
    TPortalBridgeView view;
    view.sessionReadySent = g_state.sessionReadySent;
    view.suspended = g_state.suspended;
    view.inPlay = g_state.inPlay;
    view.paused = g_state.paused;
    view.bridgeMuted = g_state.bridgeMuted;
    view.atMenu = g_state.atMenu;
    view.breakCount = g_state.breakCount;
    view.comInterval = g_state.comInterval;
    view.level = g_state.level;
    view.sublevel = g_state.sublevel;
    view.savedVolume = g_state.savedVolume;
    // A clock that was never made reads as 0; looking at the state does not create one.
    view.playClockTime = g_state.playClock ? g_state.playClock->GetTime() : 0;
    return view;
}

void ResetPortalBridgeForTest()
{
    const bool wasSuspended = g_state.suspended;
    g_state = TPortalState();
    // Told after the state is replaced, so a listener that asks IsPortalSuspended already gets
    // false. The channel, tick source and listener lie outside the state and survive the reset.
    if (wasSuspended && g_suspensionListener)
        g_suspensionListener(false);
}
} // namespace TS50
