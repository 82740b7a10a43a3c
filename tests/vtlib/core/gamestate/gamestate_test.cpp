/*
 * Checks the key and value store of TGameState and the chain of handlers around it. Writes go down
 * the chain until a handler takes them and are stored either way, reads pass through the handlers
 * as filters, and yes/no queries stop at the first yes. A test handler notes its calls in a
 * journal shared by the whole fixture, so the tests can compare the exact order of events. Further
 * tests cover counters written as "++key", the link between "mute" and the master volume, and the
 * Lua globals, which must cope with a state that is gone.
 */
#include "core/gamestate/gamestate.h"

#include "core/script/script.h"
#include "core/sound/soundmanager.h"
#include "platform/sound/sounddevice.h"

#include "lua.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;

namespace
{
// Records what it sees into a shared journal; optionally takes writes, filters reads and answers queries.
class TJournalHandler : public TGameStateHandler
{
public:
    // The journal belongs to the fixture and must outlive the handler, whose destructor still
    // writes to it. TearDown sees to that by destroying the state before the fixture's members go.
    TJournalHandler(std::string name, std::vector<std::string>* journal)
        : m_name(std::move(name)), m_journal(journal)
    {
    }
    ~TJournalHandler() override { m_journal->push_back(m_name + " deleted"); }

    bool SetState(const char* key, const char* value) override
    {
        // The write is noted before the decision, so a write that this handler takes also shows in
        // the journal.
        m_journal->push_back(m_name + " set " + key + "=" + value);
        // With takeKey left empty the handler takes no named key, so a plain handler just watches.
        return takeKey == key;
    }
    TSharedString GetState(const char* key, const char* value) override
    {
        if (filterKey == key)
            return TSharedString(filterValue.c_str());
        // Passing the incoming value on is what makes a chain of filters work; it may already be
        // an earlier handler's answer.
        return TSharedString(value);
    }
    bool QueryRestartMode() override { return Ask("restart", restart); }
    bool QueryJumpToMenu() override { return Ask("menu", menu); }
    bool QueryMuteGame() override { return Ask("mute", mute); }
    void Detach() override
    {
        m_journal->push_back(m_name + " detached");
        TGameStateHandler::Detach();
    }

    std::string takeKey, filterKey, filterValue;
    bool restart = false, menu = false, mute = false;

private:
    bool Ask(const char* what, bool answer)
    {
        m_journal->push_back(m_name + " asked " + what);
        return answer;
    }
    std::string m_name;
    std::vector<std::string>* m_journal;
};

class GameStateTest : public ::testing::Test
{
protected:
    // The first TGameState to exist becomes the singleton, so creating it with new is enough for
    // Get, Peek and Destroy to work on it.
    void SetUp() override { state = new TGameState(); }
    // Some tests destroy the state themselves, so this call can come when there is none left.
    void TearDown() override { TGameState::Destroy(); }

    TJournalHandler* Add(const char* name)
    {
        auto* handler = new TJournalHandler(name, &journal);
        // The state takes ownership. The returned pointer is for adjusting the handler and is
        // valid until Destroy.
        state->AddHandler(handler);
        return handler;
    }
    std::string Get(const char* key) { return state->GetState(key).CStr(); }

