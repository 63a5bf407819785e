// Random picks from lists, an opacity fade for canvas groups, and range remapping. Random numbers come from
// the engine's game random source, so picks replay with the seed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/app/Random.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Object.h"

namespace engine {
class CanvasGroup;
}

class Extension {
public:
    // 0 … count − 1.
    template <class T>
    static std::vector<int32_t> IndexList(const std::vector<T>& list) {
        std::vector<int32_t> indices(list.size());
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int32_t>(i);
        return indices;
    }

    // A uniformly random element; the list must not be empty.
    template <class T>
    static T Random(const std::vector<T>& list) {
        return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
    }
    template <class T, size_t N>
    static T Random(const T (&array)[N]) {
        return array[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(N)))];
    }
    template <class T, size_t N>
    static T Random(const std::array<T, N>& array) {
        return array[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(N)))];
    }

    // n elements at distinct positions, drawn without replacement, in draw order; n is clamped to
    // 0 … count, and n = count gives a random permutation.
    template <class T>
    static std::vector<T> Random(const std::vector<T>& list, int n) {
        const int count = static_cast<int>(list.size());
        n = n < 0 ? 0 : (n > count ? count : n);
        std::vector<int32_t> remaining = IndexList(list);
        std::vector<T> picked;
        picked.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int at = engine::Random::Range(0, static_cast<int>(remaining.size()));
            picked.push_back(list[static_cast<size_t>(remaining[static_cast<size_t>(at)])]);
            remaining.erase(remaining.begin() + at);
        }
        return picked;
    }

    // A fresh random permutation, after loops − 1 earlier ones; the input is not changed.
    template <class T>
    static std::vector<T> Shuffle(const std::vector<T>& list, int loops = 1) {
        if (loops > 1) {
            std::vector<T> shuffled = Shuffle(list, loops - 1);
            return Random(shuffled, static_cast<int>(shuffled.size()));
        }
        return Random(list, static_cast<int>(list.size()));
    }

    // Fades cg's opacity to `end` over `duration` seconds of game time after `delay` seconds, so the fade
    // stands still while game time is frozen. Ending at 0 turns the group's pointer input off, ending at 1
    // turns it on, anything else leaves it as it is. Stops quietly if the group is destroyed.
    static engine::Routine IAlpha(engine::CanvasGroup* cg, float end, float duration, float delay = 0.0f);

    // (x − x0) / (x1 − x0) × (y1 − y0) + y0. An empty input range (x0 = x1) maps everything to y0.
    static float Remap(float x, float x0, float x1, float y0, float y1);
    // Remap limited to the output range, whichever way round y0 and y1 are.
    static float RemapClamp(float x, float x0, float x1, float y0, float y1);
};
