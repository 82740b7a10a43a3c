// A watcher of the game state that sees, and may take over, its writes and reads.
#pragma once

#include "core/base/sharedstring.h"

namespace TS50
{
// A watcher of the game state: it sees every write and read in the order handlers were added, may take
// a write over or change what a read answers, and answers the game's yes/no questions. Keys and values
// pass as NUL-terminated texts, the form module handlers receive them in as well.
class TGameStateHandler
{
public:
    TGameStateHandler() = default;
    TGameStateHandler(const TGameStateHandler&) = delete;
    TGameStateHandler& operator=(const TGameStateHandler&) = delete;
    virtual ~TGameStateHandler() = default;

    // True when the handler took the write: later handlers do not see it.
    virtual bool SetState(const char* key, const char* value) = 0;
    // The value a read shall see; the base passes it on unchanged.
    virtual TSharedString GetState(const char* key, const char* value);
    virtual bool QueryRestartMode() { return false; }
    virtual bool QueryJumpToMenu() { return false; }
    virtual bool QueryMuteGame() { return false; }
    // Paused by a host; the game state itself never asks.
    virtual bool QueryPaused() { return false; }
    // Called once before the handler is deleted at shutdown.
    virtual void Detach() { m_finished = true; }

    bool IsFinished() const { return m_finished; }

private:
    bool m_finished = false;
};
} // namespace TS50
