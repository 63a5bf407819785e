/*
 * Builds keyed clips and turns a time into bone poses relative to rest. Key fills the tracks in
 * time order, and Sample depends on that order because it finds the surrounding keys by binary
 * search. Sample then runs a cubic curve through four neighbouring keys, separately for Euler
 * angles and offset. PoseNodes looks up a track by node name, samples it and lays the result over
 * the rest pose. Problem reports bad keys but does not check their order.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/scene/GameObject.h"

namespace engine {

namespace {

// Catmull-Rom through p1 and p2 with neighbours p0 and p3 at non-uniform times (t1 < t2, u in [0, 1]).
Vector3 Hermite(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t0, float t1, float t2,
                float t3, float u) {
    float span = t2 - t1;
    // Slopes are per unit of time, so they are scaled by the span to suit u, which runs from 0 to
    // 1. The guard avoids dividing by zero when neighbouring times coincide.
    Vector3 m1 = t2 > t0 ? (p2 - p0) / (t2 - t0) * span : Vector3(0.0f);
    Vector3 m2 = t3 > t1 ? (p3 - p1) / (t3 - t1) * span : Vector3(0.0f);
    float u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * p1 + (u3 - 2 * u2 + u) * m1 + (-2 * u3 + 3 * u2) * p2 + (u3 - u2) * m2;
}

// Plain short numbers for messages: 2, 1.5, -0.25.
std::string FormatTime(float t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(t));
    return buf;
}

}  // namespace

// The pointer goes into the tracks vector, so adding a track through Key can leave it dangling.
const BoneTrack* AnimationClip::Track(const std::string& bone) const {
    for (const BoneTrack& t : tracks)
        if (t.bone == bone) return &t;
    return nullptr;
}

BonePose AnimationClip::Sample(const BoneTrack& track, float t) const {
    BonePose out;
    const auto& keys = track.keys;
    if (keys.empty()) return out;
    if (keys.size() == 1) {
        out.rotation = QuaternionEuler(keys[0].euler);
        out.offset = keys[0].offset;
        return out;
    }
    const int n = static_cast<int>(keys.size());
    if (loop) {
        t -= std::floor(t);
    } else {
        t = std::clamp(t, 0.0f, 1.0f);
        if (t <= keys.front().time) t = keys.front().time;
        if (t >= keys.back().time) {
            out.rotation = QuaternionEuler(keys.back().euler);
            out.offset = keys.back().offset;
            return out;
        }
    }
    // Key k is the last at or before t; a looping clip wraps: keys repeat every 1 in time.
    auto at = [&](int k) {
        // Floor rather than integer division, so k = -1 gives cycle -1 and the last key, one cycle
        // earlier.
        int cycles = static_cast<int>(std::floor(static_cast<float>(k) / static_cast<float>(n)));
        int i = k - cycles * n;
        PoseKey key = keys[static_cast<size_t>(i)];
        key.time += static_cast<float>(cycles);
        return key;
    };
    // Keys are in time order: the first key after t, less one (-1 when t is before every key).
    auto after = std::upper_bound(keys.begin(), keys.end(), t, [](float time, const PoseKey& key) { return time < key.time; });
    // Looping keys at 0.2 and 0.7 with t = 0.1 give k = -1: the segment runs from -0.3 to 0.2 and
    // u is 0.8. Without looping, the clamps above keep k between 0 and n - 2.
    int k = static_cast<int>(after - keys.begin()) - 1;
    PoseKey k1 = at(k), k2 = at(k + 1);
    PoseKey k0 = loop ? at(k - 1) : at(std::max(k - 1, 0));
    PoseKey k3 = loop ? at(k + 2) : at(std::min(k + 2, n - 1));
    if (!loop) {
        // Ends hold still: a clip that does not loop starts and stops gently.
        if (k == 0) k0 = k1;
        if (k + 1 == n - 1) k3 = k2;
    }
    float span = k2.time - k1.time;
    float u = span > 0.0f ? (t - k1.time) / span : 0.0f;
    Vector3 euler = Hermite(k0.euler, k1.euler, k2.euler, k3.euler, k0.time, k1.time, k2.time, k3.time, u);
    out.offset = Hermite(k0.offset, k1.offset, k2.offset, k3.offset, k0.time, k1.time, k2.time, k3.time, u);
    // Angles are blended as plain numbers before conversion, so a turn keyed from 0 to 360 goes
    // all the way round; blending quaternions would lose it.
    out.rotation = QuaternionEuler(euler);
    return out;
}

AnimationClip& AnimationClip::Key(const std::string& bone, float time, const Vector3& euler, const Vector3& offset) {
    auto it = std::find_if(tracks.begin(), tracks.end(), [&](const BoneTrack& t) { return t.bone == bone; });
    if (it == tracks.end()) {
        tracks.push_back(BoneTrack{bone, {}});
        // The push may reallocate the vector, so the iterator is taken again.
        it = tracks.end() - 1;
    }
    auto& keys = it->keys;
    auto pos = std::find_if(keys.begin(), keys.end(), [&](const PoseKey& k) { return k.time >= time; });
    // Only an exactly equal time replaces a key; otherwise the new one goes before the first later
    // key.
    if (pos != keys.end() && pos->time == time) {
        pos->euler = euler;
        pos->offset = offset;
    } else {
        keys.insert(pos, PoseKey{time, euler, offset});
    }
    return *this;
}

std::string AnimationClip::Problem() const {
    for (const BoneTrack& t : tracks) {
        if (t.keys.empty()) return "clip \"" + name + "\": bone \"" + t.bone + "\" has no keys";
        // The negated range test also catches a NaN time, which fails both comparisons.
        for (const PoseKey& k : t.keys)
            if (!(k.time >= 0.0f && k.time <= 1.0f))
                return "clip \"" + name + "\": bone \"" + t.bone + "\" has a key at " + FormatTime(k.time) + ", outside [0, 1]";
    }
    return {};
}

void AnimationClip::PoseNodes(float t, const std::vector<Transform*>& nodes, const std::vector<Quaternion>& restRotations,
                              const std::vector<Vector3>& restPositions) const {
    size_t n = std::min(nodes.size(), std::min(restRotations.size(), restPositions.size()));
    for (size_t i = 0; i < n; ++i) {
        if (!nodes[i]) continue;
        const BoneTrack* track = Track(nodes[i]->gameObject().name());
        if (!track || track->keys.empty()) continue;
        BonePose p = Sample(*track, t);
        // The clip's turn is on the right, so it acts in the bone's rest axes, while the offset is
        // added in the parent's axes.
        nodes[i]->SetLocalRotation(restRotations[i] * p.rotation);
        nodes[i]->SetLocalPosition(restPositions[i] + p.offset);
    }
}

}  // namespace engine
