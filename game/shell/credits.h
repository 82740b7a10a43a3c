// The credits window: a text file of full-width lines and two-column lines that scrolls up without end.
#pragma once

#include "core/base/color.h"
#include "core/base/sharedstring.h"
#include "core/window/window.h"

#include <memory>

namespace TS50
{
class TTextLayout;
}

// Window type "CreditsWindow". The style names the file ("file"), the font, colours, column geometry, the
// time of one loop ("time", ms) and a pause before scrolling starts ("intropause", ms). A line holding "|"
// is a job title and a name in two columns; bracketed words take the header colour. The text is laid out
// twice with a screen of blank lines after each copy, so its scroll offset can wrap without a seam.
class TCredits : public TS50::TWindow
{
public:
    TCredits();
    ~TCredits() override;
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();
    const char* GetClassName() const override;
    bool IsKindOf(TS50::TClassId id) const override;

    void Init(TS50::TWindowStyle& style) override;
    void Draw() override;
    bool OnTimer() override;

    // Trims blanks and tabs at both ends, turns "[" and "]" into header-colour font tags, appends "\n".
    TS50::TSharedString FormatCreditsLine(const TS50::TSharedString& line) const;
    // The scroll offset in pixels at the time (ms since the first draw); 0 when the style cannot scroll.
    float GetScrollOffset(int elapsedMs) const;

    const TS50::TSharedString& GetHeaderColor() const { return m_headerColor; }
    int GetLoopHeight() const { return m_loopHeight; }
    TS50::TTextLayout* GetLeftLayout() const { return m_left.get(); }
    TS50::TTextLayout* GetRightLayout() const { return m_right.get(); }
    TS50::TTextLayout* GetFullLayout() const { return m_full.get(); }

private:
    std::unique_ptr<TS50::TTextLayout> m_left;
    std::unique_ptr<TS50::TTextLayout> m_right;
    std::unique_ptr<TS50::TTextLayout> m_full;
    int m_startTime = 0;
    int m_loopHeight = 0;
    TS50::TSharedString m_font;
    int m_fontSize = 16;
    int m_columnGap = 0;
    int m_loopTime = 0;
    int m_introPause = 0;
    int m_columnWidth = 0;
    TS50::TColor m_fontColor;
    TS50::TSharedString m_headerColor;
    TS50::TSharedString m_fileName;
};
