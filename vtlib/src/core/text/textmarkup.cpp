// The text markup: its tags and the font stack they change.
#include "core/text/textmarkup.h"

#include "core/files/textconv.h"

#include <cstdlib>
#include <cstring>

namespace TS50
{
namespace
{

// Decodes UTF-8 into code points and reads the angle-bracket markup in them. ParseTag drives the
// work: ReadTag copies one tag in a normalised form, IsTag and GetAttribute pick it apart, and the
// outcome goes both into the caller's result and into the state that holds for the text after the
// tag. Fonts and alignments nest on bounded stacks, while bold, italic, underline, link and
// outline are single values, so one closing tag ends them however often they were opened.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int LeadingInt(const std::string& value)
{
    // atoi stops at the first character that is no digit, so "12px" reads as 12 and text without a
    // leading number as 0.
    return std::atoi(value.c_str());
}
} // namespace

std::u32string DecodeUtf8(const TSharedString& text)
{
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.CStr());
    const int n = text.ByteLength();
    // Each pass of the loop eats at least one byte, so the byte count is an upper bound for the
    // code points.
    out.reserve(n);
    for (int i = 0; i < n;)
    {
        // The lead byte gives the number of continuation bytes and the top bits of the code. E2 82
        // AC starts as 2 with two to follow, becomes 0x82 and then 0x20AC. A stray continuation
        // byte, or one from F8 up, passes through as its own value.
        const unsigned char c = p[i];
        int extra = 0;
        char32_t code = c;
        if (c >= 0xF0 && c < 0xF8)
            extra = 3, code = c & 0x07;
        else if (c >= 0xE0)
            extra = c < 0xF0 ? 2 : 0, code = c < 0xF0 ? (c & 0x0F) : c;
        else if (c >= 0xC0)
            extra = 1, code = c & 0x1F;
        ++i;
        // A sequence cut short ends at the first byte that is no continuation; that byte then
        // starts the next character.
        for (int k = 0; k < extra && i < n && (p[i] & 0xC0) == 0x80; ++k, ++i)
            code = (code << 6) | (p[i] & 0x3F);
        out.push_back(code);
    }
    return out;
}

// The constructor relies on this to fill m_align, which has no initialiser. The base font goes
// back to its defaults too, so a caller's own base font has to be set after a reset.
void TTextMarkupState::Reset()
{
    for (auto& entry : m_fonts)
        entry = TTextFontEntry();
    m_fontDepth = 0;
    bold = italic = underline = false;
    for (auto& a : m_align)
        a = -1;
    m_alignDepth = 0;
    linkName = TSharedString();
    linkColour = TColor();
    outlineSize = 0.0f;
    outlineColour = TColor();
    track = 0;
}

void TTextMarkupState::SetFontDepth(int depth)
{
    // Only the depth moves, clamped to 0..31; the entries stay, so raising it brings back whatever
    // was last stored there.
    m_fontDepth = depth < 0 ? 0 : (depth >= kStackSize ? kStackSize - 1 : depth);
}

void TTextMarkupState::PushAlign(int value)
{
    // Slot 0 keeps the unset base value, so the first push lands in slot 1.
    if (m_alignDepth < kStackSize - 1)
        ++m_alignDepth;
    m_align[m_alignDepth] = value;
}

void TTextMarkupState::PopAlign()
{
    // A closing tag without an opening one leaves the base in place.
    if (m_alignDepth > 0)
        --m_alignDepth;
}

