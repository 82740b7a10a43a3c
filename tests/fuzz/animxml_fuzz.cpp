// The XML animation definition reader on arbitrary text, strict and lenient, and the binary form of what
// it accepts read back.
#include "core/anim/animdefinition.h"
#include "core/files/tinyxmlfile.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// Parses the input as XML once, then runs the animation reader over that document twice with
// different options. A definition the reader accepts is checked for jump frames that lack a
// target, then written in binary and read back. A failed check aborts, which the fuzzer records as
// a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TiXmlDocument document;
    if (!TS50::ParseTinyXml(std::string(reinterpret_cast<const char*>(data), size), document))
        return 0;
    TS50::TAnimReadOptions lenient;
    lenient.keepGoing = true;
    lenient.emptyInherits = true;
    lenient.readScript = true;
    for (const TS50::TAnimReadOptions& options : {TS50::TAnimReadOptions(), lenient})
    {
        TS50::TAnimDefinition definition;
        // Refusal ends just this pass, so the lenient options still get their turn after a strict
        // failure.
        if (!TS50::ReadAnimationXml(document, "fuzz.xml", definition, options))
            continue;
        for (const auto& timeline : definition.timelines)
            for (const TS50::T2dKeyFrame& key : timeline.second->GetKeyFrameArray())
                if (key.targetKind == TS50::T2dKeyFrame::kTargetJump && key.target.IsEmpty())
                    std::abort();
        const std::string bytes = TS50::WriteAnimationAnm(definition, 2);
        TS50::TAnimDefinition again;
        if (!TS50::ReadAnimationAnm(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), again) ||
            again.frames.size() != definition.frames.size())
            std::abort();
    }
    return 0;
}
