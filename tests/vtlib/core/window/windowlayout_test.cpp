#include "core/window/window.h"

#include "core/script/luaobjectwrapper.h"
#include "core/script/script.h"
#include "core/window/windowstyle.h"
#include "windowtestsupport.h"

#include <gtest/gtest.h>

using namespace TS50;
using namespace TS50::wintest;

namespace
{
// Styles written as Lua tables in a script state, read through the window style.
class WindowLayoutTest : public ::testing::Test, public TWindowFixture
{
protected:
    void SetUp() override
    {
        dialog = new TProbeModal("dialog", TRect(0, 0, 800, 600));
        manager->PushModal(dialog);
    }
    // Runs "style = <table text>" and answers a style on it.
    std::unique_ptr<TWindowStyle> Style(const std::string& table)
    {
        EXPECT_EQ(0, lua.DoLuaString(("style = " + table).c_str()));
        lua_State* L = lua.GetState();
        lua_getglobal(L, "style");
        tables.emplace_back(new TLuaTable(L));
        return std::unique_ptr<TWindowStyle>(new TWindowStyle(tables.back().get()));
    }
    TWindow* NewScriptWindow()
    {
        TWindow* w = new TWindow();
        w->AddFlags(kWinInitPending | kWinPostInitPending); // as the window script makes them
        dialog->AddChild(w, true);
        return w;
    }
    TScript lua;
    std::vector<std::unique_ptr<TLuaTable>> tables;
    TProbeModal* dialog = nullptr;
};
} // namespace

TEST_F(WindowLayoutTest, InitNamesAndPlacesTheWindowFromItsStyle)
{
    TWindow* w = NewScriptWindow();
    auto style = Style("{ name = 'ok', x = 160000 - 10, w = 100, h = 20, align = 2 }");
    w->Init(*style);
    EXPECT_EQ(TSharedString("ok"), w->GetName());
    EXPECT_FALSE(w->GetFlags() & kWinInitPending);
    EXPECT_EQ(TRect(690, 0, 790, 20), w->GetRect());
}

TEST_F(WindowLayoutTest, CentredWindowWithoutSizeIsPlacedAfterItsChildren)
{
    TLogCapture log;
    TWindow* box = NewScriptWindow();
    auto style = Style("{ x = 80000, y = 80000, fit = true }");
    box->Init(*style);
    EXPECT_EQ(TRect(), box->GetRect()); // width 0: the first pass waits
    TWindow* child = new TWindow();
    child->SetSize(200, 100);
    box->AddChild(child, true);
    box->PostChildrenInit(*style);
    EXPECT_EQ(TRect(300, 250, 500, 350), box->GetRect()); // fitted, then centred
    EXPECT_FALSE(log.Has("::PostChildrenInit()"));

    box->PostChildrenInit(*style); // a second call is reported and runs again
    EXPECT_TRUE(log.Has("TWindow[")) << log.Text();
    EXPECT_TRUE(log.Has(":TWindow:]::PostChildrenInit()")) << log.Text();
}