    TGameState* state = nullptr;
    std::vector<std::string> journal;
};

TEST_F(GameStateTest, FirstObjectIsTheSingleton)
{
    EXPECT_EQ(TGameState::Peek(), state);
    EXPECT_EQ(TGameState::Get(), state);
    TGameState::Destroy();
    EXPECT_EQ(TGameState::Peek(), nullptr);
    state = nullptr;
}

TEST_F(GameStateTest, CountersCountFromTheStoredInteger)
{
    struct
    {
        const char* before; // null: never stored
        int bumps;
        const char* after;
    } cases[] = {{nullptr, 3, "3"}, {"41", 1, "42"}, {"-2", 2, "0"}, {"abc", 1, "1"}, {"7 apples", 1, "8"}};
    for (const auto& c : cases)
    {
        // A second object beside the singleton, new in each round so that counts do not carry
        // over.
        TGameState fresh;
        if (c.before)
            fresh.SetState("PetFed", c.before);
        for (int i = 0; i < c.bumps; ++i)
            fresh.SetState("++PetFed", "ignored");
        EXPECT_STREQ(fresh.GetState("PetFed").CStr(), c.after) << (c.before ? c.before : "(absent)");
        // The "++" form is an instruction and not a key, so nothing may be stored under it.
        EXPECT_STREQ(fresh.GetState("++PetFed").CStr(), "");
    }
}

TEST_F(GameStateTest, HandlersSeeWritesInOrderUntilOneTakesIt)
{
    Add("first");
    TJournalHandler* second = Add("second");
    Add("third");
    second->takeKey = "score";

    state->SetState("score", "10");
    // Handlers get the plain key and the finished count, "Plants=1", not the "++" form or the
    // empty text passed here.
    state->SetState("++Plants", "");
    state->SetStateInt("windowmessage", -5);

    // "third" is missing for score because "second" took it. The counter and the integer, which
    // arrives as the text "-5", reach all three.
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "first set score=10", "second set score=10", "first set Plants=1",
                           "second set Plants=1", "third set Plants=1", "first set windowmessage=-5",
                           "second set windowmessage=-5", "third set windowmessage=-5"}));
    // A taken write is stored all the same.
    EXPECT_EQ(Get("score"), "10");
}

TEST_F(GameStateTest, ReadFiltersChainAndCountersCountFromTheFilteredValue)
{
    TJournalHandler* first = Add("first");
    TJournalHandler* second = Add("second");
    first->filterKey = "coins";
    first->filterValue = "100";
    state->SetState("coins", "5");
    EXPECT_EQ(Get("coins"), "100");
    // Counts from the filtered 100, not from the stored 5, so 101 is stored. The filter hides this
    // until its key is cleared below.
    state->SetState("++coins", "");
    EXPECT_EQ(Get("coins"), "100"); // still filtered
    first->filterKey.clear();
    EXPECT_EQ(Get("coins"), "101");
    // A later filter sees what the earlier one answered.
    second->filterKey = "coins";
    second->filterValue = "later";
    first->filterKey = "coins";
    // Both handlers filter "coins" now: the first turns the stored 101 into "100", and the second
    // turns that into "later".
    EXPECT_EQ(Get("coins"), "later");
    EXPECT_EQ(Get("absent"), "");
}

TEST_F(GameStateTest, QueriesStopAtTheFirstHandlerThatAnswersTrue)
{
    TJournalHandler* first = Add("first");
    TJournalHandler* second = Add("second");
    Add("third");
    EXPECT_FALSE(state->QueryRestartMode());
    EXPECT_FALSE(state->QueryJumpToMenu());
    EXPECT_EQ(journal,
              (std::vector<std::string>{"first asked restart", "second asked restart", "third asked restart",
                                        "first asked menu", "second asked menu", "third asked menu"}));
    journal.clear();
    second->restart = true;
    second->menu = true;
    EXPECT_TRUE(state->QueryRestartMode());
    EXPECT_TRUE(state->QueryJumpToMenu());
    EXPECT_EQ(journal, (std::vector<std::string>{"first asked restart", "second asked restart",
                                                 "first asked menu", "second asked menu"}));

    journal.clear();
    // No handler says yes and "mute" was not written yet, so the answer is no.
    EXPECT_FALSE(state->QueryMuteGame());
    state->SetState("mute", "2");
    // Writes are journalled too, so the journal is emptied before the query to leave just the
    // questions.
    journal.clear();
    EXPECT_TRUE(state->QueryMuteGame()); // from the stored key once no handler says so
    first->mute = true;
    state->SetState("mute", "0");
    journal.clear();
    // A handler's yes wins over the stored "0", and the one entry below shows that the second and
    // third were not asked.
    EXPECT_TRUE(state->QueryMuteGame());
    EXPECT_EQ(journal, (std::vector<std::string>{"first asked mute"}));
}

