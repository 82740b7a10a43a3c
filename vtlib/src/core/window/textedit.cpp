// A one-line text entry.
#include "core/window/textedit.h"

#include "core/base/application.h"
#include "core/base/task.h"
#include "core/script/luaobjectwrapper.h"
#include "core/text/vectorfont.h"
#include "core/window/message.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

#include <algorithm>

namespace TS50
{
namespace
{
// Holds the typed text and caret position apart from what is drawn. Characters and keys change
// m_text and m_caret, and Refresh then builds the visible string (starred for passwords, escaped,
// with the caret mark while it blinks on) and hands it to TText. AcceptChar is the hook by which a
// derived class can refuse an edit or react to one. Text edits under one modal window share a tab
// group, a vector of raw pointers, so each joins once it has a modal parent and must leave before
// it dies.
constexpr int kBlinkPeriodMs = 800;
// Within each 800 ms period the caret is hidden from 0 to 400 and shown from 401 to 799.
constexpr int kCaretHiddenMs = 400;
// Four ticks per blink period, so Refresh notices each change of phase soon after it is due.
constexpr int kTimerPeriodMs = 200;
constexpr int kVirtualKeyInsert = 45;

// Finds the first other text edit of a modal window's tree that already has a group without the edit.
class TextSpider : public TWindowSpider
{
public:
    explicit TextSpider(TTextEdit* edit) : m_edit(edit) {}
    bool Visit(TWindow* window) override
    {
        if (TTextEdit* other = WindowCast<TTextEdit>(window))
        {
            const std::shared_ptr<TTabGroup>& group = other->GetTabGroup();
            // The edit must not be in the group yet, or JoinTabGroup would list it twice.
            if (other != m_edit && group && std::find(group->begin(), group->end(), m_edit) == group->end())
            {
                m_found = group;
                return false;
            }
            return true; // text edits are not descended into
        }
        window->WalkChildren(*this);
        // WalkChildren returns nothing, so a hit deeper down is passed up through m_found to stop
        // the outer walk as well.
        return !m_found;
    }
    std::shared_ptr<TTabGroup> m_found;

private:
    TTextEdit* m_edit;
};

bool ContainsChar(const TSharedString& text, TCodePoint c)
{
    return text.NotEmpty() && text.FindChar(c) >= 0;
}
} // namespace

// The clock has to run for Refresh to see the blink phase change, and kWinTakesFocus is the flag
// that makes TWindow::DispatchEvent focus the edit on a left click.
TTextEdit::TTextEdit() : m_blinkClock(MakeClock())
{
    m_blinkClock->Start();
    SetFlagsDirect(GetFlags() | kWinTakesFocus);
}

TTextEdit::~TTextEdit()
{
    // The group holds raw pointers, so the other edits would otherwise tab to a deleted window.
    LeaveTabGroup();
}

TWindow* TTextEdit::Create()
{
    return new TTextEdit();
}

TClassId TTextEdit::ClassId()
{
    return MakeClassId(&TTextEdit::Create);
}

const char* TTextEdit::GetClassName() const
{
    return "TTextEdit";
}

bool TTextEdit::IsKindOf(TClassId id) const
{
    return id == ClassId() || TText::IsKindOf(id);
}

bool TTextEdit::Activate()
{
    JoinTabGroup();
    return TText::Activate();
}

// Password mode is set before TText::Init so that the initial label is already shown as stars.
void TTextEdit::Init(TWindowStyle& style)
{
    JoinTabGroup();
    const bool password = style.GetBool("password", false);
    const int length = style.GetInt("length", 10);
    const TSharedString ignore = style.GetString("ignore", "");
    SetUtf8(style.GetBool("utf8", true));
    if (std::unique_ptr<TLuaTable> font = style.GetTable("font"))
        m_face = font->GetStringAt(1, "");
    if (password)
        SetPassword(true);

    // The label is the initial text, never a string-table key.
    TWindowManager* manager = GetWindowManager();
    // SetLabelTranslation returns the previous setting, which is put back after the base Init so
    // that other windows keep it.
    const bool translation = manager ? manager->SetLabelTranslation(false) : false;
    TText::Init(style);
    if (manager)
        manager->SetLabelTranslation(translation);

    m_maxLength = length;
    m_ignore = ignore;
}

void TTextEdit::Draw()
{
    // Joining is retried here for an edit that had no modal parent yet when Init or Activate ran;
    // once joined, the call returns at once.
    JoinTabGroup();
    TText::Draw();
}

bool TTextEdit::OnTimer()
{
    Refresh();
    return true;
}

// Replaces the text and puts the caret behind its last character. Neither the maximum length nor
// the ignored characters are applied, and no change message is queued; callers that want one use
// Changed.
void TTextEdit::SetText(const TSharedString& text)
{
    m_text = text;
    m_caret = m_text.Length();
    Refresh();
}

TSharedString TTextEdit::GetText() const
{
    return m_text;
}

void TTextEdit::SetPassword(bool on)
{
    m_password = on ? 1 : 0;
    Refresh();
}

// Puts a backslash before each character the markup would interpret, so a\b becomes a\\b. The
// result can be longer than the input, so caret positions do not carry over to it.
TSharedString TTextEdit::EscapeMarkup(const TSharedString& text)
{
    TSharedString out;
    const int n = text.Length();
    for (int i = 0; i < n; ++i)
    {
        const TCodePoint c = text.CharAt(i);
        if (c == '<' || c == '\\')
            out.AppendChar('\\');
        out.AppendChar(c);
    }
    return out;
}

void TTextEdit::Refresh()
{
    const int length = m_text.Length();
    // The mask has as many characters as the text, so the caret index fits both.
    const TSharedString shown = m_password ? MakeFilledString(length, '*') : m_text;
    const int caret = std::min(std::max(m_caret, 0), length);

    bool caretShows = false;
    TWindowManager* manager = GetWindowManager();
    if (manager && manager->GetFocus() == this)
    {
        // At clock time 1300 t is 500 and the caret shows; at 900 t is 100 and it is hidden.
        const int t = m_blinkClock->GetTime() % kBlinkPeriodMs;
        const uint8_t phase = t > kCaretHiddenMs ? 1 : 0;
        // The screen is invalidated only when the phase flips, not on each timer tick.
        if (phase != m_caretPhase)
        {
            m_caretPhase = phase;
            manager->Invalidate();
        }
        caretShows = phase && m_editable;
    }
    TSharedString display;
    // Split first, escape afterwards: the caret counts characters of m_text, not added
    // backslashes, and the caret mark itself must stay unescaped to work as markup.
    if (caretShows)
        display = EscapeMarkup(shown.Substring(0, caret)) + "<cursor>" + EscapeMarkup(shown.Substring(caret));
    else
        display = EscapeMarkup(shown);
    // The base version is named explicitly, because the override would store the escaped text in
    // m_text and call Refresh again.
    TText::SetText(display);
}

// Looks in the edit's own font first and then in the default font file. Before a layout exists
// every character passes.
bool TTextEdit::HasGlyph(TCodePoint code)
{
    if (!GetLayout())
        return true;
    // The font the edit draws with: its style's face, or the built-in font when the style names none.
    TFontCache& cache = TFontCache::Get();
    if (TVectorFont* font =
            cache.GetFont(m_face.NotEmpty() ? m_face : TSharedString(TFontCache::kBuiltinFace)))
        if (font->FindGlyph(code) >= 0)
            return true;
    if (TVectorFont* fallback = cache.GetFont(TFontCache::kDefaultFontFile))
        if (fallback->FindGlyph(code) >= 0)
            return true;
    return false;
}

bool TTextEdit::AcceptChar(int kind, TCodePoint code)
{
    switch (kind)
    {
    case kTyped:
        if (m_text.Length() < m_maxLength && HasGlyph(code))
            return true;
        // A refused character is reported through the same virtual method, so an override hears of
        // it as kRefused.
        AcceptChar(kRefused, code);
        return false;
    case kMoveOrDelete:
    case kPaste:
        return true;
    default:
        return false;
    }
}

void TTextEdit::Changed()
{
    // Refresh comes first, so the shown text is up to date when the message is queued.
    Refresh();
    if (TWindowManager* manager = GetWindowManager())
        manager->QueueMessage(new TMessage(kMsgTextEditChanged, GetName(), nullptr));
}

// Handles only the first character of the text. A false result lets DispatchEvent offer the event
// to windows behind the edit and to its parent, which is how Escape gets through.
bool TTextEdit::OnChar(const TSharedString& text)
{
    if (!m_editable || text.IsEmpty())
        return false;
    const TCodePoint c = text.CharAt(0);
    bool handled = false;
    switch (c)
    {
    case 27:
        return false;
    case 13:
        // The base AcceptChar refuses Enter, so it travels on unless an override claims it; it is
        // never inserted into the text.
        handled = AcceptChar(kEnter, c);
        break;
    case 9:
        if (AcceptChar(kTab, c))
        {
            handled = true;
            break;
        }
        if (m_tabGroup && !m_tabGroup->empty())
        {
            const TTabGroup& group = *m_tabGroup;
            const auto at = std::find(group.begin(), group.end(), this);
            const size_t start = at == group.end() ? 0 : static_cast<size_t>(at - group.begin());
            TTextEdit* stop = this;
            // Tries the members after this one and wraps round. With three edits and this one at
            // index 1 the order is 2, 0, 1, so if no other edit is enabled and visible the focus
            // stays here.
            for (size_t step = 1; step <= group.size(); ++step)
            {
                stop = group[(start + step) % group.size()];
                if (stop->IsEnabledAndVisible())
                    break;
            }
            if (TWindowManager* manager = GetWindowManager())
                manager->SetFocus(stop);
        }
        return false;
    case 8:
        if (m_caret == 0)
        {
            handled = AcceptChar(kRefused, c);
        }
        else if (AcceptChar(kMoveOrDelete, c))
        {
            m_text.Erase(m_caret - 1, 1);
            --m_caret;
            handled = true;
        }
        else
        {
            return false;
        }
        break;
    default:
        if (c < 32)
        {
            handled = true;
        }
        else if (c >= 128 && !m_utf8 && !m_password)
        {
            return false;
        }
        else if (ContainsChar(m_ignore, c))
        {
            handled = true;
        }
        else if (AcceptChar(kTyped, c))
        {
            // With "abc" and the caret at 1, typing x gives "axbc" and moves the caret to 2.
            m_text.Insert(m_caret, TSharedString(c));
            ++m_caret;
            handled = true;
        }
        break;
    }
    if (handled)
        Changed();
    return handled;
}

TSharedString TTextEdit::ReadClipboard()
{
    IApplication* app = GetApplication();
    return app ? app->GetClipboardText() : TSharedString();
}

bool TTextEdit::OnKeyDown(int key, int modifiers)
{
    JoinTabGroup();
    // Only the low byte of the key code is compared, here and for the kKey constants below.
    const int k = key & 0xFF;
    const int length = m_text.Length();
    if (k == (kKeyLeft & 0xFF))
    {
        // An arrow at the end of its range still counts as handled; AcceptChar merely hears of the
        // refusal.
        if (m_caret == 0)
            AcceptChar(kRefused, 0);
        else if (AcceptChar(kMoveOrDelete, 0))
        {
            --m_caret;
            Refresh();
        }
        return true;
    }
    if (k == (kKeyRight & 0xFF))
    {
        if (m_caret >= length)
            AcceptChar(kRefused, 0);
        else if (AcceptChar(kMoveOrDelete, 0))
        {
            ++m_caret;
            Refresh();
        }
        return true;
    }
    if (k == (kKeyDelete & 0xFF))
    {
        if (m_caret >= length)
            AcceptChar(kRefused, 0);
        else
        {
            m_text.Erase(m_caret, 1);
            Refresh();
        }
        return true;
    }
    const bool paste =
        (k == 'V' && (modifiers & kModControl)) || k == kVirtualKeyInsert || k == (kKeyPaste & 0xFF);
    if (paste)
    {
        if (!AcceptChar(kPaste, 0))
            return true;
        TSharedString pasted = ReadClipboard();
        // Without UTF-8 mode a clipboard text with any non-ASCII character is rejected whole, not
        // filtered.
        if (pasted.IsEmpty() || !(m_utf8 || pasted.IsAscii()))
            return true;
        // The maximum length counts the clipboard's characters before anything is removed.
        pasted = pasted.Substring(0, m_maxLength);
        TSharedString kept;
        const int n = pasted.Length();
        for (int i = 0; i < n; ++i)
        {
            const TCodePoint c = pasted.CharAt(i);
            if (c >= 32 && !ContainsChar(m_ignore, c))
                kept.AppendChar(c);
        }
        // A paste replaces the whole text instead of inserting at the caret. If no character
        // survives the filter, the edit ends up empty.
        SetText("");
        if (kept.NotEmpty())
        {
            // The answer is not used; the call tells an override once, for the whole paste, that
            // text was entered.
            AcceptChar(kTyped, ' ');
            SetText(kept);
        }
        Changed();
        return true;
    }
    if (k > 'Z')
        return false;
    // Plain keys up to 'Z' are claimed so that they do not act as shortcuts elsewhere while the
    // edit has the focus; their text arrives through OnChar. Combinations with Control, Alt or the
    // extended flag pass on.
    return (modifiers & (kModControl | kModAlt | kModExtended)) == 0;
}

// Does nothing once a group is set or while there is no modal parent, so it can be called
// repeatedly. The order of joining is the order in which Tab visits the edits.
void TTextEdit::JoinTabGroup()
{
    if (m_tabGroup)
        return;
    TModalWindow* modal = GetModalParent();
    if (!modal)
        return;
    // Started here because SetTimer also needs the modal parent, and only once per joining.
    SetTimer(kTimerPeriodMs, kScheduleFromRunTime);
    TextSpider spider(this);
    modal->WalkChildren(spider);
    // The first edit of a modal window finds no group and founds one; later edits share it.
    m_tabGroup = spider.m_found ? spider.m_found : std::make_shared<TTabGroup>();
    m_tabGroup->push_back(this);
}

void TTextEdit::LeaveTabGroup()
{
    if (!m_tabGroup)
        return;
    m_tabGroup->erase(std::remove(m_tabGroup->begin(), m_tabGroup->end(), this), m_tabGroup->end());
    // Dropping the pointer lets the last member free the group and allows a later JoinTabGroup to
    // start afresh.
    m_tabGroup.reset();
}
} // namespace TS50
