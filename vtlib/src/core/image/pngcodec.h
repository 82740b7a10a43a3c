// PNG files in and out of the engine's pixel layout.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>
#include <string>

namespace TS50
{
class TImageStream;

// PNG files in and out of the engine's pixel layout: rows top to bottom, 32 bits a pixel in the byte order
// blue, green, red, alpha (the word 0xAARRGGBB). Every read keeps its own library state, so the loader
// thread and the main thread may read and write at the same time.

// Any colour type and depth: palettes and low depths are expanded, 16-bit samples cut to 8, grey copied to
// the three colour bytes, a transparency chunk expanded to alpha, and a missing alpha filled with 255.
// hasAlpha tells whether the image carries an alpha channel: a palette with transparency does, the
// transparent colour of a grey or RGB image does not (its pixels still get alpha 0). A file that does not
// open, is no PNG or is damaged answers false and leaves nothing allocated; the file reader logs a file
// that opens but does not decode, with the reason, and the stream reader hands the reason to problem
// when given. Release the pixels with ReleasePngPixels.
bool ReadPngFile(const TSharedString& name, uint32_t*& pixels, uint32_t& width, uint32_t& height,
                 bool& hasAlpha);
bool ReadPngStream(TImageStream& stream, uint32_t*& pixels, uint32_t& width, uint32_t& height, bool& hasAlpha,
                   std::string* problem = nullptr);
void ReleasePngPixels(void* pixels);

// Writes 8-bit RGBA. pitch is the distance between rows in bytes and may exceed width x 4, as in a locked
// texture. False when the file cannot be opened or a write fails; a partly written file may remain.
bool WritePngFile(const TSharedString& name, const uint32_t* pixels, uint32_t width, uint32_t height,
                  uint32_t pitch);
bool WritePngStream(TImageStream& stream, const uint32_t* pixels, uint32_t width, uint32_t height,
                    uint32_t pitch);
} // namespace TS50
