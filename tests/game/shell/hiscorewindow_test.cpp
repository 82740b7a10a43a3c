// The hiscore and submission windows in a running shell, against the local test server.
#include "core/online/vthiscores.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/textedit.h"
#include "shell/hiscorewindow.h"
#include "shell/serversubmit.h"
#include "shelltestsupport.h"
#include "support/hiscorefile.h"
#include "support/httpstub.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace TS50;
using namespace TS50::testsupport;
using shelltest::TShellTest;

namespace
{
// Opens the window named by gOpen ("hiscore" or "submit") with the named children the windows use.
const char* const kWindowLoop = R"(
local function T( name ) return Text{ name = name, x = 0, y = 0, w = 200, h = 30, label = "#" } end
function UpdateButtons() gButtonUpdates = ( gButtonUpdates or 0 ) + 1 end
function SwitchModes( on ) gSwitched = on end
return function()
	while not gOpen do Pause( 10 ) end
	local id = PushModal( "probe" )
	if gOpen == "hiscore" then
		local children = { name = "hiscore", x = 0, y = 0, w = 600, h = 480 }
		for i = 1, 10 do
			table.insert( children, T( "name" .. i ) )
			table.insert( children, T( "score" .. i ) )
			table.insert( children, T( tostring( i ) ) )
		end
		for _, name in ipairs{ "gamemode", "eligible", "eligibleasterisk", "server", "error", "info", "category",
			"local", "global", "topplayers", "congratulations", "dnq", "yourrank", "yourrankglobalinfo",
			"rankvalue", "scrollup", "scrolldown", "rightpanel", "rightpanelsmall" } do
			table.insert( children, T( name ) )
		end
		table.insert( children, Window{ name = "leftpanel", x = 20, y = 30, w = 10, h = 10 } )
		HiscoreWindow( children )()
	else
		SubmitWindow{ name = "submit", x = 0, y = 0, w = 400, h = 300,
			TextEdit{ name = "nameedit", x = 0, y = 0, w = 200, h = 24, length = 20, label = "" },
			TextEdit{ name = "accountedit", x = 0, y = 30, w = 200, h = 24, length = 20, label = "" },
			Button{ name = "submittoserver", x = 0, y = 60, w = 100, h = 30 },
			T( "submiterror" ), T( "submitconnect" ), T( "submiterrorok" ),
		}()
	end
	gIsOpen = true
	WaitForCloseMessage( id )
	gIsOpen = false
	while true do WaitForMessage() end
end
)";

// A server reply with the given number of rows: row i has rank i, score 1000 - i and name "p"
// followed by i, so Rows(3) scores 999, 998 and 997. Row 2 alone is marked as the player's
// account, which is where "Your rank: 2" comes from. With a count below 2 no row is marked.
std::string Rows(int count)
{
    std::string rows;
    for (int i = 1; i <= count; ++i)
        rows += "<score rank=\"" + std::to_string(i) + "\" score=\"" + std::to_string(1000 - i) +
                "\" name=\"p" + std::to_string(i) + "\"" + (i == 2 ? " account=\"true\"" : "") + "/>";
    return "<hiscore><scores>" + rows + "</scores></hiscore>";
}

// Three results for the first game mode and no table for the second, so switching modes must empty
// the list. Ann's 120 is the score that the setup variables offer for submission.
const char kSaved[] = "<?xml version=\"1.0\" ?>\n"
                      "<score name=\"tessera_gamemode1\">\n"
                      "    <row rank=\"1\" score=\"120\" submit=\"0\" guid=\"g1\" name=\"Ann\" />\n"
                      "    <row rank=\"2\" score=\"90\" submit=\"1\" guid=\"g2\" name=\"Bob\" />\n"
                      "    <row rank=\"3\" score=\"50\" submit=\"0\" guid=\"g3\" name=\"Cy\" />\n"
                      "</score>\n";

