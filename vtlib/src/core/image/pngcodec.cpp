// PNG files in and out of the engine's pixel layout.
#include "core/image/pngcodec.h"

#include "core/base/log.h"
#include "core/files/file.h"
#include "core/image/imagestream.h"
#include "core/image/pngreadsetup.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace TS50
{
namespace
{
// Everything a read owns, kept outside the function that calls setjmp: a longjmp from a library error
// lands there with no C++ object to unwind, and the caller releases whatever was made so far.
struct TPngReadState
{
    // Borrowed from the caller, which keeps the stream alive for the whole read; nothing in this
    // struct closes it.
    TImageStream* stream = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* pixels = nullptr;
    // One pointer per image row into pixels. It is needed only while decoding, so ReadPngStream
    // frees it on success and on failure alike.
    png_bytep* rows = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
};

// The write's counterpart of TPngReadState, kept outside the setjmp function for the same reason.
// The struct owns rows and the library structures; stream and pixels belong to the caller.
struct TPngWriteState
{
    TImageStream* stream = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    const uint32_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
};

// The library must not return from its error function; the read or write ends at its jump target. A
// read keeps the library's message for its caller.
void PngError(png_structp png, png_const_charp message)
{
    // The error pointer is the string given when the structure was created. Writes pass null
    // there, so their message is dropped.
    if (auto* problem = static_cast<std::string*>(png_get_error_ptr(png)))
        *problem = message ? message : "";
    png_longjmp(png, 1);
}

// The library expects exactly length bytes and has no way to accept fewer, so a short read becomes
// an error. That is how a cut-short file ends at the setjmp in ReadPngCore.
void PngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* stream = static_cast<TImageStream*>(png_get_io_ptr(png));
    if (stream->Read(data, length) < length)
        png_error(png, "Read Error");
}

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* stream = static_cast<TImageStream*>(png_get_io_ptr(png));
    if (stream->Write(data, length) < length)
        png_error(png, "Write Error");
}

// An empty function rather than null: given null, libpng would use its default flush, which treats
// the I/O pointer as a C FILE.
void PngFlush(png_structp) {}

void PngQuiet(png_structp, png_const_charp) {}

// Decodes into s and answers false when libpng jumps back. Results go into s, not into locals,
// because locals changed after setjmp have no defined value once longjmp returns here.
__attribute__((noinline)) bool ReadPngCore(TPngReadState& s)
{
    // Must come before the first libpng call below: setjmp answers 0 now and nonzero when PngError
    // jumps back.
    if (setjmp(png_jmpbuf(s.png)))
        return false;

    StartPngRead(s.png, s.info, *s.stream);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(s.png, s.info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);

    // The calls from here to png_set_gamma only register conversions; they take effect in
    // png_read_update_info and while rows are read. Together they bring the image to four bytes a
    // pixel.
    if (depth == 16)
        png_set_strip_16(s.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s.png);
    if (depth < 8)
        png_set_expand(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    // Adds a fourth byte of 255 after the colour. Where a transparency chunk has already produced
    // an alpha, libpng leaves that alpha in place.
    if (!(colorType & PNG_COLOR_MASK_ALPHA))
        png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(s.png);
    double fileGamma = 0;
    // Samples are corrected for a display gamma of 2.2 only when the file states its own gamma;
    // otherwise they stay as stored.
    if (png_get_gAMA(s.png, s.info, &fileGamma))
        png_set_gamma(s.png, 2.2, fileGamma);

    // Grey and RGB images answer by the file's colour type. A palette is asked again after the
    // update, when an expanded transparency chunk shows as an alpha bit; the filler byte does not
    // set that bit.
    s.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    png_read_update_info(s.png, s.info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        s.hasAlpha = (png_get_color_type(s.png, s.info) & PNG_COLOR_MASK_ALPHA) != 0;

    size_t rowBytes = size_t(width) * 4;
    // The rows must be exactly four bytes a pixel, or png_read_image would write past the buffer
    // sized below. The pixel count is multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32
    // bits and pass the limit.
    if (png_get_rowbytes(s.png, s.info) != rowBytes || uint64_t(width) * height > kMaxImagePixels)
        png_error(s.png, "Visual PNG: out of memory");
    s.pixels = static_cast<uint8_t*>(calloc(size_t(height), rowBytes));
    s.rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!s.pixels || !s.rows)
        png_error(s.png, "Visual PNG: out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        s.rows[y] = s.pixels + y * rowBytes;
    // Also runs the passes of an interlaced image, which is why it needs all the row pointers at
    // once.
    png_read_image(s.png, s.rows);
    s.width = width;
    s.height = height;
    return true;
}

// Writes the whole image from s, with the same setjmp arrangement as ReadPngCore. The caller frees
// rows and the library structures afterwards.
__attribute__((noinline)) bool WritePngCore(TPngWriteState& s)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;

    png_set_write_fn(s.png, s.stream, PngWrite, PngFlush);
    png_set_IHDR(s.png, s.info, s.width, s.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    // Set after the header is written: the file is declared as RGBA, and the swap applies to the
    // rows as they are handed over.
    png_set_bgr(s.png);

    s.rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * (s.height ? s.height : 1)));
    if (!s.rows)
        png_error(s.png, "Visualpng: Out of memory");
    const uint8_t* base = reinterpret_cast<const uint8_t*>(s.pixels);
    // Steps by pitch, not by width. With a width of 100 and a pitch of 512, row 2 starts at byte
    // 1024 although a row's pixels fill only 400 bytes.
    for (uint32_t y = 0; y < s.height; ++y)
        s.rows[y] = const_cast<png_bytep>(base + size_t(y) * s.pitch);
    png_write_image(s.png, s.rows);
    png_write_end(s.png, s.info);
    return true;
}
} // namespace

