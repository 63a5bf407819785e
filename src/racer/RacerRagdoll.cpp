#include "racer/RacerRagdoll.h"

#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "racer/RacerClips.h"
#include "racer/Ragdoll.h"
#include "stage/StageItemControl.h"
#include "stage/StageTemplates.h"

namespace RacerRagdoll {

using engine::Vector3;
using RacerRig::Body;

namespace {

enum class Shape { Box, Capsule, Sphere };

// One body: its bone, the bone its joint holds it to (null: the ragdoll's root), its shape between two
// points of the rest space (a capsule's ends, a box's or sphere's centre at `from` with `size`), its mass
// and its joint.
struct BodyDef {
    const char* bone;
    const char* joinedTo;
    Shape shape;
    Vector3 from;
    Vector3 to;       // capsule: the other end
    Vector3 size;     // box: size; capsule and sphere: x is the radius
    float mass;       // kilograms
    engine::JointKind joint;
    Vector3 axis;     // in the rest space: the twist axis of a cone, the turn axis of a hinge
    float limitA;     // cone: swing across (side to side); hinge: low
    float limitB;     // cone: swing along (fore and back); hinge: high
    float twist;
};

constexpr engine::JointKind kCone = engine::JointKind::ConeTwist;
constexpr engine::JointKind kHinge = engine::JointKind::Hinge;

std::vector<BodyDef> HorseBodies() {
    std::vector<BodyDef> d = {
        {RacerRig::kHorseHips, nullptr, Shape::Box, {0.0f, 1.30f, -0.45f}, {}, {0.52f, 0.56f, 0.80f}, 160.0f, kCone, {}, 0, 0, 0},
        {RacerRig::kHorseSpine2, RacerRig::kHorseHips, Shape::Box, {0.0f, 1.30f, 0.36f}, {}, {0.50f, 0.56f, 0.78f}, 160.0f, kCone,
         {0.0f, 0.0f, 1.0f}, 0.12f, 0.25f, 0.12f},
        {RacerRig::kHorseNeck1, RacerRig::kHorseSpine2, Shape::Capsule, {0.0f, 1.52f, 0.66f}, {0.0f, 1.98f, 1.08f}, {0.15f, 0, 0}, 45.0f,
         kCone, {0.0f, 0.7f, 0.7f}, 0.5f, 0.6f, 0.2f},
        // The head is rounded: a box's corner on the ground rattles against the neck's limit and walks the head along.
        {RacerRig::kHorseHead, RacerRig::kHorseNeck1, Shape::Capsule, {0.0f, 1.90f, 1.18f}, {0.0f, 1.90f, 1.42f}, {0.12f, 0, 0}, 25.0f, kCone,
         {0.0f, 0.0f, 1.0f}, 0.4f, 0.7f, 0.2f},
    };
    for (int i = 0; i < RacerRig::kLegCount; ++i) {
        const RacerRig::Leg& leg = RacerRig::LegAt(i);
        const auto& bones = RacerRig::Bones(Body::Horse);
        const Vector3 upper = bones[static_cast<size_t>(RacerRig::BoneIndex(Body::Horse, leg.upper))].rest;
        const Vector3 lower = bones[static_cast<size_t>(RacerRig::BoneIndex(Body::Horse, leg.lower))].rest;
        const char* trunk = leg.fore ? RacerRig::kHorseSpine2 : RacerRig::kHorseHips;
        d.push_back({leg.upper, trunk, Shape::Capsule, upper, lower, {0.10f, 0, 0}, 40.0f, kCone, {0.0f, -1.0f, 0.0f}, 0.2f, 0.9f, 0.1f});
        d.push_back({leg.lower, leg.upper, Shape::Capsule, lower, leg.soleRest + Vector3(0.0f, 0.07f, 0.0f), {0.07f, 0, 0}, 22.0f, kHinge,
                     {1.0f, 0.0f, 0.0f}, -1.3f, 1.3f, 0.0f});
    }
    return d;
}

std::vector<BodyDef> JockeyBodies() {
    auto rest = [](const char* bone) { return RacerRig::Bones(Body::Jockey)[static_cast<size_t>(RacerRig::BoneIndex(Body::Jockey, bone))].rest; };
    std::vector<BodyDef> d = {
        {RacerRig::kJockeyPelvis, nullptr, Shape::Box, {0.0f, 1.82f, -0.22f}, {}, {0.30f, 0.20f, 0.24f}, 14.0f, kCone, {}, 0, 0, 0},
        {RacerRig::kJockeyChest, RacerRig::kJockeyPelvis, Shape::Box, {0.0f, 2.00f, 0.10f}, {}, {0.32f, 0.22f, 0.30f}, 18.0f, kCone,
         {0.0f, 0.4f, 0.9f}, 0.35f, 0.5f, 0.3f},
        {RacerRig::kJockeyHead, RacerRig::kJockeyChest, Shape::Sphere, rest(RacerRig::kJockeyHead) + Vector3(0.0f, 0.08f, 0.02f), {},
         {0.12f, 0, 0}, 5.0f, kCone, {0.0f, 0.4f, 0.9f}, 0.5f, 0.6f, 0.4f},
    };
    for (int side = 0; side < 2; ++side) {
        const RacerRig::Limb& l = RacerRig::JockeySide(side);
        const float s = side == 0 ? -1.0f : 1.0f;
        d.push_back({l.upperArm, RacerRig::kJockeyChest, Shape::Capsule, rest(l.upperArm), rest(l.forearm), {0.05f, 0, 0}, 2.5f, kCone,
                     rest(l.forearm) - rest(l.upperArm), 1.2f, 1.2f, 0.5f});
        d.push_back({l.forearm, l.upperArm, Shape::Capsule, rest(l.forearm), rest(l.hand), {0.045f, 0, 0}, 1.8f, kHinge, {s, 0.0f, 0.0f},
                     -1.4f, 1.4f, 0.0f});
        d.push_back({l.thigh, RacerRig::kJockeyPelvis, Shape::Capsule, rest(l.thigh), rest(l.shin), {0.07f, 0, 0}, 7.0f, kCone,
                     rest(l.shin) - rest(l.thigh), 0.8f, 1.0f, 0.3f});
        d.push_back({l.shin, l.thigh, Shape::Capsule, rest(l.shin), rest(l.foot), {0.055f, 0, 0}, 4.0f, kHinge, {1.0f, 0.0f, 0.0f}, -1.5f,
                     1.5f, 0.0f});
    }
    return d;
}

const std::vector<BodyDef>& Defs(Body body) {
    static const std::vector<BodyDef> horse = HorseBodies();
    static const std::vector<BodyDef> jockey = JockeyBodies();
    return body == Body::Horse ? horse : jockey;
}

// The turn that stands +y along `dir`.
engine::Quaternion Along(const Vector3& dir) {
    Vector3 d = glm::normalize(dir);
    float c = glm::dot(Vector3(0, 1, 0), d);
    if (c > 0.9999f) return engine::Quaternion(1, 0, 0, 0);
    if (c < -0.9999f) return glm::angleAxis(glm::pi<float>(), Vector3(1, 0, 0));
    return glm::normalize(engine::Quaternion(1.0f + c, glm::cross(Vector3(0, 1, 0), d)));
}

}  // namespace

const std::vector<const char*>& BodyBones(Body body) {
    static const std::vector<const char*> horse = [] {
        std::vector<const char*> out;
        for (const BodyDef& d : Defs(Body::Horse)) out.push_back(d.bone);
        return out;
    }();
    static const std::vector<const char*> jockey = [] {
        std::vector<const char*> out;
        for (const BodyDef& d : Defs(Body::Jockey)) out.push_back(d.bone);
        return out;
    }();
    return body == Body::Horse ? horse : jockey;
}

Ragdoll* Build(Body body, const std::vector<engine::Transform*>& bones) {
    engine::LayerMask::SetLayerName(kLayer, kLayerName);
    engine::LayerMask::SetLayerName(kFloorLayer, kFloorLayerName);
    for (int layer = 0; layer < engine::LayerMask::kLayerCount; ++layer) {
        bool meets = layer == kFloorLayer || layer == StageItemControl::kTrackEdgeLayer || layer == StageTemplates::kSceneryLayer;
        engine::Physics::IgnoreLayerCollision(kLayer, layer, !meets);
        // The floor is there for the bodies alone: the stage's volumes do not see it either.
        if (layer != kLayer) engine::Physics::IgnoreLayerCollision(kFloorLayer, layer, true);
    }
    auto node = [&](const char* name) { return bones[static_cast<size_t>(RacerRig::BoneIndex(body, name))]; };
    const std::vector<BodyDef>& defs = Defs(body);
    Ragdoll* ragdoll = nullptr;
    std::vector<engine::Ref<engine::GameObject>> shapes;
    int figure = 0;
    for (const BodyDef& d : defs) {
        engine::Transform* bone = node(d.bone);
        const Vector3 boneRest = RacerRig::Bones(body)[static_cast<size_t>(RacerRig::BoneIndex(body, d.bone))].rest;
        if (!ragdoll) {
            ragdoll = bone->gameObject().AddComponent<Ragdoll>();
            figure = ragdoll->GetInstanceID();
        }
        // Shapes hang on a child turned along the bone, so a capsule lies along it whatever its slant.
        engine::GameObject* shapeGo = engine::GameObject::Create(std::string(d.bone) + "_Shape", bone);
        shapeGo->SetLayer(kLayer);
        shapes.emplace_back(shapeGo);
        switch (d.shape) {
            case Shape::Box: {
                shapeGo->transform().SetLocalPosition(d.from - boneRest);
                shapeGo->AddComponent<engine::BoxCollider>()->SetSize(d.size);
                break;
            }
            case Shape::Sphere: {
                shapeGo->transform().SetLocalPosition(d.from - boneRest);
                shapeGo->AddComponent<engine::SphereCollider>()->SetRadius(d.size.x);
                break;
            }
            case Shape::Capsule: {
                Vector3 span = d.to - d.from;
                shapeGo->transform().SetLocalPosition((d.from + d.to) * 0.5f - boneRest);
                shapeGo->transform().SetLocalRotation(Along(span));
                auto* capsule = shapeGo->AddComponent<engine::CapsuleCollider>();
                capsule->SetRadius(d.size.x);
                capsule->SetHeight(glm::length(span) + 2.0f * d.size.x);
                break;
            }
        }
        bone->gameObject().SetLayer(kLayer);
        auto* rb = bone->gameObject().AddComponent<engine::Rigidbody>();
        rb->SetMass(d.mass);
        // Grips the track like a body in the dirt, and tumbles to a stop in a few metres; the hinged lower
        // limbs are damped harder, or a leg left in the air swings on its hinge long after the body lies still.
        rb->SetAngularDrag(d.joint == engine::JointKind::Hinge ? 14.0f : 4.0f);
        rb->SetDrag(0.2f);
        rb->SetFriction(1.6f);
        rb->SetSleepThreshold(0.6f);
        // A horse's limb lying down rests on its other limbs; other figures (the rider's, other racers') pass
        // through, as the layer says. The rider's own limbs pass through each other too: thin and light, they
        // crowd at the hips and shoulders of a rider on the ground, and their contacts fighting the joints'
        // limits keep the figure crawling for seconds instead of lying still.
        rb->SetFigure(body == Body::Horse ? figure : 0);
        rb->SetIsKinematic(true);
        rb->SetUseGravity(false);
        if (d.joinedTo) {
            auto* joint = bone->gameObject().AddComponent<engine::Joint>();
            joint->kind = d.joint;
            joint->axis = d.axis;
            if (d.joint == engine::JointKind::Hinge) {
                joint->lowLimit = d.limitA;
                joint->highLimit = d.limitB;
            } else {
                joint->swingLimit1 = d.limitA;
                joint->swingLimit2 = d.limitB;
                joint->twistLimit = d.twist;
            }
            joint->Connect(node(d.joinedTo)->gameObject().GetComponent<engine::Rigidbody>());
        }
    }
    ragdoll->Get();
    // The shapes' objects are live only in a fall: a switched-off ragdoll costs the frame nothing.
    ragdoll->turnOn = shapes;
    ragdoll->SetIsRagdoll(false);
    // The fall pose: the body's fall clip at its end, recorded, then the rest pose back.
    if (auto clip = RacerClips::ForState(body, body == Body::Horse ? "Fall_Horse" : "Fall_Jockey")) {
        ragdoll->SaveAnimStateEnd();
        ragdoll->SetBoneAnimKey(*clip, 1.0f);
        ragdoll->SaveAnimStateBreak();
        ragdoll->RestoreAnimStateEnd();
    }
    return ragdoll;
}

}  // namespace RacerRagdoll
