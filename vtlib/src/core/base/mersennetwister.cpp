// The Mersenne Twister random generator the application object draws from.
#include "core/base/mersennetwister.h"

#include <atomic>

namespace TS50
{
namespace
{
// Generates repeatable pseudo-random numbers from a seed, and keeps one process-wide fixed seed
// from which separate generators can be started. Seeding fills the 624 state words and marks them
// as used up, so the next draw renews them all at once; later draws only step through them and
// scramble a copy. SeedFromFixedSeed joins the fixed seed with a stream number into a key for
// InitByArray.
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;
// Nothing draws numbers before the application object reseeds the generator; any fixed key serves.
const uint32_t kDefaultKey[4] = {0x123, 0x234, 0x345, 0x456};
// Set before the game starts and read as generators are made, possibly on the loader's threads.
std::atomic<int64_t> g_fixedSeed{-1};
} // namespace

void SetFixedRandomSeed(int64_t seed)
{
    // A non-negative seed is cut to its low 32 bits, so 4294967297 becomes 1. The wider type
    // leaves -1 free to mean no seed while 0 stays a valid one.
    g_fixedSeed.store(seed < 0 ? -1 : int64_t(uint32_t(seed)), std::memory_order_release);
}

bool GetFixedRandomSeed(uint32_t* seed)
{
    const int64_t fixed = g_fixedSeed.load(std::memory_order_acquire);
    if (fixed < 0)
        return false;
    *seed = uint32_t(fixed);
    return true;
}

bool SeedFromFixedSeed(TMersenneTwister* random, uint32_t stream)
{
    uint32_t seed = 0;
    if (!GetFixedRandomSeed(&seed))
        return false;
    const uint32_t key[2] = {seed, stream};
    random->InitByArray(key, 2);
    return true;
}

TMersenneTwister::TMersenneTwister()
{
    InitByArray(kDefaultKey, 4);
}

void TMersenneTwister::InitGenrand(uint32_t seed)
{
    m_state[0] = seed;
    for (int i = 1; i < kN; ++i)
        m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + uint32_t(i);
    m_index = kN;
}

void TMersenneTwister::InitByArray(const uint32_t* key, size_t length)
{
    InitGenrand(19650218u);
    int i = 1;
    size_t j = 0;
    // Runs for the longer of state and key, so a short key repeats and a long one is used to its
    // end. The key needs at least one word, as key[j] is read before j is checked.
    for (size_t k = (size_t(kN) > length ? size_t(kN) : length); k; --k)
    {
        m_state[i] =
            (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1664525u)) + key[j] + uint32_t(j);
        ++i;
        ++j;
        if (i >= kN)
        {
            // Each step reads the word before it, so the last word is copied to slot 0 before i
            // returns to 1.
            m_state[0] = m_state[kN - 1];
            i = 1;
        }
        if (j >= length)
            j = 0;
    }
    for (int k = kN - 1; k; --k)
    {
        m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1566083941u)) - uint32_t(i);
        ++i;
        if (i >= kN)
        {
            m_state[0] = m_state[kN - 1];
            i = 1;
        }
    }
    // A set top bit guarantees that the state is not all zero, from which only zeros would follow.
    m_state[0] = 0x80000000u;
}

uint32_t TMersenneTwister::Next()
{
    static const uint32_t kMag01[2] = {0u, kMatrixA};
    if (m_index >= kN)
    {
        if (m_index == kN + 1)
            InitGenrand(5489u);
        int k = 0;
        for (; k < kN - kM; ++k)
        {
            const uint32_t y = (m_state[k] & kUpperMask) | (m_state[k + 1] & kLowerMask);
            m_state[k] = m_state[k + kM] ^ (y >> 1) ^ kMag01[y & 1u];
        }
        // From k = 227 on, k + 397 would pass the end, so the index falls back by 227 to words
        // already renewed in this pass.
        for (; k < kN - 1; ++k)
        {
            const uint32_t y = (m_state[k] & kUpperMask) | (m_state[k + 1] & kLowerMask);
            m_state[k] = m_state[k + (kM - kN)] ^ (y >> 1) ^ kMag01[y & 1u];
        }
        const uint32_t y = (m_state[kN - 1] & kUpperMask) | (m_state[0] & kLowerMask);
        m_state[kN - 1] = m_state[kM - 1] ^ (y >> 1) ^ kMag01[y & 1u];
        m_index = 0;
    }
    uint32_t y = m_state[m_index++];
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= (y >> 18);
    return y;
}

double TMersenneTwister::NextReal53()
{
    // Keeps 27 and 26 bits, 53 together. The largest result is (2^53 - 1) / 2^53, just below 1;
    // the first draw supplies the high bits, so the order of the draws matters.
    const uint32_t a = Next() >> 5;
    const uint32_t b = Next() >> 6;
    return (double(a) * 67108864.0 + double(b)) * (1.0 / 9007199254740992.0);
}
} // namespace TS50