// Runs the shell against a stub server. The main loop's script opens one window, which the tests
// drive with messages and Lua calls and judge by its children's flags and texts. Replies are
// queued before the step that asks for them, and answers arrive in real time, so tests wait with
// Until rather than for a fixed number of frames.
class HiscoreWindowTest : public TShellTest
{
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        // The stub has to be up before its address is written to the file below.
        ASSERT_TRUE(m_stub.IsRunning());
        WriteAsset("scripts/mainloop.lua", kWindowLoop);
        WriteAsset("strings.xml", StringFile({{"windowtitle", "Shell test"},
                                              {"gamemode1", "Relaxed"},
                                              {"gamemode2", "Timed"},
                                              {"yourrank", "Your rank: %1%"},
                                              {"submit_noservice", "No service set up"},
                                              {"submit_badname", "Plain letters only"},
                                              {"submit_nothing", "Nothing new to send"}}));
        // The shell takes its hiscore service from this file, so it must exist before StartGame.
        // Start checks that the address got through.
        std::ofstream(m_root + "/hiscoreserver.txt") << m_stub.Url("/go/hiscore") << "\n";
    }
    // Brings the shell up with Ann as the player and, unless saved is null, with that local table.
    // Its assertions only leave this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Start(const char* saved = kSaved)
    {
        StartGame();
        // The user comes first, since the table is written to that user's folder.
        Settings()->CreateNewUser("Ann");
        if (saved)
        {
            std::ofstream(std::filesystem::path(UserFolder()) / "hiscore.dat", std::ios::binary)
                << MakeHiscoreFile(saved);
            // The table is read when the shell starts, so the file just written needs a second
            // start to count.
            RestartGame();
        }
        ASSERT_STREQ(Settings()->GetHiscores()->GetEndpoint().CStr(), m_stub.Url("/go/hiscore").c_str());
    }
    // Sets gOpen, which the script polls, then waits for gIsOpen and looks the window up by name.
    // The script opens one window per run and afterwards only waits for messages, so a second Open
    // needs RestartGame first. The result can be null, which callers have to check.
    template <class TKind> TKind* Open(const char* which)
    {
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(Lua(std::string("gOpen = '") + which + "'"));
        EXPECT_TRUE(FramesUntil("gIsOpen", "true")) << Log();
        return WindowCast<TKind>(GetWindowManager()->GetTopModal()->FindChild(which, -1));
    }
    // Frames until the condition holds, in real time, for the server's sake.
    bool Until(const std::function<bool()>& condition)
    {
        // Each round runs a frame and sleeps 5 ms, so a condition that never holds gives up after
        // 1000 rounds, five seconds at least.
        for (int i = 0; i < 1000 && !condition(); ++i)
        {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asked once more, so a condition met in the very last round still counts.
        return condition();
    }
    // Hands the message straight to the window, so its effect can be checked without running a
    // frame. The result is the window's own: false leaves the message to the script, even where
    // the window has acted on it.
    bool Press(TWindow* window, const char* button, int type = 3)
    {
        TMessage message(type, button, window);
        return window->OnMessage(&message);
    }
    bool Shown(TWindow* window, const char* name)
    {
        // A child that doesn't exist counts as not shown, so a misspelt name would slip through an
        // EXPECT_FALSE. Both flags have to be set; visible alone is not enough.
        TWindow* child = window->FindChild(name, -1);
        return child && (child->GetFlags() & (kWinVisible | kWinEnabled)) == (kWinVisible | kWinEnabled);
    }
    std::string TextOf(TWindow* window, const char* name)
    {
        TText* text = WindowCast<TText>(window->FindChild(name, -1));
        // The marker keeps a missing child, or one that is no text, apart from a text that is
        // empty.
        return text ? text->GetText().CStr() : "<none>";
    }

    // A member of the fixture, so each test gets its own server with an empty request list, and it
    // lasts until after TearDown.
    THttpStub m_stub;
};
} // namespace

