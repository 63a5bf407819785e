// A curve through keyframes with Hermite tangents: tuning shapes (speed, braking, jump height) authored as a
// handful of keys and read at any time. Outside its first and last key the curve holds the end values.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;   // slope arriving at the key (value per unit of time)
    float outTangent = 0.0f;  // slope leaving the key
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in any order; they are sorted by time (a later key with an equal time replaces the earlier one).
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // v over [t0, t1].
    static AnimationCurve Constant(float t0, float t1, float v);
    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat at both ends: starts and stops gently.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    // Keys through the points with slopes taken from their neighbours (one-sided at the ends), the way a
    // designer drags points and lets the tangents follow.
    static AnimationCurve Smooth(std::initializer_list<std::pair<float, float>> points);

    // An empty curve reads 0; one key reads its value everywhere.
    float Evaluate(float time) const;

    const std::vector<Keyframe>& keys() const { return m_keys; }
    int length() const { return static_cast<int>(m_keys.size()); }
    // Inserts in time order; returns the key's index.
    int AddKey(const Keyframe& key);

private:
    std::vector<Keyframe> m_keys;
};

}  // namespace engine
