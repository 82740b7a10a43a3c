// Decoding a 1024 x 1024 picture from PNG and JPEG, and packing 100 animation frames of 64 x 64 onto an
// atlas page the way the atlas grows its pages.
#include "core/image/imagestream.h"
#include "core/image/jpegcodec.h"
#include "core/image/packnode.h"
#include "core/image/pngcodec.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace TS50;

namespace
{
// A picture with smooth areas and some detail, so neither codec sees a trivial image.
std::vector<uint32_t> Picture(uint32_t size)
{
    std::vector<uint32_t> pixels(size_t(size) * size);
    // A fixed seed gives the same pixels in each run, so times stay comparable.
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            noise = noise * 1103515245u + 12345u;
            uint32_t n = (noise >> 24) & 0x1F;
            // At size 1024, x / 4 runs from 0 to 255 and n adds up to 31, so the mask wraps: x =
            // 1023 with n = 31 gives 286, stored as 30.
            uint32_t r = (x / 4 + n) & 0xFF, g = (y / 4 + n) & 0xFF, b = ((x ^ y) / 8) & 0xFF;
            pixels[size_t(y) * size + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return pixels;
}

const std::string& EncodedPng()
{
    // Encoded on the first call and kept for the process, so the benchmark can be entered several
    // times and the encoding stays outside the timed loop.
    static std::string bytes = []
    {
        std::vector<uint32_t> pixels = Picture(1024);
        TStringImageStream out;
        WritePngStream(out, pixels.data(), 1024, 1024, 1024 * 4);
        return out.Bytes();
    }();
    return bytes;
}

const std::string& EncodedJpeg()
{
    static std::string bytes = []
    {
        std::vector<uint32_t> pixels = Picture(1024);
        TStringImageStream out;
        WriteJpegStream(out, 0.9f, 1024, 1024, 1024 * 4, pixels.data());
        return out.Bytes();
    }();
    return bytes;
}
} // namespace

static void BM_DecodePng1024(benchmark::State& state)
{
    const std::string& bytes = EncodedPng();
    for (auto _ : state)
    {
        TMemoryImageStream stream(bytes.data(), bytes.size());
        uint32_t* pixels = nullptr;
        uint32_t w = 0, h = 0;
        bool alpha = false;
        if (!ReadPngStream(stream, pixels, w, h, alpha))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels);
        // The decoder hands its 4 MB of pixels out through the pointer, so they are released in
        // the same pass, and the release is part of the measured time.
        ReleasePngPixels(pixels);
    }
    // Counts decoded pixels, 4,194,304 bytes a pass, not compressed input, so the PNG and JPEG
    // rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(BM_DecodePng1024)->Unit(benchmark::kMillisecond);

static void BM_DecodeJpeg1024(benchmark::State& state)
{
    const std::string& bytes = EncodedJpeg();
    for (auto _ : state)
    {
        TMemoryImageStream stream(bytes.data(), bytes.size());
        uint32_t* pixels = nullptr;
        uint32_t w = 0, h = 0;
        if (!ReadJpegStream(stream, pixels, w, h))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels);
        ReleaseJpegPixels(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(BM_DecodeJpeg1024)->Unit(benchmark::kMillisecond);

// From 128 x 64 upwards, as the atlas grows a page until every frame is on it.
static void BM_Pack100Frames64(benchmark::State& state)
{
    std::vector<TImageInfo> frames(100);
    std::vector<TImageInfo*> images;
    for (auto _ : state)
    {
        images.clear();
        for (TImageInfo& frame : frames)
        {
            // Reset in each pass, so a placement or rotation written in the last one cannot carry
            // over.
            frame.rect = TRect(0, 0, 64, 64);
            frame.rotated = false;
            images.push_back(&frame);
        }
        // The page goes 128 x 64, 128 x 128, 256 x 128 and so on. The frames cover 409,600 pixels,
        // more than 512 x 512 has, so 1024 x 512 is the first size that can take all 100.
        int32_t w = 128, h = 64;
        uint32_t placed = 0;
        for (;;)
        {
            placed = PackRectangles(TRect(0, 0, w, h), images);
            // The second test ends the loop once 2048 x 2048 has been tried, even with frames left
            // over.
            if (placed == images.size() || h > 2047)
                break;
            if (h == w)
                w *= 2;
            else
                h = w;
        }
        benchmark::DoNotOptimize(placed);
    }
}
BENCHMARK(BM_Pack100Frames64)->Unit(benchmark::kMicrosecond);