// Dropping the unquoted spaces joins the name to its first attribute: <FONT Size="12"> comes out
// as <fontsize="12">. IsTag and GetAttribute work on that joined form.
bool TTextMarkupState::ReadTag(const std::u32string& text, int index, std::string& tag, int& length)
{
    tag.clear();
    length = 0;
    const int n = static_cast<int>(text.size());
    if (index < 0 || index >= n || text[index] != U'<')
        return false;
    bool inQuotes = false;
    bool inValue = false;
    // Counts code points, not UTF-8 bytes, and includes the "<".
    int count = 0; // characters of the tag text
    for (int i = index; i < n; ++i)
    {
        const char32_t c = text[i];
        if (c == U'>')
        {
            if (count < kMaxTagLength)
                tag += '>';
            // Measured in the source text, not in the copy, so dropped spaces and cut-off
            // characters are counted and the caller can skip the whole tag.
            length = i - index + 1;
            return true;
        }
        if (count >= kMaxTagLength)
            continue; // the tag text is full; the rest up to ">" is still part of the tag
        if (c == U'"' || c == U'\'')
            inQuotes = !inQuotes;
        if (c == U' ' && !inQuotes)
        {
            // An unquoted space ends the value, so the next attribute name is lower-cased again.
            inValue = false;
            continue;
        }
        if (c == U'=')
            inValue = true;
        char32_t out = c;
        if (!inValue && c >= U'A' && c <= U'Z')
            out = c - U'A' + U'a';
        AppendUtf8(tag, out);
        ++count;
    }
    return false;
}

bool TTextMarkupState::IsTag(const std::string& tag, const char* name)
{
    const std::size_t len = std::strlen(name);
    // A prefix test, because the name may run straight into an attribute.
    return tag.size() > len && tag[0] == '<' && tag.compare(1, len, name) == 0;
}

bool TTextMarkupState::GetAttribute(const std::string& tag, const char* name, std::string& value)
{
    value.clear();
    const std::size_t at = tag.find(name);
    if (at == std::string::npos)
        return false;
    // In <tabpos="40"> the name "pos" is found at 4, so the search for the quote starts at 7,
    // finds it at 8, and the value is the two characters from 9.
    const std::size_t after = at + std::strlen(name);
    std::size_t open = tag.find('"', after);
    if (open == std::string::npos)
        open = tag.find('\'', after);
    if (open == std::string::npos)
        return false;
    std::size_t close = tag.find('"', open + 1);
    if (close == std::string::npos)
        close = tag.find('\'', open + 1);
    if (close == std::string::npos)
        return false;
    value = tag.substr(open + 1, close - open - 1);
    return true;
}

TColor TTextMarkupState::ParseColour(const std::string& value, bool allowAlpha)
{
    std::string hex = (!value.empty() && value[0] == '#') ? value.substr(1) : value;
    // Alpha counts only with exactly eight digits; other lengths are read as six digits and made
    // opaque. "#F80" is no shorthand: it is filled up to F80000, a red of 248.
    const bool withAlpha = allowAlpha && hex.size() == 8;
    const std::size_t digits = withAlpha ? 8 : 6;
    uint32_t bits = 0;
    for (std::size_t i = 0; i < digits; ++i)
    {
        const int d = i < hex.size() ? HexDigit(hex[i]) : -1;
        if (d < 0)
        {
            // A short or damaged value reads like a leading-digit conversion: what was read so far.
            bits <<= 4 * (digits - i);
            break;
        }
        bits = (bits << 4) | static_cast<uint32_t>(d);
    }
    TColor colour;
    if (withAlpha)
        colour.SetBytes((bits >> 24) & 0xFF, (bits >> 16) & 0xFF, (bits >> 8) & 0xFF, bits & 0xFF);
    else
        colour.SetBytes((bits >> 16) & 0xFF, (bits >> 8) & 0xFF, bits & 0xFF, 255);
    return colour;
}

