// TFBUI_FriendPicker and TFBUI_ScrollPane: the friend fields for Lua, the choices' container and its
// scroller.
#include "core/online/fbuifriendpicker.h"

#include "core/online/facebooksession.h"
#include "core/script/luabind.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/slider.h"
#include "core/window/windowmanager.h"
#include "core/window/windowscriptlink.h"
#include "core/window/windowstyle.h"

#include <algorithm>

namespace TSFacebook
{
using namespace TS50;

// Offers the results of a friend-list request to Lua and scrolls the choices a script builds from
// them. The picker binds its script functions, finds the request its style names, has a script
// fill the container through those functions, then fits the container and asks the pane to set up
// its scrollbar. The pane looks its children up by name on each use and keeps no scroll position
// of its own: a slider move sets the scroller, and a page step moves the scroller and then brings
// the slider into line.
TWindow* TFBUI_FriendPicker::Create()
{
    return new TFBUI_FriendPicker;
}

TClassId TFBUI_FriendPicker::ClassId()
{
    return MakeClassId(&TFBUI_FriendPicker::Create);
}

bool TFBUI_FriendPicker::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

TFBUI_FriendPicker::~TFBUI_FriendPicker()
{
    // The Lua globals bound in PostChildrenInit call into this window, so they are released before
    // it goes.
    ReleaseLuaBindings(this);
    // The picker takes its request out of the session as it goes. Peek may give no session, and
    // then there is nothing to remove it from.
    if (m_request)
        if (TFacebookSession* session = TFacebookSession::Peek())
            session->RemoveRequest(m_request->GetRequestId());
    m_request.reset();
}

int TFBUI_FriendPicker::NumFriends()
{
    return m_request ? static_cast<int>(m_request->GetResults().size()) : 0;
}

TSharedString TFBUI_FriendPicker::GetField(int index, const TSharedString& field) const
{
    // Valid indexes run from 0 to size - 1. Negative ones are refused before the conversion to
    // size_t, where -1 would become a huge index.
    if (!m_request || index < 0 || index >= static_cast<int>(m_request->GetResults().size()))
        return TSharedString();
    const TFriendRecord& record = m_request->GetResults()[size_t(index)];
    auto found = record.find(field);
    return found == record.end() ? TSharedString() : found->second;
}

TSharedString TFBUI_FriendPicker::LuaGetField(int index, TSharedString field)
{
    // A missing friend or field reaches the script as "", never nil.
    const TSharedString text = GetField(index, field);
    return text.Data() ? text : TSharedString("");
}

void TFBUI_FriendPicker::PostChildrenInit(TWindowStyle& style)
{
    TWindowManager* manager = GetWindowManager();
    TWindowScriptLink* script = manager ? manager->GetWindowScript() : nullptr;
    if (lua_State* L = script ? script->GetLuaState() : nullptr)
    {
        // Bound before any script below needs them. Until m_request is set, a script that asks
        // gets 0 friends and empty fields.
        BindLuaGlobal(L, "Facebook_FriendPicker_NumFriends", this, &TFBUI_FriendPicker::NumFriends);
        BindLuaGlobal(L, "Facebook_FriendPicker_GetField", this, &TFBUI_FriendPicker::LuaGetField);
    }
    TWindow::PostChildrenInit(style);
    const int id = style.GetInt("requestid", 0);
    // Must be set before MakeFriendChoices runs, or the script would count no friends. A null
    // request is allowed: both readers test for it.
    m_request = RequestCast<TFBR_FriendList>(TFacebookSession::Get()->FindRequest(id));
    const TSharedString containerName = style.GetString("container", "");
    const TSharedString paneName = style.GetString("scrollpane", "");
    if (TWindow* container = FindChild(containerName, -1))
    {
        if (manager)
            manager->DoLuaStringInWindow(container, "MakeFriendChoices();");
        // Fitted after the script has added its choices and before the pane compares heights
        // below.
        container->FitToChildren();
    }
    // The pane also measures itself in its own PostChildrenInit, but the choices made above can
    // change the heights, so it is asked again.
    if (TFBUI_ScrollPane* pane = WindowCast<TFBUI_ScrollPane>(FindChild(paneName, -1)))
        pane->UpdateScrollbar();
}

TWindow* TFBUI_ScrollPane::Create()
{
    return new TFBUI_ScrollPane;
}

TClassId TFBUI_ScrollPane::ClassId()
{
    return MakeClassId(&TFBUI_ScrollPane::Create);
}

bool TFBUI_ScrollPane::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TFBUI_ScrollPane::PostChildrenInit(TWindowStyle& style)
{
    // The names are read before UpdateScrollbar, which finds the children by them.
    m_pageAmount = style.GetInt("pagebuttonamount", 1);
    m_scrollbarName = style.GetString("scrollbar", "scrollbar");
    m_scrollerName = style.GetString("scroller", "scroller");
    m_windowName = style.GetString("window", "window");
    TWindow::PostChildrenInit(style);
    UpdateScrollbar();
    if (TModalWindow* modal = GetModalParent())
        modal->SetFocusWindow(this);
}

// Shows the bar only when the scroller is taller than the view, and then puts the slider back to
// its start. With a view of 200, a scroller of 500 shows it and one of 200 hides it. If one of the
// three children is missing, nothing changes.
void TFBUI_ScrollPane::UpdateScrollbar()
{
    TWindow* bar = Find(m_scrollbarName);
    TWindow* scroller = Find(m_scrollerName);
    TWindow* view = Find(m_windowName);
    if (!bar || !scroller || !view)
        return;
    if (view->GetHeight() < scroller->GetHeight())
    {
        bar->AddFlags(kWinVisible);
        if (TSlider* slider = WindowCast<TSlider>(bar))
            slider->SetValue(0.0f, true);
    }
    else
        bar->RemoveFlags(kWinVisible);
}

// Maps the slider's 0 to 1 onto a scroller top of 0 down to -extra. With a view of 200 and a
// scroller of 500, extra is 300, and a value of 0.5 puts the top at -150.
void TFBUI_ScrollPane::ScrollToSlider()
{
    TSlider* slider = WindowCast<TSlider>(Find(m_scrollbarName));
    TWindow* scroller = Find(m_scrollerName);
    TWindow* view = Find(m_windowName);
    if (!slider || !scroller || !view)
        return;
    const int extra = scroller->GetHeight() - view->GetHeight();
    // A scroller no taller than the view stays at the top.
    const int y = extra > 0 ? -static_cast<int>(slider->GetValue() * static_cast<float>(extra)) : 0;
    scroller->SetPosition(scroller->GetRect().left, y);
}

// A positive delta moves the content down, towards its start. With a view of 200, a scroller of
// 500 and a top of -250, a delta of -100 stops at -300 instead of -350.
void TFBUI_ScrollPane::ScrollBy(int delta)
{
    TWindow* scroller = Find(m_scrollerName);
    TWindow* view = Find(m_windowName);
    if (!scroller || !view || view->GetHeight() >= scroller->GetHeight())
        return;
    // Below zero here, because the test above has returned for a scroller that fits; std::clamp
    // needs its bounds in that order.
    const int lowest = view->GetHeight() - scroller->GetHeight();
    const int y = std::clamp(scroller->GetRect().top + delta, lowest, 0);
    scroller->SetPosition(scroller->GetRect().left, y);
    UpdateSliderFromScroller();
}

// The inverse of ScrollToSlider: a top of -150 with 300 to spare gives 0.5. Returning when the
// scroller fits also keeps the divisor above zero.
void TFBUI_ScrollPane::UpdateSliderFromScroller()
{
    TSlider* slider = WindowCast<TSlider>(Find(m_scrollbarName));
    TWindow* scroller = Find(m_scrollerName);
    TWindow* view = Find(m_windowName);
    if (!slider || !scroller || !view || view->GetHeight() >= scroller->GetHeight())
        return;
    const float value = -static_cast<float>(scroller->GetRect().top) /
                        static_cast<float>(scroller->GetHeight() - view->GetHeight());
    slider->SetValue(std::clamp(value, 0.0f, 1.0f), true);
}

// A slider message counts only when its text is this pane's scrollbar name, so other sliders pass
// through. Page up gives a positive step and page down a negative one; both return false even
// though they scroll.
bool TFBUI_ScrollPane::OnMessage(TMessage* message)
{
    switch (message->GetType())
    {
    case kMsgSliderValChanged:
        if (message->GetText() == m_scrollbarName)
        {
            ScrollToSlider();
            return true;
        }
        return false;
    case kMsgSliderPageUp:
        ScrollBy(GetPageAmount());
        return false;
    case kMsgSliderPageDown:
        ScrollBy(-GetPageAmount());
        return false;
    default:
        return false;
    }
}
} // namespace TSFacebook
