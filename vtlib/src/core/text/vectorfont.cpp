// Vector fonts over their byte images, and the cache of loaded fonts.
#include "core/text/vectorfont.h"

#include "core/base/log.h"
#include "core/files/file.h"
#include "core/text/builtinfont.h"

namespace TS50
{
namespace
{
// Fonts are small; anything larger is no font.
constexpr uint32_t kMaxFontFileBytes = 64u << 20;
} // namespace

TFontCache& TFontCache::Get()
{
    static TFontCache cache;
    return cache;
}

bool TFontCache::ReadFontFile(const TSharedString& name, std::vector<std::uint8_t>& bytes)
{
    std::string data;
    if (!ReadWholeFile(name, data, kMaxFontFileBytes))
        return false;
    ++m_fileReads;
    bytes.assign(data.begin(), data.end());
    return true;
}

TVectorFont* TFontCache::GetFont(const TSharedString& face)
{
    const std::string key(face.CStr());
    auto found = m_fonts.find(key);
    if (found != m_fonts.end())
        return found->second.get();

    std::vector<std::uint8_t> bytes;
    const bool builtin = face == kBuiltinFace;
    if (builtin || (!ReadFontFile(face, bytes) && !ReadFontFile(kDefaultFontFile, bytes)))
        bytes.assign(GetBuiltinFontData(), GetBuiltinFontData() + GetBuiltinFontSize());

    auto font = std::make_unique<TVectorFont>(std::move(bytes));
    if (!font->IsValid())
    {
        // Remembered as missing, so that every later draw asks quietly instead of logging again.
        LogMessage("Font not found: %s", face);
        m_fonts.emplace(key, nullptr);
        return nullptr;
    }
    TVectorFont* result = font.get();
    m_fonts.emplace(key, std::move(font));
    return result;
}
} // namespace TS50
