/*
 * Stores keys in strictly increasing time order and reads between them with cubic Hermite
 * segments. The factory functions work out tangents and go through the constructor, which passes
 * each key to AddKey, so the order and the unique times that Evaluate needs are set up in one
 * place.
 */
#include "platform/anim/AnimationCurve.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    for (const Keyframe& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    return AnimationCurve({{t0, v, 0.0f, 0.0f}, {t1, v, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero; both keys then share a time, so the second replaces the
    // first and one key with v1 remains.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Smooth(std::initializer_list<std::pair<float, float>> points) {
    std::vector<std::pair<float, float>> p(points);
    std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Keyframe> keys;
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        size_t lo = i == 0 ? i : i - 1;
        size_t hi = i + 1 < n ? i + 1 : i;
        float dt = p[hi].first - p[lo].first;
        // Points (0,0), (1,2), (3,3) get slopes 2, 1 and 0.5: the middle one is (3-0)/(3-0). A
        // single point has dt 0 and gets slope 0.
        float slope = dt > 0.0f ? (p[hi].second - p[lo].second) / dt : 0.0f;
        keys.push_back({p[i].first, p[i].second, slope, slope});
    }
    return AnimationCurve(std::move(keys));
}

int AnimationCurve::AddKey(const Keyframe& key) {
    auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (at != m_keys.end() && at->time == key.time) {
        *at = key;
        return static_cast<int>(at - m_keys.begin());
    }
    at = m_keys.insert(at, key);
    return static_cast<int>(at - m_keys.begin());
}

float AnimationCurve::Evaluate(float time) const {
    if (m_keys.empty()) return 0.0f;
    if (time <= m_keys.front().time) return m_keys.front().value;
    if (time >= m_keys.back().time) return m_keys.back().value;
    // The end checks above leave a key on both sides, with a.time <= time < b.time, so dt is
    // positive.
    auto hi = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *hi;
    const Keyframe& a = *(hi - 1);
    float dt = b.time - a.time;
    float u = (time - a.time) / dt;
    float u2 = u * u, u3 = u2 * u;
    float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    float h10 = u3 - 2.0f * u2 + u;
    float h01 = -2.0f * u3 + 3.0f * u2;
    float h11 = u3 - u2;
    // Tangents are per unit of time while u runs 0 to 1, hence the factor dt.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
