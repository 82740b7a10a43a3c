// Writes engine-4.0 animation definitions in the binary ".anm" form.
#include "core/compat40/animatedtexture40.h"

#include <cstring>

namespace TS40
{
namespace
{
// Builds the whole definition in one string: an "ANIM" header, an "IMGN" block for the sheet, an
// "FRMS" block for the frames and an optional "SCRP" block. Numbers go out as four bytes, low byte
// first, on any host. Fields carry no tags of their own, so their order and the version number are
// all a reader has to go by.
void PutInt(std::string& out, int32_t value)
{
    // Shifting the unsigned form keeps negative values well defined: -2 becomes FE FF FF FF.
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutFloat(std::string& out, float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutInt(out, bits);
}

void PutString(std::string& out, const TSharedString& text)
{
    // The length counts bytes and no closing zero follows; an empty text is just four zero bytes.
    PutInt(out, text.ByteLength());
    out.append(text.CStr(), static_cast<size_t>(text.ByteLength()));
}
} // namespace

std::string EncodeAnimationDefinition40(const TFrameSet40& set, int32_t version, bool withScript)
{
    std::string out = "ANIM";
    PutInt(out, 0);
    PutInt(out, version);
    PutString(out, set.sequenceName);
    PutString(out, set.sequenceSource);
    out += "IMGN";
    PutInt(out, set.imageRegistrationX);
    PutInt(out, set.imageRegistrationY);
    PutInt(out, set.imageWidth);
    PutInt(out, set.imageHeight);
    // Only version 1 has these four floats, so leaving them out would shift the names after them.
    if (version == 1)
        for (int i = 0; i < 4; ++i)
            PutFloat(out, 0.0f);
    PutString(out, set.imageName);
    PutString(out, set.maskName);
    out += "FRMS";
    PutInt(out, set.FrameCount());
    for (const TFrame40& frame : set.frames)
    {
        PutInt(out, frame.registrationX);
        PutInt(out, frame.registrationY);
        PutInt(out, frame.x);
        PutInt(out, frame.y);
        PutInt(out, frame.width);
        PutInt(out, frame.height);
        if (version > 1)
            PutFloat(out, frame.alpha);
        // Frames without a transform still write all six floats, the first being the kNoTransform
        // marker.
        for (float value : frame.transform)
            PutFloat(out, value);
        PutString(out, frame.name);
        PutInt(out, static_cast<int32_t>(frame.anchors.size()));
        for (const TFrameAnchor40& anchor : frame.anchors)
        {
            PutInt(out, anchor.x);
            PutInt(out, anchor.y);
            PutString(out, anchor.name);
        }
    }
    if (withScript)
    {
        out += "SCRP";
        PutString(out, set.script);
    }
    return out;
}
} // namespace TS40
