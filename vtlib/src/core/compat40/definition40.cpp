// Engine-4.0 animation definitions: the XML form, the binary ".anm" form and the default script.
#include "core/compat40/animatedtexture40.h"

#include "core/base/log.h"
#include "core/files/file.h"
#include "core/files/xmlnode.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace TS40
{
using TS34::TXmlNode;
using TS50::LogMessage;

namespace
{
bool ContainsIgnoringCase(const TSharedString& text, const char* part)
{
    return text.Find(part, TS50::TFindFlags(TS50::kFindIgnoreCase)) >= 0;
}

// The first child element of that name, or null.
TXmlNode* Child(const TXmlNode* node, const char* name)
{
    return node ? node->FindChild(name) : nullptr;
}

void ReadXmlFrame(const TXmlNode& node, const TFrame40* previous, TFrame40& frame)
{
    frame.x = node.GetAttribute("x").ToInt();
    frame.y = node.GetAttribute("y").ToInt();
    frame.width = node.GetAttribute("w").ToInt();
    frame.height = node.GetAttribute("h").ToInt();
    frame.name = node.GetAttribute("name");
    const TSharedString alpha = node.GetAttribute("alpha");
    frame.alpha = alpha.IsEmpty() ? 1.0f : alpha.ToFloat();

    const TSharedString regX = node.GetAttribute("regx");
    if (regX.NotEmpty())
    {
        frame.registrationX = regX.ToInt();
        frame.registrationY = node.GetAttribute("regy").ToInt();
    }
    else if (previous)
    {
        frame.registrationX = previous->registrationX;
        frame.registrationY = previous->registrationY;
    }

    const TSharedString xform = node.GetAttribute("xform");
    if (xform.NotEmpty())
    {
        for (float& value : frame.transform)
            value = 0.0f;
        const std::string text = xform.CStr();
        size_t start = 0;
        for (int i = 0; i < 6 && start <= text.size(); ++i)
        {
            size_t space = text.find(' ', start);
            if (space == std::string::npos)
                space = text.size();
            frame.transform[i] = TSharedString(text.substr(start, space - start).c_str()).ToFloat();
            start = space + 1;
        }
    }
    else if (previous)
    {
        std::memcpy(frame.transform, previous->transform, sizeof frame.transform);
    }

    for (size_t i = 0; i < node.GetChildCount(); ++i)
    {
        const TXmlNode* anchor = node.GetChild(i);
        if (anchor->GetName() != "anchor")
            continue;
        TFrameAnchor40 a;
        a.name = anchor->GetAttribute("name");
        a.x = anchor->GetAttribute("x").ToInt();
        a.y = anchor->GetAttribute("y").ToInt();
        frame.anchors.push_back(a);
    }
}

bool ReadXml(const TSharedString& fileName, TFrameSet40& set, TSharedString& script)
{
    TXmlNode document;
    TS34::ParseXmlFile(fileName, document);
    const TSharedString& name = set.definitionName;
    const TXmlNode* sequence = Child(&document, "sequence");
    if (!sequence && document.GetName() == "sequence")
        sequence = &document;
    if (!sequence)
    {
        LogMessage("Animation %s does not contain a sequence node", name);
        return false;
    }
    set.sequenceName = sequence->GetAttribute("name");
    set.sequenceSource = sequence->GetAttribute("source");

    if (const TXmlNode* image = Child(sequence, "img"))
    {
        set.imageName = image->GetAttribute("name");
        set.maskName = image->GetAttribute("mask");
        if (image->GetAttribute("regx").NotEmpty())
        {
            set.imageRegistrationX = image->GetAttribute("regx").ToInt();
            set.imageRegistrationY = image->GetAttribute("regy").ToInt();
        }
        set.imageWidth = image->GetAttribute("w").ToInt();
        set.imageHeight = image->GetAttribute("h").ToInt();
    }
    else
    {
        LogMessage("Animation %s does not contain an img node", name);
    }

    if (const TXmlNode* list = Child(sequence, "framelist"))
    {
        for (size_t i = 0; i < list->GetChildCount(); ++i)
        {
            const TXmlNode* node = list->GetChild(i);
            if (node->GetName() != "frame")
                continue;
            TFrame40 frame;
            ReadXmlFrame(*node, set.frames.empty() ? nullptr : &set.frames.back(), frame);
            set.frames.push_back(std::move(frame));
        }
        if (set.frames.empty())
            LogMessage("Animation %s does not contain any frames!", name);
    }
    else
    {
        LogMessage("Animation %s does not contain a framelist node", name);
    }

    if (const TXmlNode* node = Child(sequence, "script"))
    {
        script = node->GetAttribute("luascript");
        if (script.IsEmpty())
            script = node->GetValue();
    }
    return true;
}

// Little-endian reads over the file's bytes; every read is checked against what is left.
class TAnmReader
{
public:
    explicit TAnmReader(const std::string& bytes) : m_bytes(bytes) {}

    bool Tag(const char* tag)
    {
        if (Left() < 4 || std::memcmp(m_bytes.data() + m_pos, tag, 4) != 0)
            return false;
        m_pos += 4;
        return true;
    }
    bool Int(int32_t& value)
    {
        if (Left() < 4)
            return false;
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(m_bytes[m_pos + i]);
        m_pos += 4;
        value = static_cast<int32_t>(v);
        return true;
    }
    bool Float(float& value)
    {
        int32_t bits = 0;
        if (!Int(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool String(TSharedString& text)
    {
        int32_t count = 0;
        if (!Int(count))
            return false;
        if (count < 1)
        {
            text = TSharedString();
            return true;
        }
        if (static_cast<size_t>(count) > Left())
            return false;
        text = TSharedString(m_bytes.data() + m_pos, count);
        m_pos += static_cast<size_t>(count);
        return true;
    }
    size_t Left() const { return m_bytes.size() - m_pos; }

private:
    const std::string& m_bytes;
    size_t m_pos = 0;
};

// The smallest a frame can take in the file, which bounds the count a damaged file may announce.
constexpr size_t kSmallestFrameBytes = 6 * 4 + 6 * 4 + 4 + 4;

bool ReadAnm(const TSharedString& fileName, TFrameSet40& set, TSharedString& script)
{
    std::string bytes;
    if (!TS50::ReadWholeFile(fileName, bytes))
        return false;
    TAnmReader in(bytes);
    int32_t unused = 0, version = 0;
    if (!in.Tag("ANIM") || !in.Int(unused) || !in.Int(version) || !in.String(set.sequenceName) ||
        !in.String(set.sequenceSource))
        return false;
    if (!in.Tag("IMGN") || !in.Int(set.imageRegistrationX) || !in.Int(set.imageRegistrationY) ||
        !in.Int(set.imageWidth) || !in.Int(set.imageHeight))
        return false;
    float skipped = 0.0f;
    if (version == 1)
        for (int i = 0; i < 4; ++i)
            if (!in.Float(skipped))
                return false;
    if (!in.String(set.imageName) || !in.String(set.maskName))
        return false;

    int32_t count = 0;
    if (!in.Tag("FRMS") || !in.Int(count) || count < 0 || static_cast<size_t>(count) > in.Left() / kSmallestFrameBytes)
        return false;
    set.frames.resize(static_cast<size_t>(count));
    for (TFrame40& frame : set.frames)
    {
        if (!in.Int(frame.registrationX) || !in.Int(frame.registrationY) || !in.Int(frame.x) || !in.Int(frame.y) ||
            !in.Int(frame.width) || !in.Int(frame.height))
            return false;
        if (version > 1 && !in.Float(frame.alpha))
            return false;
        for (float& value : frame.transform)
            if (!in.Float(value))
                return false;
        int32_t anchors = 0;
        if (!in.String(frame.name) || !in.Int(anchors) || anchors < 0 ||
            static_cast<size_t>(anchors) > in.Left() / 12)
            return false;
        frame.anchors.resize(static_cast<size_t>(anchors));
        for (TFrameAnchor40& anchor : frame.anchors)
            if (!in.Int(anchor.x) || !in.Int(anchor.y) || !in.String(anchor.name))
                return false;
    }
    if (in.Tag("SCRP") && !in.String(script))
        return false;
    return true;
}

TSharedString DefaultScript(int32_t frameCount)
{
    std::string text = "function DoAnim() delay(60); ";
    if (frameCount > 0)
    {
        text += "    frames{";
        for (int32_t i = 1; i <= frameCount; ++i)
        {
            if (i > 1)
                text += ",";
            text += std::to_string(i);
        }
        text += "};\n";
    }
    text += "end\n";
    return TSharedString(text.c_str());
}

// Engine-4.0 content named its modules with ".lua"; the search path here adds the extension itself.
TSharedString StripRequiredExtensions(const TSharedString& sequenceName, const TSharedString& script)
{
    std::string text = script.CStr();
    const size_t require = text.find("require");
    if (require == std::string::npos || text.find(".lua", require) == std::string::npos)
        return script;
    LogMessage("FOUND .lua in %s script string [%s]", sequenceName, script);
    for (size_t at = text.find(".lua", require); at != std::string::npos; at = text.find(".lua", at))
        text.erase(at, 4);
    return TSharedString(text.c_str());
}
} // namespace

bool ReadAnimationDefinition40(const TSharedString& fileName, TFrameSet40& set)
{
    TSharedString script;
    bool read = false;
    if (ContainsIgnoringCase(fileName, ".xml"))
        read = ReadXml(fileName, set, script);
    else if (ContainsIgnoringCase(fileName, ".anm"))
        read = ReadAnm(fileName, set, script);
    if (!read)
        return false;

    set.largestWidth = set.largestHeight = 0;
    for (const TFrame40& frame : set.frames)
    {
        set.largestWidth = std::max(set.largestWidth, frame.width);
        set.largestHeight = std::max(set.largestHeight, frame.height);
    }
    set.script = script.NotEmpty() ? StripRequiredExtensions(set.sequenceName, script)
                                   : DefaultScript(set.FrameCount());
    return true;
}
} // namespace TS40
