// Writes a locked surface's pixels to a JPEG or PNG file chosen by the name.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>

namespace TS50
{
// Writes pixels of a locked surface to an image file chosen by the name: JPEG when it contains ".jpg"
// (tested first, so "a.jpg.png" is JPEG), else PNG when it contains ".png"; any other name logs
// "TSurfaceTexture::Save only supports .jpg and .png files" and writes nothing. quality is a fraction of 1
// and matters only for JPEG; pitch is in bytes.
bool SaveImageFile(const TSharedString& name, const uint32_t* pixels, uint32_t width, uint32_t height,
                   uint32_t pitch, float quality);
} // namespace TS50
