// The racer's ragdolls: a rigid body with a solid shape on each main bone of the horse and the jockey,
// jointed to the body above it with limits a real body has (knees and hocks hinge, hips, shoulders and the
// neck swing in cones), and the fall pose each body slides into before physics takes it. Built once per
// racer on its template, switched off (kinematic, colliders off) until a fall.
#pragma once

#include <vector>

#include "racer/RacerRig.h"

class Ragdoll;

namespace RacerRagdoll {

// Ragdoll bodies collide with the floor laid under a fall, the track's edges and the scenery, and nothing
// else: not with each other or other racers', and no trigger volume of the stage ever hears them.
inline constexpr int kLayer = 13;
inline constexpr const char* kLayerName = "Ragdoll";
inline constexpr int kFloorLayer = 14;
inline constexpr const char* kFloorLayerName = "RagdollFloor";

// The bones that carry a body, in the order Ragdoll::rbs takes them (parents first).
const std::vector<const char*>& BodyBones(RacerRig::Body body);

// Bodies, shapes and joints on `bones` (BuildSkeleton's nodes, in the rest pose), and the Ragdoll switch on
// the body's first bone with its fall pose authored from the body's fall clip. Returns the switch.
Ragdoll* Build(RacerRig::Body body, const std::vector<engine::Transform*>& bones);

}  // namespace RacerRagdoll
