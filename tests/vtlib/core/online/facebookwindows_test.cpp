// The social layer's Lua interface and windows, driven by dialog scripts against the local stand-in service.
#include "core/online/facebookinterface.h"
#include "core/online/facebooksession.h"
#include "core/online/fbuifriendfeed.h"
#include "core/online/fbuifriendpicker.h"
#include "core/online/fbuiimage.h"
#include "core/online/fbuiresponse.h"
#include "core/online/imagefb.h"
#include "core/online/socialfxwindow.h"
#include "core/window/slider.h"
#include "core/window/text.h"
#include "socialtestsupport.h"
#include "support/testfolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace TS50;
using namespace TSFacebook;

namespace
{
class FacebookWindowsTest : public TSocialTestBase
{
protected:
    // The base set-up has to come first, because Run needs the Lua state and services that it
    // prepares.
    void SetUp() override
    {
        TSocialTestBase::SetUp();
        // Each callback appends one token ending in a semicolon, so a single string comparison
        // checks which callbacks ran, how often and in what order. For example, a protocol error
        // with code 190 is logged as "protocol190;".
        Run("calls = '' "
            "function OnFBResponseReceived() calls = calls .. 'ok;' end "
            "function OnFBProtocolError(code) calls = calls .. 'protocol' .. code .. ';' end "
            "function OnFBNetworkError() calls = calls .. 'network;' end "
            "function Facebook_FriendFeed_Start() calls = calls .. 'start;' end "
            "function Facebook_FriendFeed_Stop() calls = calls .. 'stop;' end "
            "function Facebook_FriendFeed_Connecting(on) calls = calls .. 'connecting;' end "
            "function Facebook_FriendFeed_Error() calls = calls .. 'error;' end");
    }
    // Searches by name from the root window, so a name should be in use only once at a time.
    // Callers check the result for null before relying on it.
    template <class T> T* Find(const char* name)
    {
        return WindowCast<T>(manager->GetRootWindow()->FindChild(name, -1));
    }
    // Unlinks the window from its parent before handing it to the manager, then runs a frame.
    // Tests use this to see what a window releases when it goes, such as its request or its Lua
    // globals.
    void Destroy(TWindow* window)
    {
        window->GetParent()->RemoveChild(window);
        manager->SafeDestroyWindow(window);
        Frame(20);
    }
    std::string Url(const std::string& path) { return stub.Url(path); }
};

// Builds a reply with two result sets that the feed has to join: actor_id in a post matches uid in
// the friends. The post by 8 is therefore Bramble's, and at 1300000100 it is 100 seconds newer
// than Mossy Fen's. Only friend 7 has a picture address, and only that friend's post has an
// attachment caption, so the two items exercise different fields.
std::string FeedReply(const std::string& pictureHost)
{
    return "<?xml version=\"1.0\"?><Fql_multiquery_response>"
           "<fql_result><name>friends</name><fql_result_set>"
           "<user><uid>7</uid><name>Mossy Fen</name><pic_small>" +
           pictureHost +
           "/pictures/7.jpg</pic_small></user>"
           "<user><uid>8</uid><name>Bramble</name><pic_small></pic_small></user>"
           "</fql_result_set></fql_result>"
           "<fql_result><name>streams</name><fql_result_set>"
           "<stream_post><actor_id>8</actor_id><message>Found a golden lump</message>"
           "<created_time>1300000100</created_time></stream_post>"
           "<stream_post><actor_id>7</actor_id><attachment><caption>Hatched a pet</caption></attachment>"
           "<message>Look!</message><created_time>1300000000</created_time></stream_post>"
           "</fql_result_set></fql_result></Fql_multiquery_response>";
}
} // namespace

