#include "racer/RacerTemplates.h"

#include <functional>
#include <map>

#include "core/EngineLocal.h"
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
// One gallop cycle lasts 0.6 s at speed 12: the run state plays at speed / 12.
constexpr float kRunCycleSeconds = 0.6f;
constexpr float kRunCyclePerSpeed = 1.0f / 12.0f;

struct Look {
    const char* path;
    AvatarType type;
    AvatarScript::RagdollState ragdoll;
    Color coat, mane, silk, cap;
    float hairLength;  // jockey's hair below the cap, 0 for short hair
};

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

AnimatorCondition If(const char* p) { return {AnimatorConditionMode::If, p, 0.0f}; }
AnimatorCondition IfNot(const char* p) { return {AnimatorConditionMode::IfNot, p, 0.0f}; }
AnimatorCondition Greater(const char* p, float v) { return {AnimatorConditionMode::Greater, p, v}; }
AnimatorCondition Less(const char* p, float v) { return {AnimatorConditionMode::Less, p, v}; }
AnimatorCondition Equals(const char* p, int v) { return {AnimatorConditionMode::Equals, p, static_cast<float>(v)}; }

engine::AnimatorTransition To(const char* state, std::vector<AnimatorCondition> conditions) {
    engine::AnimatorTransition t;
    t.destination = state;
    t.conditions = std::move(conditions);
    return t;
}

engine::AnimatorTransition AfterExit(const char* state) {
    engine::AnimatorTransition t;
    t.destination = state;
    t.hasExitTime = true;
    t.exitTime = 1.0f;
    return t;
}

engine::AnimatorState State(const char* name, float length, bool loop, std::vector<engine::AnimatorTransition> transitions) {
    engine::AnimatorState s;
    s.name = name;
    s.length = length;
    s.loop = loop;
    s.transitions = std::move(transitions);
    return s;
}

std::shared_ptr<engine::AnimatorController> BuildController() {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "Racer";
    auto param = [&](const char* name, AnimatorParameterType type) {
        engine::AnimatorParameter p;
        p.name = name;
        p.type = type;
        c->parameters.push_back(p);
        return &c->parameters.back();
    };
    param(RacerAnim::kSpeed, AnimatorParameterType::Float);
    param(RacerAnim::kIsBreaking, AnimatorParameterType::Bool);
    param(RacerAnim::kJump, AnimatorParameterType::Trigger);
    param(RacerAnim::kObstacle, AnimatorParameterType::Trigger);
    param(RacerAnim::kRagdoll, AnimatorParameterType::Trigger);
    param(RacerAnim::kRagdollIdx, AnimatorParameterType::Int);
    param(RacerAnim::kWin, AnimatorParameterType::Trigger);
    param(RacerAnim::kLose, AnimatorParameterType::Trigger);
    param(RacerAnim::kIdleDelay, AnimatorParameterType::Bool)->defaultBool = true;
    param(RacerAnim::kStandby, AnimatorParameterType::Int);
    param(RacerAnim::kLeg, AnimatorParameterType::Trigger);
    param(RacerAnim::kTail, AnimatorParameterType::Trigger);

    engine::AnimatorLayer base;
    base.name = "Base Layer";
    base.defaultState = "Idle";
    base.states.push_back(State("Idle", 2.0f, true,
                                {To("Run", {Greater(RacerAnim::kSpeed, kMovingSpeed)}), To("Upgrade_Leg", {If(RacerAnim::kLeg)}),
                                 To("Upgrade_Tail", {If(RacerAnim::kTail)})}));
    engine::AnimatorState run = State("Run", kRunCycleSeconds, true,
                                      {To("Brake", {If(RacerAnim::kIsBreaking)}), To("Idle", {Less(RacerAnim::kSpeed, kMovingSpeed)})});
    run.speed = kRunCyclePerSpeed;
    run.speedParameter = RacerAnim::kSpeed;
    base.states.push_back(run);
    base.states.push_back(State("Brake", 0.8f, true,
                                {To("Idle", {Less(RacerAnim::kSpeed, kMovingSpeed)}),
                                 To("Run", {IfNot(RacerAnim::kIsBreaking), Greater(RacerAnim::kSpeed, kMovingSpeed)})}));
    base.states.push_back(State(RacerAnim::kJumpState, kJumpStateLength, false, {AfterExit("Run")}));
    base.states.push_back(State("Upgrade_Leg", 1.0f, false, {AfterExit("Idle")}));
    base.states.push_back(State("Upgrade_Tail", 1.0f, false, {AfterExit("Idle")}));
    base.anyStateTransitions.push_back(To(RacerAnim::kJumpState, {If(RacerAnim::kJump)}));
    c->layers.push_back(base);

    engine::AnimatorLayer result;
    result.name = "Result";
    result.defaultWeight = 0.0f;
    result.states = {State("Empty", 1.0f, true, {}), State("Win", 1.5f, true, {}), State("Lose", 1.5f, true, {})};
    result.anyStateTransitions = {To("Win", {If(RacerAnim::kWin)}), To("Lose", {If(RacerAnim::kLose)})};
    c->layers.push_back(result);

    engine::AnimatorLayer fall;
    fall.name = "Fall";
    fall.defaultWeight = 1.0f;
    fall.states = {State("Empty", 1.0f, true, {}), State("Fall_Horse", 1.2f, false, {}), State("Fall_Jockey", 1.2f, false, {})};
    fall.anyStateTransitions = {To("Fall_Horse", {If(RacerAnim::kRagdoll), Equals(RacerAnim::kRagdollIdx, RacerAnim::kRagdollIdxHorse)}),
                                To("Fall_Jockey", {If(RacerAnim::kRagdoll), Equals(RacerAnim::kRagdollIdx, RacerAnim::kRagdollIdxJockey)})};
    c->layers.push_back(fall);

    engine::AnimatorLayer stumble;
    stumble.name = "Stumble";
    stumble.defaultWeight = 0.0f;
    stumble.states = {State("Empty", 1.0f, true, {}), State("Stumble", 0.6f, false, {AfterExit("Empty")})};
    engine::AnimatorTransition hit = To("Stumble", {If(RacerAnim::kObstacle)});
    hit.canTransitionToSelf = true;
    stumble.anyStateTransitions = {hit};
    c->layers.push_back(stumble);
    return c;
}

