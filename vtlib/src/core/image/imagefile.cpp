// Writes a locked surface's pixels to a JPEG or PNG file chosen by the name.
#include "core/image/imagefile.h"

#include "core/base/log.h"
#include "core/image/jpegcodec.h"
#include "core/image/pngcodec.h"

#include <cstring>

namespace TS50
{
bool SaveImageFile(const TSharedString& name, const uint32_t* pixels, uint32_t width, uint32_t height,
                   uint32_t pitch, float quality)
{
    const char* text = name.CStr();
    if (strstr(text, ".jpg"))
        return WriteJpegFile(name, quality, width, height, pitch, pixels);
    if (strstr(text, ".png"))
        return WritePngFile(name, pixels, width, height, pitch);
    LogMessage("TSurfaceTexture::Save only supports .jpg and .png files");
    return false;
}
} // namespace TS50
