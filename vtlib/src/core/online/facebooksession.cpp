// TFacebookSession: creation, the saved per-user record, logout, the request queue and its task.
#include "core/online/facebooksession.h"

#include "core/base/application.h"
#include "core/base/config.h"
#include "core/base/tasklist.h"
#include "core/base/webaddress.h"
#include "core/files/prefsdb.h"
#include "core/files/stringtable.h"
#include "core/files/xmlnode.h"
#include "core/online/facebookinterface.h"
#include "core/script/luabind.h"

#include <algorithm>
#include <cstring>

namespace TSFacebook
{
using namespace TS50;

namespace
{
// Creates and holds the process-wide session, keeps its identity fields in step with the
// preferences record, and sends REST requests one after another. Get builds the object on demand,
// and the constructor starts a repeating task that calls StepQueue. AddRequest sends at once only
// when the queue was empty; after that, StepQueue retires a finished front and sends its
// successor. Changing the user or logging out cancels queued requests before touching the
// identity, because they belong to the former one.
TFacebookSession* g_session = nullptr;

constexpr const char* kDefaultApiHost = "https://api.socialnetwork.example";
constexpr const char* kDefaultWebHost = "https://www.socialnetwork.example";
constexpr int kQueuePeriodMs = 50;

// A host setting as scheme and host: https unless it names http itself; anything else is refused.
TSharedString HostSetting(const char* key, const char* fallback)
{
    // An unset host arrives here as an empty string and takes the fallback. The order of the next
    // steps matters: the scheme goes in first, then the trailing slashes go, and the result is
    // checked last.
    std::string host = GetConfig(key, "").CStr();
    if (host.empty())
        host = fallback;
    if (host.find("://") == std::string::npos)
        host = "https://" + host;
    // Callers append paths that begin with "/", so a slash left here would be doubled.
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    if (!IsWebAddress(host + "/"))
        host = fallback;
    return TSharedString(host.c_str());
}

// The text after the marker up to the stop character (to the end without one); false when not found.
bool ValueAfter(const std::string& text, const char* marker, std::string& value)
{
    // The value receives the whole rest of the text, and callers cut it at their own end
    // character. It is left untouched when the marker is missing.
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return false;
    value = text.substr(at + std::strlen(marker));
    return true;
}
} // namespace

// The session pointer is borrowed; the session's destructor takes the task off the application's
// list before the session is gone.
TFacebookAnimTask::TFacebookAnimTask(TFacebookSession* session) : m_session(session)
{
    Schedule(kQueuePeriodMs, kScheduleFromRunTime);
}

bool TFacebookAnimTask::Animate()
{
    m_session->StepQueue();
    return true;
}

TFBR_Logout::TFBR_Logout()
{
    m_params["method"] = "Auth.expireSession";
    // The key is copied while the request is being built, so the request must be created before
    // the session clears its key.
    m_params["session_key"] = TFacebookSession::Get()->GetSessionKey();
}

// The body is empty because only the function's address matters: it is the class id that IsKindOf
// compares.
void TFBR_Logout::ClassId() {}

bool TFBR_Logout::IsKindOf(TClassId id) const
{
    return id == &TFBR_Logout::ClassId || TFacebookRequest::IsKindOf(id);
}

TFacebookSession* TFacebookSession::Get()
{
    // g_session is set only once the constructor has returned, so constructor code must not call
    // Get, which would start building another session.
    if (!g_session)
        g_session = new TFacebookSession();
    return g_session;
}

TFacebookSession* TFacebookSession::Peek()
{
    return g_session;
}

void TFacebookSession::Destroy()
{
    delete g_session;
    g_session = nullptr;
}

TFacebookSession::TFacebookSession()
{
    if (IApplication* app = GetApplication())
        if (TStringTable* strings = app->GetStringTable())
        {
            strings->LoadFile("facebook/common/facebook_common_strings.xml");
            strings->LoadFile("facebook/game/facebook_game_strings.xml");
        }
    RegisterLoginGlobals();
    m_task = new TFacebookAnimTask(this);
    // Without an application the task stays with the session and nothing steps the queue by
    // itself; the flag tells the destructor who has to delete the task.
    if (IApplication* app = GetApplication())
    {
        app->AddTask(m_task);
        m_taskAdded = true;
    }
}

TFacebookSession::~TFacebookSession()
{
    CancelAllRequests();
    m_kept.clear();
    if (!m_taskAdded)
        delete m_task;
    else if (IApplication* app = GetApplication())
    {
        // The list owns the task while it holds it; an application that went first took it along.
        if (app->GetTaskList() && app->GetTaskList()->Remove(m_task))
            delete m_task;
    }
    m_task = nullptr;
    m_loginBrowser.reset();
    // The Lua globals were bound to this object's address and must not outlive it.
    ReleaseLuaBindings(this);
}

void TFacebookSession::Init(const TSharedString& appId, const TSharedString& apiKey, TPrefsDB* prefs)
{
    m_appId = appId;
    m_apiKey = apiKey;
    m_prefs = prefs;
    m_initialised = true;
    RegisterSocialInterface();
    // The user index may have been set before there was a store; the record skipped then is read
    // now. m_prefs has to be assigned first, since LoadSession reads through it.
    if (m_userIndex >= 0)
        LoadSession();
}

void TFacebookSession::SetUserIndex(int index)
{
    CancelAllRequests();
    m_userIndex = index;
    // Without a store only the index is remembered, and Init loads the record later.
    if (m_prefs)
        LoadSession();
}

TSharedString TFacebookSession::GetRestEndpoint()
{
    return HostSetting("facebookapihost", kDefaultApiHost) + "/restserver.php";
}

TSharedString TFacebookSession::GetWebHost()
{
    return HostSetting("facebookwebhost", kDefaultWebHost);
}

TSharedString TFacebookSession::GetLoginUrl(const TSharedString& apiKey)
{
    const TSharedString web = GetWebHost();
    // The success and failure pages sit on the same host as the login page, so one setting moves
    // all three.
    return web + "/login.php?api_key=" + apiKey + "&connect_display=popup&v=1.0&next=" + web +
           "/connect/login_success.html&cancel_url=" + web +
           "/connect/login_failure.html&fbconnect=true&return_session=true"
           "&req_perms=publish_stream,offline_access,read_stream";
}

TSharedString TFacebookSession::DecodeLoginUrl(const TSharedString& url)
{
    static const struct
    {
        const char* code;
        char value;
    } kEscapes[] = {{"20", ' '}, {"22", '"'}, {"23", '#'}, {"24", '$'}, {"25", '%'}, {"26", '&'},
                    {"2B", '+'}, {"2C", ','}, {"2F", '/'}, {"3A", ':'}, {"3B", ';'}, {"3C", '<'},
                    {"3D", '='}, {"3E", '>'}, {"3F", '?'}, {"40", '@'}, {"5B", '['}, {"5C", '\\'},
                    {"5D", ']'}, {"5E", '^'}, {"60", '`'}, {"7B", '{'}, {"7C", '|'}, {"7D", '}'}};
    const std::string text = url.CStr();
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char* decoded = nullptr;
        // Both characters after the percent sign must exist. Unknown or lower-case escapes pass
        // through unchanged, and decoded output is not scanned again: "%2522" becomes "%22", not a
        // quote.
        if (text[i] == '%' && i + 2 < text.size())
            for (const auto& escape : kEscapes)
                if (text.compare(i + 1, 2, escape.code) == 0)
                    decoded = &escape.value;
        if (decoded)
        {
            out += *decoded;
            i += 2;
        }
        else
            out += text[i];
    }
    return TSharedString(out.c_str());
}

