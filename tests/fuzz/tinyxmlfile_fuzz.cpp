// The TinyXML file reader on arbitrary bytes, plain or "ZXML"-packed, and a walk over what it accepts.
#include "core/files/tinyxmlfile.h"

#include <tinyxml.h>
#include <unistd.h>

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
    static const std::string path = []
    {
        char pattern[] = "/tmp/vttinyxmlfuzzXXXXXX";
        return std::string(mkdtemp(pattern)) + "/xsell.xml";
    }();
    FILE* out = fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    fwrite(data, 1, size, out);
    fclose(out);
    TiXmlDocument document;
    std::string problem;
    if (TS50::LoadTinyXmlFile(TS50::TSharedString(("::" + path).c_str()), document, &problem))
    {
        volatile size_t nodes = Walk(&document);
        (void)nodes;
    }
    return 0;
}
