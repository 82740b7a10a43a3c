// Window messages and their listeners.
#pragma once

#include "core/base/sharedstring.h"
#include "core/window/classid.h"

namespace TS50
{
class TWindow;

// Message types; the dialog library names them kGeneric, kCloseWindow, ... kUserMessageBase.
enum TMessageType
{
    kMsgGeneric = 0,
    kMsgCloseWindow = 1,
    kMsgDefaultAction = 2,
    kMsgButtonPress = 3,
    kMsgPressAnyKey = 4,
    kMsgQuitNow = 5,
    kMsgModalClosed = 6,
    kMsgTextEditChanged = 7,
    kMsgCommandOnly = 8,
    kMsgSliderValChanged = 9,
    kMsgSliderMouseUp = 10,
    kMsgSliderPageUp = 11,
    kMsgSliderPageDown = 12,
    kMsgUserMessageBase = 1000,
};

// Tells windows and dialog scripts that something happened. Whoever holds a message owns it: its
// maker, then the manager's queue, then the handler chain, finally the window script.
class TMessage
{
public:
    TMessage(int type, const TSharedString& text, TWindow* target);
    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsInstanceOf(TClassId id) const { return IsKindOf(id); }
    virtual ~TMessage();

    static TClassId ClassId();

    // The message that listeners and focus children see: the message itself, or for a message carried
    // for Lua the Lua-side message it wraps.
    virtual TMessage* GetWrapped() { return this; }

    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    const TSharedString& GetText() const { return m_text; }
    void SetText(const TSharedString& text) { m_text = text; }
    TWindow* GetTarget() const { return m_target; }
    void SetTarget(TWindow* target) { m_target = target; }

private:
    int m_type;
    TSharedString m_text;
    TWindow* m_target;
};

// Offered every message without a target before the focus window.
class TMessageListener
{
public:
    virtual ~TMessageListener() = default;
    // True when it consumed the message (the router then deletes it).
    virtual bool OnMessage(TMessage* message) = 0;
};
} // namespace TS50