// Consumes the 8 bytes it checks, so StartPngRead has to tell the library that they are gone.
bool ReadPngSignature(TImageStream& stream)
{
    png_byte signature[8];
    return stream.Read(signature, 8) == 8 && png_sig_cmp(signature, 0, 8) == 0;
}

// The library keeps the problem pointer and writes through it on an error, so the string must
// outlive the reader.
TPngReader::TPngReader(std::string* problem, bool quiet)
    : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, problem, PngError, quiet ? PngQuiet : nullptr))
{
    if (png)
        info = png_create_info_struct(png);
}

TPngReader::~TPngReader()
{
    if (png)
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
}

// Any call here can end in PngError, so the caller's setjmp must already be in place.
void StartPngRead(png_structp png, png_infop info, TImageStream& stream)
{
    png_set_read_fn(png, &stream, PngRead);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
}

bool ReadPngStream(TImageStream& stream, uint32_t*& pixels, uint32_t& width, uint32_t& height, bool& hasAlpha,
                   std::string* problem)
{
    pixels = nullptr;
    std::string ignored;
    std::string& why = problem ? *problem : ignored;
    if (!ReadPngSignature(stream))
    {
        why = "no PNG signature";
        return false;
    }

    TPngReadState s;
    s.stream = &stream;
    // Set beforehand for a failure in which the library gives no message; PngError overwrites it
    // with the real reason.
    why = "the decoder could not start";
    TPngReader reader(&why, false);
    if (!reader.png)
        return false;
    s.png = reader.png;
    s.info = reader.info;
    // Without an info structure the decoder is not run; rows and pixels are then still null, and
    // freeing null does nothing.
    bool ok = s.info && ReadPngCore(s);
    free(s.rows);
    if (!ok)
    {
        free(s.pixels);
        return false;
    }
    // From here the caller owns the buffer. It came from calloc, so it goes back through
    // ReleasePngPixels, not delete.
    pixels = reinterpret_cast<uint32_t*>(s.pixels);
    width = s.width;
    height = s.height;
    hasAlpha = s.hasAlpha;
    return true;
}

bool ReadPngFile(const TSharedString& name, uint32_t*& pixels, uint32_t& width, uint32_t& height,
                 bool& hasAlpha)
{
    pixels = nullptr;
    TFileImageStream stream;
    if (!stream.Open(name, kFileRead))
        return false;
    std::string problem;
    if (ReadPngStream(stream, pixels, width, height, hasAlpha, &problem))
        return true;
    LogMessage("PNG file %s could not be decoded: %s", name, problem.c_str());
    return false;
}

void ReleasePngPixels(void* pixels)
{
    free(pixels);
}

bool WritePngStream(TImageStream& stream, const uint32_t* pixels, uint32_t width, uint32_t height,
                    uint32_t pitch)
{
    TPngWriteState s;
    s.stream = &stream;
    s.pixels = pixels;
    s.width = width;
    s.height = height;
    s.pitch = pitch;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, nullptr);
    if (!s.png)
        return false;
    s.info = png_create_info_struct(s.png);
    bool ok = s.info && WritePngCore(s);
    png_destroy_write_struct(&s.png, s.info ? &s.info : nullptr);
    free(s.rows);
    return ok;
}

bool WritePngFile(const TSharedString& name, const uint32_t* pixels, uint32_t width, uint32_t height,
                  uint32_t pitch)
{
    TFileImageStream stream;
    if (!stream.Open(name, kFileWrite))
        return false;
    return WritePngStream(stream, pixels, width, height, pitch);
}
} // namespace TS50
