// The ragdoll switch of one body (horse or jockey): the rigid bodies and colliders on its bones that take
// the body over from the animation in a fall, the objects shown only while it is on or off, and the poses
// it keeps: the pose at start and at the moment of a fall (`savedStateEnd`), and the fall pose authored on
// the template (`savedStatesBreak`) that a horse fall slides into before physics takes over. Also the small
// posing component that stands a figure in one frame of a clip.
#pragma once

#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace engine {
class AnimationClip;
class Animator;
class Collider;
class GameObject;
class Joint;
class Rigidbody;
}  // namespace engine

// A node's local pose.
struct SavedState {
    engine::Vector3 pos{0.0f};
    engine::Quaternion rot{1.0f, 0.0f, 0.0f, 0.0f};
    void Set(const engine::Vector3& position, const engine::Quaternion& rotation) {
        pos = position;
        rot = rotation;
    }
};

class Ragdoll : public engine::Component {
public:
    // On a fall, the first body's node leaves the racer for the scene root (and comes back when switched off).
    bool deParentRagdoll = false;
    // Disabled while the ragdoll is on (optional; racers leave it empty: their animation items say what
    // their animators do in each kind of fall).
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::Rigidbody> rb;   // optional main body: kinematic while the ragdoll is on
    engine::Ref<engine::Collider> col;   // optional main collider: off while the ragdoll is on
    std::vector<engine::Ref<engine::GameObject>> turnOn;
    std::vector<engine::Ref<engine::GameObject>> turnOff;
    std::vector<engine::Ref<engine::Rigidbody>> rbs;
    std::vector<engine::Ref<engine::Collider>> cols;
    // The joints between the bodies: switched with them.
    std::vector<engine::Ref<engine::Joint>> joints;
    engine::Ref<engine::GameObject> parent;
    // This node and all its descendants, depth first; the saved poses hold one entry per node, in this order.
    std::vector<engine::Ref<engine::GameObject>> _children;
    std::vector<SavedState> savedStateEnd;
    std::vector<SavedState> savedStatesBreak;

    // On: at least one body and one collider, the first body falls under gravity and the first collider is on.
    bool IsRagdoll() const;
    // Also enables the bodies and joints while on and disables them while off.
    void SetIsRagdoll(bool on);
    // Read from the first collider or body, written to all of them.
    bool COL_enable() const;
    void SetCOL_enable(bool enable);
    bool COL_isTrigger() const;
    void SetCOL_isTrigger(bool trigger);
    bool RB_useGravity() const;
    void SetRB_useGravity(bool use);
    bool RB_isKinematic() const;
    void SetRB_isKinematic(bool kinematic);
    void SetRB_velocity(const engine::Vector3& velocity);
    std::vector<engine::Transform*> ChildrenTra() const;

    // Records every node's local pose into `savedStateEnd`; the restore puts it back on every node that
    // still hangs under the parent it had then (a node detached since keeps its place in the world).
    void SaveAnimStateEnd();
    void RestoreAnimStateEnd();

    // Authoring, on a template: collects the bodies, colliders and joints below this node; records the current pose
    // as the fall pose; poses every node from a clip at normalised time t, on top of the pose at start.
    void Get();
    void SaveAnimStateBreak();
    void SetBoneAnimKey(const engine::AnimationClip& clip, float t);

    void Start() override;

private:
    // Takes `parent`, `_children` and the pose at start, once.
    void TakeNodes();
    bool m_tookNodes = false;
    std::vector<const engine::Transform*> m_savedParents;
    std::vector<engine::Quaternion> m_restRotations;
    std::vector<engine::Vector3> m_restPositions;
};

// Stands the figure under each of `children` in one frame of `clip` at start.
class SetCharacterAsAnim : public engine::Component {
public:
    std::shared_ptr<const engine::AnimationClip> clip;
    float time = 0.0f;  // normalised
    std::vector<engine::Ref<engine::GameObject>> children;

    void Start() override;
};
