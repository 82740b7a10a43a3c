// A one-line text entry.
#pragma once

#include "core/base/clock.h"
#include "core/window/text.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50
{
class TTextEdit;
using TTabGroup = std::vector<TTextEdit*>;

// A one-line text entry: the edited text is kept apart from the shown one, which carries the caret
// mark (blinking) and shows typed characters as they are, never as markup.
class TTextEdit : public TText
{
public:
    // What AcceptChar is asked about.
    enum TCharKind
    {
        kTyped = 0,
        kMoveOrDelete = 1,
        kEnter = 2,
        kTab = 3,
        kPaste = 4,
        kRefused = 5,
    };

    TTextEdit();
    ~TTextEdit() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    bool Activate() override;
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;
    bool OnChar(const TSharedString& text) override;
    bool OnKeyDown(int key, int modifiers) override;
    void SetText(const TSharedString& text) override;
    TSharedString GetText() const override;
    // Asked before every edit; games override it to play sounds.
    virtual bool AcceptChar(int kind, TCodePoint code);

    // The factory registered as "TextEdit".
    static TWindow* Create();
    static TClassId ClassId();

    void SetPassword(bool on);
    void SetIgnore(const TSharedString& text) { m_ignore = text; }
    void SetUtf8(bool on) { m_utf8 = on ? 1 : 0; }
    void SetEditable(bool on) { m_editable = on ? 1 : 0; }
    void SetMaxLength(int length) { m_maxLength = length; }
    int GetCaret() const { return m_caret; }
    // The text the window shows now (escaped, with the caret mark when it shows).
    TSharedString GetShownText() const { return TText::GetText(); }
    const std::shared_ptr<TTabGroup>& GetTabGroup() const { return m_tabGroup; }

    void Refresh();
    void JoinTabGroup();
    void LeaveTabGroup();

    // A text shown literally by the markup: "<" and "\" are escaped with a backslash.
    static TSharedString EscapeMarkup(const TSharedString& text);

protected:
    // The clipboard text of the application (empty without one).
    virtual TSharedString ReadClipboard();

private:
    bool HasGlyph(TCodePoint code);
    void Changed();

    int32_t m_maxLength = 10;
    std::shared_ptr<TTabGroup> m_tabGroup;
    TSharedString m_text;
    int32_t m_caret = 0;
    uint8_t m_editable = 1;
    uint8_t m_utf8 = 0;
    uint8_t m_password = 0;
    uint8_t m_caretPhase = 0;
    TSharedString m_ignore;
    TClockPtr m_blinkClock;
    TSharedString m_face;
};
} // namespace TS50
