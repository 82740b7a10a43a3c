// The TinyXML file reader on arbitrary bytes, plain or "ZXML"-packed, and a walk over what it accepts.
#include "core/files/tinyxmlfile.h"
#include "fuzzinput.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
size_t Walk(const TiXmlNode* node)
{
    size_t count = 1;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        count += Walk(child);
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzz::TScratchFile file("xsell.xml");
    if (!file.Write(data, size))
        return 0;
    TiXmlDocument document;
    std::string problem;
    if (TS50::LoadTinyXmlFile(file.GameName(), document, &problem))
    {
        volatile size_t nodes = Walk(&document);
        (void)nodes;
    }
    return 0;
}
