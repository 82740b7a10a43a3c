// Vector fonts over their byte images, and the cache of loaded fonts.
#pragma once

#include "core/base/sharedstring.h"
#include "core/text/vectorfontimage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TS50
{
// A vector font: its byte image kept whole, glyph lookup by binary search of the code table, metrics and
// fit factors. Shape commands are read from the image in place.
class TVectorFont
{
public:
    explicit TVectorFont(std::vector<std::uint8_t> bytes) { m_valid = m_image.Load(std::move(bytes)); }

    // False when the image was refused (a glyph table or offsets beyond its end).
    bool IsValid() const { return m_valid; }

    int GetGlyphCount() const { return m_image.GetGlyphCount(); }
    int FindGlyph(std::uint32_t code) const { return m_image.FindGlyph(code); }
    float GetAdvance(int index) const { return m_image.GetAdvance(index); }
    float GetXMin(int index) const { return m_image.GetXMin(index); }
    float GetXMax(int index) const { return m_image.GetXMax(index); }
    float GetFitFactor(int index) const { return m_image.GetFitFactor(index); }
    TShapeBytes GetShape(int index) const { return m_image.GetShape(index); }
    float GetAscent() const { return m_image.GetAscent(); }
    float GetDescent() const { return m_image.GetDescent(); }
    float GetMargin(bool top) const { return m_image.GetMargin(top); }

    const TVectorFontImage& GetImage() const { return m_image; }

private:
    TVectorFontImage m_image;
    bool m_valid = false;
};

// Fonts by face name, loaded on first use and kept until Clear. A face that names no file falls back to
// "fonts/default.mvec" and then to the built-in font; the face name stays the key, so the fallback is
// remembered for it.
class TFontCache
{
public:
    static constexpr const char* kBuiltinFace = "__DEFAULT";
    static constexpr const char* kDefaultFontFile = "fonts/default.mvec";

    TFontCache() = default;
    TFontCache(const TFontCache&) = delete;
    TFontCache& operator=(const TFontCache&) = delete;

    // The process's cache.
    static TFontCache& Get();

    // The font of that face, or null when its image was refused (logged "Font not found: %s" once, until
    // Clear).
    TVectorFont* GetFont(const TSharedString& face);
    // Frees every font. Text laid out before holds pointers to them and lays itself out again when the
    // generation has moved on.
    void Clear()
    {
        m_fonts.clear();
        ++m_generation;
    }
    int GetGeneration() const { return m_generation; }

    // Files read so far, for tests of the once-only load.
    int GetFileReadCount() const { return m_fileReads; }

private:
    bool ReadFontFile(const TSharedString& name, std::vector<std::uint8_t>& bytes);

    std::map<std::string, std::unique_ptr<TVectorFont>> m_fonts;
    int m_fileReads = 0;
    int m_generation = 0;
};
} // namespace TS50
