/*
 * Runs layered state machines on named parameters and turns the states they reach into local bone
 * poses. SetController checks a controller before keeping it, and Rebind rebuilds parameter values
 * and layer runs index for index with the controller's lists, which the later code relies on when
 * indexing. Each frame AnimatorSystem calls Advance, which moves time, fires transitions and ends
 * in ApplyPose; that samples the clips, starts a fade when a state it poses from has changed, and
 * writes the result relative to each bone's rest pose. Bones are looked up lazily, on the first
 * posing after a controller change.
 */
#include "platform/anim/Animator.h"

#include <algorithm>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace engine {

namespace {

// The first match wins when names repeat; -1 means not found.
int FindState(const AnimatorLayer& layer, std::string_view name) {
    for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
    return -1;
}

const AnimatorParameter* FindParameter(const AnimatorController& c, std::string_view name) {
    for (const AnimatorParameter& p : c.parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// Returns the first problem as text, or an empty string. TryTransition depends on this check: it
// uses the destination index without testing for -1.
std::string CheckTransition(const AnimatorController& c, const AnimatorLayer& layer, const AnimatorTransition& t,
                            const std::string& from) {
    if (FindState(layer, t.destination) < 0)
        return "layer \"" + layer.name + "\": transition from " + from + " to missing state \"" + t.destination + "\"";
    for (const AnimatorCondition& cond : t.conditions) {
        const AnimatorParameter* p = FindParameter(c, cond.parameter);
        if (!p) return "layer \"" + layer.name + "\": condition on missing parameter \"" + cond.parameter + "\"";
        bool flag = p->type == AnimatorParameterType::Bool || p->type == AnimatorParameterType::Trigger;
        bool number = p->type == AnimatorParameterType::Float || p->type == AnimatorParameterType::Int;
        // The kinds accepted here match the slot ConditionHolds reads: Equals and NotEqual compare
        // the int value, so a float is refused, while Greater and Less take either number. IfNot
        // takes a bool but not a trigger.
        bool ok = false;
        switch (cond.mode) {
            case AnimatorConditionMode::If: ok = flag; break;
            case AnimatorConditionMode::IfNot: ok = p->type == AnimatorParameterType::Bool; break;
            case AnimatorConditionMode::Greater:
            case AnimatorConditionMode::Less: ok = number; break;
            case AnimatorConditionMode::Equals:
            case AnimatorConditionMode::NotEqual: ok = p->type == AnimatorParameterType::Int; break;
        }
        if (!ok) return "layer \"" + layer.name + "\": condition of the wrong kind on \"" + cond.parameter + "\"";
    }
    return {};
}

}  // namespace

std::string AnimatorController::Problem() const {
    for (const AnimatorLayer& layer : layers) {
        if (layer.states.empty()) return "layer \"" + layer.name + "\" has no states";
        if (!layer.defaultState.empty() && FindState(layer, layer.defaultState) < 0)
            return "layer \"" + layer.name + "\": missing default state \"" + layer.defaultState + "\"";
        for (const AnimatorTransition& t : layer.anyStateTransitions)
            if (std::string p = CheckTransition(*this, layer, t, "any state"); !p.empty()) return p;
        for (const AnimatorState& s : layer.states) {
            // The negated test also refuses a NaN length. Lengths must be positive because run
            // time is divided by them to get normalised time.
            if (!(s.length > 0.0f)) return "layer \"" + layer.name + "\": state \"" + s.name + "\" has no length";
            if (s.clip)
                if (std::string p = s.clip->Problem(); !p.empty()) return "layer \"" + layer.name + "\": state \"" + s.name + "\": " + p;
            for (const AnimatorTransition& t : s.transitions)
                if (std::string p = CheckTransition(*this, layer, t, "\"" + s.name + "\""); !p.empty()) return p;
        }
    }
    return {};
}

Animator::~Animator() = default;

// Null detaches the current controller, and a refused one ends the same way: the old controller is
// dropped, not kept.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    if (controller) {
        if (std::string problem = controller->Problem(); !problem.empty()) {
            Log::Error("Animator \"" + gameObject().name() + "\": controller \"" + controller->name + "\" refused: " + problem);
            controller.reset();
        }
    }
    m_controller = std::move(controller);
    m_bonesBound = false;  // the new controller's clips may key other bones
    // Must follow the assignment, since Rebind reads m_controller. The bones themselves are bound
    // later, by ApplyPose or PosedBone.
    Rebind();
}

