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

// The engine's random streams: the application object's and the particle systems'.
constexpr uint32_t kRandomStreamApplication = 1;
constexpr uint32_t kRandomStreamParticles = 2;

// A run that must replay (a scripted run of the game under test) fixes one seed for every random stream of
// the engine before anything draws from them; the game itself never does, and its streams then take their
// seeds from the system's random source. A negative value clears it.
void SetFixedRandomSeed(int64_t seed);
// The fixed seed; false when there is none.
bool GetFixedRandomSeed(uint32_t* seed);
// With a fixed seed: seeds the generator from it and the stream (each stream its own sequence, the same in
// every run with that seed) and answers true. Without one it answers false and leaves the generator.
bool SeedFromFixedSeed(TMersenneTwister* random, uint32_t stream);
} // namespace TS50
