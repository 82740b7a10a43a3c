// Engine-4.0 animation definitions: the engine's readers of both forms, read leniently; the default script.
#include "core/anim/animdefinition.h"
#include "core/base/log.h"
#include "core/compat40/animatedtexture40.h"
#include "core/files/tinyxmlfile.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

namespace TS40
{
using TS50::LogMessage;

namespace
{
// Turns a definition file into a frame set in three steps: the engine's reader for the XML or
// binary form fills a neutral definition, CopyFrames moves it into the set, and the largest frame
// size and the script are derived from the result. The set is filled only after a successful read.
// The caller must have put definitionName into the set beforehand, since the XML reader and the
// log message use it.
bool ContainsIgnoringCase(const TSharedString& text, const char* part)
{
    return text.Find(part, TS50::TFindFlags(TS50::kFindIgnoreCase)) >= 0;
}

// Builds a script that plays every frame once: three frames give "frames{1,2,3}" after the delay.
// Numbers start at 1 because the script library's frames subtracts one. Without frames, DoAnim
// only sets the delay.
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
    // Text before the first "require" is left as it is; from there on, require "fx.lua" becomes
    // require "fx".
    std::string text = script.CStr();
    const size_t require = text.find("require");
    if (require == std::string::npos || text.find(".lua", require) == std::string::npos)
        return script;
    LogMessage("FOUND .lua in %s script string [%s]", sequenceName, script);
    // The search resumes at the same position because erasing moves the following text down to it.
    for (size_t at = text.find(".lua", require); at != std::string::npos; at = text.find(".lua", at))
        text.erase(at, 4);
    return TSharedString(text.c_str());
}

void CopyFrames(const TS50::TAnimDefinition& definition, TFrameSet40& set)
{
    set.sequenceName = definition.sequenceName;
    set.sequenceSource = definition.source;
    set.imageName = definition.imageName;
    set.maskName = definition.maskName;
    set.imageRegistrationX = definition.regx;
    set.imageRegistrationY = definition.regy;
    set.imageWidth = definition.w;
    set.imageHeight = definition.h;
    // Frames are replaced, not appended, so a set can be read into again.
    set.frames.clear();
    for (const TS50::TAnimFrame& in : definition.frames)
    {
        TFrame40 frame;
        frame.name = in.name;
        frame.x = in.x;
        frame.y = in.y;
        frame.width = in.w;
        frame.height = in.h;
        frame.registrationX = in.regx;
        frame.registrationY = in.regy;
        for (const TS50::TAnimAnchor& anchor : in.anchors)
            frame.anchors.push_back(TFrameAnchor40{anchor.name, anchor.x, anchor.y});
        // The first of the six values decides what HasTransform answers for the frame.
        std::copy(in.transform, in.transform + 6, frame.transform);
        frame.alpha = in.alpha;
        set.frames.push_back(std::move(frame));
    }
}
} // namespace

bool ReadAnimationDefinition40(const TSharedString& fileName, TFrameSet40& set)
{
    TS50::TAnimReadOptions options;
    options.readScript = true;
    options.keepGoing = true;
    options.emptyInherits = true;
    options.readTimelines = false;

    TS50::TAnimDefinition definition;
    bool read = false;
    if (ContainsIgnoringCase(fileName, ".xml"))
    {
        TiXmlDocument document;
        // Clearing drops anything parsed before the failure, so an unreadable file has no root and
        // fails below like one without a "sequence" element.
        if (!TS50::LoadTinyXmlFile(fileName, document))
            document.Clear();
        const TiXmlElement* root = document.FirstChildElement();
        if (!root || std::string(root->Value()) != "sequence")
        {
            LogMessage("Animation %s does not contain a sequence node", set.definitionName);
            return false;
        }
        read = TS50::ReadAnimationXml(document, set.definitionName, definition, options);
    }
    else if (ContainsIgnoringCase(fileName, ".anm"))
    {
        read = TS50::ReadAnimationAnmFile(fileName, definition, options);
    }
    // A name with neither extension also ends here, as nothing was read.
    if (!read)
        return false;

    CopyFrames(definition, set);
    // Width and height are maximised separately: frames of 10x40 and 30x20 give 30x40, a size no
    // single frame need have.
    set.largestWidth = set.largestHeight = 0;
    for (const TFrame40& frame : set.frames)
    {
        set.largestWidth = std::max(set.largestWidth, frame.width);
        set.largestHeight = std::max(set.largestHeight, frame.height);
    }
    // Must follow CopyFrames, since both branches use what it stored: the sequence name or the
    // frame count.
    set.script = definition.script.NotEmpty() ? StripRequiredExtensions(set.sequenceName, definition.script)
                                              : DefaultScript(set.FrameCount());
    return true;
}
} // namespace TS40