// Clearing m_posedStates makes the next ApplyPose count as the first one, so the rig goes straight
// to the default states' pose instead of fading to it. Layer weights set at run time are lost as
// well.
void Animator::Rebind() {
    m_values.clear();
    m_layers.clear();
    m_posedStates.clear();
    m_fadeLeft = 0.0f;
    if (!m_controller) return;
    for (const AnimatorParameter& p : m_controller->parameters) {
        Value v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        // A trigger starts clear even if its description has defaultBool set.
        v.b = p.type == AnimatorParameterType::Trigger ? false : p.defaultBool;
        m_values.push_back(v);
    }
    for (size_t i = 0; i < m_controller->layers.size(); ++i) {
        const AnimatorLayer& layer = m_controller->layers[i];
        LayerRun run;
        // FindState cannot return -1 here, because Problem has already checked a non-empty default
        // state.
        run.state = layer.defaultState.empty() ? 0 : FindState(layer, layer.defaultState);
        run.weight = i == 0 ? 1.0f : layer.defaultWeight;
        m_layers.push_back(run);
    }
}

// Each pair of kind and name is logged once per animator, so a bad name used every frame does not
// flood the log. The list survives Rebind and controller changes.
void Animator::Warn(std::string_view what, std::string_view name) const {
    std::string key = std::string(what) + ":" + std::string(name);
    if (std::find(m_warned.begin(), m_warned.end(), key) != m_warned.end()) return;
    m_warned.push_back(key);
    Log::Warning("Animator \"" + gameObject().name() + "\": " + std::string(what) + " \"" + std::string(name) + "\" does not exist");
}

// Returns an index valid for both the controller's parameters and m_values, or -1. A name of
// another type counts as not found, except that a Bool request also accepts a trigger so that
// GetBool can read it.
int Animator::ParameterIndex(std::string_view name, AnimatorParameterType type, bool warn) const {
    if (m_controller) {
        const auto& params = m_controller->parameters;
        for (size_t i = 0; i < params.size(); ++i) {
            if (params[i].name != name) continue;
            bool flagRead = type == AnimatorParameterType::Bool && params[i].type == AnimatorParameterType::Trigger;
            if (params[i].type == type || flagRead) return static_cast<int>(i);
        }
    }
    if (warn) Warn("parameter", name);
    return -1;
}

bool Animator::HasParameter(std::string_view name) const {
    return m_controller && FindParameter(*m_controller, name) != nullptr;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Float, true); i >= 0) m_values[static_cast<size_t>(i)].f = value;
}
float Animator::GetFloat(std::string_view name) const {
    int i = ParameterIndex(name, AnimatorParameterType::Float, true);
    return i >= 0 ? m_values[static_cast<size_t>(i)].f : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Int, true); i >= 0) m_values[static_cast<size_t>(i)].i = value;
}
int Animator::GetInteger(std::string_view name) const {
    int i = ParameterIndex(name, AnimatorParameterType::Int, true);
    return i >= 0 ? m_values[static_cast<size_t>(i)].i : 0;
}
void Animator::SetBool(std::string_view name, bool value) {
    int i = ParameterIndex(name, AnimatorParameterType::Bool, true);
    // ParameterIndex lets triggers through for Bool, so the type is tested again: SetBool on a
    // trigger does nothing and gives no warning.
    if (i >= 0 && m_controller->parameters[static_cast<size_t>(i)].type == AnimatorParameterType::Bool)
        m_values[static_cast<size_t>(i)].b = value;
}
bool Animator::GetBool(std::string_view name) const {
    int i = ParameterIndex(name, AnimatorParameterType::Bool, true);
    return i >= 0 && m_values[static_cast<size_t>(i)].b;
}
void Animator::SetTrigger(std::string_view name) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Trigger, true); i >= 0) m_values[static_cast<size_t>(i)].b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (int i = ParameterIndex(name, AnimatorParameterType::Trigger, true); i >= 0) m_values[static_cast<size_t>(i)].b = false;
}

