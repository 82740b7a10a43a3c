// Animation definitions: what an ".xml" or ".anm" file says about one sheet image, its frames and timelines,
// with the readers of both forms and the writer of the binary form.
#pragma once

#include "core/anim/keyframedanimation.h"
#include "core/base/sharedstring.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TiXmlDocument;

namespace TS50
{
// A named point of a frame, in pixels from the frame's top-left corner.
struct TAnimAnchor
{
    TSharedString name;
    int32_t x = 0;
    int32_t y = 0;
};

struct TAnimFrame
{
    // A first transform value of kNoTransform means the frame has none.
    static constexpr float kNoTransform = -10000000.0f;

    TSharedString name;
    int32_t x = 0, y = 0, w = 0, h = 0; // the rectangle in the sheet image
    int32_t regx = 0, regy = 0;         // the registration point, from the frame's top-left corner
    std::vector<TAnimAnchor> anchors;
    // a b c d tx ty: the rows (a b 0), (c d 0), (tx ty 1).
    float transform[6] = {kNoTransform, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float alpha = 1.0f; // multiplies the draw's alpha

    bool HasTransform() const { return transform[0] != kNoTransform; }
};

using TTimelineMap = std::map<TSharedString, TKeyFramedAnimationPtr>;

// Everything a definition file holds. Names of images are as written, relative to the definition's folder.
struct TAnimDefinition
{
    TSharedString sequenceName;
    TSharedString source;
    TSharedString imageName;
    TSharedString maskName;
    TSharedString script;
    int32_t widestFrame = 0, tallestFrame = 0;
    int32_t regx = 0, regy = 0, w = 0, h = 0; // the sequence's registration point and size
    std::vector<TAnimFrame> frames;
    TTimelineMap timelines;
};

// How a reader treats what a definition lacks. The defaults are the engine's own animated textures; the
// engine-4.0 textures read the same files more leniently.
struct TAnimReadOptions
{
    // The "script" element of the XML form (the ".anm" form always keeps its "SCRP" chunk).
    bool readScript = false;
    // A missing "img" or "framelist" element, or no frames, is logged and reading goes on: only a document
    // without an element fails.
    bool keepGoing = false;
    // An empty "regx" or "xform" of a frame counts as absent (taken over from the previous frame).
    bool emptyInherits = false;
    // Timelines: the "timeline" elements, else the default timeline "main".
    bool readTimelines = true;
};

// The default timeline of n frames: "main", 50 ms per frame, one key frame per frame in order.
TKeyFramedAnimationPtr MakeDefaultTimeline(int32_t frameCount);

// The XML form from a parsed document; fileName is what the messages quote. False (with the message of
// what is missing) when the definition is unusable.
bool ReadAnimationXml(const TiXmlDocument& document, const TSharedString& fileName, TAnimDefinition& out,
                      const TAnimReadOptions& options = TAnimReadOptions());
// The XML form from a file of the file layer; a file that cannot be read or parsed reports a missing
// sequence node.
bool ReadAnimationXmlFile(const TSharedString& path, const TSharedString& fileName, TAnimDefinition& out,
                          const TAnimReadOptions& options = TAnimReadOptions());

// The binary form from bytes. Counts and lengths are checked against the bytes left: one that reaches past
// the end fails the read, as does a wrong chunk tag. Nothing is logged.
bool ReadAnimationAnm(const uint8_t* data, size_t size, TAnimDefinition& out,
                      const TAnimReadOptions& options = TAnimReadOptions());
bool ReadAnimationAnmFile(const TSharedString& path, TAnimDefinition& out,
                          const TAnimReadOptions& options = TAnimReadOptions());

// The binary form of a definition: version 1 (four unused reals after the sequence size, no frame alphas)
// or 2 and later (an alpha per frame). The script goes into a "SCRP" chunk when it is not empty.
std::string WriteAnimationAnm(const TAnimDefinition& definition, int32_t version);
} // namespace TS50
