#pragma once

#include "core/base/sharedstring.h"

class TiXmlDocument;

namespace TS50
{
// Loads a TinyXML document by virtual name through the file layer (assets, archives, roots, memory
// files), plain or "ZXML"-packed. False when the file cannot be opened, does not unpack or does not parse.
bool LoadTinyXmlFile(const TSharedString& name, TiXmlDocument& document);
} // namespace TS50
