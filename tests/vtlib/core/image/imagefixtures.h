/*
 * Builds PNG, JPEG and JPEG-2000 files in memory and returns their bytes as strings. libpng and
 * OpenJPEG write through callbacks into a string, while libjpeg fills a buffer of its own that is
 * copied out and freed. An encoder failure gives an empty string, so callers can test for that
 * before they use the bytes. The libpng and libjpeg code gets there by a long jump out of the
 * library, OpenJPEG by return values.
 */
#pragma once

// Writers for the test images, straight on the libraries, so the readers are checked against files they
// did not make themselves.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <openjpeg.h>

namespace TS50
{
// Describes one PNG. Nothing is checked against the rest: rows must hold height rows of equal
// length that suit colorType and depth, and height must not be 0, since MakePng divides by it.
struct TPngFixture
{
    uint32_t width = 1;
    uint32_t height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    // Packed libpng rows, top to bottom (16-bit samples big-endian).
    std::vector<uint8_t> rows;
    std::vector<png_color> palette;
    std::vector<uint8_t> trans; // palette transparency
    // transColor is written only when this is set, because an all-zero colour is a valid key and
    // cannot stand for "none".
    bool hasTransColor = false;
    png_color_16 transColor{};
    double gamma = 0; // 0: no gAMA chunk
};

// The io pointer is the output string that MakePng registered with png_set_write_fn.
inline void FixturePngWrite(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// Nothing is buffered on this side, so there is nothing to flush.
inline void FixturePngFlush(png_structp) {}

inline std::string MakePng(const TPngFixture& f)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callback given, libpng jumps back here on an error, and the calls below need
    // no checks of their own.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, FixturePngWrite, FixturePngFlush);
    png_set_IHDR(png, info, f.width, f.height, f.depth, f.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The optional chunks only go into info here; png_write_info emits them, so they must be set
    // before it.
    if (!f.palette.empty())
        png_set_PLTE(png, info, f.palette.data(), int(f.palette.size()));
    if (!f.trans.empty())
        png_set_tRNS(png, info, f.trans.data(), int(f.trans.size()), nullptr);
    if (f.hasTransColor)
        png_set_tRNS(png, info, nullptr, 0, &f.transColor);
    if (f.gamma > 0)
        png_set_gAMA(png, info, f.gamma);
    png_write_info(png, info);
    // The row length follows from the data: a 2 x 2 RGB image at 8 bits has 12 bytes, so 6 for
    // each row.
    size_t rowBytes = f.rows.size() / f.height;
    for (uint32_t y = 0; y < f.height; ++y)
        png_write_row(png, f.rows.data() + y * rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// base must stay the first member: libjpeg knows only the jpeg_error_mgr, and FixtureJpegError
// casts that pointer back to the whole struct.
struct TJpegFixtureError
{
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default ends the process; the jump goes
// back to the function that started the work.
inline void FixtureJpegError(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<TJpegFixtureError*>(cinfo->err)->jump, 1);
}

// samples: width x height x components bytes (1: grey, 3: RGB).
inline std::string MakeJpeg(uint32_t width, uint32_t height, int components,
                            const std::vector<uint8_t>& samples, int quality = 95)
{
    jpeg_compress_struct cinfo;
    TJpegFixtureError error;
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    cinfo.err = jpeg_std_error(&error.base);
    error.base.error_exit = FixtureJpegError;
    // With a null buffer and size 0, jpeg_mem_dest allocates the memory and enlarges it as needed;
    // it is ours to free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&cinfo);
        free(buffer);
        return std::string();
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first, and the quality is set after
    // them or it would be overwritten.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which also picks the source row.
    while (cinfo.next_scanline < height)
    {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples.data() + size_t(cinfo.next_scanline) * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Buffer and size are final only after this call.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return out;
}

// The first luminance quantization value of a JPEG's tables, which follows from its quality.
inline int JpegFirstQuantValue(const std::string& bytes)
{
    jpeg_decompress_struct cinfo;
    TJpegFixtureError error;
    cinfo.err = jpeg_std_error(&error.base);
    error.base.error_exit = FixtureJpegError;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header is enough to load the tables; no pixels are decoded.
    int value = cinfo.quant_tbl_ptrs[0] ? cinfo.quant_tbl_ptrs[0]->quantval[0] : -1;
    jpeg_destroy_decompress(&cinfo);
    return value;
}

// One int per pixel whatever the precision. samples must hold width x height values, as MakeJp2
// copies that many without looking at the size.
struct TJp2Component
{
    uint32_t precision = 8;
    bool alpha = false;
    std::vector<int32_t> samples; // width x height
};

// The encoder seeks back to patch box lengths; the written bytes stay in out, so seeking moves the end.
struct TJp2Sink
{
    std::string bytes;
    size_t position = 0;
};

// Grows the string only when the write passes its end. With 100 bytes and position 40, writing 4
// bytes replaces 40 to 43, leaves the size at 100 and moves the position to 44.
inline OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* sink = static_cast<TJp2Sink*>(user);
    if (sink->position + count > sink->bytes.size())
        sink->bytes.resize(sink->position + count);
    memcpy(&sink->bytes[sink->position], buffer, count);
    sink->position += count;
    return count;
}

// Moving past the end fills the gap with zero bytes, so a later write finds its place.
inline OPJ_OFF_T SinkSkip(OPJ_OFF_T count, void* user)
{
    auto* sink = static_cast<TJp2Sink*>(user);
    sink->position += size_t(count);
    if (sink->position > sink->bytes.size())
        sink->bytes.resize(sink->position);
    return count;
}

inline OPJ_BOOL SinkSeek(OPJ_OFF_T position, void* user)
{
    auto* sink = static_cast<TJp2Sink*>(user);
    sink->position = size_t(position);
    if (sink->position > sink->bytes.size())
        sink->bytes.resize(sink->position);
    return OPJ_TRUE;
}

// A lossless JPEG-2000 file (JP2 boxes, or a bare codestream with codestream = true).
inline std::string MakeJp2(uint32_t width, uint32_t height, OPJ_COLOR_SPACE space,
                           const std::vector<TJp2Component>& components, bool codestream = false)
{
    std::vector<opj_image_cmptparm_t> parms(components.size());
    for (size_t i = 0; i < components.size(); ++i)
    {
        memset(&parms[i], 0, sizeof parms[i]);
        // A step of 1 both ways gives each component full resolution.
        parms[i].dx = parms[i].dy = 1;
        parms[i].w = width;
        parms[i].h = height;
        parms[i].prec = components[i].precision;
        parms[i].sgnd = 0;
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(parms.size()), parms.data(), space);
    // opj_image_create leaves the image area to the caller.
    image->x0 = image->y0 = 0;
    image->x1 = width;
    image->y1 = height;
    for (size_t i = 0; i < components.size(); ++i)
    {
        image->comps[i].alpha = components[i].alpha ? 1 : 0;
        memcpy(image->comps[i].data, components[i].samples.data(), sizeof(int32_t) * width * height);
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0; // lossless
    parameters.cp_disto_alloc = 1;
    // A single resolution means no wavelet reductions, for which images as small as 2 x 1 have no
    // room.
    parameters.numresolution = 1;
    opj_codec_t* codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_setup_encoder(codec, &parameters, image);
    TJp2Sink sink;
    opj_stream_t* stream = opj_stream_create(4096, OPJ_FALSE);
    // No free function is passed, since the sink is a local that outlives the stream.
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, SinkWrite);
    opj_stream_set_skip_function(stream, SinkSkip);
    opj_stream_set_seek_function(stream, SinkSeek);
    // Stops at the first step that fails; the stream, codec and image are released either way.
    bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
              opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? sink.bytes : std::string();
}
} // namespace TS50
