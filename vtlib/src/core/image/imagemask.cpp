// The alpha image that may sit beside a JPEG.
#include "core/image/imagemask.h"

#include "core/base/log.h"

#include <algorithm>
#include <string>

namespace TS50
{
// Finds the name of a JPEG's alpha image and copies that image's red channel into the picture's
// alpha. The two functions share no state: the caller loads both images in between and passes
// their pixels to MergeMaskAlpha.
TSharedString JpegMaskName(const TSharedString& imageName)
{
    std::string name(imageName.CStr());
    size_t at = name.rfind(".jpg");
    if (at == std::string::npos)
        return TSharedString();
    return TSharedString((name.substr(0, at) + ".mask.png").c_str());
}

bool MergeMaskAlpha(uint32_t* pixels, uint32_t width, uint32_t height, const uint32_t* mask,
                    uint32_t maskWidth, uint32_t maskHeight, const TSharedString& name,
                    const TSharedString& maskName)
{
    uint32_t columns = std::min(width, maskWidth);
    uint32_t rows = std::min(height, maskHeight);
    for (uint32_t y = 0; y < rows; ++y)
    {
        // Each image is stepped by its own width, so rows stay aligned when the sizes differ.
        // Shifting red up by 8 bits puts it in the alpha byte: mask 0x00800000 gives alpha 0x80.
        uint32_t* row = pixels + size_t(y) * width;
        const uint32_t* maskRow = mask + size_t(y) * maskWidth;
        for (uint32_t x = 0; x < columns; ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | ((maskRow[x] & 0x00FF0000u) << 8);
    }
    bool same = width == maskWidth && height == maskHeight;
    if (!same)
        LogMessage(
            TSharedString("ERROR: Attempting to merge two textures that don't have identical dimensions! "
                          "[%s][%s]"),
            name, maskName);
    return same;
}
} // namespace TS50
