// The metrics handler: how the game is played, in rows of values and stopwatches.
#include "core/gamestate/metricsgamestatehandler.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace TS50
{
namespace
{
// Turns game-state writes into metrics rows. SetState first writes the timed rows that are due,
// then sends the key through ProcessKey, a state machine on m_blockState that collects row
// definitions into blocks; a key it does not take is normally kept in the store as a last value
// and a stopwatch. A status block is written at its end key, an elapsed block by FlushElapsed once
// its minutes are reached, and a session block at Detach. m_current points to the block being
// defined and owns nothing.
bool BeginsWith(const TSharedString& text, const char* prefix)
{
    return std::strncmp(text.CStr(), prefix, std::strlen(prefix)) == 0;
}
} // namespace

TMetricsGameStateHandler::TMetricsGameStateHandler(TMetricsClock clock) : m_store(clock) {}

TMetricsGameStateHandler::~TMetricsGameStateHandler()
{
    // Rows cannot be written from here any more; the time still counts.
    if (!m_sessionFinished)
        m_store.WriteTimeFile();
}

// Has to run from the subclass's destructor, because FlushElapsed calls the virtual WriteBlock,
// which has no body in this class. The flag makes a second call do nothing and keeps the base
// destructor from writing the time file again.
void TMetricsGameStateHandler::FinishSession()
{
    if (m_sessionFinished)
        return;
    FlushElapsed();
    m_store.WriteTimeFile();
    m_sessionFinished = true;
}

bool TMetricsGameStateHandler::SetState(const char* keyText, const char* valueText)
{
    // Flushed before the new value is stored, so a row that is already due shows the values from
    // before this write.
    FlushElapsed();
    const TSharedString value(valueText);
    const TSharedString key = ProcessKey(TSharedString(keyText), value);
    // An empty key was used by the block language and gets neither a last value nor a stopwatch.
    if (key.IsEmpty())
        return true;
    if (key == "commondatadir")
        return false;
    if (key == "userdatadir")
    {
        // The folder comes first, since it fixes the path of the time file read next. Recording
        // then lets FlushElapsed write rows.
        m_store.SetFolder(value);
        m_store.ReadTimeFile();
        m_recording = true;
        return false;
    }
    if (key == "outputfile")
    {
        m_store.SetOutputName(value);
        m_store.ReadTimeFile();
        m_recording = true;
        return false;
    }
    m_store.UpdateTimer(key, value);
    m_store.SetStatusValue(key.CStr(), value);
    return false;
}

TSharedString TMetricsGameStateHandler::GetState(const char* key, const char* value)
{
    FlushElapsed();
    return m_store.TimerText(TSharedString(key), TSharedString(value));
}

// The answer is always false; the call is used as one more occasion to write due rows, so they
// need not wait for the next write.
bool TMetricsGameStateHandler::QueryRestartMode()
{
    FlushElapsed();
    return false;
}

bool TMetricsGameStateHandler::QueryJumpToMenu()
{
    FlushElapsed();
    return false;
}

bool TMetricsGameStateHandler::QueryMuteGame()
{
    FlushElapsed();
    return false;
}

bool TMetricsGameStateHandler::QueryPaused()
{
    FlushElapsed();
    return false;
}

void TMetricsGameStateHandler::Detach()
{
    // The columns are evaluated here, not when the block was defined, so the row shows the values
    // and timers at detach.
    for (const auto& entry : m_sessionBlocks)
        WriteBlock(*entry.second, m_store);
    TGameStateHandler::Detach();
}

// The state is tested again after the step has run, so a key that has just opened a block also
// comes back empty.
TSharedString TMetricsGameStateHandler::ProcessKey(const TSharedString& key, const TSharedString& value)
{
    TSharedString answer;
    switch (m_blockState)
    {
    case kIdle:
        answer = BeginBlock(key, value);
        break;
    case kSkipping:
        answer = SkipBlock(key);
        break;
    default:
        answer = ProcessBlock(key, value);
        break;
    }
    // Inside a block every key belongs to the block language.
    return m_blockState != kIdle ? TSharedString() : answer;
}

TSharedString TMetricsGameStateHandler::BeginBlock(const TSharedString& key, const TSharedString& value)
{
    if (key == "begin-status")
    {
        m_blockState = kInStatus;
        m_statusBlock = std::make_unique<TStatusBlock>(value);
        m_current = m_statusBlock.get();
        return TSharedString();
    }
    if (key == "begin-session")
    {
        m_blockState = kInSession;
        // Defining a name again finds the earlier block, and further columns are appended to it.
        std::unique_ptr<TStatusBlock>& block = m_sessionBlocks[value.CStr()];
        if (!block)
            block = std::make_unique<TStatusBlock>();
        block->SetName(value);
        m_current = block.get();
        return TSharedString();
    }
    if (BeginsWith(key, "begin-elapsed"))
    {
        // The number starts at byte 14, behind 13 characters and one separator: "begin-elapsed 30"
        // gives 30. A missing number gives 0, which skips the block and writes an error row.
        const int minutes = key.ByteLength() > 14 ? std::atoi(key.CStr() + 14) : 0;
        if (minutes == 0)
        {
            WriteError(TSharedString("Incorrect time value in: ") + key);
            m_blockState = kSkipping;
            m_current = &m_skipBlock;
        }
        else if (int64_t(m_store.GetAccumulatedTime() / 60000) >= minutes)
        {
            // Earlier sessions already reached it: the row was written then.
            m_blockState = kSkipping;
            m_current = &m_skipBlock;
        }
        else
        {
            // The test above counts earlier sessions only: with 7,200,000 ms accumulated, 120
            // minutes is skipped and 121 gets here. Minutes that passed during this session
            // therefore still give a row.
            m_blockState = kInElapsed;
            std::unique_ptr<TStatusBlock>& block = m_elapsedBlocks[minutes];
            if (!block)
                block = std::make_unique<TStatusBlock>();
            block->SetName(value);
            m_current = block.get();
        }
        return TSharedString();
    }
    return key;
}

TSharedString TMetricsGameStateHandler::ProcessBlock(const TSharedString& key, const TSharedString& value)
{
    if (BeginsWith(key, "end-"))
    {
        // A status block is evaluated and dropped at once; the other kinds stay in their maps
        // until their time comes.
        if (m_blockState == kInStatus)
        {
            if (m_statusBlock)
                WriteBlock(*m_statusBlock, m_store);
            m_statusBlock.reset();
        }
        else if (m_blockState != kInSession && m_blockState != kInElapsed)
            WriteError(TSharedString("Unexpected state in ProcessBlock: ") + key);
        // With m_current cleared, the next FlushElapsed may write an elapsed block that has just
        // ended.
        m_current = nullptr;
        m_blockState = kIdle;
        return TSharedString();
    }
    if (m_current)
    {
        if (key == "add-state")
            m_current->Add(std::make_shared<TStatusValue>(value));
        else if (key == "add-timer")
            m_current->Add(std::make_shared<TElapsedTimeValue>(value));
        else if (key == "add-value")
            m_current->Add(std::make_shared<TConstValue>(value));
    }
    return key;
}

TSharedString TMetricsGameStateHandler::SkipBlock(const TSharedString& key)
{
    if (BeginsWith(key, "end-"))
    {
        m_blockState = kIdle;
        m_current = nullptr;
        return TSharedString();
    }
    return key;
}

void TMetricsGameStateHandler::FlushElapsed()
{
    while (m_recording && !m_elapsedBlocks.empty())
    {
        // The map is sorted by minutes, so when the first block is not due, none behind it is.
        auto first = m_elapsedBlocks.begin();
        if (int64_t(m_store.GetTotalPlayTime() / 60000) < first->first)
            return;
        // A block still being defined is written once its end key has come.
        if (first->second.get() == m_current)
            return;
        // Taken out of the map before it is written, so a definition gives at most one elapsed
        // row.
        std::unique_ptr<TStatusBlock> block = std::move(first->second);
        m_elapsedBlocks.erase(first);
        WriteBlock(*block, m_store);
    }
}

void TMetricsGameStateHandler::WriteError(const TSharedString& message)
{
    m_store.WriteRow(TSharedString("TScoutviewHandlerError"), {message});
}
} // namespace TS50