TEST_F(HiscoreWindowTest, LocalViewShowsThisMachinesRows)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    THiscore* window = Open<THiscore>("hiscore");
    ASSERT_NE(window, nullptr);
    // State 0 is the local view, which the window opens with; nothing has been asked of the
    // server.
    EXPECT_EQ(window->GetState(), 0);
    EXPECT_EQ(Global("gButtonUpdates"), "1");
    EXPECT_EQ(TextOf(window, "gamemode"), "Relaxed");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(Shown(window, ("name" + std::to_string(i)).c_str()), i <= 3) << i;
    EXPECT_EQ(TextOf(window, "name2"), "Bob");
    EXPECT_EQ(TextOf(window, "score1"), "120");
    // The children named by a bare number hold the rank, written with a full stop.
    EXPECT_EQ(TextOf(window, "3"), "3.");
    for (const char* name : {"local", "info", "eligible", "eligibleasterisk", "rightpanel"})
        EXPECT_TRUE(Shown(window, name)) << name;
    for (const char* name : {"scrollup", "scrolldown", "global", "server", "rightpanelsmall", "topplayers"})
        EXPECT_FALSE(Shown(window, name)) << name;
    ASSERT_TRUE(Lua("gAvailable = ScoreAvailable()"));
    EXPECT_EQ(Global("gAvailable"), "true");

    // The other game mode has no table; the mode wraps both ways.
    EXPECT_TRUE(Press(window, "gamemoderight"));
    EXPECT_EQ(Settings()->GetCurrentGameMode(), 1);
    EXPECT_EQ(TextOf(window, "gamemode"), "Timed");
    // No table was saved for this mode, so even the first line is hidden.
    EXPECT_FALSE(Shown(window, "name1"));
    EXPECT_TRUE(Press(window, "gamemoderight"));
    EXPECT_EQ(Settings()->GetCurrentGameMode(), 0);
}

TEST_F(HiscoreWindowTest, GlobalViewFetchesTablesThenScoresAndPages)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    THiscore* window = Open<THiscore>("hiscore");
    ASSERT_NE(window, nullptr);
    // The stub gives out its replies in the order they were queued: first the list of tables, then
    // the scores of the table picked from it.
    m_stub.QueueReply(
        "<hiscore><tables><table table=\"a\" name=\"All time\"/><table table=\"w\" name=\"Week\"/>"
        "</tables></hiscore>");
    // 23 rows are more than two pages of ten, enough to reach the limit on scrolling.
    m_stub.QueueReply(Rows(23));
    EXPECT_FALSE(Press(window, "view")); // acted on, and still the script's
    // The states seen in these tests: 0 is the local view, 1 fetches the list of tables, 2 fetches
    // one table's scores, 4 shows them and 5 shows an error.
    EXPECT_EQ(window->GetState(), 1);
    EXPECT_TRUE(Shown(window, "server"));
    EXPECT_FALSE(Press(window, "gamemoderight")); // not while fetching
    // The mode is unchanged, so the press was ignored and not merely put off.
    EXPECT_EQ(Settings()->GetCurrentGameMode(), 0);
    ASSERT_TRUE(Until([&] { return window->GetState() == 4; })) << Log();
    // The first table of the list is fetched without being asked for.
    EXPECT_EQ(m_stub.Requests().back().Form("table"), "a");
    EXPECT_TRUE(Shown(window, "global"));
    EXPECT_TRUE(Shown(window, "rightpanelsmall"));
    EXPECT_EQ(TextOf(window, "category"), "All time");
    // Taken from the row marked as the player's account, the second one in Rows.
    EXPECT_EQ(TextOf(window, "yourrank"), "Your rank: 2");
    EXPECT_TRUE(Shown(window, "yourrank"));
    EXPECT_FALSE(Shown(window, "yourrankglobalinfo"));
    EXPECT_FALSE(Shown(window, "scrollup"));
    EXPECT_TRUE(Shown(window, "scrolldown"));
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(Shown(window, ("name" + std::to_string(i)).c_str()));

    Press(window, "scrolldown");
    // One press moves a whole page of ten lines.
    EXPECT_EQ(window->GetScrollTop(), 10);
    Press(window, "scrolldown");
    EXPECT_EQ(window->GetScrollTop(), 18); // 23 - 5 at most
    // The top counts from 0, so 18 puts rank 19 on the first line. Ranks 19 to 23 fill five lines,
    // and the sixth has nothing to show.
    EXPECT_EQ(TextOf(window, "1"), "19.");
    EXPECT_EQ(TextOf(window, "name5"), "p23");
    EXPECT_FALSE(Shown(window, "name6"));
    EXPECT_TRUE(Shown(window, "scrollup"));
    EXPECT_FALSE(Shown(window, "scrolldown"));

    // "categoryleft" on table 0 goes to the last table and fetches it; right wraps back to 0.
    m_stub.QueueReply(Rows(3));
    EXPECT_TRUE(Press(window, "categoryleft"));
    EXPECT_EQ(window->GetTableIndex(), 1);
    // Straight to state 2: the list of tables is kept, and only the scores are fetched again. One
    // queued reply is therefore enough.
    EXPECT_EQ(window->GetState(), 2);
    ASSERT_TRUE(Until([&] { return window->GetState() == 4; }));
    EXPECT_EQ(m_stub.Requests().back().Form("table"), "w");
    // Another table starts at its top, not at the 18 the last one was scrolled to.
    EXPECT_EQ(window->GetScrollTop(), 0);
    m_stub.QueueReply(Rows(3));
    EXPECT_TRUE(Press(window, "categoryright"));
    EXPECT_EQ(window->GetTableIndex(), 0);
    ASSERT_TRUE(Until([&] { return window->GetState() == 4; }));

    EXPECT_FALSE(Press(window, "viewlocal"));
    EXPECT_EQ(window->GetState(), 0);
    EXPECT_FALSE(Press(window, "somethingelse"));
}

