// The libpng read set-up the engine's two PNG readers share: the signature, the callbacks and the stream.
#pragma once

#include <png.h>

#include <string>

namespace TS50
{
class TImageStream;

// Reads the 8-byte signature; false when the stream holds no PNG.
bool ReadPngSignature(TImageStream& stream);

// libpng's read and info structures for one read, released with the reader. Errors jump back to the
// reading function's setjmp, keeping libpng's message in *problem when one is given; warnings are dropped
// when quiet, else libpng prints them.
struct TPngReader
{
    TPngReader(std::string* problem, bool quiet);
    ~TPngReader();
    TPngReader(const TPngReader&) = delete;
    TPngReader& operator=(const TPngReader&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr; // null when png is, or when libpng had no memory for it
};

// Inside the reading function's setjmp: reads from the stream, whose signature was read, up to and
// including the image header.
void StartPngRead(png_structp png, png_infop info, TImageStream& stream);
} // namespace TS50
