// Modal windows: the stack of dialogs, hotkeys and the buttons they press.
#include "core/window/modalwindow.h"

#include "core/base/log.h"
#include "core/window/message.h"
#include "core/window/windowhost.h"
#include "core/window/windowmanager.h"

namespace TS50
{
namespace
{
// Runs a dialog's input and bookkeeping: key presses are matched against a map of hot keys, Enter
// and Escape look for the default and cancel buttons, and close or link messages are handled when
// they arrive. Buttons are reached only through the shared g_buttonOps table, which SetButtonOps
// must fill before a window can count as a button. Focus, modal closing and queued messages go
// through the window manager, and the methods here test for a missing manager first. FindDefault
// and TWindowClearFlags are visitors that WalkChildren drives over a subtree.
TButtonOps g_buttonOps;

bool Contains(const TSharedString& text, const char* part)
{
    return text.Find(part) >= 0;
}

// Removes the first occurrence of a modifier prefix; false when it is absent.
bool StripPrefix(TSharedString& text, const char* prefix)
{
    const int at = text.Find(prefix);
    if (at < 0)
        return false;
    // One call removes one occurrence, wherever it stands in the text, so CanonicalHotKey calls
    // this in a loop.
    text.Erase(at, TSharedString(prefix).Length());
    return true;
}

TSharedString UpperAscii(const TSharedString& one)
{
    const TCodePoint c = one.CharAt(0);
    // Only a to z are changed; digits, punctuation and letters outside ASCII come back as they
    // are.
    if (c >= 'a' && c <= 'z')
        return TSharedString(static_cast<TCodePoint>(c - 'a' + 'A'));
    return one;
}
} // namespace

void SetButtonOps(const TButtonOps& ops)
{
    g_buttonOps = ops;
}

const TButtonOps& GetButtonOps()
{
    return g_buttonOps;
}

bool IsButton(const TWindow* window)
{
    // With no class id registered the answer is false, so callers may pass any window, or null,
    // before a button class exists.
    return window && g_buttonOps.classId && window->IsKindOf(g_buttonOps.classId);
}

TModalWindow::TModalWindow() : m_captured(new TWindowList()), m_tasks(new TTaskList()), m_clock(MakeClock())
{
    SetFlagsDirect(GetFlags() | kWinModal);
}

TModalWindow::~TModalWindow()
{
    // The closing notice goes out first, while the id text can still be read; the message has no
    // target and outlives this window in the manager's queue.
    if (TWindowManager* manager = GetWindowManager())
        manager->QueueMessage(new TMessage(kMsgModalClosed, GetIdText(), nullptr));
    m_tasks.reset();
    m_captured.reset();
    m_hotKeys.clear();
    m_clock.reset();
    m_covering.clear();
    m_focusChild = nullptr;
}

TClassId TModalWindow::ClassId()
{
    return MakeClassId(&TModalWindow::ClassId);
}

const char* TModalWindow::GetClassName() const
{
    return "TModalWindow";
}

bool TModalWindow::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

bool TModalWindow::Activate()
{
    if (m_clock)
        m_clock->Start();
    return true;
}

void TModalWindow::PostChildrenInit(TWindowStyle& style)
{
    // The size is settled from the children before the base class does its own work after their
    // initialisation.
    FitToChildren();
    TWindow::PostChildrenInit(style);
}

void TModalWindow::SetFocusWindow(TWindow* window)
{
    // The child is remembered even when focus can't move yet. Focus passes on at once only if this
    // modal window itself holds it, so setting a focus child in a dialog in the background takes
    // nothing from the active one; OnFocus hands it over later.
    m_focusChild = window;
    TWindowManager* manager = GetWindowManager();
    if (window && manager && manager->GetFocus() == this)
        manager->SetFocus(window);
}

void TModalWindow::AddCapture(TWindow* window)
{
    // Keeping each window in the list at most once lets ReleaseCapture stop at the first match.
    if (window && !IsCaptured(window))
        m_captured->PushBack(window);
}

void TModalWindow::ReleaseCapture(TWindow* window)
{
    if (!m_captured)
        return;
    TWindowList::Iterator it, end;
    m_captured->Begin(it.Out());
    m_captured->End(end.Out());
    for (; it != end; ++it)
    {
        if (*it == window)
        {
            // The flag tells whoever walks the captured list that it has shrunk. It is set only
            // when an entry is really removed.
            m_captureChanged = true;
            m_captured->Erase(it.Data());
            // The loop must end here, because the erased entry's iterator can't be advanced.
            return;
        }
    }
}

bool TModalWindow::IsCaptured(const TWindow* window) const
{
    if (!m_captured)
        return false;
    TWindowList::Iterator it, end;
    m_captured->Begin(it.Out());
    m_captured->End(end.Out());
    for (; it != end; ++it)
        if (*it == window)
            return true;
    return false;
}

void TModalWindow::SetCovering(TWindow* window, bool covers)
{
    if (covers)
        m_covering.insert(window);
    else
        m_covering.erase(window);
    // The opaque flag follows the set: it stays on until the last covering window is taken out,
    // and adding the same window twice still needs only one removal.
    if (m_covering.empty())
        RemoveFlags(kWinOpaque);
    else
        AddFlags(kWinOpaque);
}

// Brings every spelling of a hot key to one map key: modifiers in the order shift, ctrl, alt, then
// the key name. "Control-Shift-a" is lowered, gathers "shift-ctrl-", loses both prefixes from the
// key and ends as "shift-ctrl-A".
TSharedString TModalWindow::CanonicalHotKey(const TSharedString& description)
{
    TSharedString d = description;
    d.MakeLower();
    TSharedString result;
    TSharedString key;
    // A leading "@" skips the modifier parsing and is kept in the result. A lone "@" is an
    // ordinary key, hence the length test.
    if (d.Length() > 1 && d.CharAt(0) == '@')
    {
        result = "@";
        key = d.Substring(1);
    }
    else
    {
        key = d;
        if (Contains(d, "shift-"))
            result.Append("shift-");
        if (Contains(d, "ctrl-") || Contains(d, "control-"))
            result.Append("ctrl-");
        if (Contains(d, "alt-"))
            result.Append("alt-");
        // The work is done in the condition: each pass strips one prefix until none is left, so
        // repeated or oddly ordered modifiers vanish from the key.
        while (StripPrefix(key, "shift-") || StripPrefix(key, "control-") || StripPrefix(key, "ctrl-") ||
               StripPrefix(key, "alt-"))
        {
        }
    }
    // Single characters end in upper case, while longer names keep the lower case from above, so
    // "F1" becomes "f1".
    if (key.Length() == 1)
        result.Append(UpperAscii(key));
    else
        result.Append(key);
    return result;
}

void TModalWindow::RegisterHotKey(const TSharedString& key, const TSharedString& buttonName)
{
    // Registering and looking up must both use the canonical form, or a differently written
    // combination would miss its entry.
    const TSharedString canonical = CanonicalHotKey(key);
    if (buttonName.IsEmpty())
        m_hotKeys.erase(canonical);
    else
        m_hotKeys[canonical] = buttonName;
}

void TModalWindow::PressHotKeyButton(const TSharedString& buttonName)
{
    TWindow* window = FindChild(buttonName, -1);
    if (IsButton(window) && GetButtonOps().click)
        GetButtonOps().click(window);
    else
        LogMessage("ERROR: Hot key button not found. Button:'%s'", buttonName);
}

bool TModalWindow::OnKeyDown(int key, int modifiers)
{
    TWindowHost* host = GetWindowHost();
    const TSharedString name = host ? host->GetKeyName(key) : TSharedString();
    TSharedString combination;
    // The bits are kModShift, kModControl and kModAlt; the extended-key bit is left out, so it
    // doesn't affect the match.
    if (modifiers & 1)
        combination.Append("shift-");
    if (modifiers & 2)
        combination.Append("ctrl-");
    if (modifiers & 4)
        combination.Append("alt-");
    combination.Append(name);

    // The exact combination wins. Only when it is absent is the "@" entry tried, which is looked
    // up without regard to the modifiers held.
    auto it = m_hotKeys.find(CanonicalHotKey(combination));
    if (it == m_hotKeys.end())
        it = m_hotKeys.find(TSharedString("@") + name);
    if (it == m_hotKeys.end())
        return false;
    const TSharedString button = it->second; // the press may change the map
    PressHotKeyButton(button);
    SetSwallowNextChar(true);
    return true;
}

bool TModalWindow::OnChar(const TSharedString& text)
{
    // Empty text gives 0, which is neither Enter (13) nor Escape (27) and so is left to others.
    const TCodePoint c = text.IsEmpty() ? 0 : text.CharAt(0);
    if (c != 13 && c != 27)
        return false;
    FindDefault finder;
    WalkChildren(finder);
    TWindow* button = c == 13 ? finder.m_default : finder.m_cancel;
    bool pressed = false;
    if (button && GetButtonOps().sendPress)
        pressed = GetButtonOps().sendPress(button);
    // With no suitable button, or one that refuses the press, the key becomes a default-action
    // message sent from the focus window, or from this window if nothing has focus. Either way the
    // character counts as handled.
    if (!pressed)
    {
        TWindowManager* manager = GetWindowManager();
        TWindow* from = manager && manager->GetFocus() ? manager->GetFocus() : this;
        from->SendMessage(new TMessage(kMsgDefaultAction, TSharedString(), nullptr));
    }
    return true;
}

bool TModalWindow::OnMessage(TMessage* message)
{
    if (message->GetType() == kMsgCloseWindow)
    {
        // A close request without text isn't handled here; with text, the text is handed to the
        // manager as the result of the modal window.
        if (message->GetText().IsEmpty())
            return false;
        if (TWindowManager* manager = GetWindowManager())
            manager->DoPopModal(message->GetText());
        return true;
    }
    const TSharedString& text = message->GetText();
    // The first five characters are the prefix and the rest is the address. A bare "http=" is
    // consumed without opening anything.
    if (text.Substring(0, 5) == "http=")
    {
        const TSharedString address = text.Substring(5);
        if (address.NotEmpty())
            if (TWindowHost* host = GetWindowHost())
                host->OpenUrl(address);
        return true;
    }
    return false;
}

bool TModalWindow::OnMouseDown(const TPoint&)
{
    TWindowManager* manager = GetWindowManager();
    // The click is consumed only when it brings focus back to the focus child; otherwise it goes
    // on to other handling.
    if (m_focusChild && manager && manager->GetFocus() != m_focusChild)
    {
        manager->SetFocus(m_focusChild);
        return true;
    }
    return false;
}

void TModalWindow::OnFocus(TWindow*)
{
    if (m_focusChild)
        if (TWindowManager* manager = GetWindowManager())
            manager->SetFocus(m_focusChild);
}

bool FindDefault::Visit(TWindow* window)
{
    if (IsButton(window))
    {
        // A button carrying both flags fills both roles, and a later match replaces an earlier
        // one. Disabled or hidden buttons are passed over, and a button's own children aren't
        // searched.
        const uint32_t flags = window->GetFlags();
        if ((flags & kWinDefault) && window->IsEnabledAndVisible())
            m_default = window;
        if ((flags & kWinCancel) && window->IsEnabledAndVisible())
            m_cancel = window;
        return !(m_default && m_cancel);
    }
    window->WalkChildren(*this);
    return true;
}

bool TWindowClearFlags::Visit(TWindow* window)
{
    // The mask names the bits to keep: flags 7 with mask 5 leave 5. To clear a flag, pass its
    // complement.
    window->SetFlags(window->GetFlags() & m_mask);
    if (m_recursive)
        window->WalkChildren(*this);
    return true;
}
} // namespace TS50