int Animator::GetLayerIndex(std::string_view name) const {
    if (!m_controller) return -1;
    for (size_t i = 0; i < m_controller->layers.size(); ++i)
        if (m_controller->layers[i].name == name) return static_cast<int>(i);
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0.0f;
    return m_layers[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    // The base layer always plays fully, as in every engine that layers animation this way.
    if (layer <= 0 || layer >= layerCount()) return;
    // Stored as given; ApplyPose clamps it to 0..1 when blending, so GetLayerWeight can return a
    // value outside that range.
    m_layers[static_cast<size_t>(layer)].weight = weight;
}

// A layer out of range gives the default info with an empty name. The name is a view into the
// controller's own string, so it must not outlive that controller. The speed is the state's own,
// without the speed parameter or the animator's playback speed.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= layerCount()) return info;
    const LayerRun& run = m_layers[static_cast<size_t>(layer)];
    const AnimatorState& s = m_controller->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(run.state)];
    info.name = s.name;
    info.length = s.length;
    info.loop = s.loop;
    info.speed = s.speed;
    // Time is not wrapped, so 1.5 seconds into a state of length 0.5 reads 3.
    info.normalizedTime = run.time / s.length;
    return info;
}

// The run must be an element of m_layers, not a copy: its layer index comes from its address. A
// normalised time of 0.5 in a 2 second state sets the time to 1 second.
void Animator::Enter(LayerRun& run, int state, float normalizedTime) {
    run.state = state;
    const AnimatorState& s = m_controller->layers[static_cast<size_t>(&run - m_layers.data())].states[static_cast<size_t>(state)];
    run.time = normalizedTime * s.length;
}

// Skips conditions and exit times and leaves triggers as they are. Playing the current state again
// restarts its time but starts no fade, since ApplyPose compares state indices. The bones follow
// at the next ApplyPose.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (!m_controller) return;
    for (int i = 0; i < layerCount(); ++i) {
        if (layer >= 0 && i != layer) continue;
        int s = FindState(m_controller->layers[static_cast<size_t>(i)], state);
        if (s < 0) continue;
        Enter(m_layers[static_cast<size_t>(i)], s, normalizedTime);
        return;
    }
    Warn("state", state);
}

// Finds the parameter by name and reads the value at the same index in m_values. Problem has
// already matched mode and type, so each mode reads a slot that its parameter type uses.
bool Animator::ConditionHolds(const AnimatorCondition& c) const {
    const auto& params = m_controller->parameters;
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i].name != c.parameter) continue;
        const Value& v = m_values[i];
        float number = params[i].type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
        switch (c.mode) {
            case AnimatorConditionMode::If: return v.b;
            case AnimatorConditionMode::IfNot: return !v.b;
            case AnimatorConditionMode::Greater: return number > c.threshold;
            case AnimatorConditionMode::Less: return number < c.threshold;
            // The threshold is cut to a whole number, so 2.9 compares as 2.
            case AnimatorConditionMode::Equals: return v.i == static_cast<int>(c.threshold);
            case AnimatorConditionMode::NotEqual: return v.i != static_cast<int>(c.threshold);
        }
    }
    return false;
}

// Tests everything before changing anything: a transition that does not fire leaves the run, the
// triggers and the pending fade untouched.
bool Animator::TryTransition(LayerRun& run, const AnimatorLayer& layer, const AnimatorTransition& t, bool anyState) {
    int dest = FindState(layer, t.destination);
    // Without this, an any-state transition on a bool that stays true would restart its
    // destination on every advance.
    if (anyState && dest == run.state && !t.canTransitionToSelf) return false;
    if (t.hasExitTime) {
        const AnimatorState& s = layer.states[static_cast<size_t>(run.state)];
        // With exit time 0.75 and length 2, this holds the transition back until 1.5 seconds.
        // Since time is not wrapped, in forward play the test stays passed on later loops too.
        if (run.time / s.length < t.exitTime) return false;
    }
    for (const AnimatorCondition& c : t.conditions)
        if (!ConditionHolds(c)) return false;
    // Triggers are used up only now that all conditions hold. Layers run in order and share the
    // values, so a trigger used by one layer is already clear for the layers after it in the same
    // advance.
    for (const AnimatorCondition& c : t.conditions) {
        for (size_t i = 0; i < m_controller->parameters.size(); ++i)
            if (m_controller->parameters[i].name == c.parameter &&
                m_controller->parameters[i].type == AnimatorParameterType::Trigger)
                m_values[i].b = false;
    }
    Enter(run, dest, t.offset);
    // The rig has one fade for all layers, so the shortest given duration wins: 0.3 on one layer
    // and 0.1 on another give 0.1. A negative duration takes no part.
    if (t.duration >= 0.0f) m_nextFade = m_nextFade < 0.0f ? t.duration : std::min(m_nextFade, t.duration);
    return true;
}