TEST_F(GameStateTest, MuteSavesAndRestoresTheMasterVolumeOnce)
{
    const TSoundDeviceOptions saved = GetDefaultSoundDeviceOptions();
    TSoundDeviceOptions quiet;
    quiet.kind = TSoundDeviceKind::Null;
    // The null device is made the default just while the sound manager is constructed, so no real
    // output is opened. The old options are put back at once for whatever runs later in the
    // process.
    SetDefaultSoundDeviceOptions(quiet);
    TSoundManager sound(false);
    SetDefaultSoundDeviceOptions(saved);
    sound.SetMasterVolume(0.75f);
    // Muting saves the current 0.75 and sets the master volume, read through GetVolume(-1), to 0.
    state->SetState("mute", "1");
    EXPECT_FLOAT_EQ(sound.GetVolume(-1), 0.0f);
    EXPECT_FLOAT_EQ(state->GetSavedVolume(), 0.75f);
    sound.SetMasterVolume(0.2f); // a change while muted is not what the second write saves
    // Already muted, so this neither saves the 0.2 nor silences it. Saving again would lose the
    // 0.75 that unmuting has to restore.
    state->SetState("mute", "1");
    EXPECT_FLOAT_EQ(state->GetSavedVolume(), 0.75f);
    EXPECT_FLOAT_EQ(sound.GetVolume(-1), 0.2f);
    state->SetState("mute", "0");
    EXPECT_FLOAT_EQ(sound.GetVolume(-1), 0.75f);
    // The saved volume is cleared once it has been restored, so the second "0" below has nothing
    // to apply.
    EXPECT_FLOAT_EQ(state->GetSavedVolume(), 0.0f);
    state->SetState("mute", "0"); // unmuted already: nothing changes
    EXPECT_FLOAT_EQ(sound.GetVolume(-1), 0.75f);

    // A handler that takes "mute" leaves the volume to itself.
    Add("portal")->takeKey = "mute";
    state->SetState("mute", "1");
    EXPECT_FLOAT_EQ(sound.GetVolume(-1), 0.75f);
    // The handler answers no to the query, so this yes comes from the stored key: taking the write
    // blocked the volume change but not the storing.
    EXPECT_TRUE(state->QueryMuteGame());
}

TEST_F(GameStateTest, DestroyDetachesAndDeletesHandlersInOrder)
{
    Add("first");
    Add("second");
    TGameState::Destroy();
    state = nullptr;
    // Each handler is detached and deleted before the next one is touched, instead of all being
    // detached first.
    EXPECT_EQ(journal, (std::vector<std::string>{"first detached", "first deleted", "second detached",
                                                 "second deleted"}));
}

TEST_F(GameStateTest, LuaGlobalsReadAndWriteTheSingleton)
{
    TScript script;
    lua_State* L = script.GetState();
    state->RegisterLuaGlobals(L);
    TJournalHandler* handler = Add("filter");
    handler->filterKey = "name";
    handler->filterValue = "filtered";
    handler->restart = true;

    // The number 4 is accepted as a value and read back as text. The absent key has to give an
    // empty string while the state exists, since joining a nil with ".." would be a Lua error.
    ASSERT_EQ(script.DoLuaString(
                  "_SetState('level', 4) _SetState('++visits', '') _SetState('name', 'x')\n"
                  "result = GetState('level') .. ',' .. GetState('visits') .. ',' .. GetState('name')\n"
                  "  .. ',' .. GetState('absent')\n"
                  "flags = tostring(QueryRestartMode()) .. ',' .. tostring(QueryJumpToMenu()) .. ','\n"
                  "  .. tostring(QueryMuteGame())"),
              0);
    lua_getglobal(L, "result");
    EXPECT_STREQ(lua_tostring(L, -1), "4,1,filtered,");
    lua_getglobal(L, "flags");
    // The true comes from the handler's restart answer; the other two have neither a handler nor a
    // stored key behind them.
    EXPECT_STREQ(lua_tostring(L, -1), "true,false,false");
    // Removes both globals pushed above, keeping the Lua stack level.
    lua_pop(L, 2);
    EXPECT_EQ(Get("level"), "4");

    // Once the game state is gone the globals do nothing and answer nil.
    TGameState::Destroy();
    state = nullptr;
    // The functions stay registered in the script after the state is destroyed. A result of 0
    // shows that the write with no state behind it raised no error.
    ASSERT_EQ(script.DoLuaString("gone = tostring(GetState('level')) .. tostring(QueryMuteGame())\n"
                                 "_SetState('level', 5)"),
              0);
    lua_getglobal(L, "gone");
    EXPECT_STREQ(lua_tostring(L, -1), "nilnil");
    lua_pop(L, 1);
}
} // namespace
