// JPEG-2000 files into the engine's pixel layout.
#include "core/image/jp2codec.h"

#include "core/files/file.h"
#include "core/image/imagestream.h"

#include <openjpeg.h>

#include <cstdlib>
#include <cstring>

namespace TS50
{
namespace
{
// Decodes a JPEG-2000 picture with OpenJPEG, which pulls its bytes from a TImageStream through the
// read, skip and seek callbacks. ReadJp2Stream picks the codec from the first 12 bytes, bounds the
// size given in the header, decodes, and hands the separate component planes to ConvertImage,
// which weaves them into one buffer of four bytes a pixel. Library objects are released in one
// place on success and failure alike, and the caller's size and alpha are written only on success.
constexpr OPJ_SIZE_T kJp2StreamBuffer = 4096;

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    size_t got = static_cast<TImageStream*>(user)->Read(buffer, count);
    // OpenJPEG takes the largest OPJ_SIZE_T, not zero, as the sign that the data has ended.
    return got ? got : OPJ_SIZE_T(-1);
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user)
{
    auto* stream = static_cast<TImageStream*>(user);
    uint64_t position = stream->Tell();
    // A step back past the start is refused here: at position 10 a count of -30 answers -1.
    if (count < 0 && uint64_t(-count) > position)
        return -1;
    // The cast wraps a negative count and the unsigned sum wraps back: position 100 with count -30
    // gives 70.
    uint64_t target = position + uint64_t(count);
    if (!stream->SeekTo(target))
        return -1;
    return count;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user)
{
    // The sign is tested before the cast, which would turn -1 into a huge offset.
    return position >= 0 && static_cast<TImageStream*>(user)->SeekTo(uint64_t(position)) ? OPJ_TRUE
                                                                                         : OPJ_FALSE;
}

void QuietMessage(const char*, void*) {}

// A sample of any precision as 8 bits: narrower ones move up, wider ones are scaled down (a plain shift
// left by a negative count is undefined and would keep only noise bits).
inline uint8_t ToByte(OPJ_INT32 sample, OPJ_UINT32 precision)
{
    // A 4-bit sample of 15 becomes 240; at 8 bits the shift is zero.
    if (precision <= 8)
        return uint8_t(uint32_t(sample) << (8 - precision));
    // A 12-bit 4095 moves down by 4 to 255. The cap of 31 keeps the shift below the width of the
    // type, where it would be undefined.
    OPJ_UINT32 shift = precision - 8 < 31 ? precision - 8 : 31;
    return uint8_t(sample >> shift);
}

// A component is used only when it covers the image one sample a pixel; subsampled ones count as
// missing.
bool Usable(const opj_image_comp_t& component, uint32_t width, uint32_t height)
{
    return component.data && component.w == width && component.h == height;
}

void FillChannel(uint8_t* pixels, size_t count, int channel, const opj_image_comp_t* component)
{
    // The buffer starts zeroed, so a missing component leaves its channel at 0. A given one must
    // have passed Usable, because count samples are read from it without a further check.
    if (!component)
        return;
    const OPJ_INT32* data = component->data;
    for (size_t i = 0; i < count; ++i)
        pixels[i * 4 + channel] = ToByte(data[i], component->prec);
}

bool IsJp2Box(const uint8_t* head)
{
    static const uint8_t kSignature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};
    return memcmp(head, kSignature, 12) == 0;
}

bool IsCodestream(const uint8_t* head)
{
    return head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51;
}

// Decodes into the buffer once the library has the image; every release happens in the caller.
uint8_t* ConvertImage(const opj_image_t& image, uint32_t width, uint32_t height, bool& hasAlpha)
{
    // The first three components not marked as opacity are taken in file order as red, green and
    // blue, and the first marked one as alpha; further ones are ignored.
    const opj_image_comp_t* colour[3] = {nullptr, nullptr, nullptr};
    const opj_image_comp_t* opacity = nullptr;
    int colourCount = 0;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i)
    {
        const opj_image_comp_t& component = image.comps[i];
        if (component.alpha)
        {
            if (!opacity)
                opacity = &component;
        }
        else if (colourCount < 3)
            colour[colourCount++] = &component;
    }
    // Unusable planes are dropped after the counting, so three colours with one subsampled still
    // count as a colour picture, with that channel left at 0.
    for (auto*& component : colour)
        if (component && !Usable(*component, width, height))
            component = nullptr;
    if (opacity && !Usable(*opacity, width, height))
        opacity = nullptr;

    size_t count = size_t(width) * height;
    auto* pixels = static_cast<uint8_t*>(calloc(count ? count : 1, 4));
    if (!pixels)
        return nullptr;
    // With one or two colour components only the first is used, for all three colour bytes.
    bool grey = image.color_space == OPJ_CLRSPC_GRAY || colourCount < 3;
    if (grey)
    {
        if (colour[0])
        {
            const OPJ_INT32* data = colour[0]->data;
            for (size_t i = 0; i < count; ++i)
            {
                uint8_t v = ToByte(data[i], colour[0]->prec);
                pixels[i * 4] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = v;
                pixels[i * 4 + 3] = 255;
            }
        }
        if (opacity)
            FillChannel(pixels, count, 3, opacity);
    }
    else
    {
        // The planes go in reversed, since blue is the first byte of a pixel and red the third.
        FillChannel(pixels, count, 0, colour[2]);
        FillChannel(pixels, count, 1, colour[1]);
        FillChannel(pixels, count, 2, colour[0]);
        if (opacity)
            FillChannel(pixels, count, 3, opacity);
        else
            for (size_t i = 0; i < count; ++i)
                pixels[i * 4 + 3] = 255;
    }
    hasAlpha = opacity != nullptr;
    return pixels;
}
} // namespace

