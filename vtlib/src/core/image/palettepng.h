// The PNG reader of the palettized engine-4.0 textures.
#pragma once

#include <cstdint>

namespace TS50
{
class TImageStream;

// The PNG reader of the palettized engine-4.0 textures. It reads either 32-bit pixels (blue, green, red,
// alpha; alpha 255 when the image has none) or, for palette images with keepIndices, one palette index a
// byte (low depths unpacked; grey images are still expanded to 32 bits). With a palette out pointer, a
// palette image also gives a 256-entry table of blue, green, red, alpha (entries past the PNG's palette are
// opaque black, the alpha of entry i is its transparency value when the file has one). A palette file in the
// RIFF palette layout (first 4 bytes "RIFF", entries of red, green, blue, flags from byte 24) replaces the
// PNG's palette colours; one that does not begin with "RIFF" is ignored.
//
// pixels holds the caller's previous buffer, which is always released: on success it is replaced by the
// new image, on failure it becomes null. pixels and palette are released with ReleasePngPixels. Every
// failure (a missing name, no such file, no PNG, a damaged or cut-short file) answers false with nothing
// left allocated.
bool ReadPng(const char* pngName, const char* paletteName, bool keepIndices, uint8_t*& pixels,
             uint32_t& width, uint32_t& height, bool* hasAlpha, uint8_t** palette);
// The same over streams; palette may be null.
bool ReadPalettePngStream(TImageStream& png, TImageStream* palette, bool keepIndices, uint8_t*& pixels,
                          uint32_t& width, uint32_t& height, bool* hasAlpha, uint8_t** paletteOut);
} // namespace TS50
