// Packed text ("ZXML"): packing and unpacking.
#include "core/files/zxml.h"

#include <zlib.h>

#include <cstring>

namespace TS50
{
namespace
{
const size_t kHeadSize = 12;
// zlib's deflate cannot shrink data by more than about 1032:1, so an unpacked length beyond that ratio
// is a damaged head; it also keeps a hostile head from asking for a huge buffer.
const uint64_t kMaxRatio = 1032;
const uint64_t kMaxUnpacked = 256u * 1024u * 1024u;

uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteLe32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}
} // namespace

bool IsZxml(const void* data, size_t size)
{
    return data && size >= 4 && memcmp(data, "ZXML", 4) == 0;
}

bool UnpackZxml(const void* data, size_t size, std::string& text)
{
    text.clear();
    if (!IsZxml(data, size) || size < kHeadSize)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t packed = ReadLe32(bytes + 4);
    uint32_t unpacked = ReadLe32(bytes + 8);
    if (packed > size - kHeadSize)
        return false;
    if (unpacked > kMaxUnpacked || unpacked > uint64_t(packed) * kMaxRatio + 64)
        return false;
    if (unpacked == 0)
        return true;
    text.resize(unpacked);
    uLongf length = unpacked;
    int result = uncompress(reinterpret_cast<Bytef*>(&text[0]), &length, bytes + kHeadSize, packed);
    if (result != Z_OK || length != unpacked)
    {
        text.clear();
        return false;
    }
    return true;
}

std::string PackZxml(const std::string& text)
{
    uLongf bound = compressBound(text.size());
    std::string packed(bound, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &bound, reinterpret_cast<const Bytef*>(text.data()),
                  text.size(), Z_BEST_COMPRESSION) != Z_OK)
        return std::string();
    packed.resize(bound);
    std::string out("ZXML");
    WriteLe32(out, uint32_t(packed.size()));
    WriteLe32(out, uint32_t(text.size()));
    return out + packed;
}
} // namespace TS50
