#include "core/files/tinyxmlfile.h"

#include "core/files/file.h"
#include "core/files/zxml.h"

#include <tinyxml.h>

namespace TS50
{
bool LoadTinyXmlFile(const TSharedString& name, TiXmlDocument& document)
{
    std::string bytes;
    if (!ReadWholeFile(name, bytes))
        return false;
    if (IsZxml(bytes.data(), bytes.size()))
    {
        std::string text;
        if (!UnpackZxml(bytes.data(), bytes.size(), text))
            return false;
        bytes.swap(text);
    }
    document.Clear();
    document.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}
} // namespace TS50
