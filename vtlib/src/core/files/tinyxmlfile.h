// XML documents read through the file layer, with their nesting bounded before parsing.
#pragma once

#include "core/base/sharedstring.h"

#include <string>

class TiXmlDocument;

namespace TS50
{
// TinyXML parses recursively, so a document nested deeper than this is refused before parsing.
const int kTinyXmlMaxDepth = 256;

// True when no element of the text lies deeper than maxDepth, counted as TinyXML would nest them.
bool TinyXmlDepthWithin(const char* text, int maxDepth = kTinyXmlMaxDepth);

// Parses a text with TinyXML after the depth check. False (with what was wrong in problem, when given)
// when the text is nested too deeply or does not parse.
bool ParseTinyXml(const std::string& text, TiXmlDocument& document, std::string* problem = nullptr);

// Loads a TinyXML document by virtual name through the file layer (assets, archives, roots, memory
// files), plain or "ZXML"-packed. False when the file cannot be opened, does not unpack or does not parse;
// problem then says which.
bool LoadTinyXmlFile(const TSharedString& name, TiXmlDocument& document, std::string* problem = nullptr);
} // namespace TS50
