// A window script, a preferences store and the local stand-in for the social network, for the social layer's
// tests.
#pragma once

#include "core/base/config.h"
#include "core/files/fileindex.h"
#include "core/files/prefsdb.h"
#include "core/online/facebooksession.h"
#include "support/httpstub.h"
#include "support/programfolder.h"
#include "vtlib/core/window/windowscripttestsupport.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace TS50
{
// The session is one object for the whole process, so each test destroys it and sets it up anew
// against its own server, folder and preferences store.
class TSocialTestBase : public TWindowScriptTestBase
{
protected:
    static constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef";
    static constexpr const char* kAppId = "424242";
    static constexpr const char* kSecret = "sec";

    void SetUp() override
    {
        TWindowScriptTestBase::SetUp();
        ASSERT_TRUE(stub.IsRunning());
        folder.Enter();
        std::filesystem::create_directories(folder.Path("user"));
        SetFolderRoots(folder.Path("user").c_str(), folder.Path("common").c_str(),
                       folder.Path("desk").c_str());
        SetConfig("encryptionkey", "abcdefghiDEE");
        // The server gets the same key and secret as the client side, so it can check what LogIn's
        // session sends.
        stub.ConfigureSocial(kApiKey, kSecret);
        std::string host = stub.Url("");
        // Both hosts lead to the one local server, so API calls and web pages end up in the same
        // request list.
        SetConfig("facebookapihost", host.c_str());
        SetConfig("facebookwebhost", host.c_str());
        SetConfig("facebook", "1");
        prefs = std::make_unique<TPrefsDB>(false);
        // Destroying first makes Get start afresh, with nothing left from an earlier test.
        TSFacebook::TFacebookSession::Destroy();
        session = TSFacebook::TFacebookSession::Get();
        session->Init(kAppId, kApiKey, prefs.get());
    }
    void TearDown() override
    {
        // The session was given a bare pointer to the preferences store, so it has to go before
        // prefs is reset.
        TSFacebook::TFacebookSession::Destroy();
        session = nullptr;
        manager.reset();
        prefs.reset();
        SetConfig("facebook", "0");
        SetConfig("facebookapihost", "");
        SetConfig("facebookwebhost", "");
        SetFolderRoots("", "", "");
        TWindowScriptTestBase::TearDown();
    }

    // Logs in as the stand-in's user 42 with the secret the server checks.
    void LogIn(const char* secret = kSecret)
    {
        // The session travels as JSON inside an address. Passing another secret gives a login that
        // does not match the server's.
        session->TakeSessionFromUrl(
            (std::string("x?session={\"session_key\":\"key42\",\"secret\":\"") + secret + "\",\"uid\":42}")
                .c_str());
    }

    // Frames of 20 ms with the queue's task step, until the test holds or about five seconds passed.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the first frame, so one that already holds costs no
        // frame.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Frame(20);
            session->StepQueue();
            // Network replies take real time, whatever the frame time says; the pause lets them
            // arrive.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Runs a fixed number of frames and checks nothing. To wait for a reply use PumpUntil, because
    // these frames may pass before it arrives.
    void Pump(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Frame(20);
            session->StepQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The REST calls the server saw, in order.
    std::vector<testsupport::THttpStubRequest> RestCalls()
    {
        std::vector<testsupport::THttpStubRequest> calls;
        // The recorded path includes the query, so the script name is searched for and not
        // compared whole.
        for (auto& request : stub.Requests())
            if (request.path.find("/restserver.php") != std::string::npos)
                calls.push_back(request);
        return calls;
    }

    testsupport::THttpStub stub;
    testsupport::TProgramFolder folder;
    std::unique_ptr<TPrefsDB> prefs;
    TSFacebook::TFacebookSession* session = nullptr;
};
} // namespace TS50