TEST_F(FacebookWindowsTest, InitRegistersTheInterfaceOnlyWhenTheSettingIsOn)
{
    for (const char* name :
         {"IsModalWindowOpen", "GetModalWindowTime", "CreateFacebookImage", "Facebook_PostNewsStream",
          "Facebook_PostPhoto", "Facebook_FriendList", "FBPauseAudio", "CommitQueuedSaves",
          "SetGlobalIntPreference", "GetGlobalIntPreference", "Facebook_TriggerMedalPopup",
          "Facebook_SafeMedalName", "Facebook_StartLogin", "Facebook_UpdateLogin", "Facebook_StopLogin",
          "Facebook_IsLoggedIn", "Facebook_SaveCurrentUser", "Facebook_LogoutCurrentUser",
          "Facebook_RemoveRequest"})
    {
        // An unregistered name would give "nil" here rather than a Lua error, so the loop goes on
        // and reports each missing function by its name.
        Run(std::string("t = type(") + name + ")");
        EXPECT_EQ(G("t"), "function") << name;
    }
    // Gathers one result per global so that the checks below can name the failing call. The second
    // argument of GetGlobalIntPreference is the fallback: 'fbtest' was just set to 5 and so
    // ignores the 1, while 'nothing' was never set and gives 9.
    Run("a = IsFacebookEnabled() b = CreateFacebookImage() c = Facebook_SafeMedalName('a-b-c') "
        "SetGlobalIntPreference('fbtest', 5, false) d = GetGlobalIntPreference('fbtest', 1) "
        "e = GetGlobalIntPreference('nothing', 9) PushModal('dlg') Window{ name = 'inner' }() "
        "f = IsModalWindowOpen('inner') g = IsModalWindowOpen('ghost') h = GetModalWindowTime('dlg') "
        "CommitQueuedSaves() FBPauseAudio(true) FBPauseAudio(false)");
    EXPECT_EQ(G("a"), "true");
    EXPECT_EQ(G("b"), "false");
    EXPECT_EQ(G("c"), "a_b_c");
    EXPECT_EQ(G("d"), "5");
    EXPECT_EQ(G("e"), "9");
    EXPECT_EQ(G("f"), "true");
    EXPECT_EQ(G("g"), "false");
    EXPECT_EQ(G("h"), "0");
    // Reads the value through the C++ preferences with -1 as the fallback, which shows that the
    // Lua call wrote to the same store and not to one of its own.
    EXPECT_EQ(prefs->GetInt("fbtest", 0, -1), 5);

    // Off: only the switch itself and the login globals of the session.
    Run("for _, n in ipairs({'IsFacebookEnabled', 'Facebook_PostNewsStream', 'Facebook_UpdateLogin', "
        "'CreateFacebookImage'}) do _G[n] = nil end");
    // The setting has to change before the new session is initialised, since that is when the
    // globals are registered. The session pointer is fetched again because Destroy ends the old
    // object.
    SetConfig("facebook", "0");
    TFacebookSession::Destroy();
    session = TFacebookSession::Get();
    session->Init(kAppId, kApiKey, prefs.get());
    Run("a = IsFacebookEnabled() b = type(Facebook_PostNewsStream) c = Facebook_UpdateLogin() "
        "d = type(CreateFacebookImage)");
    EXPECT_EQ(G("a"), "false");
    EXPECT_EQ(G("b"), "nil");
    // A value of 2 rather than a Lua error shows that the login functions stay callable while the
    // posting and image functions are absent.
    EXPECT_EQ(G("c"), "2");
    EXPECT_EQ(G("d"), "nil");
}

TEST_F(FacebookWindowsTest, MedalPopupPassesTheNameAsALuaString)
{
    // The name holds a quote, a bracket and a call to os.exit, which would end the test run if the
    // name were pasted into Lua source and executed. It has to reach InjectFacebookPost as plain
    // data.
    Run("function InjectFacebookPost(a, b) got = a .. '|' .. b end "
        "Facebook_TriggerMedalPopup(\"it's-gold') os.exit(1) --\")");
    // Only hyphens are changed: "it's-gold" becomes "it's_gold" and the trailing "--" becomes
    // "__", while the quote, brackets and spaces stay as they were.
    EXPECT_EQ(G("got"), "medal_it's_gold') os.exit(1) __|dlg_post_medal");
}

