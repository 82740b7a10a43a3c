// JPEG files in and out of the engine's pixel layout.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>
#include <string>

namespace TS50
{
class TImageStream;

// JPEG files in and out of the engine's pixel layout (32 bits a pixel, blue, green, red, alpha). Every
// library message is logged; a library error ends the call with false and leaves nothing allocated.

// Colour and greyscale files; every pixel's alpha is 255. A file that ends early is refused. The file
// reader logs the library's messages as one line naming the file; the stream reader collects them into
// problem when given. Release the pixels with ReleaseJpegPixels.
bool ReadJpegFile(const TSharedString& name, uint32_t*& pixels, uint32_t& width, uint32_t& height);
bool ReadJpegStream(TImageStream& stream, uint32_t*& pixels, uint32_t& width, uint32_t& height,
                    std::string* problem = nullptr);
void ReleaseJpegPixels(void* pixels);

// quality is a fraction of 1 (0.9 gives the library quality 90); alpha is not stored. pitch is the distance
// between rows in bytes.
bool WriteJpegFile(const TSharedString& name, float quality, uint32_t width, uint32_t height, uint32_t pitch,
                   const uint32_t* pixels);
bool WriteJpegStream(TImageStream& stream, float quality, uint32_t width, uint32_t height, uint32_t pitch,
                     const uint32_t* pixels);
} // namespace TS50
