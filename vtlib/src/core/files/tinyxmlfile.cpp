// Reading TinyXML documents through the file layer, bounded in depth.
#include "core/files/tinyxmlfile.h"

#include "core/files/file.h"
#include "core/files/zxml.h"

#include <tinyxml.h>

#include <cstring>

namespace TS50
{
namespace
{
// TinyXML's test for the first character of an element name (bytes from 127 up count as letters).
bool StartsElementName(unsigned char c)
{
    return c >= 127 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const char* SkipPast(const char* p, const char* end)
{
    const char* found = std::strstr(p, end);
    return found ? found + std::strlen(end) : p + std::strlen(p);
}
} // namespace

bool TinyXmlDepthWithin(const char* text, int maxDepth)
{
    // Mirrors how TinyXML tells markup apart. Where this scan and the parser could read a tag differently,
    // it counts the deeper reading, so it may refuse an odd document but never lets a deep one through.
    int depth = 0;
    const char* p = text;
    while (*p)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        if (p[1] == '/')
        {
            if (depth > 0)
                --depth;
            const char* close = std::strchr(p, '>');
            p = close ? close + 1 : p + std::strlen(p);
        }
        else if (std::strncmp(p, "<!--", 4) == 0)
            p = SkipPast(p + 4, "-->");
        else if (std::strncmp(p, "<![CDATA[", 9) == 0)
            p = SkipPast(p + 9, "]]>");
        else if (StartsElementName(static_cast<unsigned char>(p[1])))
        {
            if (++depth > maxDepth)
                return false;
            // The start tag: quoted attribute values may hold "/" and ">".
            ++p;
            while (*p && *p != '>')
            {
                if (*p == '"' || *p == '\'')
                {
                    const char* close = std::strchr(p + 1, *p);
                    p = close ? close + 1 : p + std::strlen(p);
                }
                else if (*p == '/' && p[1] == '>')
                {
                    --depth;
                    ++p;
                }
                else
                    ++p;
            }
            if (*p)
                ++p;
        }
        else
        {
            // Declarations and other "<!" or "<?" markup run to the first ">".
            const char* close = std::strchr(p, '>');
            p = close ? close + 1 : p + std::strlen(p);
        }
    }
    return true;
}

bool ParseTinyXml(const std::string& text, TiXmlDocument& document, std::string* problem)
{
    document.Clear();
    if (!TinyXmlDepthWithin(text.c_str()))
    {
        if (problem)
            *problem = "elements nested more than " + std::to_string(kTinyXmlMaxDepth) + " deep";
        return false;
    }
    // TinyXML can step past the terminator of some malformed markup before it looks for it again, so it
    // parses a copy followed by a run of terminators and every such step still lands inside the copy.
    constexpr size_t kTerminatorRun = 64;
    std::string padded;
    padded.reserve(text.size() + kTerminatorRun);
    padded.assign(text);
    padded.append(kTerminatorRun, '\0');
    document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
    {
        if (problem)
            *problem = std::string(document.ErrorDesc()) + " at line " + std::to_string(document.ErrorRow()) +
                       ", column " + std::to_string(document.ErrorCol());
        return false;
    }
    return true;
}

bool LoadTinyXmlFile(const TSharedString& name, TiXmlDocument& document, std::string* problem)
{
    std::string bytes;
    if (!ReadWholeFile(name, bytes))
    {
        if (problem)
            *problem = "the file cannot be opened";
        return false;
    }
    if (IsZxml(bytes.data(), bytes.size()))
    {
        std::string text;
        if (!UnpackZxml(bytes.data(), bytes.size(), text))
        {
            if (problem)
                *problem = "the packed text does not unpack";
            return false;
        }
        bytes.swap(text);
    }
    return ParseTinyXml(bytes, document, problem);
}
} // namespace TS50