TEST_F(FacebookWindowsTest, ResponseWindowsCallBackOnceEach)
{
    LogIn();
    // The table covers each way a value can be sent: action_links becomes a form field of its own,
    // media goes in as raw JSON, the number 3 becomes the string "3", quotes are escaped, and a
    // nested table is left out. Windows r1 and r2 watch the same request, while 'lost' names an id
    // that does not exist.
    Run("id = Facebook_PostNewsStream('Hello glen', { name = 'The \"Glen\"', action_links = '[{}]', n = 3, "
        "media = '[1]', skipped = {} }) "
        "PushModal('dlg') FBUI_Response{ name = 'r1', requestid = id }() "
        "FBUI_Response{ name = 'r2', requestid = id, removerequest = false }() "
        "FBUI_Response{ name = 'lost', requestid = 99999 }()");
    // The unknown id is reported as a network error first, because there is no reply to wait for.
    // The two watchers of the real request follow with one "ok" each.
    ASSERT_TRUE(PumpUntil([&] { return G("calls") == "network;ok;ok;"; })) << G("calls");
    // Further frames give a window the chance to call back a second time, which the repeated
    // comparison would catch.
    Pump(10);
    EXPECT_EQ(G("calls"), "network;ok;ok;");
    const auto calls = RestCalls();
    // Two windows on one id still cause a single call to the service.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Form("method"), "stream.publish");
    EXPECT_EQ(calls[0].Form("message"), "Hello glen");
    EXPECT_EQ(calls[0].Form("action_links"), "[{}]");
    EXPECT_EQ(calls[0].Form("session_key"), "key42");
    const std::string attachment = calls[0].Form("attachment");
    EXPECT_NE(attachment.find("\"name\":\"The \\\"Glen\\\"\""), std::string::npos) << attachment;
    EXPECT_NE(attachment.find("\"media\":[1]"), std::string::npos) << attachment;
    EXPECT_NE(attachment.find("\"n\":\"3\""), std::string::npos) << attachment;
    EXPECT_EQ(attachment.find("skipped"), std::string::npos);
    EXPECT_EQ(calls[0].signature, "ok");

    // The window that removes its request takes it out of the kept list.
    const int id = std::stoi(G("id"));
    // An answered request is kept until a window releases it. Destroying r1, which leaves
    // removerequest at its default, is what takes it out.
    EXPECT_NE(session->FindRequest(id), nullptr);
    Destroy(Find<TFBUI_Response>("r1"));
    EXPECT_EQ(session->FindRequest(id), nullptr);

    stub.QueueSocialError(190);
    Run("calls = '' id2 = Facebook_PostNewsStream('again', {})");
    Run("FBUI_Response{ name = 'r3', requestid = id2 }()");
    ASSERT_TRUE(PumpUntil([&] { return G("calls") == "protocol190;"; })) << G("calls");
}

TEST_F(FacebookWindowsTest, AWindowRemovingAQueuedRequestSilencesTheOtherWatcher)
{
    LogIn();
    // The stall holds the blocker at the head of the queue, so the post made next is still waiting
    // when its window is destroyed.
    stub.QueueSocialStall(0.5);
    auto blocker = std::make_shared<TFBR_StreamPost>("slow", TFacebookParams{});
    session->AddRequest(blocker, false);
    Run("id = Facebook_PostNewsStream('queued', {}) PushModal('dlg') "
        "FBUI_Response{ name = 'a', requestid = id }() FBUI_Response{ name = 'b', requestid = id }()");
    // The count of 2 includes the stalled request as well as the waiting one.
    EXPECT_EQ(session->GetQueueLength(), 2);
    Destroy(Find<TFBUI_Response>("a"));
    EXPECT_EQ(session->GetQueueLength(), 1);
    Pump(60);
    // Window b gets neither "ok" nor "network". A request removed while being watched ends in
    // silence, unlike an id that was unknown from the start.
    EXPECT_EQ(G("calls"), "");
}