// Meshes and materials are made once per engine and shared by every racer built from the templates.
struct RacerAssets {
    std::map<std::string, engine::MeshPtr> meshes;
    std::map<std::string, engine::MaterialPtr> materials;
    std::shared_ptr<const engine::AnimatorController> controller;
};

RacerAssets& Assets() { return *engine::EngineLocal<RacerAssets>(); }

engine::MeshPtr Mesh(const std::string& key, const std::function<engine::MeshPtr()>& make) {
    auto& meshes = Assets().meshes;
    auto it = meshes.find(key);
    if (it != meshes.end()) return it->second;
    return meshes[key] = make();
}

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

// A body part that a theme recolours: a skinned renderer with no rig, so it follows its own node.
engine::SkinnedMeshRenderer* Part(const std::string& name, Transform* parent, const Vector3& at, engine::MeshPtr mesh,
                                  engine::MaterialPtr material) {
    GameObject* go = Child(name, parent, at);
    auto* r = go->AddComponent<engine::SkinnedMeshRenderer>();
    r->sharedMesh = std::move(mesh);
    r->SetSharedMaterial(std::move(material));
    return r;
}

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
    ps->startColorB = Color(colour.r * 0.8f, colour.g * 0.8f, colour.b * 0.8f, colour.a);
    ps->spreadAngle = 50.0f;
    ps->gravityModifier = 0.2f;
    return ps;
}

engine::Animator* AddAnimator(GameObject* go) {
    auto* a = go->AddComponent<engine::Animator>();
    a->SetController(RacerAnimatorController());
    return a;
}

