// Physics queries and the value types they share: rays, hits, world-space boxes, layers and layer masks.
// Queries read the collider poses as the transforms stand at the moment of the call (they are synced first),
// so a stage laid out by code can be ray cast before its first physics step.
#pragma once

#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

// A half-line: an origin and a unit direction.
struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f};

    Ray() = default;
    // The direction is normalised; a zero direction stays zero and such a ray hits nothing.
    Ray(const Vector3& origin, const Vector3& direction);
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
    Vector3 point{0.0f};
    Vector3 normal{0.0f};  // unit surface normal at `point`, facing the ray's origin side
    float distance = 0.0f; // from the ray's origin to `point`
    Collider* collider = nullptr;

    Rigidbody* rigidbody() const;  // the hit collider's attached body, if any
    Transform* transform() const;  // the hit collider's transform
};

// An axis-aligned box in world space.
struct Bounds {
    Vector3 center{0.0f};
    Vector3 size{0.0f};

    Bounds() = default;
    Bounds(const Vector3& center_, const Vector3& size_) : center(center_), size(size_) {}
    static Bounds FromMinMax(const Vector3& min, const Vector3& max);

    Vector3 extents() const { return size * 0.5f; }
    Vector3 min() const { return center - extents(); }
    Vector3 max() const { return center + extents(); }
    // Inclusive of the faces.
    bool Contains(const Vector3& point) const;
    bool Intersects(const Bounds& other) const;
    void Encapsulate(const Vector3& point);
    void Encapsulate(const Bounds& other);
};

// The 32 physics layers, by number, and the process-wide table of their names. Layers 0 "Default",
// 2 "Ignore Raycast" and 5 "UI" are built in; the game names the others it uses at start-up.
class LayerMask {
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kDefaultLayer = 0;
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr int kUILayer = 5;

    // -1 when no layer carries the name.
    static int NameToLayer(std::string_view name);
    // Empty for an unnamed layer or a number outside 0..31.
    static std::string LayerToName(int layer);
    // Names a layer. Refused (false, with a warning) for a number outside 0..31, a built-in layer, an empty
    // name, or a name that another layer already carries. Naming a layer again replaces its old name.
    static bool SetLayerName(int layer, std::string_view name);
    // The bits of the named layers; names that no layer carries add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);

    constexpr LayerMask() = default;
    constexpr LayerMask(int mask) : value(mask) {}
    constexpr operator int() const { return value; }

    int value = 0;
};

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Static view of the current engine's physics world.
class Physics {
public:
    static constexpr int kAllLayers = ~0;
    // Every layer except "Ignore Raycast".
    static constexpr int kDefaultRaycastLayers = ~(1 << LayerMask::kIgnoreRaycastLayer);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Nearest hit along the ray within `maxDistance` on the layers of `layerMask`. A ray that starts inside
    // a collider does not hit that collider. Ties in distance go to the collider created first.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Whether anything is hit, when the hit itself is not needed.
    static bool Raycast(const Ray& ray, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider the ray meets, one hit each, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              int layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // (0, -9.81, 0) unless changed.
    static Vector3 gravity();
    static void SetGravity(const Vector3& gravity);
    // What QueryTriggerInteraction::UseGlobal means; true (queries hit triggers) unless changed.
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    // Colliders on two layers that ignore each other neither touch nor raise trigger events. Every pair of
    // layers interacts unless told otherwise.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    // Pushes every collider's transform into the physics world now; queries do this themselves.
    static void SyncTransforms();
};

}  // namespace engine
