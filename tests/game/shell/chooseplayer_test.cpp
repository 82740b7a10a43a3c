// The player-choice dialog: the names its script receives and the selection it reads back.
#include "dialogtestsupport.h"

#include "core/window/button.h"
#include "shell/chooseplayer.h"

using namespace TS50;
using shelltest::TDialogTest;

namespace
{
// The script keeps what it was handed, one name per line.
const char* const kChooser = R"(
	function UpdatePlayerChoices( current, count, names )
		gChoiceCurrent = current
		gChoiceCount = count
		gChoiceNames = table.concat( names, "\n" )
		gChoiceNameCount = #names
	end
	local children = { name = "chooser", x = 0, y = 0, w = 400, h = 400 }
	for i = 0, 9 do
		table.insert( children, Button{ name = "button" .. i, x = 0, y = i * 30, w = 100, h = 28, type = 1 } )
	end
	ChoosePlayerWindow( children )()
)";

// The script in kChooser defines UpdatePlayerChoices before it builds the window, so the names
// handed over on opening land in globals. The tests read those back as text through Global, where
// an unset one reads "nil".
class ChoosePlayerTest : public TDialogTest
{
protected:
    // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. Users have to be created before the call, as the names are handed
    // over while it runs.
    void Open()
    {
        ASSERT_TRUE(Build(kChooser)) << Log();
        m_chooser = FindAs<TChoosePlayer>("chooser");
        ASSERT_NE(m_chooser, nullptr);
    }
    // Null until Open has found the window.
    TChoosePlayer* m_chooser = nullptr;
};
} // namespace

TEST_F(ChoosePlayerTest, TwelveUsersGiveTheFullCountTenNamesAndTheSelectedButton)
{
    StartGame();
    for (int i = 0; i < 12; ++i)
        Settings()->CreateNewUser(TSharedString(("P" + std::to_string(i)).c_str()));
    Settings()->SetCurrentUser(4);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Global("gChoiceCurrent"), "4");
    EXPECT_EQ(Global("gChoiceCount"), "12");
    // The count covers all twelve users, but the list stops at ten names, one for each of button0
    // to button9.
    EXPECT_EQ(Global("gChoiceNameCount"), "10");
    EXPECT_EQ(Global("gChoiceNames"), "P0\nP1\nP2\nP3\nP4\nP5\nP6\nP7\nP8\nP9");

    ASSERT_TRUE(Lua("gSel = GetCurrentSelectedUser(); gSelName = GetSelectedPlayerName()"));
    // With no button on, the answer falls back to index 0 and does not follow the current user,
    // which is 4 here.
    EXPECT_EQ(Global("gSel"), "0") << "no button on";
    EXPECT_EQ(Global("gSelName"), "P0");
    FindAs<TButton>("button9")->SetToggleState(true);
    ASSERT_TRUE(Lua("gSel = GetCurrentSelectedUser(); gSelName = GetSelectedPlayerName()"));
    EXPECT_EQ(Global("gSel"), "9");
    EXPECT_EQ(Global("gSelName"), "P9");
    // Nothing here asks button9 to go off; button3 has the lower index and is the one reported.
    FindAs<TButton>("button3")->SetToggleState(true);
    ASSERT_TRUE(Lua("gSel = GetCurrentSelectedUser()"));
    EXPECT_EQ(Global("gSel"), "3") << "the first button that is on";
}

TEST_F(ChoosePlayerTest, NamesWithQuotesAndBackslashesArriveAsStored)
{
    StartGame();
    // The name holds both kinds of quote, a backslash followed by the letter n, and a piece that
    // would close a quoted Lua string and run as code if names were pasted into script text.
    const std::string tricky = "O'Neil \"Al\" \\n'); os.exit() --";
    Settings()->CreateNewUser(TSharedString(tricky.c_str()));
    // This name contains a real line break, so two users give three lines in the joined text.
    Settings()->CreateNewUser("line\nbreak");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Global("gChoiceNames"), tricky + "\nline\nbreak");
    // Called again by the script, with the same result.
    ASSERT_TRUE(Lua("gChoiceNames = nil; SetPlayerChoices()"));
    // The global was set to nil first, so a match proves that this call delivered the names again.
    EXPECT_EQ(Global("gChoiceNames"), tricky + "\nline\nbreak");
}

TEST_F(ChoosePlayerTest, WithoutUsersOrButtonsTheAnswersAreEmpty)
{
    StartGame();
    // The child called button0 is a Text, so finding a window by that name is not enough for it to
    // count as a selected button.
    ASSERT_TRUE(Build(R"(
	function UpdatePlayerChoices( current, count, names ) gChoiceCount = count; gChoiceNameCount = #names end
	ChoosePlayerWindow{ name = "chooser", x = 0, y = 0, w = 100, h = 100,
		Text{ name = "button0", x = 0, y = 0, w = 10, h = 10, label = "#not a button" } }()
)")) << Log();
    EXPECT_EQ(Global("gChoiceCount"), "0");
    EXPECT_EQ(Global("gChoiceNameCount"), "0");
    ASSERT_TRUE(Lua("gSel = GetCurrentSelectedUser(); gSelName = GetSelectedPlayerName()"));
    // Index 0 also stands for the first user; only the empty name shows that there is nobody to
    // select.
    EXPECT_EQ(Global("gSel"), "0");
    EXPECT_EQ(Global("gSelName"), "");
}

TEST_F(ChoosePlayerTest, ItsGlobalsDoNothingOnceTheDialogIsGone)
{
    StartGame();
    // One user exists, so the nil results below cannot come from an empty list.
    Settings()->CreateNewUser("Ann");
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(Build("CloseWindow( 'gone' ) PushModal( 'again' )"));
    Frames(2);
    // Clearing the count first shows that the callback is not run. The two questions return nil,
    // unlike the 0 and empty name that an open dialog without users gives.
    ASSERT_TRUE(Lua("gChoiceCount = nil; SetPlayerChoices(); gSel = GetCurrentSelectedUser(); "
                    "gSelName = GetSelectedPlayerName()"));
    EXPECT_EQ(Global("gChoiceCount"), "nil");
    EXPECT_EQ(Global("gSel"), "nil");
    EXPECT_EQ(Global("gSelName"), "nil");
}