TEST_F(FacebookWindowsTest, FriendPickerOffersTheFriendsAndBuildsTheChoices)
{
    LogIn();
    // The reply includes an element that is not a user, which must not count as a friend, and a
    // user without pic_small, whose field must read as empty.
    stub.QueueSocialReply("<?xml version=\"1.0\"?><Fql_query_response list=\"true\">"
                          "<user><name>Mossy Fen</name><pic_small>http://x/m.jpg</pic_small></user>"
                          "<note>skipped</note><user><name>Bramble</name></user></Fql_query_response>");
    // The fields are given out of order and with 'name' twice, and the query is expected to hold
    // "name,pic_small". The waiting window sets removerequest to false so that the list is still
    // in the session when the picker asks for it.
    Run("id = Facebook_FriendList({ 'pic_small', 'name', 'name' }) PushModal('dlg') "
        "FBUI_Response{ name = 'wait', requestid = id, removerequest = false }()");
    ASSERT_TRUE(PumpUntil([&] { return G("calls") == "ok;"; })) << G("calls");
    EXPECT_EQ(RestCalls().at(0).Form("query"),
              "SELECT name,pic_small FROM user WHERE uid IN (select uid2 FROM friend WHERE uid1=42)");
    // MakeFriendChoices has to be defined before the picker is created, because the picker calls
    // it while being built and places the new windows in the container named 'box'. Friend indexes
    // start at 0.
    Run("function MakeFriendChoices() for i = 0, Facebook_FriendPicker_NumFriends() - 1 do "
        "Text{ name = 'choice' .. i, y = i * 20, w = 120, h = 20, "
        "label = Facebook_FriendPicker_GetField(i, 'name') .. '/' .. Facebook_FriendPicker_GetField(i, "
        "'pic_small') "
        "}() end end "
        "FBUI_FriendPicker{ name = 'picker', requestid = id, container = 'box', scrollpane = 'pane', "
        "  Window{ name = 'box' }, "
        "  FBUI_ScrollPane{ name = 'pane', pagebuttonamount = 30, Slider{ name = 'scrollbar', w = 10, h = "
        "100 }, "
        "    Window{ name = 'window', w = 100, h = 100, Window{ name = 'scroller', w = 100, h = 250 } } } "
        "}() "
        "n = Facebook_FriendPicker_NumFriends() far = Facebook_FriendPicker_GetField(7, 'name') "
        "odd = Facebook_FriendPicker_GetField(0, 'uid')");
    EXPECT_EQ(G("n"), "2");
    // An index beyond the list and a field that was not requested both give an empty string, so a
    // script can join the results without checking for nil.
    EXPECT_EQ(G("far"), "");
    EXPECT_EQ(G("odd"), "");
    TWindow* box = Find<TWindow>("box");
    ASSERT_NE(box, nullptr);
    TText* second = Find<TText>("choice1");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetParent(), box);
    EXPECT_EQ(second->GetText(), "Bramble/");
    EXPECT_EQ(Find<TText>("choice0")->GetText(), "Mossy Fen/http://x/m.jpg");
    // The container grows to fit its choices: the second starts at 20 and is 20 high, which gives
    // 40.
    EXPECT_EQ(box->GetHeight(), 40);

    // The pane scrolls within its range and keeps its slider in step.
    TFBUI_ScrollPane* pane = Find<TFBUI_ScrollPane>("pane");
    TWindow* scroller = Find<TWindow>("scroller");
    TSlider* slider = Find<TSlider>("scrollbar");
    ASSERT_TRUE(pane && scroller && slider);
    EXPECT_TRUE(slider->GetFlags() & kWinVisible);
    // The content is 250 high in a view of 100, so its top may lie between 0 and -150. A positive
    // amount moves towards the start, and here it is already there, so nothing changes.
    pane->ScrollBy(pane->GetPageAmount());
    EXPECT_EQ(scroller->GetRect().top, 0);
    pane->ScrollBy(-30);
    EXPECT_EQ(scroller->GetRect().top, -30);
    // The slider holds the scrolled share of the range: 30 of 150 is 0.2.
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.2f);
    pane->ScrollBy(-1000);
    // A request far beyond the end is limited to 100 - 250 = -150.
    EXPECT_EQ(scroller->GetRect().top, -150);
    slider->SetValue(0.5f, true);
    // The slider's message is handed to the pane directly. The pane then reads the slider's value,
    // and half of the 150 range puts the top at -75.
    TMessage moved(kMsgSliderValChanged, "scrollbar", nullptr);
    EXPECT_TRUE(pane->OnMessage(&moved));
    EXPECT_EQ(scroller->GetRect().top, -75);
    // With content of 50 in a view of 100 there is nothing to scroll, so the slider is hidden and
    // ScrollBy leaves the position alone.
    scroller->SetSize(100, 50);
    pane->UpdateScrollbar();
    EXPECT_FALSE(slider->GetFlags() & kWinVisible);
    pane->ScrollBy(-30);
    EXPECT_EQ(scroller->GetRect().top, -75);

    // Gone with its picker: the request leaves the session and the globals answer nothing.
    const int id = std::stoi(G("id"));
    Destroy(Find<TFBUI_FriendPicker>("picker"));
    EXPECT_EQ(session->FindRequest(id), nullptr);
    Run("gone = Facebook_FriendPicker_NumFriends()");
    // "<nil>" is how G() shows a missing value. It differs from the "0" of an empty list, so it
    // tells that no picker is there.
    EXPECT_EQ(G("gone"), "<nil>");
}

