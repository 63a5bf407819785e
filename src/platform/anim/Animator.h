// Animators: a state machine per layer driven by named parameters (float, int, bool, trigger), with layer
// weights, named states that have a length in seconds and a normalised time, and a playback speed.
//
// The controller (states, transitions, parameter defaults) is a shared description; each Animator keeps its
// own parameter values and the current state and time of every layer. Animators advance once a frame by
// the scaled frame time (so a time scale of 0 freezes them), after every component's Update; a trigger set
// during a frame is seen by that frame's advance.
//
// One advance of a layer: its state's time grows by seconds x playback speed x state speed; then the first
// transition whose conditions hold fires (any-state transitions first, then the state's own, each in
// order). A transition with an exit time also waits until the state's normalised time reaches it. Firing
// enters the destination at its start (plus the transition's offset) and resets the triggers its conditions
// used. At most one transition fires per layer per advance. States switch at once; only the pose their clips
// give the rig fades (see AnimationClip.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/scene/Component.h"

namespace engine {

class Engine;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode {
    If,        // bool or trigger is set
    IfNot,     // bool is clear
    Greater,   // float or int above the threshold
    Less,      // float or int below the threshold
    Equals,    // int equal to the threshold
    NotEqual,  // int different from the threshold
};

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    std::string destination;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;      // normalised time of the source state
    float offset = 0.0f;        // normalised time the destination starts at
    float duration = -1.0f;     // seconds the pose blends into the destination; negative: poseFadeSeconds
    bool canTransitionToSelf = false;  // any-state transitions: may re-enter the current state
};

struct AnimatorState {
    std::string name;
    float length = 1.0f;   // seconds at speed 1
    bool loop = true;
    float speed = 1.0f;
    std::string speedParameter;  // a float parameter multiplying the speed, or empty
    std::vector<AnimatorTransition> transitions;
    // The pose the state holds the rig in, sampled at the state's normalised time; null: the rest pose.
    AnimationClipPtr clip;
};

// Override: the layer's clip pulls the bones it keys towards its pose by the layer's weight. Additive: its
// clip's turns and offsets (from rest) are added on top of what the layers below give, scaled by the weight.
enum class AnimatorLayerBlending { Override, Additive };

struct AnimatorLayer {
    std::string name;
    float defaultWeight = 1.0f;  // layer 0 always counts as weight 1
    AnimatorLayerBlending blending = AnimatorLayerBlending::Override;
    std::string defaultState;    // empty: the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    // Why the controller cannot run (a layer without states, a transition to a missing state, a condition
    // on a missing parameter or of the wrong kind), or empty.
    std::string Problem() const;
};

// A layer's current state as a reader sees it.
struct AnimatorStateInfo {
    std::string_view name;       // empty when the layer does not exist
    float normalizedTime = 0.0f; // 0 at the start, 1 after one length; keeps growing (looping or not)
    float length = 0.0f;         // seconds
    float speed = 1.0f;
    bool loop = false;
    bool IsName(std::string_view n) const { return !name.empty() && name == n; }
};

class Animator : public Component {
public:
    ~Animator() override;

    // Starts every layer in its default state with default parameters. A controller with a problem is
    // refused (logged) and the animator stays empty.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return m_controller.get(); }

    // Playback speed of every layer.
    float speed = 1.0f;

    bool HasParameter(std::string_view name) const;
    // Unknown names (or names of another kind) are ignored with a warning the first time.
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    // Also reads triggers: true while a trigger waits to be used.
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    int layerCount() const { return static_cast<int>(m_layers.size()); }
    int GetLayerIndex(std::string_view name) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // Enters a state now. Layer -1: the first layer that has it. Unknown states are ignored with a warning.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);
    // Back to the controller's default states and parameter values.
    void Rebind();

    // One advance by `seconds` of game time (what the frame loop does for every enabled animator), then
    // the rig is posed.
    void Advance(float seconds);
    // Poses the bones below this object from the layers' current states and their clips.
    void ApplyPose();
    // Seconds over which the rig moves from its last pose to a new state's pose, for transitions that do
    // not give their own duration and for Play.
    float poseFadeSeconds = 0.15f;
    // False: states, parameters and weights run on but the bones are left to whatever else moves them (a
    // ragdoll's bodies, a scripted slide).
    bool writesPose = true;
    // The bone of that name the clips pose, or null when none of them keys it or it is not below the animator.
    Transform* PosedBone(std::string_view name);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    struct LayerRun {
        int state = 0;
        float time = 0.0f;  // seconds into the state at speed 1
        float weight = 1.0f;
    };
    int ParameterIndex(std::string_view name, AnimatorParameterType type, bool warn) const;
    bool ConditionHolds(const AnimatorCondition& c) const;
    bool TryTransition(LayerRun& run, const AnimatorLayer& layer, const AnimatorTransition& t, bool anyState);
    void Enter(LayerRun& run, int state, float normalizedTime);
    void Warn(std::string_view what, std::string_view name) const;

    // A bone some clip of the controller keys, with the local pose it had when first posed.
    struct Bone {
        std::string name;
        Ref<GameObject> node;
        Quaternion restRotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vector3 restPosition{0.0f};
        BonePose last;  // the pose relative to rest written last
    };
    void BindBones();
    int BoneIndex(const std::string& name) const;
    // Per clip of the controller, the bone each of its tracks poses (-1: not found).
    const std::vector<int>& TrackBones(const AnimationClip& clip);

    std::shared_ptr<const AnimatorController> m_controller;
    std::vector<Bone> m_bones;
    bool m_bonesBound = false;
    std::vector<std::pair<const AnimationClip*, std::vector<int>>> m_trackBones;
    std::vector<int> m_posedStates;       // per layer, the state the pose last came from
    std::vector<BonePose> m_fadeFrom;     // per bone, where the current fade started
    std::vector<BonePose> m_pose;         // per bone, this frame's pose before the fade
    float m_fadeLeft = 0.0f;
    float m_fadeTotal = 0.0f;
    float m_nextFade = -1.0f;  // the duration of the transition that fired in this advance, or negative
    std::vector<Value> m_values;
    std::vector<LayerRun> m_layers;
    mutable std::vector<std::string> m_warned;
    bool m_registered = false;
};

// Advances the engine's enabled animators once a frame; made and hooked into the frame on first use.
class AnimatorSystem {
public:
    explicit AnimatorSystem(Engine& engine);
    ~AnimatorSystem();
    AnimatorSystem(const AnimatorSystem&) = delete;
    AnimatorSystem& operator=(const AnimatorSystem&) = delete;

    static AnimatorSystem& Of(Engine& engine);

    void Add(Animator* animator);
    void Remove(Animator* animator);
    void Advance(float seconds);
    int count() const;

private:
    Engine& m_engine;
    int m_systemId = 0;
    std::vector<Animator*> m_animators;  // removed entries are null until the next advance
};

}  // namespace engine
