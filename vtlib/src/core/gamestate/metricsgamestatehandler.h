// The metrics handler: how the game is played, in rows of values and stopwatches.
#pragma once

#include "core/gamestate/gamestatehandler.h"
#include "core/gamestate/gamestatevalue.h"
#include "core/gamestate/metricsstore.h"

#include <map>
#include <memory>
#include <string>

namespace TS50
{
// Records how the game is played: keeps the last value and a stopwatch of every key, counts the total
// play time across sessions, and writes rows defined at run time by game-state writes in a small block
// language ("begin-status", "begin-session", "begin-elapsed <minutes>", "add-state", "add-timer",
// "add-value", "end-..."). How a row is written is the subclass's.
class TMetricsGameStateHandler : public TGameStateHandler
{
public:
    enum TBlockState
    {
        kIdle = 0,
        kInSession = 1,
        kInStatus = 2,
        kInElapsed = 3,
        kSkipping = 4,
    };

    explicit TMetricsGameStateHandler(TMetricsClock clock = nullptr);
    // Writes the time file (a subclass runs FinishSession first, while it can still write rows).
    ~TMetricsGameStateHandler() override;

    bool SetState(const char* key, const char* value) override;
    TSharedString GetState(const char* key, const char* value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPaused() override;
    // Writes every session block, in name order.
    void Detach() override;

    virtual void WriteBlock(const TStatusBlock& block, const TMetricsStore& store) = 0;

    // Writes the elapsed blocks whose minutes the total play time has reached, oldest first.
    void FlushElapsed();

    TMetricsStore& GetStore() { return m_store; }
    int GetBlockState() const { return m_blockState; }
    bool IsRecording() const { return m_recording; }

protected:
    // Due elapsed rows and the time file; the most derived destructor calls it.
    void FinishSession();
    // An error row "TScoutviewHandlerError,<date>,<message>".
    void WriteError(const TSharedString& message);

private:
    // The key later handlers see: the empty text when the block language took it.
    TSharedString ProcessKey(const TSharedString& key, const TSharedString& value);
    TSharedString BeginBlock(const TSharedString& key, const TSharedString& value);
    TSharedString ProcessBlock(const TSharedString& key, const TSharedString& value);
    TSharedString SkipBlock(const TSharedString& key);

    TMetricsStore m_store;
    int m_blockState = kIdle;
    bool m_recording = false;
    TStatusBlock* m_current = nullptr;
    std::unique_ptr<TStatusBlock> m_statusBlock; // the status block being defined
    std::map<std::string, std::unique_ptr<TStatusBlock>> m_sessionBlocks;
    std::map<int, std::unique_ptr<TStatusBlock>> m_elapsedBlocks;
    TStatusBlock m_skipBlock;
    bool m_sessionFinished = false;
};
} // namespace TS50
