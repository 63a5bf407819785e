// Animated spectators from their parts: the boy and girl rig, body and hair meshes, the looks to dress them
// in, and the sitting and standing animation sets their animators run.
#pragma once

#include <memory>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/app/Random.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

class CrowdPerson;

namespace engine {
class Transform;
}  // namespace engine

namespace CrowdTemplates {

// The rig, root to tips. The person faces its local +z and stands on its origin.
inline constexpr const char* kHips = "Hips";
inline constexpr const char* kSpine = "Spine";
inline constexpr const char* kHead = "Head";
inline constexpr const char* kUpperArmL = "UpperArm_L";
inline constexpr const char* kForeArmL = "ForeArm_L";
inline constexpr const char* kUpperArmR = "UpperArm_R";
inline constexpr const char* kForeArmR = "ForeArm_R";
inline constexpr const char* kThighL = "Thigh_L";
inline constexpr const char* kShinL = "Shin_L";
inline constexpr const char* kThighR = "Thigh_R";
inline constexpr const char* kShinR = "Shin_R";
inline constexpr int kPersonBoneCount = 11;

// Body layer states. Sitting and standing people share one graph; the two sets differ in where they start
// and in "IsSitting", which moves a person between the two postures.
inline constexpr const char* kSitIdle = "Sit_Idle";
inline constexpr const char* kSitClap = "Sit_Clap";
inline constexpr const char* kStandIdle = "Stand_Idle";
inline constexpr const char* kStandClap = "Stand_Clap";
inline constexpr const char* kCheer = "Cheer";
// Gesture layer states: "ExpIdx" 0 keeps still, 1 nods, 2 looks around, 3 waves; any clap or cheer calms
// the gesture until the swell has passed.
inline constexpr const char* kGestureLayer = "Gesture";
inline constexpr const char* kCalm = "Calm";
inline constexpr const char* kNod = "Nod";
inline constexpr const char* kLook = "Look";
inline constexpr const char* kWave = "Wave";

// Excitement from which the crowd claps and from which it cheers.
inline constexpr float kClapFrom = 0.5f;
inline constexpr float kCheerFrom = 1.5f;

// Rest position of a bone in the person's space (where the rig is built), by rig index.
engine::Vector3 PersonBoneRest(int bone);
const char* PersonBoneName(int bone);

std::shared_ptr<const engine::AnimatorController> SittingController();
std::shared_ptr<const engine::AnimatorController> StandingController();

// Everything the people of every stand share, made once for the process.
struct PeopleLooks {
    std::vector<engine::MaterialPtr> boyBodies;   // shirt colours
    std::vector<engine::MaterialPtr> girlBodies;
    std::vector<engine::MaterialPtr> hairs;
    engine::MaterialPtr skin;                     // white: skin, trousers and shoes are vertex colours
    // Skin tone x trousers; slot 0 the shirt (torso and sleeves), slot 1 the rest.
    std::vector<engine::MeshPtr> bodies;
    std::vector<engine::MeshPtr> boyHairs;
    std::vector<engine::MeshPtr> girlHairs;
    // The same with a coarser head and hair, item for item: what a person draws far from the camera.
    std::vector<engine::MeshPtr> coarseBodies;
    std::vector<engine::MeshPtr> coarseBoyHairs;
    std::vector<engine::MeshPtr> coarseGirlHairs;
};
const PeopleLooks& SharedPeopleLooks();

// A person under `parent` at its origin, with a random skin, trousers, hair style and hair colour, the body
// in a random shirt of its kind (a crowd manager may dress it again), and its animator started at a random
// point of its loops at a random tempo, so no two people move in step.
CrowdPerson* BuildPerson(engine::Transform* parent, bool sitting, engine::RandomSource& rng);

}  // namespace CrowdTemplates
