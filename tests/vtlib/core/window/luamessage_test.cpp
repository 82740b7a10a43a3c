/*
 * Checks the two links between windows and Lua: messages that a script owns, and C++ methods bound
 * as Lua globals. A script's message is wrapped so that it can go through the manager's queue, and
 * receivers are handed the message inside. Bound globals must turn into calls that do nothing once
 * their object is gone, since the Lua state can live longer than the window or the manager.
 */
#include "core/window/luamessage.h"

#include "core/script/luabind.h"
#include "core/script/script.h"
#include "windowtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::wintest;

namespace
{
// The script link with a real Lua state behind it.
class TLuaTestScript : public TTestScript
{
public:
    // The script is only borrowed and has to outlive this object.
    explicit TLuaTestScript(TScript* lua) : m_lua(lua) {}
    lua_State* GetLuaState() override { return m_lua->GetState(); }

private:
    TScript* m_lua;
};

class LuaWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = lua.GetState();
        // The metatable the window script registers; its __gc is the script's, not needed here.
        lua_newtable(L);
        // With no __gc here Lua will not delete a message, which is why the tests hold theirs in a
        // unique_ptr.
        lua_setfield(L, LUA_REGISTRYINDEX, kMessageMetatableKey);
    }
    TScript lua;
    lua_State* L = nullptr;
};

// A window with an operation that scripts may call.
class TCountingWindow : public TWindow
{
public:
    int calls = 0;
    void Poke() { ++calls; }
};
} // namespace

TEST_F(LuaWindowTest, WrapperCopiesTheLuaMessageAndKeepsItAlive)
{
    std::unique_ptr<TMessage> luaSide(new TMessage(kMsgButtonPress, "ok", nullptr));
    PushMessage(L, luaSide.get());
    // The value is doubled because two users each take one: the global m, and the wrapper, which
    // removes its own from the stack. That leaves the stack empty.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "m");
    TLuaMessageWrapper wrapper(L);
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ(kMsgButtonPress, wrapper.GetType());
    EXPECT_EQ(TSharedString("ok"), wrapper.GetText());
    EXPECT_EQ(luaSide.get(), wrapper.GetWrapped());
    EXPECT_TRUE(wrapper.IsKindOf(TMessage::ClassId()));
    EXPECT_TRUE(wrapper.IsKindOf(TLuaMessageWrapper::ClassId()));
    EXPECT_STREQ("TLuaMessageWrapper", wrapper.GetClassName());

    // Any other value wraps nothing.
    lua_pushnumber(L, 3);
    TLuaMessageWrapper odd(L);
    EXPECT_EQ(kMsgGeneric, odd.GetType());
    // With nothing to wrap, GetWrapped answers the wrapper itself and not null, so a receiver
    // still gets a usable message.
    EXPECT_EQ(&odd, odd.GetWrapped());
}

TEST_F(LuaWindowTest, FocusChildAndListenersSeeTheWrappedLuaMessage)
{
    TWindowFixture fixture;
    auto* dialog = new TProbeModal("dialog");
    fixture.manager->PushModal(dialog);
    auto* focus = new TProbeWindow("focus");
    dialog->AddChild(focus, true);
    dialog->SetFocusWindow(focus);

    std::unique_ptr<TMessage> luaSide(new TMessage(42, "lua", nullptr));
    PushMessage(L, luaSide.get());
    fixture.manager->QueueMessage(new TLuaMessageWrapper(L));
    struct TSeer : TMessageListener
    {
        TMessage* seen = nullptr;
        bool OnMessage(TMessage* m) override
        {
            seen = m;
            // Answering false lets the message go on to the windows and the script after the
            // listener has seen it.
            return false;
        }
    };
    auto* seer = new TSeer();
    fixture.manager->AddMessageListener(seer);
    fixture.manager->DispatchMessages();
    // The listener gets the script's own message, not the wrapper that was queued.
    EXPECT_EQ(luaSide.get(), seer->seen);
    EXPECT_EQ(std::vector<int>({42, 42}), focus->messageTypes); // as focus window, then as focus child
    ASSERT_EQ(1u, fixture.script.messages.size());
}

TEST_F(LuaWindowTest, ManagerAndWindowGlobalsDoNotOutliveTheirObjects)
{
    TLuaTestScript script(&lua); // outlives the manager, as the window script does
    {
        TWindowFixture fixture;
        // Giving the manager a script with a Lua state is what makes SetTopModalOnly callable in
        // the next line.
        fixture.manager->SetWindowScript(&script);
        ASSERT_EQ(0, lua.DoLuaString("SetTopModalOnly(true)"));
        EXPECT_TRUE(fixture.manager->GetTopModalOnly());

        auto* window = new TCountingWindow();
        BindLuaGlobal(L, "PokeWindow", window, &TCountingWindow::Poke);
        ASSERT_EQ(0, lua.DoLuaString("PokeWindow()"));
        EXPECT_EQ(1, window->calls);
        delete window;
        // The window is deleted but its global is still there. The call has to succeed and give
        // nil; if the binding kept its old pointer, it would run Poke on freed memory.
        EXPECT_EQ(0, lua.DoLuaString("PokeWindow(); gAfter = PokeWindow()"));
        lua_getglobal(L, "gAfter");
        EXPECT_TRUE(lua_isnil(L, -1));
        lua_pop(L, 1);
    }
    // The manager is gone: the global does nothing and answers nil.
    EXPECT_EQ(0, lua.DoLuaString("gResult = SetTopModalOnly(false)"));
    lua_getglobal(L, "gResult");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}