TEST_F(FacebookWindowsTest, FriendFeedShowsNewestFirstFadesAndCycles)
{
    LogIn();
    stub.QueueSocialReply(FeedReply(Url("")));
    // The three Text children carry the fixed names under which the feed fills in friend, title
    // and comment. The timer of 5000 is well above the fadetime of 1000, so an item is fully
    // visible before the next one is due.
    Run("PushModal('dlg') FBUI_FriendFeed{ name = 'feed', timer = 5000, fadetime = 1000, maxfeeds = 5, "
        "picx = 30, picy = 30, picwidth = 50, picheight = 50, commenttruncatelines = 2, "
        "Text{ name = 'friendfeed_friendname', w = 200, h = 20 }, "
        "Text{ name = 'friendfeed_friendtitle', w = 200, h = 20 }, "
        "Text{ name = 'friendfeed_friendcomment', w = 200, h = 60 } }() "
        "n = Facebook_FriendFeed_NumFriends()");
    EXPECT_EQ(G("calls"), "start;");
    // The count is already callable before the reply arrives and gives 0, not nil.
    EXPECT_EQ(G("n"), "0");
    TFBUI_FriendFeed* feed = Find<TFBUI_FriendFeed>("feed");
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return feed->GetCurrent() == 0; }));
    EXPECT_EQ(G("calls"), "start;connecting;");
    const auto calls = RestCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Form("method"), "Fql.multiquery");
    EXPECT_EQ(calls[0].signature, "ok");
    EXPECT_NE(calls[0].Form("queries").find("app_id=424242 and"), std::string::npos);
    Run("n = Facebook_FriendFeed_NumFriends()");
    EXPECT_EQ(G("n"), "2");
    EXPECT_EQ(Find<TText>("friendfeed_friendname")->GetText(), "Bramble");
    EXPECT_EQ(Find<TText>("friendfeed_friendcomment")->GetText(), "Found a golden lump");
    // A new item starts almost transparent. The frames pumped next cover the fade of 1000
    // milliseconds, after which alpha is exactly 1.
    EXPECT_LT(feed->GetAlpha(), 0.1f);
    Pump(60);
    EXPECT_FLOAT_EQ(feed->GetAlpha(), 1.0f);
    // After five seconds the next item, with its picture fetched into the feed's file.
    ASSERT_TRUE(PumpUntil([&] { return feed->GetCurrent() == 1; }));
    EXPECT_EQ(Find<TText>("friendfeed_friendname")->GetText(), "Mossy Fen");
    EXPECT_EQ(Find<TText>("friendfeed_friendtitle")->GetText(), "Hatched a pet");
    // The picture arrives later than the texts because it is a separate download, so it needs a
    // wait of its own.
    ASSERT_TRUE(PumpUntil([&] { return feed->GetPicture() != nullptr; }));
    EXPECT_EQ(feed->GetPicture()->GetWidth(), 8);
    // With two items, the one after index 1 is index 0 again.
    ASSERT_TRUE(PumpUntil([&] { return feed->GetCurrent() == 0; }));

    // Logging out elsewhere stops the feed on its next tick.
    session->LogoutCurrentUser();
    // Clearing the log after the logout leaves only what the next ticks add, so a single "stop;"
    // is expected.
    Run("calls = ''");
    Pump(3);
    EXPECT_EQ(G("calls"), "stop;");
    EXPECT_FALSE(feed->IsStarted());
    Destroy(feed);
    Run("gone = Facebook_FriendFeed_NumFriends()");
    EXPECT_EQ(G("gone"), "<nil>");
}

