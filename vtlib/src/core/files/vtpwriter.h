// Writes ".vtp" archives.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace TS50
{
// One packed file: its virtual name (below the assets folder, "/" separators) and its bytes.
using TVtpEntry = std::pair<std::string, std::string>;

// The bytes of a ".vtp" archive holding the entries in the given order: "VTPK", the count, the table,
// then every file's bytes. Names longer than 255 bytes are left out. The content tools and the tests
// write archives with it; the engine itself only reads them.
std::string BuildVtpArchive(const std::vector<TVtpEntry>& entries);
} // namespace TS50
