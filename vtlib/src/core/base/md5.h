// The MD5 message digest (RFC 1321): initialise, update with bytes, finalise to 16 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace TS50
{
// One running digest. Signs the social network's calls; not a protection of anything on its own.
class TMD5
{
public:
    TMD5() { Init(); }
    void Init();
    void Update(const void* data, size_t length);
    // Pads, appends the bit length and writes the digest; the object must be Init-ed before reuse.
    void Final(uint8_t digest[16]);

    // The digest of the bytes as 32 lower-case hexadecimal digits.
    static std::string HexDigest(const void* data, size_t length);

private:
    void Transform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint64_t m_bitCount;
    uint8_t m_buffer[64];
};
} // namespace TS50
