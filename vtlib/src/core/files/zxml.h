// Packed text ("ZXML"): packing and unpacking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace TS50
{
// Packed text: "ZXML", the packed length and the unpacked length (unsigned 32-bit little-endian), then the
// zlib stream. Used for XML documents and string tables.
bool IsZxml(const void* data, size_t size);
// Unpacks into text. False when the head is short, the packed length reaches past the bytes that are
// there, the unpacked length is beyond what zlib can make of them, or the stream does not unpack to
// exactly the stored length.
bool UnpackZxml(const void* data, size_t size, std::string& text);
// The packed form of a text.
std::string PackZxml(const std::string& text);
} // namespace TS50
