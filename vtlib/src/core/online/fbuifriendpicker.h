// TFBUI_FriendPicker ("FBUI_FriendPicker") and TFBUI_ScrollPane ("FBUI_ScrollPane"): friends offered to Lua,
// and the pane that scrolls the choices the scripts build from them.
#pragma once

#include "core/online/facebookfriendlist.h"
#include "core/window/window.h"

#include <memory>

namespace TSFacebook
{
class TFBUI_FriendPicker : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TClassId ClassId();
    const char* GetClassName() const override { return "TFBUI_FriendPicker"; }
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    ~TFBUI_FriendPicker() override;

    // Style: "requestid", "container" (where "MakeFriendChoices();" builds one choice per friend),
    // "scrollpane".
    void PostChildrenInit(TS50::TWindowStyle& style) override;

    int NumFriends();
    // The field of the friend at index (from 0); empty for an unknown index or field.
    TSharedString GetField(int index, const TSharedString& field) const;
    const std::shared_ptr<TFBR_FriendList>& GetRequest() const { return m_request; }

private:
    TSharedString LuaGetField(int index, TSharedString field);

    std::shared_ptr<TFBR_FriendList> m_request;
};

class TFBUI_ScrollPane : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TClassId ClassId();
    const char* GetClassName() const override { return "TFBUI_ScrollPane"; }
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    virtual int GetPageAmount() const { return m_pageAmount; }

    // Style: "pagebuttonamount", and the names of the children "scrollbar", "scroller" and "window".
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnMessage(TS50::TMessage* message) override;

    void ScrollBy(int delta);
    void ScrollToSlider();
    void UpdateSliderFromScroller();
    void UpdateScrollbar();

private:
    TS50::TWindow* Find(const TSharedString& name) { return FindChild(name, -1); }

    int m_pageAmount = 1;
    TSharedString m_scrollbarName = "scrollbar";
    TSharedString m_scrollerName = "scroller";
    TSharedString m_windowName = "window";
};
} // namespace TSFacebook
