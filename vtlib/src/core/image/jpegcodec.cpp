// JPEG files in and out of the engine's pixel layout.
#include "core/image/jpegcodec.h"

#include "core/base/log.h"
#include "core/files/file.h"
#include "core/image/imagestream.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace TS50
{
namespace
{
// Reads and writes JPEG through libjpeg, with a TImageStream behind a source and a destination
// manager that each pass the data through a 4096-byte buffer. The public functions put all state
// in a heap object and call a core function, which arms setjmp and drives the library. A library
// error reports its message and jumps back into that core function, which answers false. The
// public function then destroys the library object and frees what is left, so cleanup is the same
// whichever step failed.
constexpr size_t kJpegBufferSize = 4096;
constexpr long kJpegMemoryLimit = 16777216;

// The library knows only base, and its callbacks cast that pointer back to the whole struct, so
// base has to stay the first member. The source and destination structs rely on the same layout.
struct TJpegErrorManager
{
    jpeg_error_mgr base;
    jmp_buf jump;
    // When set, the library's messages are collected here (joined by "; ") instead of being logged.
    std::string* collect;
};

struct TJpegSource
{
    jpeg_source_mgr base;
    TImageStream* stream;
    JOCTET buffer[kJpegBufferSize];
};

struct TJpegDestination
{
    jpeg_destination_mgr base;
    TImageStream* stream;
    JOCTET buffer[kJpegBufferSize];
};

// Plain data only: a library error jumps back over everything in between, and the caller releases what
// was made so far.
struct TJpegReadState
{
    jpeg_decompress_struct cinfo;
    TJpegErrorManager error;
    TJpegSource source;
    uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct TJpegWriteState
{
    jpeg_compress_struct cinfo;
    TJpegErrorManager error;
    TJpegDestination destination;
};

void JpegOutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    // The text is gathered for the caller when there is a string for it, and logged otherwise.
    if (std::string* collect = reinterpret_cast<TJpegErrorManager*>(cinfo->err)->collect)
    {
        if (!collect->empty())
            *collect += "; ";
        *collect += text;
        return;
    }
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    LogMessage(TSharedString("%s"), text);
}

// The library expects this function not to return. The message is put out first, as nothing after
// the jump would do it; setjmp then answers 1 in the core function.
void JpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<TJpegErrorManager*>(cinfo->err)->jump, 1);
}

void InstallErrorManager(j_common_ptr cinfo, TJpegErrorManager& error)
{
    // This call fills the whole base with defaults, so the two replacements have to follow it. It
    // leaves collect alone, which the reader sets beforehand.
    cinfo->err = jpeg_std_error(&error.base);
    error.base.output_message = JpegOutputMessage;
    error.base.error_exit = JpegErrorExit;
}

void SourceInit(j_decompress_ptr) {}

// The end of the file is an error: an image cut short must not load with its missing part made up.
boolean SourceFill(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<TJpegSource*>(cinfo->src);
    // A short read is fine: only the bytes received are announced, and the library calls again
    // when they are used up.
    size_t got = source->stream->Read(source->buffer, kJpegBufferSize);
    if (got == 0)
        ERREXIT(cinfo, JERR_INPUT_EOF);
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = got;
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    auto* source = reinterpret_cast<TJpegSource*>(cinfo->src);
    // Skipping reads through the data instead of seeking, so running past the end raises the same
    // error as a read. With 100 bytes buffered and 5000 to skip, 4900 remain, then 804 after a
    // full refill, and the next buffer is entered at offset 804.
    while (size_t(count) > source->base.bytes_in_buffer)
    {
        count -= long(source->base.bytes_in_buffer);
        source->base.bytes_in_buffer = 0;
        SourceFill(cinfo);
    }
    source->base.next_input_byte += count;
    source->base.bytes_in_buffer -= size_t(count);
}

void SourceTerm(j_decompress_ptr) {}

void DestinationInit(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<TJpegDestination*>(cinfo->dest);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kJpegBufferSize;
}

boolean DestinationEmpty(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<TJpegDestination*>(cinfo->dest);
    // The library calls this when the buffer is full, so the whole of it is written whatever
    // free_in_buffer says.
    if (destination->stream->Write(destination->buffer, kJpegBufferSize) != kJpegBufferSize)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kJpegBufferSize;
    return TRUE;
}

