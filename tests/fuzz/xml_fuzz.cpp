// The XML reader on arbitrary bytes, plain or "ZXML"-packed, and the writer on whatever tree it built.
#include "core/files/xmlnode.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TS34::TXmlNode node;
    TS34::ParseXmlBytes(data, size, node);
    std::string text;
    node.Write(text, 0);
    TS34::TXmlNode again;
    TS34::ParseXmlBytes(text.data(), text.size(), again);
    return 0;
}