void TFacebookSession::TakeSessionFromUrl(const TSharedString& url)
{
    const std::string text = DecodeLoginUrl(url).CStr();
    std::string value;
    if (ValueAfter(text, "\"session_key\":\"", value))
        m_sessionKey = TSharedString(value.substr(0, value.find('"')).c_str());
    if (ValueAfter(text, "\"secret\":\"", value))
        m_sessionSecret = TSharedString(value.substr(0, value.find('"')).c_str());
    // The id may be quoted or bare. From "123","x" the opening quote is dropped and the cut at the
    // next quote leaves 123; from 123,"x" the cut at the quote leaves 123 and a comma, which the
    // next cut removes.
    if (ValueAfter(text, "\"uid\":", value))
    {
        if (!value.empty() && value[0] == '"')
            value.erase(0, 1);
        value = value.substr(0, value.find('"'));
        value = value.substr(0, value.find(','));
        // A bare number that ends the object is followed by its closing brace.
        value = value.substr(0, value.find('}'));
        m_userId = TSharedString(value.c_str());
    }
}

void TFacebookSession::SaveCurrentUser()
{
    if (!m_prefs)
        return;
    TS34::TXmlNode record;
    record.AddChild("userid")->SetValue(m_userId);
    record.AddChild("sessiontoken")->SetValue(m_sessionKey);
    record.AddChild("sessionsecret")->SetValue(m_sessionSecret);
    m_prefs->SetString("facebook", record.ToString(), m_userIndex, false);
}