TEST_F(HiscoreWindowTest, FailedFetchShowsTheErrorAndSubmissionOutcomeShows)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    THiscore* window = Open<THiscore>("hiscore");
    ASSERT_NE(window, nullptr);
    // A reply with a message in place of tables counts as a failure, and the message is what the
    // player reads.
    m_stub.QueueReply("<hiscore><message>Closed for repairs</message></hiscore>");
    Press(window, "view");
    ASSERT_TRUE(Until([&] { return window->GetState() == 5; })) << Log();
    EXPECT_TRUE(Shown(window, "error"));
    EXPECT_EQ(TextOf(window, "error"), "Closed for repairs");
    EXPECT_FALSE(Shown(window, "server"));

    // A submission's outcome: the global table with "dnq" (or "congratulations"), without the player's rank.
    m_stub.QueueReply("<hiscore><tables><table table=\"a\" name=\"All\"/></tables></hiscore>");
    m_stub.QueueReply("<hiscore><scores><score rank=\"1\" score=\"5\" name=\"x\"/></scores></hiscore>");
    ASSERT_TRUE(Lua("SubmissionDone( false )"));
    // The earlier fetch never got a list of tables, so this one begins with the list again and
    // needs both replies.
    EXPECT_EQ(window->GetState(), 1);
    ASSERT_TRUE(Until([&] { return window->GetState() == 4; }));
    EXPECT_TRUE(Shown(window, "dnq"));
    EXPECT_FALSE(Shown(window, "congratulations"));
    // The reply marks no row as the player's own.
    EXPECT_FALSE(Shown(window, "yourrankglobalinfo"));

    // The window's globals outlive it as no-ops.
    ASSERT_TRUE(Lua("CloseWindow( 'x' )"));
    ASSERT_TRUE(FramesUntil("gIsOpen", "false"));
    // The window is gone, but scripts may still call its functions. They must exist and do
    // nothing, or this chunk would stop with an error.
    ASSERT_TRUE(Lua("gState = GetState() UpdateText() SubmissionDone( true )"));
    EXPECT_EQ(Global("gState"), "nil");
}