// Layers are independent except for the shared parameter values and the shared fade. The pose is
// applied once, after all of them have settled on a state.
void Animator::Advance(float seconds) {
    if (!m_controller) return;
    for (size_t li = 0; li < m_layers.size(); ++li) {
        LayerRun& run = m_layers[li];
        const AnimatorLayer& layer = m_controller->layers[li];
        const AnimatorState& s = layer.states[static_cast<size_t>(run.state)];
        float stateSpeed = s.speed;
        if (!s.speedParameter.empty()) {
            int p = ParameterIndex(s.speedParameter, AnimatorParameterType::Float, true);
            // A missing speed parameter counts as 1, so the state still plays; the value 0 stops
            // its time.
            stateSpeed *= p >= 0 ? m_values[static_cast<size_t>(p)].f : 1.0f;
        }
        run.time += seconds * speed * stateSpeed;
        bool fired = false;
        for (const AnimatorTransition& t : layer.anyStateTransitions)
            if ((fired = TryTransition(run, layer, t, true))) break;
        if (fired) continue;
        // The list is read from the state we stood in before any transition.
        for (const AnimatorTransition& t : s.transitions)
            if (TryTransition(run, layer, t, false)) break;
    }
    // Shrinks the running fade before ApplyPose can start a new one, so a new fade shows its full
    // starting pose on its first frame. It follows the playback speed, so a speed of 0 holds it.
    m_fadeLeft = std::max(0.0f, m_fadeLeft - seconds * speed);
    ApplyPose();
}

namespace {

// Depth-first search that tests a child before its descendants and finishes a branch before the
// next sibling. The first match wins, and the starting transform itself is not tested.
Transform* FindBelow(Transform& t, const std::string& name) {
    for (int i = 0; i < t.childCount(); ++i) {
        Transform* c = t.GetChild(i);
        if (c->gameObject().name() == name) return c;
        if (Transform* found = FindBelow(*c, name)) return found;
    }
    return nullptr;
}

// At t 0 the result is a, at 1 it is b.
BonePose Blend(const BonePose& a, const BonePose& b, float t) {
    return BonePose{Slerp(a.rotation, b.rotation, t), a.offset + (b.offset - a.offset) * t};
}

}  // namespace

int Animator::BoneIndex(const std::string& name) const {
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i].name == name) return static_cast<int>(i);
    return -1;
}

// Rebuilds m_bones from every clip in the controller, reusing known rest poses, then puts bones
// that dropped out back to rest.
void Animator::BindBones() {
    // Set before any early return, so a missing controller or bone does not bring the search back
    // every frame.
    m_bonesBound = true;
    // Bones posed under an earlier controller keep the rest pose they had before any posing.
    std::vector<Bone> earlier;
    earlier.swap(m_bones);
    // These lists hold indices into m_bones and are stale once it is rebuilt.
    m_trackBones.clear();
    m_posedStates.clear();
    if (!m_controller) return;
    for (const AnimatorLayer& layer : m_controller->layers)
        for (const AnimatorState& s : layer.states) {
            if (!s.clip) continue;
            for (const BoneTrack& track : s.clip->tracks) {
                // Clips often key the same bones; each name gets one entry however many tracks use
                // it.
                if (BoneIndex(track.bone) >= 0) continue;
                Transform* node = FindBelow(transform(), track.bone);
                if (!node) {
                    Warn("bone", track.bone);
                    continue;
                }
                Bone b;
                b.name = track.bone;
                b.node = &node->gameObject();
                b.restRotation = node->localRotation();
                b.restPosition = node->localPosition();
                // A bone already posed has a moved local transform by now. Taking that as rest
                // would add the next pose on top of the old one, so the earlier rest values
                // replace it. The match is by object, not by name.
                for (const Bone& e : earlier)
                    if (e.node.get() == &node->gameObject()) {
                        b.restRotation = e.restRotation;
                        b.restPosition = e.restPosition;
                    }
                m_bones.push_back(std::move(b));
            }
        }
    // Bones the new clips no longer key go back to rest.
    for (const Bone& e : earlier) {
        if (!e.node || BoneIndex(e.name) >= 0) continue;
        e.node->transform().SetLocalRotation(e.restRotation);
        e.node->transform().SetLocalPosition(e.restPosition);
    }
}

