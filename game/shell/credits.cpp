// The credits window: reading the credits file into three layouts and scrolling them on the timer.
#include "shell/credits.h"

#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/files/file.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/text/textlayout.h"
#include "core/window/windowmanager.h"
#include "core/window/windowstyle.h"

#include <string>

using namespace TS50;

namespace
{
// Reads a credits file into three texts, two columns and one across the full width, and scrolls
// them together in an endless loop. Init keeps the texts equal in line count and lays each one out
// twice in a row, so that when the offset wraps the view meets an identical copy. Draw turns the
// time since the first drawing into one line offset shared by all three layouts. The timer only
// asks for redraws, so the speed depends on the clock and not on the number of ticks.
constexpr int kLineBufferBytes = 1024;
constexpr int kFrameMs = 16;
// Each next tick a full period after the previous one ran.
constexpr int kEveryPeriod = 1;
constexpr int kCentred = 1;

// Cuts rather than rounds, so 0.5 gives 127. Components are expected to lie between 0 and 1, which
// keeps each at two hex digits.
int ColourByte(float component)
{
    return static_cast<int>(component * 255.0f);
}
} // namespace

TCredits::TCredits() = default;

// Defined here, where the text layout's header is included, because a unique_ptr can destroy only
// a complete type.
TCredits::~TCredits() = default;

TWindow* TCredits::Create()
{
    return new TCredits();
}

TClassId TCredits::ClassId()
{
    return MakeClassId(&TCredits::Create);
}

const char* TCredits::GetClassName() const
{
    return "TCredits";
}

bool TCredits::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

// Trims spaces and tabs at both ends, turns brackets into header colour tags and ends the line.
// With a white header, "  [Music] " becomes "<font color='ffffffff'>Music</font>" and a line
// break. Brackets are replaced one at a time without being paired, so the file has to balance
// them.
TSharedString TCredits::FormatCreditsLine(const TSharedString& line) const
{
    const std::string text = line.CStr();
    size_t begin = 0, end = text.size();
    // A line of nothing but blanks shrinks to zero length here and comes out as a bare line break,
    // which still counts as a line.
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    const std::string open = std::string("<font color='") + m_headerColor.CStr() + "'>";
    std::string out;
    for (size_t i = begin; i < end; ++i)
    {
        if (text[i] == '[')
            out += open;
        else if (text[i] == ']')
            out += "</font>";
        else
            out += text[i];
    }
    out += "\n";
    return TSharedString(out.c_str());
}

void TCredits::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    m_loopTime = style.GetInt("time", 0);
    m_introPause = style.GetInt("intropause", 0);
    m_columnGap = style.GetInt("columngap", 0);
    m_columnWidth = style.GetInt("columnwidth", 0);
    m_font = style.GetString("font", "");
    m_fontSize = static_cast<int>(style.GetNumber("fontsize", 16.0));
    m_fontColor = style.GetColor("fontcolor", TColor(1.0f, 1.0f, 1.0f, 1.0f));
    const TColor header = style.GetColor("headercolor", TColor(1.0f, 1.0f, 1.0f, 1.0f));
    m_headerColor = FormatString("%02x%02x%02x%02x", ColourByte(header.r), ColourByte(header.g),
                                 ColourByte(header.b), ColourByte(header.a));
    m_fileName = style.GetString("file", "");

    // Every line read adds one line to each text, so the columns keep in step with the full width.
    std::string left, right, full;
    // With no file name, or a file that does not open, the texts hold only the blank lines added
    // below.
    if (TFile* file = m_fileName.NotEmpty() ? OpenFile(m_fileName, 0) : nullptr)
    {
        char buffer[kLineBufferBytes];
        for (;;)
        {
            // Emptied before every read, so a read that delivers nothing is recognised by the
            // empty buffer. A blank line in the file still carries its line break and does not end
            // the loop.
            buffer[0] = 0;
            const bool more = FileReadLine(file, buffer, kLineBufferBytes) != nullptr;
            if (buffer[0] == 0)
                break;
            // Only the line break goes; a last line without one, or a piece of a long line, keeps every
            // character.
            std::string line = buffer;
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            // Only the first bar splits the line; a later one stays in the right column's text.
            const size_t bar = line.find('|');
            if (bar != std::string::npos)
            {
                left += FormatCreditsLine(TSharedString(line.substr(0, bar).c_str())).CStr();
                right += FormatCreditsLine(TSharedString(line.substr(bar + 1).c_str())).CStr();
                full += "\n";
            }
            else
            {
                left += "\n";
                right += "\n";
                full += FormatCreditsLine(TSharedString(line.c_str())).CStr();
            }
            // Tested after the line has been added, so text that arrives together with the end of
            // the file is not lost.
            if (!more)
                break;
        }
        FileClose(file);
    }

    // A screen of blank lines between the end of the text and its next copy.
    const unsigned blank =
        m_fontSize > 0 ? static_cast<unsigned>(GetHeight()) / static_cast<unsigned>(m_fontSize) : 0u;
    // A window 480 high with font size 16 gets 30 blank lines.
    for (unsigned i = 0; i < blank; ++i)
    {
        left += "\n";
        right += "\n";
        full += "\n";
    }

    const int height = GetHeight();
    m_left = std::make_unique<TTextLayout>(TSharedString((left + left).c_str()), m_columnWidth, height,
                                           kCentred, m_font, m_fontSize, m_fontColor);
    m_right = std::make_unique<TTextLayout>(TSharedString((right + right).c_str()), m_columnWidth, height,
                                            kCentred, m_font, m_fontSize, m_fontColor);
    m_full =
        std::make_unique<TTextLayout>(TSharedString((full + full).c_str()), m_columnGap + 2 * m_columnWidth,
                                      height, kCentred, m_font, m_fontSize, m_fontColor);
    // The layout holds two copies, so half its height is the distance of one loop. The left text
    // is measured for all three, which relies on their equal line counts.
    m_loopHeight = m_left->GetBounds(1.0f).bottom / 2;
    m_startTime = 0;
    SetTimer(kFrameMs, kEveryPeriod);
}

