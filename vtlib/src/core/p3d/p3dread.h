// Parsing a whole P3D file into its root message, under the format's limits.
#pragma once

#include "core/base/sharedstring.h"

#include <cstddef>
#include <cstdint>

namespace TsProtoBuf
{
class P3dFile;
}

namespace TS50
{
// Input limits: 64 MiB of data and 64 levels of embedded messages below the root.
constexpr size_t kP3dMaxBytes = 64u * 1024u * 1024u;
constexpr int kP3dMaxDepth = 64;

// Replaces file with the message in data. Malformed wire data, a missing required field, a malformed
// packed list or input past a limit fails the file: false, with "TP3dFile : Failed to parse %s" (the
// name) in the log. 0 bytes are a valid, empty file.
bool ParseP3dFile(const uint8_t* data, size_t size, TsProtoBuf::P3dFile* file, const TSharedString& name);

// Keeps the protobuf runtime's own log lines off the standard error stream; the engine logs its own.
// Done once; the parse above does it itself.
void InstallP3dLogHandler();
} // namespace TS50
