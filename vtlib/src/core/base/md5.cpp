// The MD5 message digest, written from RFC 1321.
#include "core/base/md5.h"

#include <cstring>

namespace TS50
{
namespace
{
// Computes MD5 digests of data that may arrive in pieces of any size. Update gathers bytes into
// 64-byte blocks and hands each full block to Transform, which mixes it into the four state words;
// the bit count also tells how many bytes wait in the buffer. Final sends the padding and the
// length through Update, then writes out the state, and HexDigest runs the whole sequence for one
// piece of data.
inline uint32_t RotateLeft(uint32_t x, int n)
{
    // The shift amounts in kShift run from 4 to 23, so neither shift reaches 0 or 32; a shift by
    // 32 would be undefined.
    return (x << n) | (x >> (32 - n));
}

// The per-step shift amounts and the sine-derived constants T[i] = floor(abs(sin(i + 1)) * 2^32).
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
} // namespace

void TMD5::Init()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_bitCount = 0;
}

void TMD5::Transform(const uint8_t block[64])
{
    uint32_t x[16];
    // Words are assembled low byte first by shifts, so the result does not depend on the byte
    // order or alignment of the host.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t f;
        int k;
        // The step number over 16 selects the round, with its own mixing function and its own
        // order of reading the words: step 17 reads word (5 * 17 + 1) & 15 = 6.
        switch (i >> 4)
        {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            k = (5 * i + 1) & 15;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) & 15;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) & 15;
            break;
        }
        const uint32_t next = b + RotateLeft(a + f + kSine[i] + x[k], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The block's result is added to the state it started from, which chains the blocks together.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void TMD5::Update(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Must be taken before the count grows, since it is the fill level left by earlier calls:
    // after 70 bytes, 6 are waiting.
    size_t used = size_t(m_bitCount / 8 % 64);
    m_bitCount += uint64_t(length) * 8;
    if (used)
    {
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(m_buffer + used, bytes, take);
        used += take;
        bytes += take;
        length -= take;
        // The input ran out before the block was full; the bytes stay buffered for the next call.
        if (used < 64)
            return;
        Transform(m_buffer);
    }
    for (; length >= 64; bytes += 64, length -= 64)
        Transform(bytes);
    // The buffer is empty here, either from the start or because its block was just processed, so
    // the rest goes to its beginning.
    if (length)
        std::memcpy(m_buffer, bytes, length);
}

void TMD5::Final(uint8_t digest[16])
{
    uint8_t lengthBytes[8];
    // The length is saved before padding, because the Update calls below advance m_bitCount as
    // well.
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = uint8_t(m_bitCount >> (8 * i));
    static const uint8_t kPadding[64] = {0x80};
    const size_t used = size_t(m_bitCount / 8 % 64);
    // Padding runs to byte 56 of a block, leaving 8 for the length. With 3 bytes used it takes 53;
    // with 56 used it takes 64 and spills into another block, so at least the 0x80 byte is added.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    Update(lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = uint8_t(m_state[i] >> (8 * j));
}

std::string TMD5::HexDigest(const void* data, size_t length)
{
    TMD5 md5;
    md5.Update(data, length);
    uint8_t digest[16];
    md5.Final(digest);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t byte : digest)
    {
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}
} // namespace TS50
