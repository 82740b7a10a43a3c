// Writes ".vtp" archives.
#include "core/files/vtpwriter.h"

#include <cstdint>

namespace TS50
{
namespace
{
void WriteLe32(std::string& out, uint32_t value)
{
    // Lowest byte first, whatever the byte order of the host.
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}
} // namespace

std::string BuildVtpArchive(const std::vector<TVtpEntry>& entries)
{
    std::vector<const TVtpEntry*> kept;
    // Offsets count from the start of the archive, so the table must be measured before it is
    // written. The header takes 8 bytes, and a row takes its name plus 9: a length byte, offset
    // and size. Names "a" and "bc" put the first file at 29.
    size_t tableSize = 8;
    for (const TVtpEntry& entry : entries)
        if (entry.first.size() <= 255)
        {
            kept.push_back(&entry);
            tableSize += 9 + entry.first.size();
        }
    std::string out("VTPK");
    WriteLe32(out, uint32_t(kept.size()));
    uint64_t offset = tableSize;
    for (const TVtpEntry* entry : kept)
    {
        out += char(entry->first.size());
        out += entry->first;
        WriteLe32(out, uint32_t(offset));
        WriteLe32(out, uint32_t(entry->second.size()));
        offset += entry->second.size();
    }
    for (const TVtpEntry* entry : kept)
        out += entry->second;
    return out;
}
} // namespace TS50