// Cached by clip address, so name lookups run once per clip and binding. The returned reference
// may dangle after a later call adds a clip, so use it before asking for another.
const std::vector<int>& Animator::TrackBones(const AnimationClip& clip) {
    for (const auto& [c, bones] : m_trackBones)
        if (c == &clip) return bones;
    std::vector<int> bones;
    for (const BoneTrack& track : clip.tracks) bones.push_back(BoneIndex(track.bone));
    m_trackBones.emplace_back(&clip, std::move(bones));
    return m_trackBones.back().second;
}

// Binds on demand, so it can be called before the first advance.
Transform* Animator::PosedBone(std::string_view name) {
    if (!m_bonesBound) BindBones();
    for (Bone& b : m_bones)
        if (b.name == name && b.node) return &b.node->transform();
    return nullptr;
}

// Builds a pose relative to rest from the layers, bottom to top, then fades it from the last
// written pose and writes it. It does not move time, so it can be called apart from Advance.
void Animator::ApplyPose() {
    if (!m_controller) return;
    if (!m_bonesBound) BindBones();
    if (m_bones.empty()) return;
    // Kept between frames: posing runs for every animator every frame.
    std::vector<BonePose>& pose = m_pose;
    // Bones that no active layer keys keep this default value.
    pose.assign(m_bones.size(), BonePose{});
    // The sizes differ on the first posing after Rebind or BindBones cleared the list.
    bool changed = m_posedStates.size() != m_layers.size();
    for (size_t li = 0; li < m_layers.size(); ++li) {
        const LayerRun& run = m_layers[li];
        // A state change on an upper layer of weight 0 is not visible and starts no fade. Its old
        // index stays recorded, so raising the weight later can still start one.
        if (!changed && m_posedStates[li] != run.state && (li == 0 || run.weight > 0.0f)) changed = true;
        float weight = li == 0 ? 1.0f : std::clamp(run.weight, 0.0f, 1.0f);
        if (weight <= 0.0f) continue;
        const AnimatorState& s = m_controller->layers[li].states[static_cast<size_t>(run.state)];
        if (!s.clip) continue;
        float t = run.time / s.length;
        const std::vector<int>& boneOf = TrackBones(*s.clip);
        for (size_t ti = 0; ti < s.clip->tracks.size(); ++ti) {
            const BoneTrack& track = s.clip->tracks[ti];
            int b = boneOf[ti];
            if (b < 0) continue;
            BonePose sample = s.clip->Sample(track, t);
            BonePose& out = pose[static_cast<size_t>(b)];
            // The base layer replaces the pose. Additive scales the turn from identity, so 30
            // degrees at weight 0.5 adds 15, and adds the scaled offset. Override moves part of
            // the way: an offset of 10 below and 20 in the clip give 12.5 at weight 0.25.
            if (li == 0)
                out = sample;
            else if (m_controller->layers[li].blending == AnimatorLayerBlending::Additive)
                out = BonePose{out.rotation * Slerp(Quaternion(1.0f, 0.0f, 0.0f, 0.0f), sample.rotation, weight),
                               out.offset + sample.offset * weight};
            else
                out = Blend(out, sample, weight);
        }
    }
    if (changed) {
        // Must be read before the resize below makes the sizes equal. On the first posing there is
        // no earlier pose to fade from.
        bool first = m_posedStates.size() != m_layers.size();
        m_posedStates.resize(m_layers.size());
        for (size_t li = 0; li < m_layers.size(); ++li) m_posedStates[li] = m_layers[li].state;
        float seconds = m_nextFade >= 0.0f ? m_nextFade : poseFadeSeconds;
        if (!first && seconds > 0.0f) {
            m_fadeFrom.resize(m_bones.size());
            // Starts from what was last written, not from the old state's clip, so a change in the
            // middle of a fade does not make the rig jump.
            for (size_t b = 0; b < m_bones.size(); ++b) m_fadeFrom[b] = m_bones[b].last;
            m_fadeLeft = m_fadeTotal = seconds;
        }
    }
    // Cleared on every posing, so a transition's duration cannot carry over to a later Play.
    m_nextFade = -1.0f;
    // State changes and fades are recorded above even when nothing is written, while each bone's
    // last pose stays as it was.
    if (!writesPose) return;
    // The share of the old pose: 1 at the start, 0 at the end. With 0.15 seconds in total and 0.05
    // left it is one third.
    float fade = m_fadeLeft > 0.0f && m_fadeTotal > 0.0f ? m_fadeLeft / m_fadeTotal : 0.0f;
    for (size_t b = 0; b < m_bones.size(); ++b) {
        Bone& bone = m_bones[b];
        if (!bone.node) continue;
        BonePose p = fade > 0.0f && b < m_fadeFrom.size() ? Blend(pose[b], m_fadeFrom[b], fade) : pose[b];
        bone.last = p;
        Transform& t = bone.node->transform();
        // The pose is relative to rest, so the rest rotation comes first and the clip's turn is
        // applied in the bone's rest frame.
        t.SetLocalRotation(bone.restRotation * p.rotation);
        t.SetLocalPosition(bone.restPosition + p.offset);
    }
}