GameObject* BuildRacer(const Look& look, Transform* parent) {
    std::string path = look.path;
    GameObject* root = GameObject::Create(path.substr(path.rfind('/') + 1), parent);
    auto* avatar = root->AddComponent<AvatarScript>();
    auto* move = root->AddComponent<AvatarMoveBase>();
    auto* body = root->AddComponent<engine::Rigidbody>();
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    auto* col = root->AddComponent<engine::BoxCollider>();
    col->SetIsTrigger(true);
    col->SetSize({kBodyWidth, kBodyTop - kBodyBottom, kBodyLength});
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

    GameObject* lean = Child("RotateJumpRoot", &root->transform());
    move->m_RotateJumpRoot = lean;
    auto* animRoot = lean->AddComponent<AvatarAnimationRoot>();
    avatar->animationRoot = animRoot;

    // Horse: barrel, neck and head, mane, eyes, saddle and four legs ending in the hoof points.
    GameObject* horse = Child("Horse", &lean->transform());
    auto* horseAnim = horse->AddComponent<AvatarAnimation>();
    horseAnim->isHorse = true;
    horseAnim->anim = AddAnimator(horse);
    std::string p = path + "/";
    avatar->smrHorseBody = Part("Body", &horse->transform(), {0, 1.15f, 0},
                                Mesh("barrel", [] { return engine::CreateCapsule(0.42f, 2.0f, 12, 4); }), Mat(p + "Coat", look.coat));
    avatar->smrHorseBody->transform().SetLocalRotation(engine::QuaternionEuler({90, 0, 0}));
    Part("Neck", &horse->transform(), {0, 1.65f, 0.95f}, Mesh("neck", [] { return engine::CreateBox({0.32f, 0.9f, 0.4f}); }),
         Mat(p + "Coat", look.coat))
        ->transform()
        .SetLocalRotation(engine::QuaternionEuler({30, 0, 0}));
    Part("Head", &horse->transform(), {0, 2.05f, 1.3f}, Mesh("head", [] { return engine::CreateBox({0.3f, 0.32f, 0.7f}); }),
         Mat(p + "Coat", look.coat));
    avatar->smrHorseHair = Part("Mane", &horse->transform(), {0, 1.85f, 0.85f}, Mesh("mane", [] { return engine::CreateBox({0.1f, 0.7f, 0.5f}); }),
                                Mat(p + "Mane", look.mane));
    avatar->smrHorseEye = Part("Eyes", &horse->transform(), {0, 2.1f, 1.45f}, Mesh("eyes", [] { return engine::CreateBox({0.34f, 0.07f, 0.07f}); }),
                               Mat("RacerEye", Color(0.05f, 0.05f, 0.05f)));
    avatar->smrHorseSeats.emplace_back(Part("Saddle", &horse->transform(), {0, 1.58f, -0.1f},
                                            Mesh("saddle", [] { return engine::CreateBox({0.8f, 0.1f, 0.6f}); }), Mat(p + "Silk", look.silk)));
    const struct {
        const char* name;
        float x, z;
    } legs[] = {{"FL", -0.25f, 0.7f}, {"FR", 0.25f, 0.7f}, {"BL", -0.25f, -0.7f}, {"BR", 0.25f, -0.7f}};
    for (const auto& leg : legs) {
        GameObject* l = Child(std::string("Leg_") + leg.name, &horse->transform(), {leg.x, 0.0f, leg.z});
        Part("Shin", &l->transform(), {0, 0.45f, 0}, Mesh("leg", [] { return engine::CreateBox({0.14f, 0.9f, 0.14f}); }), Mat(p + "Coat", look.coat));
        GameObject* hoof = Child(std::string("Hoof_") + leg.name, &l->transform());
        horseAnim->LegSizeTrans.emplace_back(hoof);
        avatar->horseLegTras.emplace_back(hoof);
        avatar->horseLegEffect.emplace_back(Dust(Child("Dust", &hoof->transform()), Color(0.75f, 0.62f, 0.45f, 0.8f), 6));
    }

    // Jockey: seated on the saddle, leaning forward.
    GameObject* jockey = Child("Jockey", &lean->transform(), {0, 1.65f, -0.05f});
    auto* jockeyAnim = jockey->AddComponent<AvatarAnimation>();
    jockeyAnim->anim = AddAnimator(jockey);
    avatar->smrJockeyBody = Part("Body", &jockey->transform(), {0, 0.35f, 0.1f}, Mesh("torso", [] { return engine::CreateBox({0.42f, 0.55f, 0.3f}); }),
                                 Mat("JockeySkin", Color(0.93f, 0.76f, 0.62f)));
    avatar->smrJockeyBody->transform().SetLocalRotation(engine::QuaternionEuler({25, 0, 0}));
    avatar->smrJockeyCloths = Part("Cloths", &jockey->transform(), {0, 0.36f, 0.1f},
                                   Mesh("silks", [] { return engine::CreateBox({0.46f, 0.5f, 0.34f}); }), Mat(p + "Silk", look.silk));
    avatar->smrJockeyCloths->transform().SetLocalRotation(engine::QuaternionEuler({25, 0, 0}));
    avatar->smrJockeyEye = Part("Eyes", &jockey->transform(), {0, 0.8f, 0.38f}, Mesh("jeyes", [] { return engine::CreateBox({0.2f, 0.04f, 0.04f}); }),
                                Mat("RacerEye", Color(0.05f, 0.05f, 0.05f)));
    avatar->smrJockeyHair = Part("Hair", &jockey->transform(), {0, 0.78f - look.hairLength * 0.5f, 0.18f},
                                 Mesh("hair" + std::to_string(look.hairLength),
                                      [h = look.hairLength] { return engine::CreateBox({0.3f, 0.12f + h, 0.22f}); }),
                                 Mat(p + "Hair", Color(0.2f, 0.13f, 0.08f)));
    avatar->smrJockeyHat = Part("Hat", &jockey->transform(), {0, 0.92f, 0.28f},
                                Mesh("cap", [] { return engine::CreateSphere(0.17f, 10, 6); }), Mat(p + "Cap", look.cap));
    avatar->smrJockeyShoes = Part("Shoes", &jockey->transform(), {0, -0.2f, 0.15f},
                                  Mesh("boots", [] { return engine::CreateBox({0.95f, 0.14f, 0.25f}); }), Mat("JockeyBoots", Color(0.1f, 0.08f, 0.07f)));
    Part("Head", &jockey->transform(), {0, 0.78f, 0.3f}, Mesh("jhead", [] { return engine::CreateSphere(0.15f, 10, 6); }),
         Mat("JockeySkin", Color(0.93f, 0.76f, 0.62f)));
    animRoot->items = {horseAnim, jockeyAnim};

    GameObject* look_at = Child("CameraLookAt", &root->transform(), {0, 1.5f, 2.0f});
    avatar->cameraLookAt = look_at;
    GameObject* arrow = Child("Arrow", &root->transform(), {0, 3.3f, 0});
    Part("Marker", &arrow->transform(), Vector3(0.0f), Mesh("arrow", [] { return engine::CreateBox({0.35f, 0.35f, 0.35f}); }),
         Mat(p + "Cap", look.cap))
        ->transform()
        .SetLocalRotation(engine::QuaternionEuler({45, 0, 45}));
    avatar->arrow = arrow;
    GameObject* confetti = Child("Confetti", &root->transform(), {0, 2.5f, 0});
    avatar->confetti = Dust(confetti, Color(1.0f, 0.85f, 0.2f), 60);
    GameObject* brake = Child("BrakeDust", &root->transform(), {0, 0.1f, -1.0f});
    move->breakingEffect = Dust(brake, Color(0.7f, 0.58f, 0.42f, 0.85f), 0);
    GameObject* ray = Child("WinRay", &root->transform(), {0, 0.5f, 0});
    avatar->m_WinRayTrans = ray;
    return root;
}

}  // namespace

