// The game-portal bridge: messages to a hosting portal program, its commands, its suspensions and the play
// clock.
#pragma once

#include "core/gamestate/gamestatehandler.h"

#include <cstdint>
#include <functional>

namespace TS50
{
// Where the bridge's posts go: the host's channel, which the platform installs when "-wnd=" names one, or
// a test's sink. A failed post is ignored.
class IPortalChannel
{
public:
    virtual ~IPortalChannel() = default;
    // One host message 0x400 with its two words.
    virtual bool Post(uint32_t wParam, uint32_t lParam) = 0;
};
IPortalChannel* GetPortalChannel();
void SetPortalChannel(IPortalChannel* channel);

// The system tick count the bridge measures suspensions and the broadcast throttle with: the monotonic
// millisecond clock, unless a test installs another (an empty function restores it).
void SetPortalTickSource(std::function<uint32_t()> source);

// Told when a suspension by the host begins (true) and when it ends (false); the application timer stands
// still in between. An empty function removes the listener.
void SetPortalSuspensionListener(std::function<void(bool suspended)> listener);
// Whether the host keeps the game suspended now (always false outside a portal mode).
bool IsPortalSuspended();

// The bridge in the game state's handler chain. Every bridge handler shares the one process-wide bridge
// state; the handlers differ only in what the command line told them about Orvel.
class TVopQuarnHandler : public TGameStateHandler
{
public:
    bool SetState(const char* key, const char* value) override;
    TSharedString GetState(const char* key, const char* value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPaused() override;

    bool IsOrvel() const { return m_orvel; }

private:
    bool m_orvel = false;
};

// Called by the platform main while it reads the command line: "-vop" (and "-pq="), "-quarn", "-orvel".
// Each appends a handler to the game state's chain; the Vop handler is added once however often it is
// asked for.
void CreateVopBridge();
void CreateQuarnBridge();
void CreateOrvelBridge();

bool IsVopMode();
bool IsQuarnMode();
// Milliseconds the host has kept the game suspended (ended suspensions only); 0 outside a portal mode.
int PortalGetSuspendedTime();

// The bridge state as tests see it.
struct TPortalBridgeView
{
    bool sessionReadySent, suspended, inPlay, paused, bridgeMuted, atMenu;
    int breakCount, comInterval, level, sublevel;
    float savedVolume;
    int playClockTime;
};
TPortalBridgeView GetPortalBridgeView();
// Back to the state at process start (tests only: the bridge itself never resets).
void ResetPortalBridgeForTest();
} // namespace TS50
