/*
 * Turns a table of looks into prefab builders that assemble a complete racer: node tree,
 * components, skeletons, skinned parts, animators, ragdolls, effects and sounds. Registration
 * stores one builder per look. Nothing is built until the store runs a builder, and each run makes
 * new nodes and components. Meshes, materials and animator controllers come instead from a cache
 * held per engine and filled on first use, so later racers reuse them. Within a build the horse's
 * skeleton comes first, because its skin, hoof points and ragdoll, and the jockey's own node, all
 * hang on its bones.
 */
#include "racer/RacerTemplates.h"

#include <functional>
#include <map>

#include "core/EngineLocal.h"
#include "core/sound/GameSounds.h"
#include "platform/audio/Audio.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "racer/AvatarAnimation.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "racer/RacerClips.h"
#include "racer/RacerRagdoll.h"
#include "racer/Ragdoll.h"
#include "racer/RacerRig.h"

namespace RacerTemplates {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {

using engine::AnimatorCondition;
using engine::AnimatorConditionMode;
using engine::AnimatorParameterType;

// The speed below which the legs stand still.
constexpr float kMovingSpeed = 0.1f;
// The run state's length at speed 1; it plays at one cycle per stride of ground covered.
constexpr float kRunCycleSeconds = 0.6f;
// Idle variations blend in slowly; the gallop picks up quickly.
constexpr float kStandbyBlendSeconds = 0.6f;

struct Look {
    // Serves three purposes: the resource key, the prefix of the racer's own material names, and,
    // after its last slash, the root object's name.
    const char* path;
    AvatarType type;
    AvatarScript::RagdollState ragdoll;
    // The silk colour also covers the saddle and its cloth, and the cap colour also covers the
    // marker over the racer.
    Color coat, mane, silk, cap;
    float hairLength;  // jockey's hair below the cap, 0 for short hair
};

// Paths must differ between rows. Materials are cached under names that begin with the path, so a
// second row with the same path would get the first row's colours. The row order is also the order
// of Paths().
const Look kLooks[] = {
    {kOldPlayerPath, AvatarType::PLAYER, AvatarScript::RagdollState::BOTH, Color(0.55f, 0.33f, 0.18f), Color(0.15f, 0.1f, 0.07f),
     Color(0.95f, 0.78f, 0.1f), Color(0.95f, 0.78f, 0.1f), 0.0f},
    {kOldBotPath, AvatarType::AI, AvatarScript::RagdollState::BOTH, Color(0.35f, 0.24f, 0.16f), Color(0.1f, 0.08f, 0.06f),
     Color(0.2f, 0.45f, 0.85f), Color(0.9f, 0.9f, 0.92f), 0.0f},
    {kPlayerPath, AvatarType::PLAYER, AvatarScript::RagdollState::BOTH, Color(0.62f, 0.4f, 0.22f), Color(0.95f, 0.92f, 0.85f),
     Color(0.93f, 0.3f, 0.25f), Color(0.98f, 0.98f, 0.98f), 0.0f},
    {kBoyPath, AvatarType::AI, AvatarScript::RagdollState::JOCKEY, Color(0.2f, 0.17f, 0.15f), Color(0.08f, 0.07f, 0.06f),
     Color(0.25f, 0.7f, 0.35f), Color(0.12f, 0.35f, 0.18f), 0.0f},
    {kGirl1Path, AvatarType::AI, AvatarScript::RagdollState::HORSE, Color(0.9f, 0.88f, 0.84f), Color(0.75f, 0.72f, 0.7f),
     Color(0.85f, 0.35f, 0.65f), Color(0.98f, 0.85f, 0.92f), 0.35f},
    {kGirl2Path, AvatarType::AI, AvatarScript::RagdollState::BOTH, Color(0.48f, 0.26f, 0.12f), Color(0.28f, 0.14f, 0.07f),
     Color(0.55f, 0.3f, 0.85f), Color(0.3f, 0.15f, 0.5f), 0.3f},
    {kGirl3Path, AvatarType::AI, AvatarScript::RagdollState::JOCKEY, Color(0.25f, 0.25f, 0.27f), Color(0.9f, 0.9f, 0.9f),
     Color(0.98f, 0.55f, 0.15f), Color(0.2f, 0.2f, 0.22f), 0.4f},
};

// If and IfNot test a bool or trigger parameter, so their threshold stays at 0 and carries no
// meaning.
AnimatorCondition If(const char* p) { return {AnimatorConditionMode::If, p, 0.0f}; }
AnimatorCondition IfNot(const char* p) { return {AnimatorConditionMode::IfNot, p, 0.0f}; }
AnimatorCondition Greater(const char* p, float v) { return {AnimatorConditionMode::Greater, p, v}; }
AnimatorCondition Less(const char* p, float v) { return {AnimatorConditionMode::Less, p, v}; }
// Conditions hold a single float threshold, so integer values are stored as floats. The small
// numbers used here convert exactly, which keeps the equality tests reliable.
AnimatorCondition Equals(const char* p, int v) { return {AnimatorConditionMode::Equals, p, static_cast<float>(v)}; }
AnimatorCondition NotEqual(const char* p, int v) { return {AnimatorConditionMode::NotEqual, p, static_cast<float>(v)}; }

// A transition driven by its conditions alone. Where several are given they must hold together, as
// in Brake to Run, which needs the brake released and the speed above the threshold.
engine::AnimatorTransition To(const char* state, std::vector<AnimatorCondition> conditions) {
    engine::AnimatorTransition t;
    t.destination = state;
    t.conditions = std::move(conditions);
    return t;
}

// A transition with no condition, taken once the state has played through. Exit time counts in
// state lengths, so 1 means 0.6 s for Stumble and 1 s for the upgrade states.
engine::AnimatorTransition AfterExit(const char* state) {
    engine::AnimatorTransition t;
    t.destination = state;
    t.hasExitTime = true;
    t.exitTime = 1.0f;
    return t;
}

// Leaves the clip unset. BuildController fills it in for all states at the end, by state name.
engine::AnimatorState State(const char* name, float length, bool loop, std::vector<engine::AnimatorTransition> transitions) {
    engine::AnimatorState s;
    s.name = name;
    s.length = length;
    s.loop = loop;
    s.transitions = std::move(transitions);
    return s;
}

// The graph is the same for either body, and `body` matters only in the last step, where the clips
// are chosen. A layer's index is its place in the push order: base 0, result 1, fall 2, stumble 3.
// Inserting a layer earlier would shift the indices after it.
std::shared_ptr<engine::AnimatorController> BuildController(RacerRig::Body body) {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "Racer";
    auto param = [&](const char* name, AnimatorParameterType type) {
        engine::AnimatorParameter p;
        p.name = name;
        p.type = type;
        c->parameters.push_back(p);
        // The pointer refers into the vector and goes stale with the next push, so it may only be
        // used within the same statement, as the idle delay's default does.
        return &c->parameters.back();
    };
    param(RacerAnim::kSpeed, AnimatorParameterType::Float);
    param(RacerAnim::kGroundSpeed, AnimatorParameterType::Float);
    param(RacerAnim::kIsBreaking, AnimatorParameterType::Bool);
    param(RacerAnim::kJump, AnimatorParameterType::Trigger);
    param(RacerAnim::kObstacle, AnimatorParameterType::Trigger);
    param(RacerAnim::kRagdoll, AnimatorParameterType::Trigger);
    param(RacerAnim::kRagdollIdx, AnimatorParameterType::Int);
    param(RacerAnim::kWin, AnimatorParameterType::Trigger);
    param(RacerAnim::kLose, AnimatorParameterType::Trigger);
    // The one parameter given a default of its own here.
    param(RacerAnim::kIdleDelay, AnimatorParameterType::Bool)->defaultBool = true;
    param(RacerAnim::kStandby, AnimatorParameterType::Int);
    param(RacerAnim::kLeg, AnimatorParameterType::Trigger);
    param(RacerAnim::kTail, AnimatorParameterType::Trigger);

    engine::AnimatorLayer base;
    base.name = "Base Layer";
    base.defaultState = "Idle";
    // Idle and its standby variations ("Standby" 1 and 2; 0 and the end value 10 stand in the plain idle).
    auto standby = [](const char* state, int value) {
        engine::AnimatorTransition t = To(state, {Equals(RacerAnim::kStandby, value)});
        t.duration = kStandbyBlendSeconds;
        return t;
    };
    // The way back tests for "no longer this value" rather than for 0, so any change of the
    // standby number ends the variation.
    auto leave = [](int value) {
        engine::AnimatorTransition t = To("Idle", {NotEqual(RacerAnim::kStandby, value)});
        t.duration = kStandbyBlendSeconds;
        return t;
    };
    // Shared by the plain idle and both variations, so a racer that starts to move or gets an
    // upgrade while looking around or grazing leaves at once, without returning to Idle first.
    const std::vector<engine::AnimatorTransition> idleExits = {To("Run", {Greater(RacerAnim::kSpeed, kMovingSpeed)}),
                                                               To("Upgrade_Leg", {If(RacerAnim::kLeg)}),
                                                               To("Upgrade_Tail", {If(RacerAnim::kTail)})};
    std::vector<engine::AnimatorTransition> idle = idleExits;
    idle.push_back(standby("Idle_Look", 1));
    idle.push_back(standby("Idle_Graze", 2));
    base.states.push_back(State("Idle", 2.0f, true, idle));
    // The variations have no direct link to each other. When the standby number goes from 1 to 2,
    // Idle_Look leaves for Idle because the value is not 1, and Idle then enters Idle_Graze
    // because it is 2. A change to 10 ends in Idle, since no variation matches it.
    for (auto [state, value] : {std::pair<const char*, int>{"Idle_Look", 1}, {"Idle_Graze", 2}}) {
        std::vector<engine::AnimatorTransition> t = idleExits;
        t.push_back(leave(value));
        base.states.push_back(State(state, 3.0f, true, t));
    }
    // Idle enters Run above the same speed at which Run falls back to Idle. The two tests can't
    // both hold, so a steady speed doesn't make the states flip back and forth.
    engine::AnimatorState run = State("Run", kRunCycleSeconds, true,
                                      {To("Brake", {If(RacerAnim::kIsBreaking)}), To("Idle", {Less(RacerAnim::kSpeed, kMovingSpeed)})});
    // One cycle per stride over the ground, so planted soles stand still on it.
    run.speed = kRunCycleSeconds / RacerClips::kStrideLength;
    // The ground speed multiplies the state's own speed. At ground speed v the rate is 0.6 * v /
    // stride, so the 0.6 s cycle takes stride / v seconds, just the time the horse needs to cover
    // one stride.
    run.speedParameter = RacerAnim::kGroundSpeed;
    base.states.push_back(run);
    // Braking to a halt goes straight to Idle. Letting go of the brake while still moving returns
    // to Run.
    base.states.push_back(State("Brake", 0.8f, true,
                                {To("Idle", {Less(RacerAnim::kSpeed, kMovingSpeed)}),
                                 To("Run", {IfNot(RacerAnim::kIsBreaking), Greater(RacerAnim::kSpeed, kMovingSpeed)})}));
    // The jump has no exit but its end, and that exit goes to Run whatever the speed. A horse that
    // lands standing still passes on from Run to Idle through Run's own speed test.
    base.states.push_back(State(RacerAnim::kJumpState, kJumpStateLength, false, {AfterExit("Run")}));
    // Neither upgrade state reacts to speed, so a racer that sets off during one finishes its
    // second of animation before Idle can hand over to Run.
    base.states.push_back(State("Upgrade_Leg", 1.0f, false, {AfterExit("Idle")}));
    base.states.push_back(State("Upgrade_Tail", 1.0f, false, {AfterExit("Idle")}));
    // Reachable from any state of this layer, so a jump can also start from Brake or an idle
    // without a link in each of them.
    base.anyStateTransitions.push_back(To(RacerAnim::kJumpState, {If(RacerAnim::kJump)}));
    c->layers.push_back(base);

    engine::AnimatorLayer result;
    result.name = "Result";
    // At weight 0 the win and lose poses don't show, even after their trigger has switched the
    // state. Whoever fires the trigger also has to see that the weight is raised.
    result.defaultWeight = 0.0f;
    // Win and Lose loop and have no way back to Empty, so the chosen pose holds until the other
    // trigger fires or the animator is reset.
    result.states = {State("Empty", 1.0f, true, {}), State("Win", 1.5f, true, {}), State("Lose", 1.5f, true, {})};
    result.anyStateTransitions = {To("Win", {If(RacerAnim::kWin)}), To("Lose", {If(RacerAnim::kLose)})};
    c->layers.push_back(result);

    engine::AnimatorLayer fall;
    fall.name = "Fall";
    // Full weight from the start, unlike the result and stumble layers, so the ragdoll trigger is
    // enough to bring in a fall.
    fall.defaultWeight = 1.0f;
    fall.states = {State("Empty", 1.0f, true, {}), State("Fall_Horse", 1.2f, false, {}), State("Fall_Jockey", 1.2f, false, {})};
    // The trigger says that a fall happens and the index says whose it is. Both are tested
    // together, so the index has to be set by the time the trigger is evaluated.
    fall.anyStateTransitions = {To("Fall_Horse", {If(RacerAnim::kRagdoll), Equals(RacerAnim::kRagdollIdx, RacerAnim::kRagdollIdxHorse)}),
                                To("Fall_Jockey", {If(RacerAnim::kRagdoll), Equals(RacerAnim::kRagdollIdx, RacerAnim::kRagdollIdxJockey)})};
    c->layers.push_back(fall);

    engine::AnimatorLayer stumble;
    stumble.name = "Stumble";
    stumble.defaultWeight = 0.0f;
    // The stumble's dip and nod go on top of whatever the legs are doing.
    stumble.blending = engine::AnimatorLayerBlending::Additive;
    stumble.states = {State("Empty", 1.0f, true, {}), State("Stumble", 0.6f, false, {AfterExit("Empty")})};
    engine::AnimatorTransition hit = To("Stumble", {If(RacerAnim::kObstacle)});
    // Lets a second obstacle hit within the 0.6 s restart the stumble instead of being ignored
    // while the first one plays.
    hit.canTransitionToSelf = true;
    stumble.anyStateTransitions = {hit};
    c->layers.push_back(stumble);
    // Runs after the last push, because the layers were copied into the controller and changes to
    // the local ones would no longer reach it. The state name is the key to the clip, so renaming
    // a state also needs the matching change in RacerClips.
    for (engine::AnimatorLayer& layer : c->layers)
        for (engine::AnimatorState& state : layer.states) state.clip = RacerClips::ForState(body, state.name);
    return c;
}

// Meshes and materials are made once per engine and shared by every racer built from the templates.
struct RacerAssets {
    std::map<std::string, engine::MeshPtr> meshes;
    // Racers share these instances. Recolouring one recolours every renderer that uses it, so a
    // change of look for a single racer must give its renderer another material.
    std::map<std::string, engine::MaterialPtr> materials;
    std::shared_ptr<const engine::AnimatorController> horseController, jockeyController;
};

RacerAssets& Assets() { return *engine::EngineLocal<RacerAssets>(); }

// `make` runs only when the key is new. The key must therefore carry every input that shapes the
// mesh, or a caller would be handed a mesh made for other values.
engine::MeshPtr Mesh(const std::string& key, const std::function<engine::MeshPtr()>& make) {
    auto& meshes = Assets().meshes;
    auto it = meshes.find(key);
    if (it != meshes.end()) return it->second;
    return meshes[key] = make();
}

// The colour counts only on the first request for a name; later calls get the existing material
// whatever colour they pass. The saddle, its cloth and the jockey's clothes all ask for the
// racer's "Silk" and so share one.
engine::MaterialPtr Mat(const std::string& name, const Color& color) {
    auto& mats = Assets().materials;
    auto it = mats.find(name);
    if (it != mats.end()) return it->second;
    auto m = std::make_shared<engine::Material>(name, engine::ShaderKind::Lit);
    m->SetColor(color);
    return mats[name] = m;
}

GameObject* Child(const std::string& name, Transform* parent, const Vector3& localPos = Vector3(0.0f)) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform().SetLocalPosition(localPos);
    return go;
}

// A prop with no rig (the marker over the racer): it follows its own node.
engine::SkinnedMeshRenderer* RigidPart(const std::string& name, Transform* parent, const Vector3& at, engine::MeshPtr mesh,
                                       engine::MaterialPtr material) {
    GameObject* go = Child(name, parent, at);
    auto* r = go->AddComponent<engine::SkinnedMeshRenderer>();
    r->sharedMesh = std::move(mesh);
    r->SetSharedMaterial(std::move(material));
    return r;
}

// The burst size picks the kind of effect. With 0 it loops and emits 40 particles a second until
// stopped, as for brake dust. A positive count emits that many at once and doesn't loop: 6 for a
// hoof, 60 for the confetti. Neither kind starts by itself; the caller has to play it.
engine::ParticleSystem* Dust(GameObject* go, const Color& colour, int burst) {
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->loop = burst == 0;
    ps->duration = 0.5f;
    ps->rateOverTime = burst == 0 ? 40.0f : 0.0f;
    if (burst > 0) {
        ps->bursts.push_back(engine::ParticleBurst{});
        ps->bursts.back().count = burst;
    }
    ps->startLifetimeMin = 0.3f;
    ps->startLifetimeMax = 0.6f;
    ps->startSpeedMin = 0.6f;
    ps->startSpeedMax = 1.6f;
    ps->startSizeMin = 0.15f;
    ps->startSizeMax = 0.35f;
    ps->startColorA = colour;
    // The second end of the colour range is 20% darker at the same opacity, so a red of 0.75 pairs
    // with 0.6 and the cloud isn't one flat tone.
    ps->startColorB = Color(colour.r * 0.8f, colour.g * 0.8f, colour.b * 0.8f, colour.a);
    ps->spreadAngle = 50.0f;
    ps->gravityModifier = 0.2f;
    return ps;
}

engine::Animator* AddAnimator(GameObject* go, RacerRig::Body body) {
    auto* a = go->AddComponent<engine::Animator>();
    a->SetController(RacerAnimatorController(body));
    return a;
}

// A body part on the rig: a skinned mesh bound to every bone of its body, following the root bone for its
// bounds. Its node sits at the body's origin, so the mesh's space is the rig's rest space.
engine::SkinnedMeshRenderer* RigPart(const char* name, Transform* body, RacerRig::Part part, const std::vector<Transform*>& bones,
                                     engine::MaterialPtr material, float hairLength = 0.0f) {
    // Only the jockey's hair depends on the length, so only its key includes it: 0.35 gives
    // "rig/8/0.350000". The other parts keep one mesh for all racers.
    std::string key = "rig/" + std::to_string(static_cast<int>(part));
    if (part == RacerRig::Part::JockeyHair) key += "/" + std::to_string(hairLength);
    GameObject* go = Child(name, body);
    auto* r = go->AddComponent<engine::SkinnedMeshRenderer>();
    r->sharedMesh = Mesh(key, [part, hairLength] { return RacerRig::BuildPartMesh(part, hairLength); });
    // The mesh's skin weights refer to bones by index, so the list must be in Bones(body) order,
    // which is how BuildSkeleton returns it.
    r->SetBones(bones);
    // Parents come before children in that order, so the first bone is a root. The list must not
    // be empty.
    r->SetRootBone(bones.front());
    r->SetSharedMaterial(std::move(material));
    return r;
}

// The root carries the movement, the trigger and whatever must stay level. Below it hang the lean
// node, then the horse, its saddle bone and the jockey, each moving with the one above.
GameObject* BuildRacer(const Look& look, Transform* parent) {
    using RacerRig::Part;
    std::string path = look.path;
    // "avatar/boy" gives "boy". For a path without a slash, rfind returns npos, adding 1 wraps to
    // 0, and the whole path becomes the name.
    GameObject* root = GameObject::Create(path.substr(path.rfind('/') + 1), parent);
    auto* avatar = root->AddComponent<AvatarScript>();
    auto* move = root->AddComponent<AvatarMoveBase>();
    auto* body = root->AddComponent<engine::Rigidbody>();
    // Kinematic and without gravity, the body isn't moved by the physics step, and the trigger
    // collider reports overlaps without pushing anything away.
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    auto* col = root->AddComponent<engine::BoxCollider>();
    col->SetIsTrigger(true);
    col->SetSize({kBodyWidth, kBodyTop - kBodyBottom, kBodyLength});
    // The box is centred on its own middle: (1.6 + 0.6) / 2 = 1.1 with a height of 1.0 spans 0.6
    // to 1.6 above the ground.
    col->SetCenter({0.0f, (kBodyTop + kBodyBottom) * 0.5f, 0.0f});
    avatar->rb = body;
    avatar->col = col;
    avatar->m_MoveControl = move;
    avatar->type = look.type;
    avatar->ragdollState = look.ragdoll;
    avatar->moveAccelMulCurve = AccelCurve();
    avatar->moveBreakMulCurve = BrakeCurve();
    avatar->moveSpeedCurve = SpeedCurve();
    avatar->jumpCurve = JumpCurve();
    move->readyDistance = kReadyDistance;
    move->m_JumpHeight = kJumpHeight;

    // Horse and jockey hang under this node, while the collider, camera point, marker, brake dust
    // and sounds stay on the root. Tilting the node therefore leaves those where they are.
    GameObject* lean = Child("RotateJumpRoot", &root->transform());
    move->m_RotateJumpRoot = lean;
    auto* animRoot = lean->AddComponent<AvatarAnimationRoot>();
    avatar->animationRoot = animRoot;
    // Prefixes the materials whose colour belongs to this look, such as "avatar/boy/Coat". Names
    // without it, such as "RacerEye", are shared by all looks.
    std::string p = path + "/";

    // Horse: the skeleton, the skinned coat, eyes, mane and tail, saddle and cloth, and a hoof point at
    // each sole with its dust.
    GameObject* horse = Child("Horse", &lean->transform());
    auto* horseAnim = horse->AddComponent<AvatarAnimation>();
    horseAnim->isHorse = true;
    // Has to come before the parts, which bind to these nodes when they are made.
    const std::vector<Transform*> horseBones = RacerRig::BuildSkeleton(RacerRig::Body::Horse, horse->transform());
    Transform& horseT = horse->transform();
    avatar->smrHorseBody = RigPart("Body", &horseT, Part::HorseBody, horseBones, Mat(p + "Coat", look.coat));
    avatar->smrHorseBody->castBlobShadow = true;
    avatar->smrHorseBody->blobShadowRadius = 1.1f;
    avatar->smrHorseEye = RigPart("Eyes", &horseT, Part::HorseEye, horseBones, Mat("RacerEye", Color(0.05f, 0.05f, 0.05f)));
    avatar->smrHorseHair = RigPart("Hair", &horseT, Part::HorseHair, horseBones, Mat(p + "Mane", look.mane));
    avatar->smrHorseSeats.emplace_back(RigPart("Saddle", &horseT, Part::Saddle, horseBones, Mat(p + "Silk", look.silk)));
    avatar->smrHorseSeats.emplace_back(RigPart("SaddleCloth", &horseT, Part::SaddleCloth, horseBones, Mat(p + "Silk", look.silk)));
    for (int i = 0; i < RacerRig::kLegCount; ++i) {
        const RacerRig::Leg& leg = RacerRig::LegAt(i);
        // BoneIndex returns -1 for an unknown name, which this cast would turn into a huge index,
        // so the leg table must name bones that exist in the horse's list.
        const auto hoof = static_cast<size_t>(RacerRig::BoneIndex(RacerRig::Body::Horse, leg.hoof));
        const Vector3 hoofRest = RacerRig::Bones(RacerRig::Body::Horse)[hoof].rest;
        Transform* hoofBone = horseBones[hoof];
        // Bones stand unrotated at rest, so the local offset is a plain difference of rest points.
        // A hoof bone at height h with its sole on the ground gets a local y of -h.
        GameObject* sole = Child(leg.sole, hoofBone, leg.soleRest - hoofRest);
        // The sole lists and the dust list are filled in the same pass, so one index means the
        // same leg in each of them: FL, FR, BL, BR.
        horseAnim->LegSizeTrans.emplace_back(sole);
        avatar->horseLegTras.emplace_back(sole);
        avatar->horseLegEffect.emplace_back(Dust(Child("Dust", &sole->transform()), Color(0.75f, 0.62f, 0.45f, 0.8f), 6));
    }
    horseAnim->anim = AddAnimator(horse, RacerRig::Body::Horse);
    horseAnim->horseRagdoll = RacerRagdoll::Build(RacerRig::Body::Horse, horseBones);

    // Jockey: crouched in the saddle, riding on the horse's back bone so it goes with every stride.
    Transform* saddle = horseBones[static_cast<size_t>(RacerRig::BoneIndex(RacerRig::Body::Horse, RacerRig::kSaddleBone))];
    // The saddle bone is the parent, so the mount is an offset from that bone, not from the
    // horse's origin.
    GameObject* jockey = Child("Jockey", saddle, RacerRig::JockeyMount());
    auto* jockeyAnim = jockey->AddComponent<AvatarAnimation>();
    const std::vector<Transform*> jockeyBones = RacerRig::BuildSkeleton(RacerRig::Body::Jockey, jockey->transform());
    Transform& jockeyT = jockey->transform();
    avatar->smrJockeyBody = RigPart("Body", &jockeyT, Part::JockeyBody, jockeyBones, Mat("JockeySkin", Color(0.93f, 0.76f, 0.62f)));
    avatar->smrJockeyCloths = RigPart("Cloths", &jockeyT, Part::JockeyCloths, jockeyBones, Mat(p + "Silk", look.silk));
    avatar->smrJockeyEye = RigPart("Eyes", &jockeyT, Part::JockeyEye, jockeyBones, Mat("RacerEye", Color(0.05f, 0.05f, 0.05f)));
    avatar->smrJockeyHair =
        RigPart("Hair", &jockeyT, Part::JockeyHair, jockeyBones, Mat(p + "Hair", Color(0.2f, 0.13f, 0.08f)), look.hairLength);
    avatar->smrJockeyHat = RigPart("Hat", &jockeyT, Part::JockeyHat, jockeyBones, Mat(p + "Cap", look.cap));
    avatar->smrJockeyShoes = RigPart("Shoes", &jockeyT, Part::JockeyShoes, jockeyBones, Mat("JockeyBoots", Color(0.1f, 0.08f, 0.07f)));
    jockeyAnim->anim = AddAnimator(jockey, RacerRig::Body::Jockey);
    jockeyAnim->jockeyRagdoll = RacerRagdoll::Build(RacerRig::Body::Jockey, jockeyBones);
    animRoot->items = {horseAnim, jockeyAnim};

    GameObject* look_at = Child("CameraLookAt", &root->transform(), {0, 1.5f, 2.0f});
    avatar->cameraLookAt = look_at;
    GameObject* arrow = Child("Arrow", &root->transform(), {0, 3.3f, 0});
    // The tilt sits on the cube, not on the arrow node, so the cube stands on a corner while the
    // node the avatar holds keeps an unrotated frame.
    RigidPart("Marker", &arrow->transform(), Vector3(0.0f), Mesh("arrow", [] { return engine::CreateBox({0.35f, 0.35f, 0.35f}); }),
              Mat(p + "Cap", look.cap))
        ->transform()
        .SetLocalRotation(engine::QuaternionEuler({45, 0, 45}));
    avatar->arrow = arrow;
    GameObject* confetti = Child("Confetti", &root->transform(), {0, 2.5f, 0});
    avatar->confetti = Dust(confetti, Color(1.0f, 0.85f, 0.2f), 60);
    GameObject* brake = Child("BrakeDust", &root->transform(), {0, 0.1f, -1.0f});
    // The only looping dust on the racer. It sits one unit behind the centre, just above the
    // ground.
    move->breakingEffect = Dust(brake, Color(0.7f, 0.58f, 0.42f, 0.85f), 0);
    GameObject* ray = Child("WinRay", &root->transform(), {0, 0.5f, 0});
    avatar->m_WinRayTrans = ray;

    // The racer's sounds. Rivals gallop and brake softer: the player's horse is the one the player follows.
    const bool player = look.type == AvatarType::PLAYER;
    GameObject* sounds = Child("Sounds", &root->transform(), {0, 1.0f, 0});
    avatar->m_AudioRun = GameSounds::AddSource(*sounds, GameSounds::kGallop, SoundType::SFX, true, player ? 1.0f : 0.3f);
    avatar->m_AudioBrake = GameSounds::AddSource(*sounds, GameSounds::kBrake, SoundType::SFX, false, player ? 0.8f : 0.3f);
    avatar->m_AudioWin = GameSounds::AddSource(*sounds, GameSounds::kWin, SoundType::SFX, false, 0.8f);
    avatar->m_AudioFail = GameSounds::AddSource(*sounds, GameSounds::kFall, SoundType::SFX, false, 0.9f);
    avatar->m_AudioNeigh = GameSounds::AddSource(*sounds, GameSounds::kNeigh1, SoundType::SFX, false, 0.7f);
    for (const char* neigh : {GameSounds::kNeigh1, GameSounds::kNeigh2, GameSounds::kNeigh3})
        avatar->m_NeighArray.push_back(engine::AudioClips::Load(neigh));
    return root;
}

}  // namespace

