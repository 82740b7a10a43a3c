// Reading animation definitions in their XML and binary ".anm" forms, and writing the binary form.
#include "core/anim/animdefinition.h"

#include "core/base/log.h"
#include "core/files/file.h"
#include "core/files/tinyxmlfile.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace TS50
{
namespace
{
// The total time of a timeline that gives none: as long as a timeline can be.
constexpr int32_t kEndlessTime = 2147483647;
// In milliseconds, so a timeline made by MakeDefaultTimeline shows 20 frames a second.
constexpr int32_t kDefaultFrameTime = 50;

// Tells an absent attribute from an empty one, which Text returns alike; the emptyInherits option
// depends on the difference.
bool HasAttribute(const TiXmlElement* element, const char* name)
{
    return element->Attribute(name) != nullptr;
}

TSharedString Text(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? TSharedString(value) : TSharedString();
}

int32_t Int(const TiXmlElement* element, const char* name)
{
    return Text(element, name).ToInt();
}

// Width and height are tracked separately and may come from different frames: 30 x 10 and 12 x 40
// give 30 and 40. Both readers reset the two values to 0 before their first frame.
void KeepLargest(TAnimDefinition& out, const TAnimFrame& frame)
{
    out.widestFrame = std::max(out.widestFrame, frame.w);
    out.tallestFrame = std::max(out.tallestFrame, frame.h);
}

// Only the registration point and the transform are inherited from the previous frame; position,
// size, name, alpha and anchors are the element's own. The first frame has no previous one and
// keeps the defaults of TAnimFrame for what it omits.
void ReadFrame(const TiXmlElement* element, const TAnimFrame* previous, const TAnimReadOptions& options,
               TAnimFrame& frame)
{
    frame.x = Int(element, "x");
    frame.y = Int(element, "y");
    frame.w = Int(element, "w");
    frame.h = Int(element, "h");
    frame.name = Text(element, "name");
    const TSharedString alpha = Text(element, "alpha");
    frame.alpha = alpha.IsEmpty() ? 1.0f : alpha.ToFloat();

    const TSharedString regx = Text(element, "regx");
    // "regx" decides for both coordinates: a frame that gives only "regy" inherits the pair. With
    // emptyInherits, an empty "regx" inherits as well.
    if (HasAttribute(element, "regx") && !(options.emptyInherits && regx.IsEmpty()))
    {
        frame.regx = regx.ToInt();
        frame.regy = Int(element, "regy");
    }
    else if (previous)
    {
        frame.regx = previous->regx;
        frame.regy = previous->regy;
    }

    const char* xform = element->Attribute("xform");
    // An empty "xform" would be a transform of zeros, which draws nothing; it counts as absent.
    if (xform && *xform)
    {
        // Zeroed first so that a list of fewer than six numbers has defined values: "1 0 0 1"
        // leaves the offset at 0, 0.
        std::fill(frame.transform, frame.transform + 6, 0.0f);
        const char* p = xform;
        for (int i = 0; i < 6; ++i)
        {
            char* end = nullptr;
            // strtod skips leading blanks, so blanks separate the numbers. Anything else stops the
            // loop: "1,0" yields only the 1, because no number starts at the comma.
            const double value = std::strtod(p, &end);
            if (end == p)
                break;
            frame.transform[i] = float(value);
            p = end;
        }
    }
    else if (previous)
        std::copy(previous->transform, previous->transform + 6, frame.transform);

    for (const TiXmlElement* anchor = element->FirstChildElement("anchor"); anchor;
         anchor = anchor->NextSiblingElement("anchor"))
    {
        TAnimAnchor a;
        a.name = Text(anchor, "name");
        a.x = Int(anchor, "x");
        a.y = Int(anchor, "y");
        frame.anchors.push_back(a);
    }
}

// Builds one timeline from its element. A nameless one becomes "main", the name that
// MakeDefaultTimeline also uses.
TKeyFramedAnimationPtr ReadTimeline(const TiXmlElement* element, const TSharedString& fileName)
{
    TSharedString name = Text(element, "name");
    if (name.IsEmpty())
        name = "main";
    const int32_t frameTime = Int(element, "frametime");
    int32_t totalTime = Int(element, "totaltime");
    if (totalTime == 0)
    {
        LogMessage("ANIM [%s:%s] missing totaltime field", fileName, name);
        totalTime = kEndlessTime;
    }
    TKeyFramedAnimationPtr timeline = std::make_shared<TKeyFramedAnimation>(name, totalTime, frameTime);
    for (const TiXmlElement* key = element->FirstChildElement("keyframe"); key;
         key = key->NextSiblingElement("keyframe"))
    {
        T2dKeyFrame frame;
        // Frames are numbered from 1 in the XML and from 0 in memory, so frame="1" is index 0.
        frame.frame = Int(key, "frame") - 1;
        frame.name = Text(key, "name");
        // With frametime="100", a key without a time lasts 100, time="250" lasts 250, and
        // time="pause" takes the special value kPause instead of a duration.
        const TSharedString time = Text(key, "time");
        if (time.IsEmpty())
            frame.time = frameTime;
        else if (time == "pause")
            frame.time = T2dKeyFrame::kPause;
        else
            frame.time = time.ToInt();
        // The order sets both the kind and the precedence: "jumpto" is 1, "switchtotimeline" 2 and
        // "lua" 3. The first one with text wins, so a key that has both "jumpto" and "lua" only
        // jumps.
        static const char* const kTargets[] = {"jumpto", "switchtotimeline", "lua"};
        for (int kind = 0; kind < 3; ++kind)
        {
            const TSharedString target = Text(key, kTargets[kind]);
            if (target.NotEmpty())
            {
                frame.targetKind = kind + 1;
                frame.target = target;
                break;
            }
        }
        timeline->GetKeyFrames().PushBack(frame);
    }
    // Has to wait until all key frames are in the list, so that a jump can also name one further
    // down.
    timeline->ResolveJumpTargets();
    return timeline;
}

// A little-endian cursor that refuses to read past the end of its bytes.
class TAnmReader
{
public:
    // Keeps a pointer to the bytes without copying them, so the buffer must outlive the reader.
    TAnmReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Cannot wrap below zero, because m_at moves only after a check against this value.
    size_t Left() const { return m_size - m_at; }
    bool Bytes(void* out, size_t count)
    {
        // Comparing with what is left avoids the sum m_at + count, which could overflow. A refused
        // read leaves the cursor where it was.
        if (count > Left())
            return false;
        std::memcpy(out, m_data + m_at, count);
        m_at += count;
        return true;
    }
    bool Int(int32_t& out)
    {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        // Put together byte by byte, so the result does not depend on the byte order of the
        // machine: 2C 01 00 00 gives 300. The casts to unsigned keep the shift by 24 well defined.
        out = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
    bool Real(float& out)
    {
        int32_t bits = 0;
        if (!Int(bits))
            return false;
        // Copies the bit pattern; a conversion would change the value, and a pointer cast would
        // break the aliasing rules.
        std::memcpy(&out, &bits, 4);
        return true;
    }
    bool String(TSharedString& out)
    {
        int32_t length = 0;
        if (!Int(length))
            return false;
        // This test must precede the cast to size_t below, where a negative length would become a
        // huge one.
        if (length < 1)
        {
            out = TSharedString();
            return true;
        }
        if (size_t(length) > Left())
            return false;
        // Engine text ends at its first zero byte, whatever the length says.
        const char* text = reinterpret_cast<const char*>(m_data + m_at);
        out = TSharedString(text, int(strnlen(text, size_t(length))));
        // Moves by the stored length, not by that of the text kept, so the next field is found. A
        // length of 6 over "cat", a zero byte and two more bytes yields "cat" and still skips all
        // 6.
        m_at += size_t(length);
        return true;
    }
    // The four bytes are consumed even when they do not match, so a caller cannot try another tag
    // at the same place.
    bool Tag(const char* tag)
    {
        char b[4];
        return Bytes(b, 4) && std::memcmp(b, tag, 4) == 0;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The bytes one frame takes at the least: six integers, the alpha from version 2, six reals, an empty name
// and an anchor count.
size_t SmallestFrame(int32_t version)
{
    // That is 24 + 24 + 4 + 4 = 56 bytes in version 1 and 60 from version 2. It must follow any
    // change to the frame layout, or the count check in ReadAnimationAnm would refuse good files
    // or let oversized counts through.
    return 6 * 4 + (version > 1 ? 4 : 0) + 6 * 4 + 4 + 4;
}

// The counterpart of TAnmReader: what each method appends, the reader's method of the same name
// takes back.
class TAnmWriter
{
public:
    void Tag(const char* tag) { m_out.append(tag, 4); }
    void Int(int32_t value)
    {
        // Unsigned, so that negative values shift predictably: -1 is written as four FF bytes.
        const uint32_t v = uint32_t(value);
        const char b[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
        m_out.append(b, 4);
    }
    void Real(float value)
    {
        int32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        Int(bits);
    }
    void String(const TSharedString& text)
    {
        // The length is in bytes because the reader advances by bytes. No terminating zero is
        // written.
        Int(text.ByteLength());
        m_out.append(text.CStr(), size_t(text.ByteLength()));
    }
    std::string& Out() { return m_out; }

private:
    std::string m_out;
};
} // namespace

// One key per frame in order: 4 frames give keys 0 to 3 and a total of 200 ms. A negative count is
// treated as 0 and gives an empty timeline.
TKeyFramedAnimationPtr MakeDefaultTimeline(int32_t frameCount)
{
    const int32_t n = std::max(frameCount, 0);
    TKeyFramedAnimationPtr timeline =
        std::make_shared<TKeyFramedAnimation>("main", kDefaultFrameTime * n, kDefaultFrameTime);
    for (int32_t i = 0; i < n; ++i)
    {
        T2dKeyFrame key;
        key.time = kDefaultFrameTime;
        key.frame = i;
        timeline->GetKeyFrames().PushBack(key);
    }
    return timeline;
}

// Fills the definition step by step, so a false return can leave it half changed; LoadDefinition
// then clears the frames. With keepGoing, a missing image or an empty frame list is only logged.
bool ReadAnimationXml(const TiXmlDocument& document, const TSharedString& fileName, TAnimDefinition& out,
                      const TAnimReadOptions& options)
{
    out.timelines.clear();
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
    {
        LogMessage("Animation %s does not contain a sequence node", fileName);
        return false;
    }
    out.sequenceName = Text(root, "name");
    out.source = Text(root, "source");

    if (const TiXmlElement* image = root->FirstChildElement("img"))
    {
        out.imageName = Text(image, "name");
        out.maskName = Text(image, "mask");
        // Same rule as for a frame's "regx", except that without it the definition's current
        // values stay.
        if (HasAttribute(image, "regx") && !(options.emptyInherits && Text(image, "regx").IsEmpty()))
        {
            out.regx = Int(image, "regx");
            out.regy = Int(image, "regy");
        }
        out.w = Int(image, "w");
        out.h = Int(image, "h");
    }
    else
    {
        LogMessage("Animation %s does not contain an img node", fileName);
        if (!options.keepGoing)
            return false;
    }

    const TiXmlElement* list = root->FirstChildElement("framelist");
    // Counted beforehand so that the vector gets its final size once. ReadFrame holds a pointer to
    // the previous element while filling the next, and growing the vector could move them.
    size_t count = 0;
    if (list)
        for (const TiXmlElement* f = list->FirstChildElement("frame"); f; f = f->NextSiblingElement("frame"))
            ++count;
    if (!list)
        LogMessage("Animation %s does not contain a framelist node", fileName);
    else if (count == 0)
        LogMessage("Animation %s does not contain any frames!", fileName);
    if (count == 0 && !options.keepGoing)
        return false;

    out.frames.assign(count, TAnimFrame());
    out.widestFrame = out.tallestFrame = 0;
    size_t i = 0;
    if (list)
        for (const TiXmlElement* f = list->FirstChildElement("frame"); f;
             f = f->NextSiblingElement("frame"), ++i)
        {
            // The previous frame already holds what it inherited itself, so a value runs on until
            // it is replaced: regx="5" on the first of three frames reaches all three.
            ReadFrame(f, i > 0 ? &out.frames[i - 1] : nullptr, options, out.frames[i]);
            KeepLargest(out, out.frames[i]);
        }

    if (options.readTimelines)
    {
        for (const TiXmlElement* t = root->FirstChildElement("timeline"); t;
             t = t->NextSiblingElement("timeline"))
        {
            TKeyFramedAnimationPtr timeline = ReadTimeline(t, fileName);
            // Of several timelines with one name, the last replaces the earlier ones.
            out.timelines[timeline->GetName()] = timeline;
        }
        if (!root->FirstChildElement("timeline"))
            out.timelines["main"] = MakeDefaultTimeline(int32_t(out.frames.size()));
    }

    if (options.readScript)
        if (const TiXmlElement* script = root->FirstChildElement("script"))
        {
            // The "luascript" attribute takes precedence over the element's text. GetText may
            // return null, hence the test before the assignment.
            out.script = Text(script, "luascript");
            if (out.script.IsEmpty() && script->GetText())
                out.script = script->GetText();
        }
    return true;
}

bool ReadAnimationXmlFile(const TSharedString& path, const TSharedString& fileName, TAnimDefinition& out,
                          const TAnimReadOptions& options)
{
    TiXmlDocument document;
    // A document that failed to load is emptied, so that ReadAnimationXml finds no root, logs it
    // under the asset name and returns false.
    if (!LoadTinyXmlFile(path, document))
        document.Clear();
    return ReadAnimationXml(document, fileName, out, options);
}

// Reads the sections in the fixed order ANIM, IMGN, FRMS and an optional SCRP. Any field that is
// cut short fails the read, possibly after part of the definition has been overwritten.
bool ReadAnimationAnm(const uint8_t* data, size_t size, TAnimDefinition& out, const TAnimReadOptions& options)
{
    TAnmReader in(data, size);
    int32_t unused = 0, version = 0;
    if (!in.Tag("ANIM") || !in.Int(unused) || !in.Int(version) || !in.String(out.sequenceName) ||
        !in.String(out.source))
        return false;

    if (!in.Tag("IMGN") || !in.Int(out.regx) || !in.Int(out.regy) || !in.Int(out.w) || !in.Int(out.h))
        return false;
    // Version 1 has four extra reals here. They are read only to bring the cursor to the image
    // name.
    if (version == 1)
        for (int i = 0; i < 4; ++i)
        {
            float skipped = 0.0f;
            if (!in.Real(skipped))
                return false;
        }
    if (!in.String(out.imageName) || !in.String(out.maskName))
        return false;

    int32_t count = 0;
    if (!in.Tag("FRMS") || !in.Int(count))
        return false;
    out.frames.clear();
    out.widestFrame = out.tallestFrame = 0;
    // With 600 bytes left, version 2 allows at most 600 / 60 = 10 frames. A count of zero or less
    // is accepted as no frames.
    if (count > 0)
    {
        // A count the bytes left cannot hold is damage, not a reason to allocate.
        if (size_t(count) > in.Left() / SmallestFrame(version))
            return false;
        out.frames.resize(size_t(count));
    }
    for (TAnimFrame& frame : out.frames)
    {
        // The registration point comes before the rectangle here; WriteAnimationAnm has to keep
        // the same order.
        if (!in.Int(frame.regx) || !in.Int(frame.regy) || !in.Int(frame.x) || !in.Int(frame.y) ||
            !in.Int(frame.w) || !in.Int(frame.h))
            return false;
        // Version 1 stores no alpha, so its frames keep the default from TAnimFrame.
        if (version > 1 && !in.Real(frame.alpha))
            return false;
        for (float& value : frame.transform)
            if (!in.Real(value))
                return false;
        int32_t anchors = 0;
        if (!in.String(frame.name) || !in.Int(anchors))
            return false;
        if (anchors > 0)
        {
            // An anchor takes at least 12 bytes: two integers and the length of an empty name.
            // With 20 bytes left, at most one is accepted.
            if (size_t(anchors) > in.Left() / 12)
                return false;
            frame.anchors.resize(size_t(anchors));
        }
        for (TAnimAnchor& anchor : frame.anchors)
            if (!in.Int(anchor.x) || !in.Int(anchor.y) || !in.String(anchor.name))
                return false;
        KeepLargest(out, frame);
    }

    out.timelines.clear();
    char tag[4] = {};
    // The end of the data here is no error, since the script is optional. When there is one, the
    // read ends with it and no default timeline is made.
    if (in.Bytes(tag, 4) && std::memcmp(tag, "SCRP", 4) == 0)
        return in.String(out.script);
    if (options.readTimelines)
        out.timelines["main"] = MakeDefaultTimeline(int32_t(out.frames.size()));
    return true;
}

bool ReadAnimationAnmFile(const TSharedString& path, TAnimDefinition& out, const TAnimReadOptions& options)
{
    std::string bytes;
    // The bytes stay alive in this function while the reader walks through them in place.
    if (!ReadWholeFile(path, bytes))
        return false;
    return ReadAnimationAnm(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, options);
}

// Mirrors ReadAnimationAnm field by field, so the two must change together. Timelines are not
// stored, and version 1 also drops each frame's alpha.
std::string WriteAnimationAnm(const TAnimDefinition& definition, int32_t version)
{
    TAnmWriter out;
    out.Tag("ANIM");
    // Fills the integer that the reader takes and ignores.
    out.Int(0);
    out.Int(version);
    out.String(definition.sequenceName);
    out.String(definition.source);
    out.Tag("IMGN");
    out.Int(definition.regx);
    out.Int(definition.regy);
    out.Int(definition.w);
    out.Int(definition.h);
    if (version == 1)
        for (int i = 0; i < 4; ++i)
            out.Real(0.0f);
    out.String(definition.imageName);
    out.String(definition.maskName);
    out.Tag("FRMS");
    out.Int(int32_t(definition.frames.size()));
    for (const TAnimFrame& frame : definition.frames)
    {
        out.Int(frame.regx);
        out.Int(frame.regy);
        out.Int(frame.x);
        out.Int(frame.y);
        out.Int(frame.w);
        out.Int(frame.h);
        if (version > 1)
            out.Real(frame.alpha);
        for (float value : frame.transform)
            out.Real(value);
        out.String(frame.name);
        out.Int(int32_t(frame.anchors.size()));
        for (const TAnimAnchor& anchor : frame.anchors)
        {
            out.Int(anchor.x);
            out.Int(anchor.y);
            out.String(anchor.name);
        }
    }
    // An empty script writes no section at all, which lets the reader make its default timeline.
    if (definition.script.NotEmpty())
    {
        out.Tag("SCRP");
        out.String(definition.script);
    }
    // Out returns a reference, so without the move the whole buffer would be copied.
    return std::move(out.Out());
}
} // namespace TS50
