// The game's text-entry field: typing sounds, an initial text cleared on first use, a guarded OK button.
#pragma once

#include "core/base/mersennetwister.h"
#include "core/base/sharedstring.h"
#include "core/compat40/assetmap40.h"
#include "core/window/textedit.h"

// Registered under the engine's type name "TextEdit", so every text field of the dialog scripts is one.
// Style: "clearinitial" (the first click or key empties the field first), "enablewindow" (a window of the
// dialog shown and enabled only while the field holds text, counted as each character is typed or erased
// with Backspace). Each accepted character plays one of four typing sounds, chosen by the field's own
// generator.
class TCustomTextEdit : public TS50::TTextEdit
{
public:
    static constexpr int kTypingSoundCount = 4;

    TCustomTextEdit();
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;
    bool IsInstanceOf(TS50::TClassId id) const override { return IsKindOf(id); }

    void Init(TS50::TWindowStyle& style) override;
    bool OnMouseUp(const TS50::TPoint& point) override;
    bool AcceptChar(int kind, TS50::TCodePoint code) override;

    // The typing sound's name for n in 1..4.
    static TS50::TSharedString TypingSoundName(int n);
    bool IsCleared() const { return m_cleared; }
    const TS50::TSharedString& GetEnableWindow() const { return m_enableWindow; }
    // The number of the last typing sound chosen (1..4), 0 before the first.
    int GetLastSound() const { return m_lastSound; }

private:
    void UpdateEnableWindow(int delta);

    TS40::TAssetMap40 m_sounds;
    TS50::TMersenneTwister m_random;
    bool m_cleared = true;
    TS50::TSharedString m_enableWindow;
    int m_lastSound = 0;
};
