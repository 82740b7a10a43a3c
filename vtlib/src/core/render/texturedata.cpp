// The pixels of one surface texture; the device side is the platform's.
#include "core/render/texturedata.h"

#include "core/base/config.h"
#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/image/imagemask.h"
#include "core/image/jp2codec.h"
#include "core/image/jpegcodec.h"
#include "core/image/pngcodec.h"

#include <algorithm>
#include <string>

namespace TS50
{
TSharedString ResolveImageName(const TSharedString& name)
{
    const std::string whole = name.CStr();
    const size_t q = whole.find('?');
    const std::string base = whole.substr(0, q);
    const std::string options = q == std::string::npos ? std::string() : whole.substr(q);
    if (base.empty())
        return TSharedString();
    if (FileExists(base.c_str()))
        return name;
    for (const char* extension : {".jpg", ".png", ".jp2"})
        if (FileExists((base + extension).c_str()))
            return TSharedString((base + extension + options).c_str());
    return TSharedString();
}

namespace
{
enum TDecoder
{
    kNone,
    kPng,
    kJpeg,
    kJp2
};

bool Decode(TDecoder decoder, const TSharedString& file, uint32_t*& pixels, uint32_t& width, uint32_t& height,
            bool& hasAlpha)
{
    // Set here because the JPEG reader reports no alpha; for that format the answer stays false.
    hasAlpha = false;
    switch (decoder)
    {
    case kPng:
        return ReadPngFile(file, pixels, width, height, hasAlpha);
    case kJpeg:
        return ReadJpegFile(file, pixels, width, height);
    case kJp2:
        return ReadJp2File(file, pixels, width, height, hasAlpha);
    default:
        return false;
    }
}

// Pixels must go back to the codec that made them, so callers pass the same decoder they gave to
// Decode.
void Release(TDecoder decoder, uint32_t* pixels)
{
    switch (decoder)
    {
    case kPng:
        ReleasePngPixels(pixels);
        break;
    case kJpeg:
        ReleaseJpegPixels(pixels);
        break;
    case kJp2:
        ReleaseJp2Pixels(pixels);
        break;
    default:
        break;
    }
}
} // namespace

bool TTextureData::LoadImage(const TSharedString& nameIn, const TSharedString& maskIn)
{
    std::string imageName = nameIn.CStr();
    std::string mask = maskIn.CStr();
    bool hasMask = !mask.empty();
    bool noAlpha = false;
    const size_t q = imageName.find('?');
    if (q != std::string::npos)
    {
        const std::string options = imageName.substr(q);
        // Options are found as plain substrings anywhere after the "?", with no regard to
        // separators.
        if (options.find("slow") != std::string::npos || options.find("simple") != std::string::npos)
            flags |= kSimple;
        // Tested before "alpha", which is itself part of "noalpha". Both branches clear
        // kAlphaFromFile, so an explicit option outranks what the file says.
        if (options.find("noalpha") != std::string::npos)
        {
            flags &= uint8_t(~(kAlpha | kAlphaFromFile));
            noAlpha = true;
        }
        else if (options.find("alpha") != std::string::npos)
        {
            flags |= kAlpha;
            flags &= uint8_t(~kAlphaFromFile);
        }
        if (options.find("mipmap") != std::string::npos)
            flags |= kMipmap;
        const size_t m = imageName.find("mask=", q);
        // A mask named in the options replaces the one passed in. The 5 skips "mask=", and the
        // name runs to the next "," or "?": "a.png?mask=b.png,slow" gives "b.png".
        if (m != std::string::npos)
        {
            flags |= kAlpha;
            flags &= uint8_t(~kAlphaFromFile);
            hasMask = true;
            const size_t start = m + 5;
            const size_t end = imageName.find_first_of(",?", start);
            mask = imageName.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        // The options are cut off only now, because the searches above use positions in the full
        // name.
        imageName.erase(q);
    }
    const TSharedString file = ResolveImageName(imageName.c_str());
    if (file.IsEmpty())
        return false;
    TSharedString maskFile;
    if (hasMask)
    {
        maskFile = ResolveImageName(mask.c_str());
        if (maskFile.IsEmpty())
            return false;
    }

    const std::string f = file.CStr();
    TDecoder decoder = kNone;
    // The decoder is chosen by the first of these texts found anywhere in the name, not just at
    // its end.
    if (f.find(".png") != std::string::npos)
        decoder = kPng;
    else if (f.find(".jpg") != std::string::npos)
    {
        decoder = kJpeg;
        const TSharedString candidate = JpegMaskName(file);
        // A companion mask file is used only when no mask was asked for. Even with "noalpha" it is
        // still merged; only the kAlpha flag differs.
        if (!hasMask && candidate.NotEmpty() && FileExists(candidate))
        {
            if (noAlpha)
                flags &= uint8_t(~kAlpha);
            else
                flags |= kAlpha;
            maskFile = candidate;
            hasMask = true;
        }
    }
    else if (f.find(".jp2") != std::string::npos)
        decoder = kJp2;
    else
        return false;

    uint32_t* pixels = nullptr;
    uint32_t w = 0, h = 0;
    bool fileAlpha = false;
    if (!Decode(decoder, file, pixels, w, h, fileAlpha))
        return false;
    // JPEG is left out because its reader gives no alpha information, so kAlpha keeps what the
    // options or mask decided.
    if (decoder != kJpeg && (flags & kAlphaFromFile))
        flags = fileAlpha ? uint8_t(flags | kAlpha) : uint8_t(flags & ~kAlpha);

    if (hasMask)
    {
        const std::string mf = maskFile.CStr();
        // Masks are read from PNG or JPEG only; a .jp2 mask makes the whole load fail.
        const TDecoder maskDecoder = mf.find(".png") != std::string::npos
                                         ? kPng
                                         : (mf.find(".jpg") != std::string::npos ? kJpeg : kNone);
        uint32_t* maskPixels = nullptr;
        uint32_t mw = 0, mh = 0;
        bool maskAlpha = false;
        if (maskDecoder == kNone || !Decode(maskDecoder, maskFile, maskPixels, mw, mh, maskAlpha))
        {
            // The image is already decoded here, so each failure from this point on must release
            // its pixels.
            Release(decoder, pixels);
            return false;
        }
        MergeMaskAlpha(pixels, w, h, maskPixels, mw, mh, nameIn, maskFile);
        Release(maskDecoder, maskPixels);
    }

    // A side of exactly 2048 still passes. Larger images are accepted only with kSimple, which the
    // "autoslow" setting adds by itself instead of failing the load.
    if ((w > 2048 || h > 2048) && !(flags & kSimple))
    {
        if (IsEnabled("autoslow"))
            flags |= kSimple;
        else
        {
            Release(decoder, pixels);
            return false;
        }
    }

    name = nameIn;
    maskName = maskFile;
    // The result is kept rather than returned at once, so that the decoded pixels are released on
    // success and failure alike.
    const bool created = Create(int32_t(w), int32_t(h), false);
    width = int32_t(w);
    height = int32_t(h);
    if (created)
        Upload(int32_t(w), int32_t(h), pixels);
    Release(decoder, pixels);
    if (!created)
    {
        // Reporting success here would leave a texture that claims to be loaded and never draws.
        LogMessage(TSharedString::Printf("TTextureData::LoadImage: could not create a %ux%u texture for %s",
                                         w, h, nameIn.CStr()));
        return false;
    }
    return true;
}

bool ClipCopyRect(const TRect* source, int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                  int32_t destinationHeight, int32_t& x, int32_t& y, TRect& rect)
{
    rect = source ? *source : TRect(0, 0, sourceWidth, sourceHeight);
    rect.Intersect(rect, TRect(0, 0, sourceWidth, sourceHeight));
    // A negative position skips source columns instead: x = -10 moves rect.left right by 10 and
    // sets x to 0.
    if (x < 0)
    {
        rect.left -= x;
        x = 0;
    }
    if (y < 0)
    {
        rect.top -= y;
        y = 0;
    }
    // Limits the copy to the room right of x: with a destination 100 wide and x = 90, a rectangle
    // from 0 to 40 is cut to 10 columns. If x lies past the edge, right falls below left and the
    // result is false.
    rect.right = std::min(rect.right, rect.left + (destinationWidth - x));
    rect.bottom = std::min(rect.bottom, rect.top + (destinationHeight - y));
    return rect.left < rect.right && rect.top < rect.bottom;
}
} // namespace TS50
