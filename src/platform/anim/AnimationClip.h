// Clips that pose a rig: per bone, keyed local rotations (Euler degrees) and position offsets from the
// bone's rest pose over the clip's normalised time [0, 1]. An animator state names its clip; every frame,
// after its layers advance, the animator samples the clips of its layers' current states and poses the
// bones below its own object (found by name, the first match in depth-first order).
//
// Layer 0 poses the rig from its rest pose; each higher layer whose weight is above 0 and whose current
// state has a clip either blends the bones that clip keys towards its pose by the layer's weight (an
// override layer) or adds the clip's turns and offsets on top, scaled by the weight (an additive layer).
// Bones no current clip keys keep their rest pose, so a state without a clip stands the rig at rest.
// When a layer's state changes, the rig fades from the pose it last had to the new one over the
// transition's own duration or the animator's `poseFadeSeconds`, so logic switches states at once while
// the body moves on without a jump.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace engine {

class Transform;

struct PoseKey {
    float time = 0.0f;            // normalised, in [0, 1]
    Vector3 euler{0.0f};          // local rotation on top of the rest rotation, degrees (x, then y, then z)
    Vector3 offset{0.0f};         // added to the rest local position
};

struct BoneTrack {
    std::string bone;             // the node's name below the animator
    std::vector<PoseKey> keys;    // in time order; the pose passes smoothly through them (Catmull-Rom)
};

// A bone's local pose relative to its rest pose.
struct BonePose {
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 offset{0.0f};
};

class AnimationClip {
public:
    std::string name;
    // A looping clip eases from its last key back to its first over the rest of the cycle; a clip that
    // does not loop holds its end keys.
    bool loop = true;
    std::vector<BoneTrack> tracks;

    // The track of a bone, or null.
    const BoneTrack* Track(const std::string& bone) const;
    // A track's pose at normalised time t (wrapped into [0, 1) when looping, clamped otherwise).
    BonePose Sample(const BoneTrack& track, float t) const;

    // Poses nodes at normalised time t (a figure posed once, by hand or at authoring time, with no
    // animator): each node the clip keys by name takes its rest local pose (`restRotations`,
    // `restPositions`, one per node in order) with the clip's turn and offset on top; the others are left.
    void PoseNodes(float t, const std::vector<Transform*>& nodes, const std::vector<Quaternion>& restRotations,
                   const std::vector<Vector3>& restPositions) const;

    // Builder: keys one bone at one time; tracks and keys stay sorted.
    AnimationClip& Key(const std::string& bone, float time, const Vector3& euler, const Vector3& offset = Vector3(0.0f));

    // Why the clip cannot be sampled (a key outside [0, 1], a track with no keys), or empty.
    std::string Problem() const;
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

}  // namespace engine
