// anmwrite: turns an XML animation definition into the binary ".anm" form, through the engine's own
// reader and writer, and reads the result back with the engine's ".anm" reader to check it.
//
//   anmwrite <definition.xml> <output.anm> [version]      (version 1 or 2, default 2)
//
// The definition's "script" element, when present, becomes the file's "SCRP" chunk.

#include "core/anim/animdefinition.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace TS50;

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: anmwrite <definition.xml> <output.anm> [version]\n");
        return 2;
    }
    const int version = argc > 3 ? std::atoi(argv[3]) : 2;
    TiXmlDocument document;
    if (!document.LoadFile(argv[1], TIXML_ENCODING_UTF8))
    {
        std::fprintf(stderr, "anmwrite: cannot read %s: %s\n", argv[1], document.ErrorDesc());
        return 1;
    }
    TAnimDefinition definition;
    TAnimReadOptions options;
    options.readScript = true;
    if (!ReadAnimationXml(document, argv[1], definition, options))
    {
        std::fprintf(stderr, "anmwrite: %s is no animation definition\n", argv[1]);
        return 1;
    }

    const std::string bytes = WriteAnimationAnm(definition, version);
    TAnimDefinition check;
    if (!ReadAnimationAnm(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), check) ||
        check.frames.size() != definition.frames.size() || check.imageName != definition.imageName)
    {
        std::fprintf(stderr, "anmwrite: the written form does not read back\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    const bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out)
        std::fclose(out);
    std::printf("%s %s (version %d, %zu frames, %zu bytes)\n", ok ? "wrote" : "FAILED", argv[2], version,
                definition.frames.size(), bytes.size());
    return ok ? 0 : 1;
}