// The flag keeps the calls paired: a second enable or an unmatched disable does nothing.
void Animator::OnEnable() {
    if (m_registered) return;
    AnimatorSystem::Of(Engine::Current()).Add(this);
    m_registered = true;
}

void Animator::OnDisable() {
    if (!m_registered) return;
    // Uses GetService, not Of, so that disabling does not create a system just to leave it.
    if (auto* system = Engine::Current().GetService<AnimatorSystem>()) system->Remove(this);
    m_registered = false;
}

AnimatorSystem::AnimatorSystem(Engine& engine) : m_engine(engine) {}

AnimatorSystem::~AnimatorSystem() {
    // The frame callback holds a raw pointer to this object, so it must be removed before the
    // object goes away.
    if (m_systemId) m_engine.RemoveSystem(m_systemId);
}

// Finds the engine's system or creates it, registering it as a service and then hooking its
// Advance into the Update phase. Later calls return the same one while the service stays
// registered.
AnimatorSystem& AnimatorSystem::Of(Engine& engine) {
    if (AnimatorSystem* existing = engine.GetService<AnimatorSystem>()) return *existing;
    AnimatorSystem* system = engine.SetService(std::make_shared<AnimatorSystem>(engine));
    system->m_systemId = engine.AddSystem(FramePhase::Update, [system] { system->Advance(Time::deltaTime()); });
    return *system;
}

void AnimatorSystem::Add(Animator* animator) {
    if (std::find(m_animators.begin(), m_animators.end(), animator) == m_animators.end()) m_animators.push_back(animator);
}

// The slot is nulled rather than erased, so an animator disabled during Advance does not shift the
// entries still to be visited.
void AnimatorSystem::Remove(Animator* animator) {
    std::replace(m_animators.begin(), m_animators.end(), animator, static_cast<Animator*>(nullptr));
}

// Empty slots are dropped first, before the pass starts. The loop uses an index and reads the size
// again each time because Add may grow the vector meanwhile; an animator added that way is
// advanced in the same pass.
void AnimatorSystem::Advance(float seconds) {
    m_animators.erase(std::remove(m_animators.begin(), m_animators.end(), nullptr), m_animators.end());
    for (size_t i = 0; i < m_animators.size(); ++i)
        if (Animator* a = m_animators[i]) a->Advance(seconds);
}

// Skips the null slots that wait for the next advance.
int AnimatorSystem::count() const {
    return static_cast<int>(std::count_if(m_animators.begin(), m_animators.end(), [](Animator* a) { return a != nullptr; }));
}

}  // namespace engine
