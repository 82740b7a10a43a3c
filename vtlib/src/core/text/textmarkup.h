// The text markup: its tags and the font stack they change.
#pragma once

#include "core/base/color.h"
#include "core/base/sharedstring.h"

#include <cstdint>
#include <string>

namespace TS50
{
// One entry of the markup font stack: face, size in pixels and colour.
struct TTextFontEntry
{
    TSharedString face;
    int32_t size = 16;
    TColor colour = TColor(0, 0, 0, 0);
};

// What a recognised tag asks of the layout pass.
struct TTagResult
{
    enum EKind
    {
        kNone = 0,
        kBreak,
        kEndParagraph,
        kLinkOpen,
        kLinkClose,
        kBold,
        kBoldOff,
        kItalic,
        kItalicOff,
        kUnderline,
        kUnderlineOff,
        kCursor,
        kCenter,
        kCenterOff,
        kLeft,
        kLeftOff,
        kRight,
        kRightOff,
        kFont,
        kFontOff,
        kOutline,
        kOutlineOff,
        kTab,
        kUnknown,
    };
    EKind kind = kNone;
    int length = 0; // characters of the tag, "<" and ">" included
    bool endsLine = false;
    int breakPad = 0; // pixels, "br" only
    int tabPos = -1;  // pixels, "tab" only
};

// The markup state of one layout pass. The font and alignment stacks are bounded: pushes beyond their
// last entry replace the top, pops never go below the base entry.
class TTextMarkupState
{
public:
    static constexpr int kStackSize = 32;
    static constexpr int kMaxTagLength = 128;

    TTextMarkupState() { Reset(); }

    void Reset();

    // Copies the tag starting with "<" at index into tag (lower-cased outside values, unquoted spaces
    // dropped); false when the text ends before its ">". length receives the characters consumed.
    static bool ReadTag(const std::u32string& text, int index, std::string& tag, int& length);
    // Whether the tag text begins with name right after its "<".
    static bool IsTag(const std::string& tag, const char* name);
    // The quoted value of an attribute anywhere in the tag; false when absent or unquoted.
    static bool GetAttribute(const std::string& tag, const char* name, std::string& value);
    // Reads a hexadecimal RRGGBB (or, with allowAlpha, RRGGBBAA) colour with an optional "#".
    static TColor ParseColour(const std::string& value, bool allowAlpha);

    // Recognises a tag at index and applies it to the state; false when no tag starts there (the "<" is
    // then an ordinary character).
    bool ParseTag(const std::u32string& text, int index, TTagResult& result);

    const TTextFontEntry& GetFont() const { return m_fonts[m_fontDepth]; }
    TTextFontEntry& GetBaseFont() { return m_fonts[0]; }
    int GetFontDepth() const { return m_fontDepth; }
    void SetFontDepth(int depth);
    int GetAlignment() const { return m_align[m_alignDepth]; }
    int GetAlignDepth() const { return m_alignDepth; }

    bool bold = false;
    bool italic = false;
    bool underline = false;
    TSharedString linkName;
    TColor linkColour;
    float outlineSize = 0.0f;
    TColor outlineColour;
    int32_t track = 0;

private:
    TTextFontEntry m_fonts[kStackSize];
    int32_t m_fontDepth = 0;
    int32_t m_align[kStackSize];
    int32_t m_alignDepth = 0;

    void PushAlign(int value);
    void PopAlign();
};

// UTF-8 to code points and back, for the layout's character walk.
std::u32string DecodeUtf8(const TSharedString& text);
} // namespace TS50