void TFacebookSession::LoadSession()
{
    TS34::TXmlNode record;
    TS34::ParseXmlString(m_prefs->GetString("facebook", "", m_userIndex), record);
    // All three fields are replaced together, so nothing of the previous user's identity is
    // carried over.
    m_userId = record.GetChildValue("userid");
    m_sessionKey = record.GetChildValue("sessiontoken");
    m_sessionSecret = record.GetChildValue("sessionsecret");
}

void TFacebookSession::LogoutCurrentUser()
{
    // Emptying the queue first makes the logout call its only entry, so AddRequest sends it
    // immediately, while the key and secret are still set.
    CancelAllRequests();
    AddRequest(std::make_shared<TFBR_Logout>(), false);
    m_userId = TSharedString();
    m_sessionKey = TSharedString();
    // The logout call above is already signed; the secret has no use after it.
    m_sessionSecret = TSharedString();
    // Overwriting the stored record keeps a later LoadSession from bringing the old login back.
    if (m_prefs)
        m_prefs->SetString("facebook", "", m_userIndex, false);
}

void TFacebookSession::AddRequest(const TFacebookRequestPtr& request, bool keep)
{
    if (!request)
        return;
    m_queue.push_back(request);
    // A kept request stays reachable through FindRequest after it has left the queue, until
    // RemoveRequest or CancelAllRequests drops it.
    if (keep)
        m_kept.push_back(request);
    // A length of one means the new request is the front. With A in flight, an added B just waits
    // until StepQueue has popped A.
    if (m_queue.size() == 1 && !request->IsSent())
        request->Send();
}

TFacebookRequestPtr TFacebookSession::FindRequest(int id) const
{
    for (const auto& request : m_queue)
        if (request->GetRequestId() == id)
            return request;
    for (const auto& request : m_kept)
        if (request->GetRequestId() == id)
            return request;
    return nullptr;
}

void TFacebookSession::RemoveRequest(int id)
{
    // Noted before erasing, because afterwards the front is already a different request.
    const bool front = !m_queue.empty() && m_queue.front()->GetRequestId() == id;
    for (auto it = m_queue.begin(); it != m_queue.end();)
    {
        if ((*it)->GetRequestId() == id)
        {
            (*it)->Cancel();
            it = m_queue.erase(it);
        }
        else
            ++it;
    }
    m_kept.remove_if([id](const TFacebookRequestPtr& request) { return request->GetRequestId() == id; });
    // StepQueue sends a request only after popping the one before it, so a successor that moves up
    // through removal must be started here.
    if (front && !m_queue.empty() && !m_queue.front()->IsSent())
        m_queue.front()->Send();
}

void TFacebookSession::CancelAllRequests()
{
    // Cancelling runs no code of the requests, so the lists cannot change underneath.
    for (const auto& request : m_queue)
        request->Cancel();
    m_queue.clear();
    // Kept requests need no cancelling of their own: each also went through the queue, so one no
    // longer queued has finished or was cancelled.
    m_kept.clear();
}

void TFacebookSession::StepQueue()
{
    if (m_queue.empty())
        return;
    // Reading the status parses a finished reply: the front stays held until that is done.
    TFacebookRequestPtr front = m_queue.front();
    if (front->GetStatus() == 1)
        return;
    // Handling the reply may itself have removed or cancelled requests, so the front is popped
    // only if it is still the same one.
    if (!m_queue.empty() && m_queue.front() == front)
        m_queue.pop_front();
    if (!m_queue.empty() && !m_queue.front()->IsSent())
        m_queue.front()->Send();
}
} // namespace TSFacebook
