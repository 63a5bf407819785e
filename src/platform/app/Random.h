// The engine's random source: a small seeded generator whose results are the same on every compiler.
#pragma once

#include <cstdint>

namespace engine {

class RandomSource {
public:
    explicit RandomSource(uint64_t seed = 0x9E3779B97F4A7C15ull) { Seed(seed); }
    void Seed(uint64_t seed);

    uint32_t NextU32();
    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Float in [a, b], both ends reachable.
    float Range(float a, float b);
    // Float in [0, 1].
    float Value();

private:
    uint64_t m_state[2];
};

// The current engine's sources: `Game()` for race rules, `Presentation()` for looks (crowd, dust, idle
// variations), so adding an effect never changes a race.
class Random {
public:
    static RandomSource& Game();
    static RandomSource& Presentation();
    static void InitState(uint64_t seed);
    static int Range(int minInclusive, int maxExclusive) { return Game().Range(minInclusive, maxExclusive); }
    static float Range(float a, float b) { return Game().Range(a, b); }
    static float value() { return Game().Value(); }
};

}  // namespace engine