float TCredits::GetScrollOffset(int elapsedMs) const
{
    // A style without a loop time or font size cannot scroll: the text stands still.
    if (m_loopTime <= 0 || m_fontSize <= 0)
        return 0.0f;
    // The pause comes off once, at the start, and is not repeated on later loops. With a pause of
    // 2000, a loop time of 10000 and a loop height of 500, the offset is 0 at 1500, 250 at 7000
    // and back to 0 at 12000.
    int t = elapsedMs;
    if (t < m_introPause)
        t = 0;
    else
        t -= m_introPause;
    const unsigned wrapped = static_cast<unsigned>(t) % static_cast<unsigned>(m_loopTime);
    return static_cast<float>(wrapped) * static_cast<float>(m_loopHeight) / static_cast<float>(m_loopTime);
}

void TCredits::Draw()
{
    if (!m_left || !m_right || !m_full)
        return;
    // Zero means not started. The clock starts at the first drawing instead of in Init, so time
    // spent before the window appears does not use up the intro pause.
    if (m_startTime == 0)
        m_startTime = GetTimer();
    const float offset = GetScrollOffset(GetTimer() - m_startTime);
    const float line = m_fontSize > 0 ? offset / static_cast<float>(m_fontSize) : 0.0f;

    TRenderer* renderer = GetFrontRenderer();
    if (!renderer)
        return;
    TRender2dScope scope(renderer);
    const int width = GetWidth();
    const int half = static_cast<int>(static_cast<unsigned>(width) / 2u);
    // The rectangles reach one font size above the window and two below it, so lines come and go
    // beyond the visible edges.
    const int top = -m_fontSize;
    const int bottom = GetHeight() + 2 * m_fontSize;
    // For a width of 640 and a gap of 20, the left column spans 20 to 310, the right 330 to 620
    // and the full text 20 to 620.
    const TRect rects[3] = {TRect(m_columnGap, top, half - m_columnGap / 2, bottom),
                            TRect(half + m_columnGap / 2, top, width - m_columnGap, bottom),
                            TRect(m_columnGap, top, width - m_columnGap, bottom)};
    TTextLayout* layouts[3] = {m_left.get(), m_right.get(), m_full.get()};
    for (int i = 0; i < 3; ++i)
    {
        layouts[i]->SetFirstShownLine(line);
        DrawTextLayout(layouts[i], rects[i], 1.0f, 1.0f);
    }
}

bool TCredits::OnTimer()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->Invalidate();
    return true;
}
