// The PNG reader of the palettized engine-4.0 textures.
#include "core/image/palettepng.h"

#include "core/base/sharedstring.h"
#include "core/files/file.h"
#include "core/image/imagestream.h"
#include "core/image/pngreadsetup.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

namespace TS50
{
namespace
{
// Reads a PNG into four bytes a pixel, blue first, or into one index byte a pixel when a palette
// image keeps its indices. ReadPng opens the files, and ReadPalettePngStream clears the caller's
// buffers, checks the signature and runs ReadCore. There the palette may be replaced from a RIFF
// file, then copied out as a table, before the libpng conversions are set up and the rows read.
// Buffers hang on a state object outside ReadCore, so they can be freed after a libpng error.
constexpr int kPaletteEntries = 256;

// What a read owns, outside the function that calls setjmp (see ReadCore).
struct TPaletteReadState
{
    TImageStream* stream = nullptr;
    TImageStream* paletteFile = nullptr;
    bool keepIndices = false;
    bool wantAlpha = false;
    bool wantPalette = false;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
    uint8_t* palette = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
};

uint32_t LittleEndian32(const uint8_t* p)
{
    // Built from single bytes, so the machine's own byte order does not matter: 1, 2, 0, 0 gives
    // 513.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Replaces the palette's colours with those of a RIFF palette file; a file announcing more entries than
// the PNG's palette holds changes only the entries that exist.
void ApplyPaletteFile(png_structp png, png_infop info, TImageStream& file)
{
    uint8_t header[24];
    // A file without this mark, or one too short for the header, leaves the PNG's own colours in
    // place.
    if (file.Read(header, 4) != 4 || memcmp(header, "RIFF", 4) != 0)
        return;
    if (file.Read(header + 4, 20) != 20)
        return;
    int32_t chunkSize = int32_t(LittleEndian32(header + 16));
    // Four bytes of the chunk precede the entries, so a size of 1028 announces 256 of them. A size
    // that turns negative as a signed number announces none.
    int32_t announced = chunkSize >= 4 ? (chunkSize - 4) / 4 : 0;
    if (announced > kPaletteEntries)
        announced = kPaletteEntries;
    uint8_t entries[kPaletteEntries * 4];
    // Counts what was really read, dropping a broken last entry: 10 bytes make 2.
    int count = int(file.Read(entries, size_t(announced) * 4) / 4);

    png_colorp colours = nullptr;
    int length = 0;
    if (!png_get_PLTE(png, info, &colours, &length) || length <= 0)
        return;
    // colours points at libpng's own table, so the changes are made in a copy and handed back
    // through png_set_PLTE.
    png_color copy[kPaletteEntries];
    memcpy(copy, colours, sizeof(png_color) * size_t(length));
    for (int i = 0; i < count && i < length; ++i)
    {
        copy[i].red = entries[i * 4];
        copy[i].green = entries[i * 4 + 1];
        copy[i].blue = entries[i * 4 + 2];
    }
    // The length stays the same, so indices valid before are still valid.
    png_set_PLTE(png, info, copy, length);
}

// A libpng error jumps back here with nothing to unwind; the caller releases what was made so far.
__attribute__((noinline)) bool ReadCore(TPaletteReadState& s)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;

    StartPngRead(s.png, s.info, *s.stream);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(s.png, s.info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    bool hasPalette = png_get_valid(s.png, s.info, PNG_INFO_PLTE) != 0;

    // Has to come before the table is copied out and before the palette is expanded, so that both
    // show the new colours.
    if (hasPalette && s.paletteFile)
        ApplyPaletteFile(s.png, s.info, *s.paletteFile);

    bool paletteTransparency = false;
    if (hasPalette && s.wantPalette)
    {
        s.palette = static_cast<uint8_t*>(calloc(kPaletteEntries, 4));
        if (!s.palette)
            png_error(s.png, "Visual PNG: out of memory");
        png_colorp colours = nullptr;
        int length = 0;
        png_get_PLTE(s.png, s.info, &colours, &length);
        png_bytep trans = nullptr;
        int transCount = 0;
        if (png_get_valid(s.png, s.info, PNG_INFO_tRNS))
            png_get_tRNS(s.png, s.info, &trans, &transCount, nullptr);
        for (int i = 0; i < kPaletteEntries; ++i)
        {
            uint8_t* entry = s.palette + i * 4;
            if (i < length)
            {
                entry[0] = colours[i].blue;
                entry[1] = colours[i].green;
                entry[2] = colours[i].red;
            }
            // The transparency list may be shorter than the palette; entries beyond it are opaque.
            // Entries beyond the palette itself stay black from the calloc, also with alpha 255.
            entry[3] = trans && i < transCount ? trans[i] : 255;
            if (entry[3] < 255)
                paletteTransparency = true;
        }
    }

    if (depth == 16)
        png_set_strip_16(s.png);
    // Without kept indices, palette colours, transparency and low depths are expanded. With them,
    // depths of 1, 2 or 4 are only unpacked to a byte each, values unchanged.
    if (!s.keepIndices)
    {
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(s.png);
        if (png_get_valid(s.png, s.info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(s.png);
        if (depth < 8)
            png_set_expand(s.png);
    }
    else if (depth < 8)
        png_set_packing(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    // Adds a fourth byte of 255 to three-colour pixels; rows that already have alpha, and palette
    // indices, are left as they are.
    png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(s.png);
    double fileGamma = 0;
    // Only files that state a gamma are corrected. One of 0.45455 times 2.2 is about 1, so such a
    // picture hardly changes.
    if (png_get_gAMA(s.png, s.info, &fileGamma))
        png_set_gamma(s.png, 2.2, fileGamma);

    // Applies the requests above to info. Colour type and row size asked for before this call
    // would still describe the file, not the output.
    png_read_update_info(s.png, s.info);
    // The filler byte does not count as alpha here. With kept indices no alpha channel appears, so
    // transparency shows only through the table, if one was asked for.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        s.hasAlpha = (png_get_color_type(s.png, s.info) & PNG_COLOR_MASK_ALPHA) != 0 || paletteTransparency;
    else
        s.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;

    width = png_get_image_width(s.png, s.info);
    height = png_get_image_height(s.png, s.info);
    size_t rowBytes = png_get_rowbytes(s.png, s.info);
    if (uint64_t(width) * height > kMaxImagePixels)
        png_error(s.png, "Visual PNG: out of memory");
    // Both sizes are raised to at least 1, so a null result can only mean that memory ran out.
    s.pixels = static_cast<uint8_t*>(calloc(height ? height : 1, rowBytes ? rowBytes : 1));
    s.rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * (height ? height : 1)));
    if (!s.pixels || !s.rows)
        png_error(s.png, "Visual PNG: out of memory");
    // png_read_image needs all row addresses at once, because an interlaced file visits the rows
    // in several passes.
    for (png_uint_32 y = 0; y < height; ++y)
        s.rows[y] = s.pixels + y * rowBytes;
    png_read_image(s.png, s.rows);
    png_read_end(s.png, nullptr);
    s.width = width;
    s.height = height;
    return true;
}
} // namespace

// pixels must come in as null or as a buffer from malloc or calloc, since it is freed first.
// Width, height and hasAlpha are written only on success.
bool ReadPalettePngStream(TImageStream& png, TImageStream* palette, bool keepIndices, uint8_t*& pixels,
                          uint32_t& width, uint32_t& height, bool* hasAlpha, uint8_t** paletteOut)
{
    // The caller gives its previous buffer up in every case.
    free(pixels);
    pixels = nullptr;
    if (paletteOut)
        *paletteOut = nullptr;

    if (!ReadPngSignature(png))
        return false;

    TPaletteReadState s;
    s.stream = &png;
    s.paletteFile = palette;
    s.keepIndices = keepIndices;
    s.wantPalette = paletteOut != nullptr;
    TPngReader reader(nullptr, true);
    if (!reader.png)
        return false;
    s.png = reader.png;
    s.info = reader.info;
    bool ok = s.info && ReadCore(s);
    // The row table is needed only while reading, so it goes on both paths; it may still be null.
    free(s.rows);
    if (!ok)
    {
        free(s.pixels);
        free(s.palette);
        return false;
    }
    pixels = s.pixels;
    width = s.width;
    height = s.height;
    if (hasAlpha)
        *hasAlpha = s.hasAlpha;
    if (paletteOut)
        *paletteOut = s.palette;
    else
        free(s.palette);
    return true;
}

bool ReadPng(const char* pngName, const char* paletteName, bool keepIndices, uint8_t*& pixels,
             uint32_t& width, uint32_t& height, bool* hasAlpha, uint8_t** palette)
{
    // Gives up the old buffer here too, as the stream reader does on its own failures.
    if (!pngName)
    {
        free(pixels);
        pixels = nullptr;
        if (palette)
            *palette = nullptr;
        return false;
    }
    TFileImageStream stream;
    // The stream reader is called even though nothing was opened, because it frees and clears the
    // caller's buffers.
    if (!stream.Open(TSharedString(pngName), kFileRead))
        return ReadPalettePngStream(stream, nullptr, keepIndices, pixels, width, height, hasAlpha, palette);
    TFileImageStream paletteFile;
    // A palette file that is unnamed or cannot be opened is no failure: the picture keeps its own
    // colours.
    bool paletteOpen = paletteName && *paletteName && paletteFile.Open(TSharedString(paletteName), kFileRead);
    return ReadPalettePngStream(stream, paletteOpen ? &paletteFile : nullptr, keepIndices, pixels, width,
                                height, hasAlpha, palette);
}
} // namespace TS50
