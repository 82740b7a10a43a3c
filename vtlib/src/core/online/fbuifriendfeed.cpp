// TFBUI_FriendFeed: fetching the feed, cycling its items with fades, and the poster's picture.
#include "core/online/fbuifriendfeed.h"

#include "core/base/webaddress.h"
#include "core/files/fileindex.h"
#include "core/online/facebookinterface.h"
#include "core/online/facebooksession.h"
#include "core/online/fbuiimage.h"
#include "core/online/simplehttp.h"
#include "core/render/renderer.h"
#include "core/script/luabind.h"
#include "core/window/modalwindow.h"
#include "core/window/text.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscriptlink.h"
#include "core/window/windowstyle.h"

#include <algorithm>
#include <string>

namespace TSFacebook
{
using namespace TS50;

namespace
{
// Fetches friends' posts through the session's request queue and shows them in turn, with texts
// and picture fading together. OnTimer drives everything: it follows the login state, waits for
// the feed while m_current is negative, then counts down each item and calls ShowNext. Every
// picture passes through one shared local file, so only one download is held at a time. Stop drops
// the feed, and a later tick starts it again once the session is logged in.
constexpr int kTickMs = 50;
constexpr const char* kPictureFile = "user:friendfeed.jpg";

// Refusals that mean the session is over rather than that something went wrong.
bool IsSilentError(int code)
{
    return code == 102 || code == 200 || code == 612;
}
} // namespace

TWindow* TFBUI_FriendFeed::Create()
{
    return new TFBUI_FriendFeed;
}

TClassId TFBUI_FriendFeed::ClassId()
{
    return MakeClassId(&TFBUI_FriendFeed::Create);
}

bool TFBUI_FriendFeed::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TFBUI_FriendFeed::TFBUI_FriendFeed() = default;

TFBUI_FriendFeed::~TFBUI_FriendFeed()
{
    // The Lua globals hold this window's address, so they are released before its members are torn
    // down.
    ReleaseLuaBindings(this);
    m_download.reset();
    m_request.reset();
    m_picture.reset();
}

TText* TFBUI_FriendFeed::FindText(const char* name)
{
    // Callers must accept null, as a layout may lack the named text.
    return WindowCast<TText>(FindChild(name, -1));
}

void TFBUI_FriendFeed::PostChildrenInit(TWindowStyle& style)
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetWindowScript() : nullptr;
    if (lua_State* L = script ? script->GetLuaState() : nullptr)
    {
        BindLuaGlobal(L, "Facebook_FriendFeed_StopFeed", this, &TFBUI_FriendFeed::Stop);
        BindLuaGlobal(L, "Facebook_FriendFeed_StartFeed", this, &TFBUI_FriendFeed::Start);
        BindLuaGlobal(L, "Facebook_FriendFeed_NumFriends", this, &TFBUI_FriendFeed::NumFriends);
    }
    TWindow::PostChildrenInit(style);
    m_picX = static_cast<float>(style.GetNumber("picx", 0.0));
    m_picY = static_cast<float>(style.GetNumber("picy", 0.0));
    m_picWidth = static_cast<float>(style.GetNumber("picwidth", 0.0));
    m_picHeight = static_cast<float>(style.GetNumber("picheight", 0.0));
    m_nameLines = style.GetInt("nametruncatelines", 0);
    m_titleLines = style.GetInt("titletruncatelines", 0);
    m_commentLines = style.GetInt("commenttruncatelines", 0);
    m_maxFeeds = style.GetInt("maxfeeds", 0);
    m_fanPageId = style.GetString("fanpageid", "");
    // Negative settings are raised to 0 before the cast, because converting a negative
    // floating-point value to unsigned is undefined. A "timer" of 0 moves on to the next item at
    // every tick.
    m_itemTime = static_cast<unsigned>(std::max(0.0, style.GetNumber("timer", 0.0)));
    m_fadeTime = static_cast<unsigned>(std::max(0.0, style.GetNumber("fadetime", 0.0)));
    SetTimer(kTickMs, kScheduleFromRunTime);
    // This comes after the style is read, because Start passes the fan page id and feed limit to
    // the request.
    if (TFacebookSession::Get()->IsLoggedIn())
        Start();
    else
        Stop();
}

void TFBUI_FriendFeed::Start()
{
    // A negative index tells OnTimer that the reply is still awaited.
    m_current = -1;
    RunScriptStatement("Facebook_FriendFeed_Start();");
    m_started = true;
    m_request = std::make_shared<TFBR_FriendFeed>(m_fanPageId, m_maxFeeds);
    // No kept copy is needed in the session, since m_request holds the request after it leaves the
    // queue.
    TFacebookSession::Get()->AddRequest(m_request, false);
}

void TFBUI_FriendFeed::Stop()
{
    m_picture.reset();
    m_download.reset();
    // This gives up only the window's reference; a request still queued is held by the session and
    // runs on.
    m_request.reset();
    RunScriptStatement("Facebook_FriendFeed_Stop();");
    m_started = false;
}

int TFBUI_FriendFeed::NumFriends()
{
    return m_request ? static_cast<int>(m_request->GetResults().size()) : 0;
}