TEST_F(HiscoreWindowTest, SetupVarsQuoteWhatThePlayerTyped)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The argument chooses medals mode. Only the call with false adds gEligibleScore, the saved
    // table's best score.
    ASSERT_TRUE(Lua("gVars = GetLuaServerSubmitSetupVars( false )"));
    EXPECT_EQ(Global("gVars"), "gNameEdit='Ann'; gAccountEdit=''; gPassEdit=''; gRemember=false; "
                               "gMedalsMode=false;gEligibleScore=120");
    ASSERT_TRUE(Lua("gVars = GetLuaServerSubmitSetupVars( true )"));
    EXPECT_EQ(Global("gVars"),
              "gNameEdit='Ann'; gAccountEdit=''; gPassEdit=''; gRemember=false; gMedalsMode=true;");

    // A remembered account with quotes and a line break stays three assignments.
    m_stub.QueueReply("<hiscore><score/></hiscore>");
    // The fourth step of the setup variables is gRemember, and passing true here makes the account
    // and password come back in them.
    ASSERT_TRUE(Settings()->GetHiscores()->Submit("o'neil", "p\\w'\n", true, 1));
    // Runs the answer as Lua, which is its real use. Unescaped, the quote in o'neil would end the
    // string early, the backslash before w would be lost, and the line break would be a syntax
    // error.
    ASSERT_TRUE(Lua("loadstring( GetLuaServerSubmitSetupVars( true ) )()"));
    EXPECT_EQ(Global("gAccountEdit"), "o'neil");
    EXPECT_EQ(Global("gPassEdit"), "p\\w'\n");
    EXPECT_EQ(Global("gRemember"), "true");
}

TEST_F(HiscoreWindowTest, SubmissionClosesTheDialogWithItsOutcome)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TServerSubmit* window = Open<TServerSubmit>("submit");
    ASSERT_NE(window, nullptr);

    // The submit button follows the two edit fields.
    EXPECT_TRUE(Press(window, "", 7));
    // Both fields are empty, so there is nobody to submit as and the button is hidden.
    EXPECT_FALSE(Shown(window, "submittoserver"));
    WindowCast<TTextEdit>(window->FindChild("accountedit", -1))->SetText("a");
    // The fields are looked at when this message arrives, so it is sent again after the text
    // changes. An account alone is enough; the name is still empty.
    EXPECT_TRUE(Press(window, "", 7));
    EXPECT_TRUE(Shown(window, "submittoserver"));
    EXPECT_FALSE(Press(window, "other", 3));

    m_stub.QueueReply("<hiscore><score/></hiscore>");
    // The arguments are name, account, password, whether to remember the account, and medals only.
    ASSERT_TRUE(Lua("SubmitToServer( 'typed', 'acc', 'secret', false, false )"));
    EXPECT_EQ(Global("gSwitched"), "true");
    ASSERT_TRUE(FramesUntil("gIsOpen", "false")) << Log();
    // The outcome is left in the dialog's return value, where the script that opened it can read
    // it.
    EXPECT_EQ(Global("gReturnValue"), "qualified");
    const THttpStubRequest request = m_stub.Requests().back();
    // The score field is sent enciphered, so it is deciphered before looking inside. It carries
    // the account and password, not the typed name.
    EXPECT_NE(HiscoreCipher(request.Form("score"), false, true).find("name=\"acc\" password=\"secret\""),
              std::string::npos);
    // The password goes to the server but must not turn up in the log.
    EXPECT_EQ(Log().find("secret"), std::string::npos);
}

