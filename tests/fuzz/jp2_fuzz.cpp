// Feeds arbitrary bytes to the JPEG-2000 reader; every pixel of an image it accepts is read back.
#include "core/image/imagestream.h"
#include "core/image/jp2codec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TS50::TMemoryImageStream stream(data, size);
    std::uint32_t* pixels = nullptr;
    std::uint32_t width = 0, height = 0;
    bool alpha = false;
    if (TS50::ReadJp2Stream(stream, pixels, width, height, alpha))
    {
        volatile std::uint32_t sum = 0;
        for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
            sum = sum + pixels[i];
    }
    TS50::ReleaseJp2Pixels(pixels);
    return 0;
}
