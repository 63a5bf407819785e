/*
 * Produces repeatable numbers from a 128-bit state and gives access to the two sources held by the
 * current engine. Seed spreads one 64-bit value over that state; NextU32 advances it, and the
 * range and float methods draw from it, so the number and order of draws decide what later calls
 * return.
 */
#include "platform/app/Random.h"

#include "platform/engine/Engine.h"

namespace engine {

namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void RandomSource::Seed(uint64_t seed) {
    m_state[0] = SplitMix(seed);
    m_state[1] = SplitMix(seed);
    // An all-zero state would stay zero for ever under the shifts and xors of NextU32.
    if (m_state[0] == 0 && m_state[1] == 0) m_state[1] = 1;
}

// xoroshiro128+ upper bits.
uint32_t RandomSource::NextU32() {
    uint64_t s0 = m_state[0], s1 = m_state[1];
    uint64_t result = s0 + s1;
    s1 ^= s0;
    m_state[0] = Rotl(s0, 24) ^ s1 ^ (s1 << 16);
    m_state[1] = Rotl(s1, 37);
    return static_cast<uint32_t>(result >> 32);
}

int RandomSource::Range(int minInclusive, int maxExclusive) {
    // Returns without a draw, so an empty range leaves the sequence where it was.
    if (maxExclusive <= minInclusive) return minInclusive;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Multiply-shift with rejection keeps every value equally likely.
    uint64_t threshold = (0x100000000ull - span) % span;
    // With a span of 6 the threshold is 4. A draw of 0x40000000 gives m = 0x180000000: its low
    // half passes and its high half, 1, is the offset. A draw of 0 gives m = 0 and is rejected.
    for (;;) {
        uint64_t m = static_cast<uint64_t>(NextU32()) * span;
        if ((m & 0xFFFFFFFFull) >= threshold) return static_cast<int>(minInclusive + static_cast<int64_t>(m >> 32));
    }
}

// 24 bits fit a float exactly, and dividing by the largest such value makes 1.0 reachable.
float RandomSource::Value() { return static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1); }

float RandomSource::Range(float a, float b) { return a + (b - a) * Value(); }

RandomSource& Random::Game() { return Engine::Current().random(); }
RandomSource& Random::Presentation() { return Engine::Current().presentationRandom(); }
void Random::InitState(uint64_t seed) { Engine::Current().SeedRandom(seed); }

}  // namespace engine