TEST_F(FacebookWindowsTest, FeedFailuresStopTheFeedAndOnlyARefusalLogsOut)
{
    // Each case states the full callback log and whether the login survives. An expired session
    // stops without the error callback, another refusal calls it first, and both log out. An
    // unreachable service reports an error but keeps the login.
    struct Case
    {
        const char* name;
        int error;    // queued error code, 0: none
        bool offline; // the service is unreachable
        const char* calls;
        bool loggedIn;
    } cases[] = {
        {"session expired", 102, false, "start;stop;", false},
        {"refused", 4, false, "start;error;stop;", false},
        {"network", 0, true, "start;error;stop;", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogIn();
        // Logging in under user index 0 and saving puts a record in the preferences. The check
        // after the failure can then tell an erased record from a kept one.
        session->SetUserIndex(0);
        LogIn();
        session->SaveCurrentUser();
        SetConfig("facebookapihost", c.offline ? "http://127.0.0.1:1" : stub.Url("").c_str());
        if (c.error)
            stub.QueueSocialError(c.error);
        Run("calls = '' PushModal('dlg') FBUI_FriendFeed{ name = 'feed', timer = 1000 }()");
        TFBUI_FriendFeed* feed = Find<TFBUI_FriendFeed>("feed");
        ASSERT_NE(feed, nullptr);
        // The feed starts while the script runs, so this wait cannot succeed before the start and
        // ends only once the failure has been handled.
        ASSERT_TRUE(PumpUntil([&] { return !feed->IsStarted(); }));
        EXPECT_EQ(G("calls"), c.calls);
        EXPECT_EQ(session->IsLoggedIn(), c.loggedIn);
        EXPECT_EQ(prefs->GetString("facebook", "", 0).IsEmpty(), !c.loggedIn);
        // The dialog is closed so that the next case's Find("feed") meets its own window and not
        // this one.
        Run("PopModal()");
        Frame(20);
    }
    // Cancelled by a change of user: the feed only stops, and the other user's record stays.
    SetConfig("facebookapihost", stub.Url("").c_str());
    // The stall keeps the feed's request under way while the user index changes, which is what
    // cancels it.
    stub.QueueSocialStall(0.5);
    Run("calls = '' PushModal('dlg') FBUI_FriendFeed{ name = 'feed2', timer = 1000 }()");
    session->SetUserIndex(0);
    Pump(10);
    // Stopped without an error, then started again for the user now logged in.
    EXPECT_EQ(G("calls").substr(0, 17), "start;stop;start;");
    EXPECT_TRUE(session->IsLoggedIn());
}

TEST_F(FacebookWindowsTest, LongTextsAreCutToTheirLastWordsWithDots)
{
    Run("PushModal('dlg') Text{ name = 't', w = 60, h = 200 }()");
    TText* text = Find<TText>("t");
    ASSERT_NE(text, nullptr);
    const TSharedString words = "one two three four five six seven eight nine ten eleven twelve";
    text->SetText(words);
    const int full = text->GetLineCount();
    // The text has to need more than two lines in a width of 60, or the limit would have nothing
    // to cut.
    ASSERT_GT(full, 2);
    TFBUI_FriendFeed::SetTextLimited(text, words, 2);
    const std::string shown = text->GetText().CStr();
    EXPECT_LE(text->GetLineCount(), 2);
    ASSERT_GT(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    // With the three dots removed, the rest has to be found at position 0 of the original, so the
    // text is cut at its end and not otherwise changed.
    EXPECT_EQ(std::string(words.CStr()).find(shown.substr(0, shown.size() - 3)), 0u);
    // A limit of 0 means no limit: the whole text comes back without dots.
    TFBUI_FriendFeed::SetTextLimited(text, words, 0);
    EXPECT_EQ(text->GetText(), words);
}

TEST_F(FacebookWindowsTest, ImageWindowsDownloadOneAtATimeIntoNumberedFiles)
{
    // The counter is shared by all image windows and is not reset between tests, so the checks are
    // relative to its value here.
    const int first = TFBUI_Image::GetImageCounter();
    Run("PushModal('dlg') FBUI_Image{ name = 'a', w = 40, h = 10, url = '" + Url("/pictures/a.jpg") +
        "' }() "
        "FBUI_Image{ name = 'b', w = 40, h = 10, url = '" +
        Url("/pictures/b.jpg") +
        "' }() "
        "FBUI_Image{ name = 'bad', w = 40, h = 10, url = 'file:///etc/hostname' }()");
    TFBUI_Image* a = Find<TFBUI_Image>("a");
    TFBUI_Image* b = Find<TFBUI_Image>("b");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(PumpUntil([&] { return a->GetPicture() && b->GetPicture(); }));
    // Three windows were made but only two numbers were used: the file: address does not take one.
    EXPECT_EQ(TFBUI_Image::GetImageCounter(), first + 2);
    EXPECT_EQ(a->GetPicture()->GetWidth(), 8);
    EXPECT_EQ(b->GetPicture()->GetHeight(), 4);
    Pump(5);
    EXPECT_EQ(Find<TFBUI_Image>("bad")->GetPicture(), nullptr);
    // The numbered files are temporary: once the pictures are loaded, neither is left in the user
    // folder.
    for (int i = first; i < first + 2; ++i)
        EXPECT_FALSE(std::filesystem::exists(folder.Path("user/facebookimage" + std::to_string(i) + ".jpg")));
    a->Draw();
    // A refresh starts the picture over.
    a->Refresh();
    EXPECT_EQ(a->GetPicture(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return a->GetPicture() != nullptr; }));
    // The refresh downloads under a new number and does not reuse the old one, hence three in
    // total.
    EXPECT_EQ(TFBUI_Image::GetImageCounter(), first + 3);
}

TEST_F(FacebookWindowsTest, StretchedBitmapAndEffectWindowTakeTheirStyles)
{
    // A picture of 8 by 4 in a window of 200 by 100.
    TSimpleHttp http;
    // The picture is fetched straight into the user folder before any window is made, because
    // FBBitmap needs the file when it is created. Status 0 means the transfer is still going on.
    http.Reset(Url("/pictures/p.jpg").c_str(), false, "user:pic.jpg");
    http.Start(0);
    while (http.GetStatus() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    AddFile("fx/glow.lua", "SetNumParticles(20) function Update(s) CreateParticles(1) end");
    Run("PushModal('dlg') FBBitmap{ name = 'bmp', image = 'user:pic.jpg', w = 200, h = 100 }() "
        "FBBitmap{ name = 'bare', image = 'user:pic.jpg' }() "
        "FBFXWindow{ name = 'fx', fx = 'fx/glow.lua', posx = 10, posy = 20, spriteflags = 2 }()");
    TImageFB* bitmap = Find<TImageFB>("bmp");
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bitmap->GetTexture(), nullptr);
    EXPECT_EQ(bitmap->GetTexture()->GetWidth(), 8);
    EXPECT_EQ(bitmap->GetWidth(), 200);
    EXPECT_EQ(bitmap->GetHeight(), 100);
    // Without w and h the window does not take its size from the picture; the width stays 0.
    EXPECT_EQ(Find<TImageFB>("bare")->GetWidth(), 0);
    bitmap->Draw();
    TSFacebook::TFXWindow* fx = Find<TSFacebook::TFXWindow>("fx");
    ASSERT_NE(fx, nullptr);
    ASSERT_NE(fx->GetEffect(), nullptr);
    // The mask tests only the bit set by spriteflags = 2, so other flags in the draw parameters do
    // not matter.
    EXPECT_EQ(fx->GetEffect()->GetDrawParams().flags & 2u, 2u);
    EXPECT_EQ(fx->GetEffect()->GetOffset().x, 10.0f);
    Pump(5);
    EXPECT_NE(fx->GetLastTime(), 0);
}

namespace
{
// Reads a file from the source tree in binary mode, so its bytes arrive unchanged. A file that
// cannot be opened gives an empty string, which the caller has to check.
std::string ReadSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(TS50::testsupport::SourceDir()) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST_F(FacebookWindowsTest, TheSampleSocialPagesBuildPostAndPickFriends)
{
    // The real sample scripts and their effects are copied into the test's files, so a change to
    // those assets can make this test fail.
    for (const char* name :
         {"scripts/facebook/social.lua", "scripts/facebook/socialpage.lua", "scripts/facebook/post.lua",
          "scripts/facebook/friends.lua", "scripts/facebook/login.lua", "fx/hatch.lua", "fx/hatchglint.lua",
          "fx/hatchburst.lua"})
    {
        const std::string text = ReadSourceFile(std::string("assets/") + name);
        ASSERT_FALSE(text.empty()) << name;
        AddFile(name, text);
    }
    // The shared social.lua is read before the page. The page is built ahead of the login below,
    // so its windows have to appear without one.
    Run("ReadFile('scripts/facebook/social.lua') PushModal('page') "
        "ReadFile('scripts/facebook/socialpage.lua')");
    EXPECT_NE(Find<TFBUI_FriendFeed>("socialfeed"), nullptr);
    EXPECT_NE(Find<TText>("friendfeed_friendcomment"), nullptr);
    TSFacebook::TFXWindow* fx = Find<TSFacebook::TFXWindow>("socialfx");
    ASSERT_TRUE(fx && fx->GetEffect());
    EXPECT_EQ(fx->GetEffect()->GetDrawParams().flags & 2u, 2u);
    ASSERT_NE(Find<TImageFB>("socialbackdrop"), nullptr);
    EXPECT_EQ(Find<TImageFB>("socialbackdrop")->GetWidth(), 600);
    Run("PopModal()");

    LogIn();
    // The request id is passed to post.lua through gSocialRequest and the outcome comes back in
    // gSocialOutcome, so the id must be set before the script is read.
    Run("gSocialRequest = Facebook_PostNewsStream('From the glen', { name = 'Glen' }) PushModal('post') "
        "ReadFile('scripts/facebook/post.lua')");
    ASSERT_TRUE(PumpUntil([&] { return G("gSocialOutcome") == "ok"; })) << G("gSocialOutcome");
    EXPECT_NE(Find<TText>("socialstatus"), nullptr);
    Run("PopModal()");

    stub.QueueSocialReply("<?xml version=\"1.0\"?><Fql_query_response>"
                          "<user><name>Mossy Fen</name><pic_small>" +
                          Url("/pictures/m.jpg") +
                          "</pic_small></user>"
                          "<user><name>Bramble</name><pic_small>" +
                          Url("/pictures/b.jpg") +
                          "</pic_small></user>"
                          "</Fql_query_response>");
    // Clearing gSocialOutcome matters: the "ok" left by the post would otherwise end the next wait
    // before the list had arrived.
    Run("gSocialOutcome = nil gSocialRequest = Facebook_FriendList({ 'name', 'pic_small' }) gSocialWaitOnly "
        "= true "
        "PushModal('wait') ReadFile('scripts/facebook/post.lua')");
    ASSERT_TRUE(PumpUntil([&] { return G("gSocialOutcome") == "ok"; })) << G("gSocialOutcome");
    // The waiting dialog asks to close once the list has arrived (its dialog coroutine would pop it).
    Run("PopModal()");
    Pump(2);
    // The friends page works on the list fetched above, so it can be opened only after that
    // request has been answered.
    Run("PushModal('friends') ReadFile('scripts/facebook/friends.lua')");
    ASSERT_NE(Find<TWindow>("friend1"), nullptr);
    TFBUI_Image* picture = Find<TFBUI_Image>("picture1");
    ASSERT_NE(picture, nullptr);
    // Rows count from 0, so picture1 belongs to Bramble, the second user in the reply.
    EXPECT_EQ(picture->GetUrl(), Url("/pictures/b.jpg").c_str());
    ASSERT_TRUE(PumpUntil([&] { return picture->GetPicture() != nullptr; }));
    EXPECT_EQ(Find<TWindow>("friendscroller")->GetHeight(), 84);
}
