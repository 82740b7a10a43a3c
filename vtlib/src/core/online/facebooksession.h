// TFacebookSession: the player's identity on the social network, its login, saved record and request queue.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/task.h"
#include "core/online/facebookrequest.h"

#include <list>
#include <memory>

namespace TS50
{
class THTMLHost;
class TPrefsDB;
} // namespace TS50

struct lua_State;

namespace TSFacebook
{
class TFacebookSession;

// Closes and deletes the login page (the page's host lives with the login code).
struct TLoginBrowserDeleter
{
    void operator()(TS50::THTMLHost* host) const;
};

// Advances the session's request queue every 50 ms on the application's task list.
class TFacebookAnimTask : public TS50::TAnimTask
{
public:
    explicit TFacebookAnimTask(TFacebookSession* session);
    bool Animate() override;

private:
    TFacebookSession* m_session;
};

// The logout call; its answer is not looked at.
class TFBR_Logout : public TFacebookRequest
{
public:
    TFBR_Logout();
    static void ClassId();
    const char* GetClassName() const override { return "TFBR_Logout"; }
    bool IsKindOf(TClassId id) const override;
    void OnResponse() override {}
};

// The process-wide session. Created by the first Get (the user settings may come before Init, so it works
// without a preferences store), deleted by Destroy. The session secret signs calls and is stored only in
// the enciphered preferences store; it is never logged, shown or sent.
class TFacebookSession
{
public:
    static TFacebookSession* Get();
    // The session when it exists; never creates one.
    static TFacebookSession* Peek();
    static void Destroy();

    void Init(const TSharedString& appId, const TSharedString& apiKey, TS50::TPrefsDB* prefs);
    void SetUserIndex(int index);
    int GetUserIndex() const { return m_userIndex; }
    bool IsInitialised() const { return m_initialised; }
    TS50::TPrefsDB* GetPrefsDB() const { return m_prefs; }
    // The store is going away: from now on the session works as before Init, without one.
    void ForgetPrefsDB(const TS50::TPrefsDB* prefs)
    {
        if (m_prefs == prefs)
            m_prefs = nullptr;
    }

    TSharedString GetAppId() const { return m_appId; }
    TSharedString GetApiKey() const { return m_apiKey; }
    TSharedString GetUserId() const { return m_userId; }
    TSharedString GetSessionKey() const { return m_sessionKey; }
    TSharedString GetSessionSecret() const { return m_sessionSecret; }

    // The REST endpoint and the web host (scheme and host, no trailing "/"), from the settings
    // "facebookapihost" and "facebookwebhost"; https when a setting names no scheme.
    static TSharedString GetRestEndpoint();
    static TSharedString GetWebHost();
    static TSharedString GetLoginUrl(const TSharedString& apiKey);

    // The login steps, also Lua globals.
    void StartLogin(int x, int y);
    int UpdateLogin();
    void StopLogin();
    bool IsLoggedIn() { return m_sessionKey.NotEmpty(); }
    void SaveCurrentUser();
    void LogoutCurrentUser();
    // Takes the session out of a success address (percent-decoded first); markers not found keep values.
    void TakeSessionFromUrl(const TSharedString& url);
    // Decodes exactly the 24 upper-case escapes of the success address.
    static TSharedString DecodeLoginUrl(const TSharedString& url);

    // The request queue: the front is the one in flight.
    void AddRequest(const TFacebookRequestPtr& request, bool keep);
    TFacebookRequestPtr FindRequest(int id) const;
    void RemoveRequest(int id);
    void CancelAllRequests();
    // One step of the queue task.
    void StepQueue();
    int GetQueueLength() const { return static_cast<int>(m_queue.size()); }
    int GetKeptCount() const { return static_cast<int>(m_kept.size()); }
    TFacebookAnimTask* GetTask() const { return m_task; }

private:
    TFacebookSession();
    ~TFacebookSession();
    void LoadSession();
    void RegisterLoginGlobals();

    TSharedString m_appId;
    TSharedString m_apiKey;
    TSharedString m_userId;
    TSharedString m_sessionKey;
    TSharedString m_sessionSecret;
    std::unique_ptr<TS50::THTMLHost, TLoginBrowserDeleter> m_loginBrowser;
    std::list<TFacebookRequestPtr> m_queue;
    std::list<TFacebookRequestPtr> m_kept;
    TS50::TPrefsDB* m_prefs = nullptr;
    int m_userIndex = -1;
    TFacebookAnimTask* m_task = nullptr; // owned by the application's task list once added there
    bool m_taskAdded = false;
    bool m_initialised = false;
};
} // namespace TSFacebook
