/*
 * Implements the value types used by physics queries, the table of layer names, and a static front
 * to the physics world. Every Physics call looks up the current engine's PhysicsWorld and forwards
 * to it, so no physics state is kept here. The Raycast overloads funnel into the one taking a Ray
 * and a RaycastHit. The layer names are the only state held here: one table for the process,
 * shared by all engines, which turns names into the layer numbers and mask bits that queries take.
 */
#include "platform/physics/Physics.h"

#include <algorithm>
#include <array>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace engine {

Ray::Ray(const Vector3& origin_, const Vector3& direction_) : origin(origin_), direction(Normalized(direction_)) {}

// A hit that was never filled in has no collider, so both accessors answer null instead of
// dereferencing it.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

// ---- Bounds ----

Bounds Bounds::FromMinMax(const Vector3& min, const Vector3& max) { return Bounds((min + max) * 0.5f, max - min); }

bool Bounds::Contains(const Vector3& p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Boxes overlap only when their intervals overlap on all three axes. Touching counts: x ranges
// 0..1 and 1..2 intersect.
bool Bounds::Intersects(const Bounds& o) const {
    Vector3 lo = min(), hi = max(), olo = o.min(), ohi = o.max();
    return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

// The existing box always stays inside the result, even a default one, which is a point at the
// origin. Adding (5,5,5) to it gives centre 2.5 and size 5 on each axis, so start from the first
// point to get a tight box.
void Bounds::Encapsulate(const Vector3& p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }

void Bounds::Encapsulate(const Bounds& o) { *this = FromMinMax(glm::min(min(), o.min()), glm::max(max(), o.max())); }

// ---- LayerMask ----

namespace {

std::array<std::string, LayerMask::kLayerCount>& LayerNames() {
    static std::array<std::string, LayerMask::kLayerCount> names = [] {
        std::array<std::string, LayerMask::kLayerCount> n;
        n[LayerMask::kDefaultLayer] = "Default";
        n[LayerMask::kIgnoreRaycastLayer] = "Ignore Raycast";
        n[LayerMask::kUILayer] = "UI";
        return n;
    }();
    return names;
}

bool IsBuiltInLayer(int layer) {
    return layer == LayerMask::kDefaultLayer || layer == LayerMask::kIgnoreRaycastLayer || layer == LayerMask::kUILayer;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so without this check an empty name would match the first
    // unnamed layer.
    if (name.empty()) return -1;
    const auto& names = LayerNames();
    for (int i = 0; i < kLayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return LayerNames()[static_cast<size_t>(layer)];
}

bool LayerMask::SetLayerName(int layer, std::string_view name) {
    std::string text(name);
    if (layer < 0 || layer >= kLayerCount) {
        Log::Warning("physics: no layer " + std::to_string(layer) + " to name \"" + text + "\"");
        return false;
    }
    auto& names = LayerNames();
    std::string& slot = names[static_cast<size_t>(layer)];
    // Tested before the refusals, so repeating a layer's current name succeeds even for a built-in
    // one.
    if (!text.empty() && slot == text) return true;
    if (IsBuiltInLayer(layer) || text.empty()) {
        Log::Warning("physics: layer " + std::to_string(layer) + " cannot be named \"" + text + "\"");
        return false;
    }
    // The slot's own name was handled above, so any match is another layer. This keeps names
    // unique and NameToLayer unambiguous.
    int taken = NameToLayer(text);
    if (taken >= 0) {
        Log::Warning("physics: layer name \"" + text + "\" already names layer " + std::to_string(taken));
        return false;
    }
    slot = std::move(text);
    return true;
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (std::string_view n : names) {
        int layer = NameToLayer(n);
        // The shift is unsigned so that layer 31 can use the top bit. "Default" and "UI" give 1 |
        // 32 = 33.
        if (layer >= 0) mask |= 1u << layer;
    }
    return static_cast<int>(mask);
}

// ---- Physics ----

namespace {
// Of() creates the world when the engine has none yet, so even a plain getter may create it.
PhysicsWorld& CurrentWorld() { return PhysicsWorld::Of(Engine::Current()); }
}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return CurrentWorld().Raycast(ray, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    // Ray normalises the direction, so maxDistance is in world units: direction (0,0,10) with a
    // limit of 5 reaches 5 units, not 50.
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    RaycastHit unused;
    return Raycast(ray, unused, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit unused;
    return Raycast(Ray(origin, direction), unused, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    return CurrentWorld().RaycastAll(ray, maxDistance, layerMask, triggers);
}

Vector3 Physics::gravity() { return CurrentWorld().gravity(); }
void Physics::SetGravity(const Vector3& gravity) { CurrentWorld().SetGravity(gravity); }
bool Physics::queriesHitTriggers() { return CurrentWorld().queriesHitTriggers(); }
void Physics::SetQueriesHitTriggers(bool hit) { CurrentWorld().SetQueriesHitTriggers(hit); }
// The setting is symmetric in the two layers. A number outside 0..31 logs a warning and changes
// nothing, and the getter reports false for such a pair.
void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    CurrentWorld().IgnoreLayerCollision(layerA, layerB, ignore);
}
bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    return CurrentWorld().GetIgnoreLayerCollision(layerA, layerB);
}
void Physics::SyncTransforms() { CurrentWorld().SyncTransforms(); }

}  // namespace engine
