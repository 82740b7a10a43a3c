// JPEG-2000 files into the engine's pixel layout.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>

namespace TS50
{
class TImageStream;

// JPEG-2000 files (the JP2 box format and bare codestreams) into the engine's pixel layout (32 bits a pixel,
// blue, green, red, alpha). Grey images give three equal colour bytes; a component marked as opacity gives
// the alpha and sets hasAlpha, otherwise alpha is 255. Samples of any precision are brought to 8 bits. A
// damaged or cut-short file answers false and leaves nothing allocated. Release the pixels with
// ReleaseJp2Pixels.
bool ReadJp2File(const TSharedString& name, uint32_t*& pixels, uint32_t& width, uint32_t& height,
                 bool& hasAlpha);
bool ReadJp2Stream(TImageStream& stream, uint32_t*& pixels, uint32_t& width, uint32_t& height,
                   bool& hasAlpha);
void ReleaseJp2Pixels(void* pixels);
} // namespace TS50
