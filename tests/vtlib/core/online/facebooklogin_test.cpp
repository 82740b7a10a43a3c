// The login through the embedded browser: the page's address tells success, failure and cancelling.
#include "core/base/config.h"
#include "core/base/tasklist.h"
#include "core/online/facebooksession.h"
#include "core/online/htmlhost.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscriptlink.h"
#include "support/headlessengine.h"
#include "support/httpstub.h"
#include "support/luarunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace TS50;
using namespace TS50::testsupport;
using namespace TSFacebook;

namespace
{
// Drives the login from Lua as the game's scripts do, with a local HTTP stub serving the login
// pages. The fixture starts the engine, points both hosts at the stub and makes a fresh session.
// The tests start a login and poll Facebook_UpdateLogin, where "0" means waiting, "1" success and
// "2" a failed login or none running. The session must be destroyed before the engine stops, since
// its task sits on the application's list.
class FacebookLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The addresses set below come from the stub, so there is no point in going on without it.
        ASSERT_TRUE(m_stub.IsRunning());
        engine.Start();
        engine.app->CreateScreen(800, 600, false, false, 0);
        SetConfig("facebookwebhost", m_stub.Url("").c_str());
        SetConfig("facebookapihost", m_stub.Url("").c_str());
        // The session is one object for the whole process; destroying it first drops what an
        // earlier test left.
        TFacebookSession::Destroy();
        session = TFacebookSession::Get();
        session->Init("1", "0123456789abcdef0123456789abcdef", nullptr);
        // The Lua state is borrowed from the window script and must not be used after the engine
        // stops.
        L = engine.app->GetWindowManager()->GetWindowScript()->GetLuaState();
    }
    void TearDown() override
    {
        // The session goes while the application and its task list still exist.
        TFacebookSession::Destroy();
        SetConfig("facebookwebhost", "");
        SetConfig("facebookapihost", "");
        engine.Stop();
    }
    std::string Lua(const std::string& expression)
    {
        // The value goes through the global named result. A call that returns nothing assigns nil,
        // so the same helper also runs functions without an answer.
        EXPECT_TRUE(engine.app->GetWindowManager()->GetWindowScript()->DoLuaString(
            ("result = " + expression).c_str()));
        return LuaGlobalText(L, "result");
    }
    // Polls like the login dialog until the answer is no longer 0 (at most a few seconds).
    std::string WaitForLogin()
    {
        // The steady clock does not jump with the system time. After ten seconds the last answer,
        // "0", is returned and the caller's comparison fails instead of the test hanging.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string answer = Lua("Facebook_UpdateLogin()");
        while (answer == "0" && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            answer = Lua("Facebook_UpdateLogin()");
        }
        return answer;
    }

    THttpStub m_stub;
    THeadlessEngine engine;
    TFacebookSession* session = nullptr;
    lua_State* L = nullptr;
};
} // namespace

TEST_F(FacebookLoginTest, TheSuccessPageGivesTheSessionAndTheFailurePageAFailure)
{
    // Before a login is started the answer is already "2", so the value alone does not tell a
    // failure from no login.
    EXPECT_EQ(Lua("Facebook_UpdateLogin()"), "2");
    m_stub.ConfigureSocial("0123456789abcdef0123456789abcdef", "s3", true,
                           "{\"session_key\":\"sk-1\",\"uid\":777,\"secret\":\"s3\",\"expires\":0}");
    Lua("Facebook_StartLogin(20, 30)");
    EXPECT_EQ(WaitForLogin(), "1");
    EXPECT_EQ(Lua("Facebook_IsLoggedIn()"), "true");
    EXPECT_EQ(session->GetSessionKey(), "sk-1");
    EXPECT_EQ(session->GetSessionSecret(), "s3");
    EXPECT_EQ(session->GetUserId(), "777");
    // The answer stays "1" after success until Facebook_StopLogin puts it back to "2".
    EXPECT_EQ(Lua("Facebook_UpdateLogin()"), "1");
    const auto requests = m_stub.Requests();
    ASSERT_FALSE(requests.empty());
    // The whole address is compared, so the order of its parameters and the two return pages are
    // part of what is checked.
    EXPECT_EQ(requests[0].path,
              "/login.php?api_key=0123456789abcdef0123456789abcdef&connect_display=popup&v=1.0&next=" +
                  m_stub.Url("/connect/login_success.html") +
                  "&cancel_url=" + m_stub.Url("/connect/login_failure.html") +
                  "&fbconnect=true&return_session=true&req_perms=publish_stream,offline_access,read_stream");
    Lua("Facebook_StopLogin()");
    EXPECT_EQ(Lua("Facebook_UpdateLogin()"), "2");

    m_stub.ConfigureSocial("0123456789abcdef0123456789abcdef", "s3", false);
    // Without the logout the session of the first login would still answer true at the end.
    Lua("Facebook_LogoutCurrentUser()");
    Lua("Facebook_StartLogin(0, 0)");
    EXPECT_EQ(WaitForLogin(), "2");
    EXPECT_EQ(Lua("Facebook_IsLoggedIn()"), "false");
    Lua("Facebook_StopLogin()");
}

TEST_F(FacebookLoginTest, OnlyAnAddressThatStartsWithTheSuccessPageCounts)
{
    // The stub sends the browser to a page whose address holds the success page only in its query.
    // A search anywhere in the address would take it for a success; a match at the start does not.
    m_stub.ConfigureSocial("0123456789abcdef0123456789abcdef", "s3", true, "{}", "elsewhere");
    Lua("Facebook_StartLogin(0, 0)");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Two requests are expected, the login page and the page it leads to. The pause after them
    // gives the browser time to report the second address before the test checks that nothing came
    // of it.
    while (m_stub.Requests().size() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto requests = m_stub.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/connect/elsewhere.html?next=" + m_stub.Url("/connect/login_success.html"));
    // An address that is neither page leaves the login waiting; it does not count as a failure.
    EXPECT_EQ(Lua("Facebook_UpdateLogin()"), "0");
    EXPECT_EQ(Lua("Facebook_IsLoggedIn()"), "false");
    Lua("Facebook_StopLogin()");
}

TEST_F(FacebookLoginTest, TheQueueTaskRunsOnTheApplicationsListEveryFiftyMilliseconds)
{
    TFacebookAnimTask* task = session->GetTask();
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(engine.app->GetTaskList()->Contains(task));
    EXPECT_EQ(task->GetPeriod(), 50);
    // The count is compared with its earlier value, as the application may have tasks of its own
    // on the list.
    const int before = engine.app->GetTaskList()->Count();
    TFacebookSession::Destroy();
    EXPECT_EQ(engine.app->GetTaskList()->Count(), before - 1);
    // A session made again before the next test's engine goes with it cleanly.
    session = TFacebookSession::Get();
}

TEST_F(FacebookLoginTest, ClosingTheGameWindowEndsAWaitingLogin)
{
    // A page that never arrives: the login waits until the window's close request closes it.
    SetConfig("facebookwebhost", "http://127.0.0.1:1");
    Lua("Facebook_StartLogin(0, 0)");
    // The login must be seen waiting first; otherwise the "2" below could come from a login that
    // had already failed.
    EXPECT_EQ(Lua("Facebook_UpdateLogin()"), "0");
    // The close request alone has to end the login: Facebook_StopLogin is not called here.
    CloseAllListeners();
    EXPECT_EQ(Lua("Facebook_UpdateLogin()"), "2");
    EXPECT_EQ(Lua("Facebook_IsLoggedIn()"), "false");
}