engine::AnimationCurve AccelCurve() { return engine::AnimationCurve::Smooth({{0.0f, 1.8f}, {0.5f, 1.3f}, {0.85f, 0.9f}, {1.0f, 0.75f}}); }

engine::AnimationCurve BrakeCurve() { return engine::AnimationCurve::Smooth({{0.0f, 0.8f}, {0.5f, 1.05f}, {1.0f, 1.25f}}); }

engine::AnimationCurve SpeedCurve() { return engine::AnimationCurve::Smooth({{0.0f, 0.85f}, {0.6f, 0.95f}, {1.0f, 1.0f}}); }

engine::AnimationCurve JumpCurve() {
    return engine::AnimationCurve({{0.0f, 0.0f, 5.0f, 5.0f}, {0.45f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -3.5f, -3.5f}});
}

std::shared_ptr<const engine::AnimatorController> RacerAnimatorController() {
    RacerAssets& a = Assets();
    if (!a.controller) a.controller = BuildController();
    return a.controller;
}

std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for (const Look& l : kLooks) out.emplace_back(l.path);
    return out;
}

void RegisterRacerPrefabs(engine::ResourceStore& store) {
    for (const Look& look : kLooks) {
        store.RegisterPrefab(look.path, [look](Transform* parent) { return BuildRacer(look, parent); });
    }
}

}  // namespace RacerTemplates