bool ReadJp2Stream(TImageStream& stream, uint32_t*& pixels, uint32_t& width, uint32_t& height, bool& hasAlpha)
{
    pixels = nullptr;
    uint8_t head[12];
    // A stream shorter than 12 bytes is refused. The rewind matters because the library has to
    // parse these same bytes again.
    if (stream.Read(head, sizeof head) != sizeof head || !stream.SeekTo(0))
        return false;
    OPJ_CODEC_FORMAT format;
    if (IsJp2Box(head))
        format = OPJ_CODEC_JP2;
    else if (IsCodestream(head))
        format = OPJ_CODEC_J2K;
    else
        return false;

    opj_stream_t* input = opj_stream_create(kJp2StreamBuffer, OPJ_TRUE);
    if (!input)
        return false;
    // With no release function given, the stream object stays the caller's.
    opj_stream_set_user_data(input, &stream, nullptr);
    // The library measures the bytes still left against this length, so it has to be set before
    // the header is read.
    opj_stream_set_user_data_length(input, stream.Size());
    opj_stream_set_read_function(input, StreamRead);
    opj_stream_set_skip_function(input, StreamSkip);
    opj_stream_set_seek_function(input, StreamSeek);

    opj_codec_t* codec = opj_create_decompress(format);
    opj_image_t* image = nullptr;
    uint8_t* result = nullptr;
    bool alpha = false;
    uint32_t w = 0, h = 0;
    if (codec)
    {
        opj_set_error_handler(codec, QuietMessage, nullptr);
        opj_set_warning_handler(codec, QuietMessage, nullptr);
        opj_set_info_handler(codec, QuietMessage, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        // A cut-short file fails instead of decoding with its missing part left blank.
        if (opj_setup_decoder(codec, &parameters) && opj_decoder_set_strict_mode(codec, OPJ_TRUE) &&
            opj_read_header(input, codec, &image) && image && image->x1 > image->x0 && image->y1 > image->y0)
        {
            // The picture covers the area between two corners, so x0 = 16 and x1 = 272 make it 256
            // wide. The test above keeps both differences above zero.
            w = image->x1 - image->x0;
            h = image->y1 - image->y0;
            // Every component is decoded into 32-bit samples, so their total is bounded as well.
            uint64_t samples = 0;
            for (OPJ_UINT32 i = 0; i < image->numcomps; ++i)
                samples += uint64_t(image->comps[i].w) * image->comps[i].h;
            // The limits are tested while only the header has been read, before opj_decode
            // allocates the planes. The second one allows four full-size components.
            if (uint64_t(w) * h <= kMaxImagePixels && samples <= 4 * kMaxImagePixels &&
                opj_decode(codec, input, image) && opj_end_decompress(codec, input))
                result = ConvertImage(*image, w, h, alpha);
        }
    }
    // ConvertImage has copied the samples into its own buffer, so the image can go whether or not
    // there is a result.
    if (image)
        opj_image_destroy(image);
    if (codec)
        opj_destroy_codec(codec);
    opj_stream_destroy(input);
    if (!result)
        return false;
    pixels = reinterpret_cast<uint32_t*>(result);
    width = w;
    height = h;
    hasAlpha = alpha;
    return true;
}

bool ReadJp2File(const TSharedString& name, uint32_t*& pixels, uint32_t& width, uint32_t& height,
                 bool& hasAlpha)
{
    pixels = nullptr;
    TFileImageStream stream;
    if (!stream.Open(name, kFileRead))
        return false;
    return ReadJp2Stream(stream, pixels, width, height, hasAlpha);
}

void ReleaseJp2Pixels(void* pixels)
{
    // Matches the calloc in ConvertImage.
    free(pixels);
}
} // namespace TS50