TEST_F(HiscoreWindowTest, SubmissionErrorsShowInTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    TServerSubmit* window = Open<TServerSubmit>("submit");
    ASSERT_NE(window, nullptr);
    // The script creates both children visible. Hiding them first makes sure that it is the error
    // which brings them up.
    for (const char* name : {"submiterror", "submiterrorok"})
        window->FindChild(name, -1)->RemoveFlags(kWinVisible | kWinEnabled);
    m_stub.QueueReply("<hiscore><message>hiscore.error.invalidUsernameOrPassword</message></hiscore>");
    ASSERT_TRUE(Lua("SubmitToServer( 'typed', 'acc', 'bad', true, false )"));
    ASSERT_TRUE(Until([&] { return Shown(window, "submiterror"); })) << Log();
    // The string table has no entry for this text, and it appears just as the server sent it.
    EXPECT_EQ(TextOf(window, "submiterror"), "hiscore.error.invalidUsernameOrPassword");
    EXPECT_FALSE(Shown(window, "submitconnect"));
    EXPECT_TRUE(Shown(window, "submiterrorok"));
    // The call asked for the account to be remembered, but a refused submission stores nothing.
    EXPECT_FALSE(Settings()->GetHiscores()->GetRememberedAccount(nullptr, nullptr));
    EXPECT_EQ(Global("gIsOpen"), "true");

    // Nothing sent: what stopped it shows at once, from the string table, and no request goes out.
    m_stub.Clear();
    // The accented name is split in two literals because a hex escape takes in every hex digit
    // that follows: written in one piece, the final "e" would become part of the escape before it.
    const struct
    {
        const char* call;
        const char* text;
    } unsent[] = {
        // Medals only, and the player has none.
        {"SubmitToServer( 'typed', '', '', false, true )", "Nothing new to send"},
        {"SubmitToServer( 'Ren\xC3\xA9"
         "e', '', '', false, false )",
         "Plain letters only"},
        {"SubmitToServer( 'typed', 'Ren\xC3\xA9"
         "e', 'pw', false, false )",
         "Plain letters only"},
    };
    for (const auto& test : unsent)
    {
        // Hides and blanks the error left by the case before, so each case has to show its own.
        window->FindChild("submiterror", -1)->RemoveFlags(kWinVisible | kWinEnabled);
        WindowCast<TText>(window->FindChild("submiterror", -1))->SetText("");
        ASSERT_TRUE(Lua(test.call));
        EXPECT_TRUE(Shown(window, "submiterror")) << test.call;
        EXPECT_EQ(TextOf(window, "submiterror"), test.text) << test.call;
        // A few frames give a request that was started by mistake time to reach the stub.
        Frames(5);
        EXPECT_TRUE(m_stub.Requests().empty()) << test.call;
        EXPECT_EQ(Global("gIsOpen"), "true");
    }
}

TEST_F(HiscoreWindowTest, WithoutAServiceNothingIsSentAndTheWindowsSaySo)
{
    // Removed before the first start. The steps of Start are repeated here because Start insists
    // on the stub's address.
    std::filesystem::remove(m_root + "/hiscoreserver.txt");
    StartGame();
    Settings()->CreateNewUser("Ann");
    std::ofstream(std::filesystem::path(UserFolder()) / "hiscore.dat", std::ios::binary)
        << MakeHiscoreFile(kSaved);
    RestartGame();
    EXPECT_FALSE(Settings()->GetHiscores()->HasService());
    EXPECT_NE(Log().find("HiScores: no hiscore service is configured"), std::string::npos);

    THiscore* tables = Open<THiscore>("hiscore");
    ASSERT_NE(tables, nullptr);
    Press(tables, "view");
    // The same error state as a failed fetch, though there was no server to ask.
    ASSERT_TRUE(Until([&] { return tables->GetState() == 5; })) << Log();
    EXPECT_EQ(TextOf(tables, "error"), "No hiscore service is configured.");

    // The script opens only one window per run, so the second needs a new start. The tables
    // pointer must not be used after this.
    RestartGame();
    TServerSubmit* submit = Open<TServerSubmit>("submit");
    ASSERT_NE(submit, nullptr);
    ASSERT_TRUE(Lua("SubmitToServer( 'Ann', '', '', false, false )"));
    // Read without running a frame: the refusal comes during the call itself.
    EXPECT_EQ(TextOf(submit, "submiterror"), "No service set up");
    // Covers both windows, since the stub has been listening from the start of the test.
    EXPECT_TRUE(m_stub.Requests().empty());
    // Having no service is noticed before a connection is tried, so no connection error is logged.
    EXPECT_EQ(Log().find("Error creating connection"), std::string::npos) << Log();
}
