// Packed number lists of the P3D messages: decoding, encoding and the whole-file check.
#include "core/p3d/p3dpacked.h"

#include "core/p3d/p3dfile.pb.h"

#include <cstring>

namespace TS50
{
namespace
{
// One varint at p, truncated to 32 bits as protobuf reads a uint32; false when cut short or too long.
bool ReadVarint(const uint8_t*& p, const uint8_t* end, uint32_t* value)
{
    // Seven payload bits per byte, lowest group first: the bytes AC 02 give 0x2C | (2 << 7) = 300.
    // The sum is kept in 64 bits so that a ten-byte value still reads, and is cut to 32 only at
    // the end.
    uint64_t result = 0;
    for (int i = 0; i < 10; ++i)
    {
        if (p == end)
            return false;
        const uint8_t byte = *p++;
        result |= uint64_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80))
        {
            *value = uint32_t(result);
            return true;
        }
    }
    // Ten bytes in a row carried the continuation bit, more than a 64-bit value can need.
    return false;
}

// Decodes into a scratch vector just for the verdict; the index values themselves are not judged.
bool CheckMesh(const TsProtoBuf::Mesh& mesh)
{
    std::vector<uint32_t> indices;
    return UnpackUInt32s(mesh.indices(), &indices);
}
} // namespace

bool UnpackUInt32s(const TPackedBlocks& blocks, std::vector<uint32_t>* out)
{
    for (const std::string& block : blocks)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(block.data());
        const uint8_t* end = p + block.size();
        // ReadVarint advances p, so each pass starts at the next value. A varint may not run on
        // into the following block.
        while (p != end)
        {
            uint32_t value = 0;
            if (!ReadVarint(p, end, &value))
                return false;
            out->push_back(value);
        }
    }
    return true;
}

bool UnpackFloats(const TPackedBlocks& blocks, std::vector<float>* out)
{
    for (const std::string& block : blocks)
    {
        // Checked before the loop, so the four-byte copies stay inside the block; an empty block
        // passes and adds nothing.
        if (block.size() % 4 != 0)
            return false;
        for (size_t i = 0; i < block.size(); i += 4)
        {
            // The wire form is little-endian, as is every platform the engine runs on.
            float value;
            // Copied bytewise because the string's data need not be aligned for a float.
            std::memcpy(&value, block.data() + i, 4);
            out->push_back(value);
        }
    }
    return true;
}

void PackUInt32s(const uint32_t* values, size_t count, TPackedBlocks* blocks)
{
    if (count == 0)
        return;
    std::string block;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t v = values[i];
        while (v >= 0x80)
        {
            // The cast keeps the low seven bits plus the continuation bit: 300 writes AC, then 2
            // is left and ends the value as 02.
            block.push_back(char(uint8_t(v | 0x80)));
            v >>= 7;
        }
        // The last byte has its high bit clear; a value of 0 still takes this one byte.
        block.push_back(char(uint8_t(v)));
    }
    *blocks->Add() = std::move(block);
}

void PackFloats(const float* values, size_t count, TPackedBlocks* blocks)
{
    if (count == 0)
        return;
    blocks->Add()->assign(reinterpret_cast<const char*>(values), count * 4);
}

bool CheckPackedBlocks(const TsProtoBuf::P3dFile& file)
{
    for (const TsProtoBuf::Mesh& mesh : file.meshes())
        if (!CheckMesh(mesh))
            return false;
    // A skin carries a mesh of its own besides the bone indices and weights of its vertices.
    for (const TsProtoBuf::Skin& skin : file.skins())
    {
        if (!CheckMesh(skin.mesh()))
            return false;
        for (const TsProtoBuf::Skin::VertexSkinData& data : skin.vertex_skin_data())
        {
            std::vector<uint32_t> indices;
            std::vector<float> weights;
            if (!UnpackUInt32s(data.bone_indices(), &indices) || !UnpackFloats(data.weights(), &weights))
                return false;
        }
    }
    return true;
}
} // namespace TS50
