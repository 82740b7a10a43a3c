// Packed number lists of the P3D messages, held as their raw blocks so that unpacked entries are skipped.
#pragma once

#include <google/protobuf/repeated_ptr_field.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TsProtoBuf
{
class P3dFile;
}

namespace TS50
{
using TPackedBlocks = google::protobuf::RepeatedPtrField<std::string>;

// The values of every block in order. False when a block is malformed (a varint cut short or longer than
// ten bytes, a float block not a multiple of four bytes); the values read so far stay in out.
bool UnpackUInt32s(const TPackedBlocks& blocks, std::vector<uint32_t>* out);
bool UnpackFloats(const TPackedBlocks& blocks, std::vector<float>* out);

// Appends the values as one block; an empty list adds nothing, as protobuf writes no empty packed field.
void PackUInt32s(const uint32_t* values, size_t count, TPackedBlocks* blocks);
void PackFloats(const float* values, size_t count, TPackedBlocks* blocks);
inline void PackUInt32s(const std::vector<uint32_t>& values, TPackedBlocks* blocks)
{
    PackUInt32s(values.data(), values.size(), blocks);
}
inline void PackFloats(const std::vector<float>& values, TPackedBlocks* blocks)
{
    PackFloats(values.data(), values.size(), blocks);
}

// True when every packed block of the file decodes.
bool CheckPackedBlocks(const TsProtoBuf::P3dFile& file);
} // namespace TS50
