// The racer's rig: the horse's and the jockey's bone hierarchies with their rest pose, the hoof points at
// the soles, and the skinned body-part meshes bound to those bones.
//
// Both bodies share one rest space: the horse's object, +z forward, +y up, the ground at y = 0. Every bone
// stands unrotated at rest, so a bone's local rest position is its rest point less its parent's. The jockey
// rides on the saddle bone; its object sits under that bone where the shared rest space puts it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Mesh.h"

namespace engine {
class Transform;
}

namespace RacerRig {

enum class Body { Horse, Jockey };

struct BoneDef {
    const char* name;
    const char* parent;    // null: the body's own object
    engine::Vector3 rest;  // in the shared rest space
};

// Parents before children.
const std::vector<BoneDef>& Bones(Body body);
// Index in Bones(body), or -1.
int BoneIndex(Body body, std::string_view name);

inline constexpr const char* kHorseHips = "Horse_Hips";
inline constexpr const char* kHorseSpine1 = "Horse_Spine1";
inline constexpr const char* kHorseSpine2 = "Horse_Spine2";
inline constexpr const char* kHorseNeck1 = "Horse_Neck1";
inline constexpr const char* kHorseNeck2 = "Horse_Neck2";
inline constexpr const char* kHorseHead = "Horse_Head";
inline constexpr const char* kHorseTail1 = "Horse_Tail1";
inline constexpr const char* kHorseTail2 = "Horse_Tail2";
inline constexpr const char* kJockeyPelvis = "Jockey_Pelvis";
inline constexpr const char* kJockeySpine = "Jockey_Spine";
inline constexpr const char* kJockeyChest = "Jockey_Chest";
inline constexpr const char* kJockeyNeck = "Jockey_Neck";
inline constexpr const char* kJockeyHead = "Jockey_Head";
// The horse bone the jockey's object hangs under.
inline constexpr const char* kSaddleBone = kHorseSpine1;

// One leg of the horse: its three bones, the hoof point's name and where the sole stands at rest.
struct Leg {
    const char* code;   // "FL", "FR", "BL", "BR"
    const char* upper;  // shoulder (fore) or stifle (hind) to knee or hock
    const char* lower;  // knee or hock to fetlock
    const char* hoof;   // fetlock to the sole
    const char* sole;   // the hoof point, a child of the hoof bone
    bool fore;
    engine::Vector3 soleRest;
};
inline constexpr int kLegCount = 4;
// FL, FR, BL, BR.
const Leg& LegAt(int index);

// One side of the jockey: arm and leg bones.
struct Limb {
    const char* upperArm;
    const char* forearm;
    const char* hand;
    const char* thigh;
    const char* shin;
    const char* foot;
};
// 0: left, 1: right.
const Limb& JockeySide(int side);

// The bones of a body as nodes under `owner`, in the rest pose; returned in Bones(body) order.
std::vector<engine::Transform*> BuildSkeleton(Body body, engine::Transform& owner);
// The local position of the jockey's object under the saddle bone.
engine::Vector3 JockeyMount();

enum class Part {
    HorseBody,  // barrel, neck, head, ears and legs with darker hooves
    HorseEye,
    HorseHair,  // mane, forelock and tail
    Saddle,
    SaddleCloth,
    JockeyBody,    // head and hands
    JockeyCloths,  // silks and breeches
    JockeyEye,     // goggles
    JockeyHair,
    JockeyHat,    // helmet with its peak
    JockeyShoes,  // boots
};
Body BodyOf(Part part);

// A part's mesh in the rest space, skinned to every bone of its body in Bones(body) order. `hairLength`
// (the jockey's hair below the helmet) shapes only JockeyHair.
engine::MeshPtr BuildPartMesh(Part part, float hairLength = 0.0f);

}  // namespace RacerRig
