// The main menu's greeting and hidden buttons, its Lua global, and the script-failure box.
#include "shelltestsupport.h"

#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "shell/mainmenu.h"

using namespace TS50;
using shelltest::TShellTest;

namespace
{
// The menu opens when the test sets gOpenMenu, so that players can be made first; gCloseMenu closes it.
const char* const kMenuLoop = R"(
return function()
	while not gOpenMenu do Pause( 10 ) end
	local id = PushModal( "menuprobe" )
	MainMenu{ name = "mainmenu", x = 0, y = 0, w = 400, h = 300,
		Text{ name = "welcome", x = 0, y = 0, w = 300, h = 30, label = "#set by the script" },
		Button{ name = "changeplayer", x = 0, y = 40, w = 100, h = 30 },
		Button{ name = "moregames", x = 0, y = 80, w = 100, h = 30 },
	}()
	gMenuOpen = true
	while not gCloseMenu do Pause( 10 ) end
	CloseWindow( "closed" )
	WaitForCloseMessage( id )
	gMenuOpen = false
	while true do WaitForMessage() end
end
)";

// The script idles until gOpenMenu is set, so a test can start the game, make its players and only
// then build the menu, which settles its greeting and buttons as it is built.
class MainMenuTest : public TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        WriteAsset("scripts/mainloop.lua", kMenuLoop);
    }
    // gMenuOpen turns true only after the whole menu is built, so the lookup below cannot come too
    // early.
    void OpenMenu()
    {
        ASSERT_TRUE(Lua("gOpenMenu = true"));
        ASSERT_TRUE(FramesUntil("gMenuOpen", "true")) << Log();
        m_menu = WindowCast<TMainMenu>(GetWindowManager()->GetTopModal()->FindChild("mainmenu", -1));
        ASSERT_NE(m_menu, nullptr);
    }
    // A hidden button still exists as a child; it is the missing flags that make this false.
    bool Shown(const char* name)
    {
        TWindow* window = m_menu->FindChild(name, -1);
        return window && (window->GetFlags() & (kWinVisible | kWinEnabled)) == (kWinVisible | kWinEnabled);
    }
    std::string Welcome()
    {
        TText* text = WindowCast<TText>(m_menu->FindChild("welcome", -1));
        return text ? text->GetText().CStr() : "<none>";
    }
    // Dangles once gCloseMenu has closed the menu, so later checks go through Lua alone.
    TMainMenu* m_menu = nullptr;
};
} // namespace

// No user is created here, so there is no name to greet and nobody to change from.
TEST_F(MainMenuTest, WithoutPlayersTheGreetingAndPlayerChangeAreHidden)
{
    StartGame();
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    EXPECT_FALSE(Shown("welcome"));
    EXPECT_FALSE(Shown("changeplayer"));
    // No cross-sell list in this content: the more-games button goes too.
    EXPECT_FALSE(Shown("moregames"));
}

TEST_F(MainMenuTest, GreetsTheCurrentPlayerAndFollowsARename)
{
    // An empty list is enough: the file being there keeps the more-games button.
    WriteAsset("xsell/xsell.xml", "<xsell/>");
    StartGame();
    Settings()->CreateNewUser("Ann");
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    EXPECT_TRUE(Shown("welcome"));
    EXPECT_TRUE(Shown("changeplayer"));
    EXPECT_TRUE(Shown("moregames"));
    EXPECT_EQ(Welcome(), "Hello Ann");
    // The rename changes only the stored name; the label is rebuilt when the script calls
    // SetWelcomeName.
    ASSERT_TRUE(Lua("ChangeCurrentUserName( 'Annie' ) SetWelcomeName()"));
    EXPECT_EQ(Welcome(), "Hello Annie");
}

TEST_F(MainMenuTest, MissingWelcomeLabelShowsTheMissingLabelText)
{
    // This strings file holds the window title alone, so the greeting finds no label and shows the
    // marker text, without the player's name.
    WriteAsset("strings.xml", StringFile({{"windowtitle", "T"}}));
    StartGame();
    Settings()->CreateNewUser("Ann");
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    EXPECT_EQ(Welcome(), "#####");
}

TEST_F(MainMenuTest, SetWelcomeNameDoesNothingOnceItsMenuIsGone)
{
    StartGame();
    Settings()->CreateNewUser("Ann");
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    ASSERT_TRUE(Lua("gCloseMenu = true"));
    // The script clears gMenuOpen after the modal's close message has arrived.
    ASSERT_TRUE(FramesUntil("gMenuOpen", "false")) << Log();
    // Extra frames leave time for the closed window to be deleted as well.
    Frames(2);
    // The global still exists and is called as before, but reaches no deleted window.
    ASSERT_TRUE(Lua("gAnswer = SetWelcomeName()"));
    // The call returns no value, and the assignment turns that into nil.
    EXPECT_EQ(Global("gAnswer"), "nil");
    // A changed name gives the global something new to show, so the second call would have a
    // reason to touch the old label.
    Settings()->ChangeCurrentUserName("Bo");
    ASSERT_TRUE(Lua("SetWelcomeName()"));
}

TEST_F(MainMenuTest, FailureBoxIsABlackBoxWithTheLabelAtTheTopRight)
{
    StartGame();
    TLuaCrash box;
    // On an 800 wide screen this is a box of 300 by 100 against the top right corner.
    EXPECT_EQ(box.GetRect(), TRect(500, 0, 800, 100));
    EXPECT_STREQ(box.GetClassName(), "TWindow");
    ASSERT_NE(box.GetLayout(), nullptr);
    EXPECT_EQ(box.GetLayout()->GetText(), TSharedString("Script stopped"));
    // Drawing it on its own or as an overlay goes through the renderer without trouble.
    GetWindowManager()->AddOverlayWindow(new TLuaCrash());
    Frames(2);
}

TEST_F(MainMenuTest, FailureBoxDrawsBlackWithRedTextOverTheScreen)
{
    // An empty main loop script returns no function to run, which brings up the failure box.
    WriteAsset("scripts/mainloop.lua", "");
    m_lateSettings = {{"cheatmode", "1"}};
    StartGame();
    TPlatformEvent move;
    move.type = kEventMouseMove;
    GameOnEvent(&move);
    Frames(3);
    // Checked before the pixels, so that a box that never came up is not taken for a drawing
    // error.
    ASSERT_TRUE(WasScriptFailureShown());
    const HeadlessPresenter* screen = Screen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Width(), 800u);
    // Black at the box's corners, nothing drawn left of it; red text inside.
    EXPECT_EQ(screen->Pixel(501, 1) & 0xFFFFFF, 0x000000u);
    // The right and bottom edges, 800 and 100, lie outside the box, so this samples one pixel in
    // from its last one. The mask drops the top byte and leaves the colour.
    EXPECT_EQ(screen->Pixel(798, 98) & 0xFFFFFF, 0x000000u);
    int red = 0;
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 500; x < 800; ++x)
        {
            const uint32_t p = screen->Pixel(x, y);
            // Strong red with little green and blue: 0xC01010 counts (192, 16, 16), while white
            // fails on its green.
            if (((p >> 16) & 0xFF) > 128 && ((p >> 8) & 0xFF) < 64 && (p & 0xFF) < 64)
                ++red;
        }
    // The limit rules out a few stray pixels without depending on the exact letter shapes.
    EXPECT_GT(red, 50);
}
