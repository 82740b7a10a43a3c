// The Mersenne Twister random generator the application object draws from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace TS50
{
// The 32-bit Mersenne Twister (MT19937), seeded by a single word or by an array of words.
class TMersenneTwister
{
public:
    TMersenneTwister();
    void InitGenrand(uint32_t seed);
    void InitByArray(const uint32_t* key, size_t length);
    uint32_t Next();
    // A real number in [0, 1) with 53-bit resolution, from two outputs.
    double NextReal53();

private:
    static constexpr int kN = 624;
    uint32_t m_state[kN];
    int m_index = kN + 1;
};
} // namespace TS50