bool TFBUI_FriendFeed::OnTimer()
{
    TFacebookSession* session = TFacebookSession::Get();
    if (!m_started)
    {
        if (session->IsLoggedIn())
            Start();
    }
    else if (!session->IsLoggedIn())
        Stop();
    else if (m_current < 0)
    {
        const int status = m_request ? m_request->GetStatus() : 4;
        if (status == 0)
        {
            RunScriptStatement("Facebook_FriendFeed_Connecting(false);");
            ShowNext();
        }
        else if (status == 2)
        {
            // The error code decides only whether the script hears of the failure; every error
            // reply ends in a logout.
            if (!IsSilentError(m_request->GetErrorCode()))
                RunScriptStatement("Facebook_FriendFeed_Error();");
            session->LogoutCurrentUser();
            Stop();
        }
        else if (status == 3)
        {
            // A network failure is no refusal: the saved login stays.
            RunScriptStatement("Facebook_FriendFeed_Error();");
            Stop();
        }
        else if (status == 4)
        {
            // Cancelled by a logout or a change of user, which has dealt with the session already.
            Stop();
        }
    }
    else
    {
        TModalWindow* modal = GetModalParent();
        const unsigned now =
            modal && modal->GetClock() ? static_cast<unsigned>(modal->GetClock()->GetTime()) : 0;
        // Zero stands for no reading yet, so the first step counts no time instead of the whole
        // clock value.
        if (m_lastTick == 0)
            m_lastTick = now;
        const unsigned elapsed = now - m_lastTick;
        m_lastTick = now;
        // With 120 left and steps of 50 the item goes to 70, then 20, and the third step shows the
        // next one.
        if (elapsed < m_remaining)
            m_remaining -= elapsed;
        else
            ShowNext();
        UpdateFade();
    }

    if (m_download)
    {
        const int status = m_download->GetStatus();
        // Status 0 leaves the transfer running and 1 loads the file; any other result drops it,
        // and the item is shown without a picture.
        if (status != 0)
        {
            if (status == 1)
                m_picture = LoadDownloadedPicture(kPictureFile);
            m_download.reset();
        }
    }
    return true;
}

void TFBUI_FriendFeed::SetTextLimited(TText* window, const TSharedString& text, int lines)
{
    if (!window)
        return;
    window->SetText(text);
    // A limit of 0 or less means no limit.
    if (lines <= 0)
        return;
    std::string words = text.CStr();
    // Each pass drops the last word and measures again: "one two three" becomes "one two...", then
    // "one...". A text without spaces ends as "..." alone, and the emptied string stops the loop
    // even if that does not fit.
    while (window->GetLineCount() > lines && !words.empty())
    {
        const size_t space = words.rfind(' ');
        words = space == std::string::npos ? std::string() : words.substr(0, space);
        window->SetText(TSharedString((words + "...").c_str()));
    }
}

void TFBUI_FriendFeed::ShowNext()
{
    m_picture.reset();
    m_download.reset();
    ++m_current;
    const int count = NumFriends();
    // The index wraps to the start: three items run 0, 1, 2, 0. An empty feed also lands on 0,
    // which ends the waiting state in OnTimer.
    if (m_request && m_current >= count)
        m_current = 0;
    if (count > 0)
    {
        const TFeedRecord& item = m_request->GetResults()[size_t(m_current)];
        SetTextLimited(FindText("friendfeed_friendname"), item.name, m_nameLines);
        SetTextLimited(FindText("friendfeed_friendtitle"), item.caption, m_titleLines);
        SetTextLimited(FindText("friendfeed_friendcomment"), item.message, m_commentLines);
        // Addresses come from the reply: only the web's own schemes are fetched.
        if (item.pictureUrl.NotEmpty() && IsWebAddress(item.pictureUrl.CStr()))
        {
            // All items share this file name, so the previous transfer was dropped above and its
            // file goes before the new one starts.
            RemoveFile(kPictureFile);
            m_download = std::make_unique<TSimpleHttp>();
            m_download->Reset(item.pictureUrl, false, kPictureFile);
            m_download->Start(0);
        }
    }
    m_remaining = m_itemTime;
    // Sets the alpha for the full remaining time right away, so a fading item does not appear at
    // the previous item's alpha.
    UpdateFade();
}

void TFBUI_FriendFeed::UpdateFade()
{
    m_alpha = 1.0f;
    if (m_fadeTime > 0)
    {
        // With an item time of 5000 and a fade time of 1000, 4750 left gives 0.25 on the way in,
        // 3000 gives 1 and 250 gives 0.25 on the way out.
        if (m_remaining < m_fadeTime)
            m_alpha = static_cast<float>(m_remaining) / static_cast<float>(m_fadeTime);
        else if (m_itemTime >= m_fadeTime && m_remaining > m_itemTime - m_fadeTime)
            m_alpha = static_cast<float>(m_itemTime - m_remaining) / static_cast<float>(m_fadeTime);
    }
    for (const char* name : {"friendfeed_friendname", "friendfeed_friendtitle", "friendfeed_friendcomment"})
        if (TText* text = FindText(name))
            text->SetAlpha(m_alpha);
}

void TFBUI_FriendFeed::PostDraw()
{
    if (!m_picture)
        return;
    const float width = static_cast<float>(m_picture->GetWidth());
    const float height = static_cast<float>(m_picture->GetHeight());
    // Guards the divisions below against an empty texture.
    if (width <= 0.0f || height <= 0.0f)
        return;
    TRender2dScope scope(GetFrontRenderer());
    float scale = 1.0f;
    const float sx = m_picWidth / width, sy = m_picHeight / height;
    // Pictures are only shrunk, never enlarged, and keep their proportions: 200 by 100 in a 100 by
    // 100 box gives factors 0.5 and 1, so 0.5 is used.
    if (sx < 1.0f || sy < 1.0f)
        scale = std::min(sx, sy);
    m_picture->DrawAt(m_picX, m_picY, m_alpha, scale, 0.0f, 0);
}
} // namespace TSFacebook