void DestinationTerm(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<TJpegDestination*>(cinfo->dest);
    // The last block is usually partly filled: with 4000 bytes free, 96 are still to be written.
    // An exactly empty buffer writes nothing.
    size_t rest = kJpegBufferSize - destination->base.free_in_buffer;
    if (rest && destination->stream->Write(destination->buffer, rest) != rest)
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// What has to survive an error lives in s, owned by the caller, because locals changed after
// setjmp have no reliable value once longjmp returns.
__attribute__((noinline)) bool ReadJpegCore(TJpegReadState& s, TImageStream& stream)
{
    InstallErrorManager(reinterpret_cast<j_common_ptr>(&s.cinfo), s.error);
    // Armed before the first library call that can fail. It answers 0 now and 1 when an error
    // jumps back.
    if (setjmp(s.error.jump))
        return false;
    jpeg_create_decompress(&s.cinfo);
    // The memory manager exists only after jpeg_create_decompress, so the limit cannot be set
    // earlier.
    s.cinfo.mem->max_memory_to_use = kJpegMemoryLimit;

    s.source.stream = &stream;
    s.source.base.init_source = SourceInit;
    s.source.base.fill_input_buffer = SourceFill;
    s.source.base.skip_input_data = SourceSkip;
    s.source.base.resync_to_restart = jpeg_resync_to_restart;
    s.source.base.term_source = SourceTerm;
    // An empty buffer makes the library call SourceFill for its first byte.
    s.source.base.bytes_in_buffer = 0;
    s.source.base.next_input_byte = nullptr;
    s.cinfo.src = &s.source.base;

    jpeg_read_header(&s.cinfo, TRUE);
    // The fourth byte of every pixel comes out as 255, so a JPEG asked to keep alpha is opaque.
    s.cinfo.out_color_space = JCS_EXT_BGRA;
    // Gives the output size before decoding starts, so the limit can be tested and the buffer made
    // first.
    jpeg_calc_output_dimensions(&s.cinfo);
    uint32_t width = s.cinfo.output_width;
    uint32_t height = s.cinfo.output_height;
    if (uint64_t(width) * height > kMaxImagePixels)
        ERREXIT1(&s.cinfo, JERR_OUT_OF_MEMORY, 0);
    // The extra byte keeps the request above zero. The pointer goes straight into s, so that
    // ReadJpegStream can free it after a later error.
    s.pixels = static_cast<uint8_t*>(malloc(size_t(width) * height * 4 + 1));
    if (!s.pixels)
        ERREXIT1(&s.cinfo, JERR_OUT_OF_MEMORY, 0);
    s.width = width;
    s.height = height;

    jpeg_start_decompress(&s.cinfo);
    while (s.cinfo.output_scanline < s.cinfo.output_height)
    {
        // The library advances output_scanline itself; at a width of 100, row 2 starts at byte
        // 800.
        JSAMPROW row = s.pixels + size_t(s.cinfo.output_scanline) * width * 4;
        jpeg_read_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&s.cinfo);
    return true;
}

__attribute__((noinline)) bool WriteJpegCore(TJpegWriteState& s, TImageStream& stream, float quality,
                                             uint32_t width, uint32_t height, uint32_t pitch,
                                             const uint32_t* pixels)
{
    InstallErrorManager(reinterpret_cast<j_common_ptr>(&s.cinfo), s.error);
    if (setjmp(s.error.jump))
        return false;
    jpeg_create_compress(&s.cinfo);

    s.cinfo.image_width = width;
    s.cinfo.image_height = height;
    s.cinfo.input_components = 4;
    s.cinfo.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on the input colour space, which therefore has to be set before this
    // call.
    jpeg_set_defaults(&s.cinfo);
    // The fraction is cut, not rounded: 0.755 gives 75. TRUE keeps the quantization tables within
    // the baseline range.
    jpeg_set_quality(&s.cinfo, int(quality * 100), TRUE);

    s.destination.stream = &stream;
    s.destination.base.init_destination = DestinationInit;
    s.destination.base.empty_output_buffer = DestinationEmpty;
    s.destination.base.term_destination = DestinationTerm;
    s.cinfo.dest = &s.destination.base;

    jpeg_start_compress(&s.cinfo, TRUE);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(pixels);
    while (s.cinfo.next_scanline < s.cinfo.image_height)
    {
        // pitch counts bytes, so rows may have padding after them. The cast only suits the
        // library's signature; the row is read, not changed.
        JSAMPROW row = const_cast<JSAMPROW>(base + size_t(s.cinfo.next_scanline) * pitch);
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_compress(&s.cinfo);
    return true;
}
} // namespace

bool ReadJpegStream(TImageStream& stream, uint32_t*& pixels, uint32_t& width, uint32_t& height,
                    std::string* problem)
{
    pixels = nullptr;
    // The parentheses zero the library struct, so destroying it works even if its creation failed.
    auto* s = new TJpegReadState();
    s->error.collect = problem;
    bool ok = ReadJpegCore(*s, stream);
    jpeg_destroy_decompress(&s->cinfo);
    if (ok)
    {
        // Ownership passes to the caller, who gives the buffer back through ReleaseJpegPixels.
        pixels = reinterpret_cast<uint32_t*>(s->pixels);
        width = s->width;
        height = s->height;
    }
    else
        free(s->pixels);
    delete s;
    return ok;
}

bool ReadJpegFile(const TSharedString& name, uint32_t*& pixels, uint32_t& width, uint32_t& height)
{
    pixels = nullptr;
    TFileImageStream stream;
    if (!stream.Open(name, kFileRead))
        return false;
    // The library's messages come back as one line that names the file.
    std::string problem;
    // Text may arrive with a success too: a warning leaves a loaded picture, logged below as
    // damaged.
    const bool ok = ReadJpegStream(stream, pixels, width, height, &problem);
    if (!ok)
        LogMessage("JPEG file %s could not be decoded: %s", name, problem.c_str());
    else if (!problem.empty())
        LogMessage("JPEG file %s is damaged: %s", name, problem.c_str());
    return ok;
}

void ReleaseJpegPixels(void* pixels)
{
    free(pixels);
}

bool WriteJpegStream(TImageStream& stream, float quality, uint32_t width, uint32_t height, uint32_t pitch,
                     const uint32_t* pixels)
{
    auto* s = new TJpegWriteState();
    bool ok = WriteJpegCore(*s, stream, quality, width, height, pitch, pixels);
    jpeg_destroy_compress(&s->cinfo);
    delete s;
    return ok;
}

bool WriteJpegFile(const TSharedString& name, float quality, uint32_t width, uint32_t height, uint32_t pitch,
                   const uint32_t* pixels)
{
    TFileImageStream stream;
    if (!stream.Open(name, kFileWrite))
        return false;
    return WriteJpegStream(stream, quality, width, height, pitch, pixels);
}
} // namespace TS50
