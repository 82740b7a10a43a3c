// The text side of the game's COLLADA reader: the document with its line feeds made spaces, and the
// number-list parsers of element texts.
#pragma once

#include "core/base/matrix.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/files/xmlnode.h"

#include <vector>

// Calls visit for every child element of that name, in document order.
template <typename TVisit> void ForEachChild(const TS34::TXmlNode& node, const char* name, TVisit&& visit)
{
    for (size_t i = 0; i < node.GetChildCount(); ++i)
    {
        const TS34::TXmlNode* child = node.GetChild(i);
        if (child->GetName() == name)
            visit(*child);
    }
}
// The attribute without its first character (the "#" of a reference).
TS50::TSharedString ReferenceAttribute(const TS34::TXmlNode& node, const char* name);

// Reads the whole file, turns every line feed into a space and parses it; the caller has checked that the
// file exists.
void ReadXmlDocument(const TS50::TSharedString& fileName, TS34::TXmlNode& document);

// Lists of count numbers separated by single spaces. After each number reading goes on behind the next
// space; when none follows, it starts again at the beginning of the text, so a count larger than the
// numbers present wraps around. A count is capped by the length of the text, so no attribute can ask for
// more memory than its text could ever describe.
std::vector<int> ParseIntList(int count, const TS50::TSharedString& text);
std::vector<float> ParseFloatList(int count, const TS50::TSharedString& text, float scale);
// Sixteen numbers row by row; the translation column (m[0..2][3]) is multiplied by scale.
void ParseMatrix(const TS50::TSharedString& text, float scale, TS50::TMat4& out);
// count matrices one after the other, appended to out.
void ParseMatrixList(const TS50::TSharedString& text, int count, float scale, std::vector<TS50::TMat4>& out);
// Up to four integers "left,top,right,bottom"; a missing number repeats the one before, an empty text gives
// (0, 0, 0, 0). The terrain pathing reads its block rectangles with it.
TS50::TRect ParseRect(const TS50::TSharedString& text);