bool TTextMarkupState::ParseTag(const std::u32string& text, int index, TTagResult& result)
{
    result = TTagResult();
    std::string tag;
    int length = 0;
    if (!ReadTag(text, index, tag, length))
        return false;
    result.length = length;
    std::string value;

    using K = TTagResult;
    // Names match as prefixes, so "br" must be tested before "b", or a line break would switch
    // bold on.
    if (IsTag(tag, "br"))
    {
        result.kind = K::kBreak;
        result.endsLine = true;
        if (GetAttribute(tag, "pad", value))
            result.breakPad = LeadingInt(value);
    }
    else if (IsTag(tag, "/p"))
    {
        result.kind = K::kEndParagraph;
        result.endsLine = true;
    }
    else if (IsTag(tag, "a"))
    {
        result.kind = K::kLinkOpen;
        if (GetAttribute(tag, "id", value))
            linkName = TSharedString(value.c_str());
        // Taken once at the opening tag, so a font tag inside the link leaves linkColour alone.
        linkColour = GetAttribute(tag, "color", value) ? ParseColour(value, false) : GetFont().colour;
    }
    else if (IsTag(tag, "/a"))
    {
        result.kind = K::kLinkClose;
        linkName = TSharedString();
        linkColour = GetFont().colour;
    }
    else if (IsTag(tag, "b"))
        result.kind = K::kBold, bold = true;
    else if (IsTag(tag, "/b"))
        result.kind = K::kBoldOff, bold = false;
    else if (IsTag(tag, "i"))
        result.kind = K::kItalic, italic = true;
    else if (IsTag(tag, "/i"))
        result.kind = K::kItalicOff, italic = false;
    else if (IsTag(tag, "u"))
        result.kind = K::kUnderline, underline = true;
    else if (IsTag(tag, "/u"))
        result.kind = K::kUnderlineOff, underline = false;
    else if (IsTag(tag, "cursor"))
        result.kind = K::kCursor;
    else if (IsTag(tag, "center"))
        result.kind = K::kCenter, result.endsLine = true, PushAlign(1);
    else if (IsTag(tag, "/center"))
        result.kind = K::kCenterOff, result.endsLine = true, PopAlign();
    else if (IsTag(tag, "left"))
        result.kind = K::kLeft, result.endsLine = true, PushAlign(0);
    else if (IsTag(tag, "/left"))
        result.kind = K::kLeftOff, result.endsLine = true, PopAlign();
    else if (IsTag(tag, "right"))
        result.kind = K::kRight, result.endsLine = true, PushAlign(2);
    else if (IsTag(tag, "/right"))
        result.kind = K::kRightOff, result.endsLine = true, PopAlign();
    else if (IsTag(tag, "font"))
    {
        result.kind = K::kFont;
        // Starting from the current entry lets a tag that names only a size inherit face and
        // colour.
        TTextFontEntry entry = GetFont();
        if (GetAttribute(tag, "size", value))
            entry.size = LeadingInt(value);
        if (GetAttribute(tag, "color", value))
            entry.colour = ParseColour(value, true);
        if (GetAttribute(tag, "face", value))
            entry.face = TSharedString(value.c_str());
        // A nesting deeper than the stack replaces its top entry.
        if (m_fontDepth < kStackSize - 1)
            ++m_fontDepth;
        m_fonts[m_fontDepth] = entry;
    }
    else if (IsTag(tag, "/font"))
    {
        result.kind = K::kFontOff;
        if (m_fontDepth > 0)
            --m_fontDepth;
    }
    else if (IsTag(tag, "outline"))
    {
        result.kind = K::kOutline;
        if (GetAttribute(tag, "color", value))
            outlineColour = ParseColour(value, false);
        if (GetAttribute(tag, "track", value))
        {
            if (value == "wide")
                track = 1;
            else if (value == "narrow")
                track = 0;
        }
        else
            track = 0;
        outlineSize = GetAttribute(tag, "size", value) ? static_cast<float>(LeadingInt(value)) : 2.0f;
    }
    else if (IsTag(tag, "/outline"))
    {
        result.kind = K::kOutlineOff;
        outlineSize = 0.0f;
        outlineColour = TColor();
        track = 0;
    }
    else if (IsTag(tag, "tab"))
    {
        result.kind = K::kTab;
        result.tabPos = GetAttribute(tag, "pos", value) ? LeadingInt(value) : 0;
    }
    else
        result.kind = K::kUnknown;
    // An unknown tag also answers true, so its length is consumed and it does not show up as text.
    return true;
}
} // namespace TS50