// Strong from a standstill and weak near the top: the factor falls from 1.8 through 1.3 at half
// speed to 0.75 at full speed.
engine::AnimationCurve AccelCurve() { return engine::AnimationCurve::Smooth({{0.0f, 1.8f}, {0.5f, 1.3f}, {0.85f, 0.9f}, {1.0f, 0.75f}}); }

// Runs the other way from acceleration: braking bites hardest at full speed, at 1.25, and eases to
// 0.8 as the horse comes to rest.
engine::AnimationCurve BrakeCurve() { return engine::AnimationCurve::Smooth({{0.0f, 0.8f}, {0.5f, 1.05f}, {1.0f, 1.25f}}); }

engine::AnimationCurve SpeedCurve() { return engine::AnimationCurve::Smooth({{0.0f, 0.85f}, {0.6f, 0.95f}, {1.0f, 1.0f}}); }

engine::AnimationCurve JumpCurve() {
    // Height is 0 at both ends, so the jump starts and lands at ground level. The peak of 1 comes
    // at 0.45 with flat tangents, a little before the middle, which makes the rise quicker than
    // the descent.
    return engine::AnimationCurve({{0.0f, 0.0f, 5.0f, 5.0f}, {0.45f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -3.5f, -3.5f}});
}

std::shared_ptr<const engine::AnimatorController> RacerAnimatorController(RacerRig::Body body) {
    RacerAssets& a = Assets();
    // A reference to the cached pointer, so the assignment below fills the cache itself and later
    // calls return the same controller.
    auto& controller = body == RacerRig::Body::Horse ? a.horseController : a.jockeyController;
    if (!controller) controller = BuildController(body);
    return controller;
}

std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for (const Look& l : kLooks) out.emplace_back(l.path);
    return out;
}

void RegisterRacerPrefabs(engine::ResourceStore& store) {
    for (const Look& look : kLooks) {
        // The look is captured by value, so the stored builder owns its data and doesn't depend on
        // the loop variable.
        store.RegisterPrefab(look.path, [look](Transform* parent) { return BuildRacer(look, parent); });
    }
}

}  // namespace RacerTemplates
