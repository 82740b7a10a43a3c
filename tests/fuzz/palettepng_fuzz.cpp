// Feeds arbitrary bytes to the palette PNG reader. The first byte's low bits pick index mode, a palette file
// and the palette table; the next two give how many of the remaining bytes are the palette file, which
// follows the PNG.
#include "core/image/imagestream.h"
#include "core/image/palettepng.h"
#include "core/image/pngcodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    bool keepIndices = (data[0] & 1) != 0;
    bool withPalette = (data[0] & 2) != 0;
    bool wantTable = (data[0] & 4) != 0;
    std::size_t paletteSize = std::size_t(data[1]) | std::size_t(data[2]) << 8;
    data += 3;
    size -= 3;
    if (paletteSize > size)
        paletteSize = size;
    TS50::TMemoryImageStream png(data, size - paletteSize);
    TS50::TMemoryImageStream palette(data + size - paletteSize, paletteSize);
    std::uint8_t* pixels = nullptr;
    std::uint8_t* table = nullptr;
    std::uint32_t width = 0, height = 0;
    bool alpha = false;
    if (TS50::ReadPalettePngStream(png, withPalette ? &palette : nullptr, keepIndices, pixels, width, height,
                                   &alpha, wantTable ? &table : nullptr))
    {
        volatile std::uint32_t sum = 0;
        std::size_t bytes = std::size_t(width) * height;
        for (std::size_t i = 0; i < bytes; ++i)
            sum = sum + pixels[i];
        if (table)
            for (int i = 0; i < 1024; ++i)
                sum = sum + table[i];
    }
    TS50::ReleasePngPixels(pixels);
    TS50::ReleasePngPixels(table);
    return 0;
}
