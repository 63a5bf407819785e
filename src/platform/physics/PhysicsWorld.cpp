#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace engine {

namespace physics_detail {

// What a collider's own collision object is for. Solid colliders of a body also live in the body's compound
// shape; their own object (a proxy) only answers queries and trigger tests.
enum class Role : uint8_t { None, Static, Trigger, Proxy };

// btCollisionObject::getUserIndex() tells which record the user pointer is.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

struct BodyRecord;

// The scaled dimensions a shape was built with, for the inside-the-shape test of ray casts.
struct ShapeDims {
    ColliderShape::Kind kind = ColliderShape::Kind::Box;
    Vector3 halfExtents{0.0f};
    float radius = 0.0f;
    float halfSegment = 0.0f;  // capsule: half the length of its core segment
    int axis = 1;
    float volume = 0.0f;
};

struct ColliderRecord {
    Collider* collider = nullptr;
    int order = 0;  // creation order
    Role role = Role::None;
    bool inWorld = false;
    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;
    ShapeDims dims;
    ColliderShape shapeDesc;  // what the shape was built from
    Vector3 shapeScale{0.0f};
    bool hasShape = false;
    BodyRecord* body = nullptr;
    int childIndex = -1;
    // Attachment cache: the parent chain and body set it was resolved against.
    uint64_t chainKey = 0;
    uint64_t bodyEpoch = 0;
    BodyRecord* resolvedBody = nullptr;
    Matrix4 lastMatrix{0.0f};
    bool poseValid = false;
    // The trigger pass in which this collider last moved or changed, and the layer it had then.
    uint64_t changedPass = 0;
    uint64_t settingsSeen = 0;  // the world's change version when shape and trigger flag were last read
    bool wantTrigger = false;
    ColliderShape wantShape;    // what the collider asks for
    int layerSeen = 0;
    // Pose of the shape in its body's frame when the compound was built.
    Vector3 relPos{0.0f};
    Quaternion relRot{1, 0, 0, 0};
};

struct BodyRecord {
    Rigidbody* rigidbody = nullptr;
    int order = 0;
    bool active = false;
    bool inWorld = false;
    bool kinematicApplied = false;
    bool dirty = true;  // compound and mass properties need a rebuild
    btDefaultMotionState motion;
    btEmptyShape emptyShape;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderRecord*> children;
    Vector3 localCenter{0.0f};     // centre of mass in the object's frame (position and rotation, no scale)
    Vector3 unitInertia{1.0f / 6.0f};  // principal inertia per kilogram
    float massApplied = -1.0f;
    Matrix4 lastMatrix{0.0f};
    bool poseValid = false;
};

namespace {

btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

ColliderRecord* AsCollider(const btCollisionObject* o) {
    return o && o->getUserIndex() == kColliderObject ? static_cast<ColliderRecord*>(o->getUserPointer()) : nullptr;
}
BodyRecord* AsBody(const btCollisionObject* o) {
    return o && o->getUserIndex() == kBodyObject ? static_cast<BodyRecord*>(o->getUserPointer()) : nullptr;
}

bool ColliderLive(const Collider* c) {
    return c && !c->IsDestroyRequested() && c->isActiveAndEnabled();
}

bool RigidbodyLive(const Rigidbody* b) { return b && !b->IsDestroyRequested() && b->isActiveAndEnabled(); }

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

// Per-second drag as a Bullet damping factor for steps of `dt`: (1 - d)^dt = 1 / (1 + dt * drag).
float DragToDamping(float drag, float dt) {
    if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
    float d = 1.0f - std::pow(1.0f + dt * drag, -1.0f / dt);
    return std::clamp(d, 0.0f, 1.0f);
}

int LayerOf(const btCollisionObject* o) {
    if (ColliderRecord* c = AsCollider(o)) return c->collider->gameObject().layer();
    if (BodyRecord* b = AsBody(o)) return b->rigidbody->gameObject().layer();
    return 0;
}

// Pairs that the broadphase keeps: bodies against bodies and static solids (for contacts), triggers
// against any collider's own object (for trigger events). Nothing else needs a pair.
class PairFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        ColliderRecord* ca = AsCollider(a);
        ColliderRecord* cb = AsCollider(b);
        if (ca && cb) {
            if (ca->role != Role::Trigger && cb->role != Role::Trigger) return false;
            if (&ca->collider->gameObject() == &cb->collider->gameObject()) return false;
            return !(ca->body && ca->body == cb->body);
        }
        if (ca) return ca->role == Role::Static;
        if (cb) return cb->role == Role::Static;
        return true;
    }
};

}  // namespace

}  // namespace physics_detail

using namespace physics_detail;

struct PhysicsWorld::Impl {
    // Only bodies against bodies or static solids reach the contact solver; triggers are tested apart.
    class Dispatcher : public btCollisionDispatcher {
    public:
        Dispatcher(btCollisionConfiguration* config, const Impl& impl) : btCollisionDispatcher(config), m_impl(impl) {}
        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
            ColliderRecord* ca = AsCollider(a);
            ColliderRecord* cb = AsCollider(b);
            if ((ca && ca->role != Role::Static) || (cb && cb->role != Role::Static)) return false;
            if (ca && cb) return false;
            if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
            if (!m_impl.LayersInteract(LayerOf(a), LayerOf(b))) return false;
            return btCollisionDispatcher::needsCollision(a, b);
        }

    private:
        const Impl& m_impl;
    };

    struct PairKey {
        ColliderRecord* a;  // the one created first
        ColliderRecord* b;
        friend bool operator<(const PairKey& x, const PairKey& y) {
            if (x.a->order != y.a->order) return x.a->order < y.a->order;
            return x.b->order < y.b->order;
        }
        friend bool operator==(const PairKey& x, const PairKey& y) { return x.a == y.a && x.b == y.b; }
    };
    static PairKey MakeKey(ColliderRecord* x, ColliderRecord* y) {
        return x->order < y->order ? PairKey{x, y} : PairKey{y, x};
    }

    struct PendingEvent {
        bool enter;
        Ref<Collider> a;
        Ref<Collider> b;
    };

    explicit Impl(Engine& e)
        : engine(e),
          dispatcher(&config, *this),
          world(&dispatcher, &broadphase, &solver, &config) {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
        world.setGravity(ToBt(gravity));
        // Static and trigger objects are moved only by the sync, which updates their boxes itself.
        world.setForceUpdateAllAabbs(false);
        std::fill(std::begin(ignoreLayers), std::end(ignoreLayers), 0u);
    }

    ~Impl() {
        for (auto& b : bodies) {
            if (b->inWorld) world.removeRigidBody(b->body.get());
            b->inWorld = false;
            b->rigidbody->m_physics = nullptr;
            b->rigidbody->m_record = nullptr;
        }
        for (auto& c : colliders) {
            if (c->inWorld) world.removeCollisionObject(&c->object);
            c->inWorld = false;
            c->collider->m_physics = nullptr;
            c->collider->m_record = nullptr;
        }
    }

    bool LayersInteract(int a, int b) const {
        if (a < 0 || a >= LayerMask::kLayerCount || b < 0 || b >= LayerMask::kLayerCount) return true;
        return ((ignoreLayers[a] >> b) & 1u) == 0;
    }

    // ---- registration ----

    template <class Rec>
    static void InsertByOrder(std::vector<std::unique_ptr<Rec>>& list, std::unique_ptr<Rec> rec) {
        auto it = std::lower_bound(list.begin(), list.end(), rec->order,
                                   [](const std::unique_ptr<Rec>& r, int order) { return r->order < order; });
        list.insert(it, std::move(rec));
    }
    template <class Rec>
    static void EraseRecord(std::vector<std::unique_ptr<Rec>>& list, Rec* rec) {
        auto it = std::lower_bound(list.begin(), list.end(), rec->order,
                                   [](const std::unique_ptr<Rec>& r, int order) { return r->order < order; });
        if (it != list.end() && it->get() == rec) list.erase(it);
    }

    void PurgePairs(ColliderRecord* rec) {
        triggerPairs.erase(std::remove_if(triggerPairs.begin(), triggerPairs.end(),
                                          [rec](const PairKey& k) { return k.a == rec || k.b == rec; }),
                           triggerPairs.end());
    }

    void RemoveBodyFromWorld(BodyRecord& b) {
        if (b.inWorld) world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }

    void RemoveColliderObject(ColliderRecord& c) {
        if (c.inWorld) world.removeCollisionObject(&c.object);
        c.inWorld = false;
    }

    void DetachFromBody(ColliderRecord& c) {
        if (!c.body) return;
        // The compound still points at this collider's shape: keep Bullet away from it until rebuilt.
        RemoveBodyFromWorld(*c.body);
        c.body->dirty = true;
        c.body = nullptr;
        c.childIndex = -1;
    }

    void Deactivate(ColliderRecord& c) {
        RemoveColliderObject(c);
        DetachFromBody(c);
        c.role = Role::None;
        PurgePairs(&c);
    }

    // ---- sync: transforms and flags into Bullet ----

    BodyRecord* ResolveBody(ColliderRecord& rec) {
        if (bodies.empty()) return nullptr;
        uint64_t key = 1469598103934665603ull;
        for (const Transform* t = &rec.collider->transform(); t; t = t->parent()) {
            key ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t));
            key *= 1099511628211ull;
        }
        if (key == rec.chainKey && rec.bodyEpoch == bodyEpoch) return rec.resolvedBody;
        BodyRecord* found = nullptr;
        for (const Transform* t = &rec.collider->transform(); t && !found; t = t->parent()) {
            auto it = bodyByObject.find(&t->gameObject());
            if (it != bodyByObject.end() && it->second->active) found = it->second;
        }
        rec.chainKey = key;
        rec.bodyEpoch = bodyEpoch;
        rec.resolvedBody = found;
        return found;
    }

    static void BuildShape(ColliderRecord& rec, const ColliderShape& desc, const Vector3& scale) {
        constexpr float kMinDim = 1e-4f;
        ShapeDims dims;
        dims.kind = desc.kind;
        std::unique_ptr<btCollisionShape> shape;
        switch (desc.kind) {
            case ColliderShape::Kind::Box: {
                Vector3 half = glm::max(glm::abs(desc.size * scale) * 0.5f, Vector3(kMinDim));
                auto box = std::make_unique<btBoxShape>(ToBt(half));
                float smallest = std::min({half.x, half.y, half.z});
                // The margin rounds the box's edges; keep it small next to thin boxes.
                box->setMargin(std::min(0.04f, smallest * 0.25f));
                dims.halfExtents = half;
                dims.volume = 8.0f * half.x * half.y * half.z;
                shape = std::move(box);
                break;
            }
            case ColliderShape::Kind::Sphere: {
                float r = std::max(desc.radius * std::max(MaxAbs(scale.x, scale.y), std::fabs(scale.z)), kMinDim);
                shape = std::make_unique<btSphereShape>(r);
                dims.radius = r;
                dims.volume = 4.0f / 3.0f * Mathf::PI * r * r * r;
                break;
            }
            case ColliderShape::Kind::Capsule: {
                int axis = (desc.direction >= 0 && desc.direction <= 2) ? desc.direction : 1;
                float sa = std::fabs(scale[axis]);
                float so = MaxAbs(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
                float r = std::max(desc.radius * so, kMinDim);
                float h = std::max(desc.height * sa, 2.0f * r);
                float core = h - 2.0f * r;
                if (core <= kMinDim) {
                    shape = std::make_unique<btSphereShape>(r);
                    core = 0.0f;
                } else if (axis == 0) {
                    shape = std::make_unique<btCapsuleShapeX>(r, core);
                } else if (axis == 2) {
                    shape = std::make_unique<btCapsuleShapeZ>(r, core);
                } else {
                    shape = std::make_unique<btCapsuleShape>(r, core);
                }
                dims.radius = r;
                dims.halfSegment = core * 0.5f;
                dims.axis = axis;
                dims.volume = Mathf::PI * r * r * core + 4.0f / 3.0f * Mathf::PI * r * r * r;
                break;
            }
        }
        rec.shape = std::move(shape);
        rec.dims = dims;
        rec.shapeDesc = desc;
        rec.shapeScale = scale;
        rec.hasShape = true;
    }

    // The pose of the collider's shape: its centre carried by the full transform, its rotation the object's.
    static btTransform ShapePose(const Collider& c, const ColliderShape& desc) {
        const Transform& t = c.transform();
        return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(desc.center)));
    }

    // The body's frame: the object's position and rotation, moved to the centre of mass.
    static btTransform BodyFrame(const Transform& t, const Vector3& localCenter) {
        Quaternion r = t.rotation();
        return btTransform(ToBt(r), ToBt(t.position() + r * localCenter));
    }

    void SyncCollider(ColliderRecord& rec) {
        Collider& c = *rec.collider;
        if (!ColliderLive(&c)) {
            if (rec.role != Role::None) Deactivate(rec);
            return;
        }
        BodyRecord* body = ResolveBody(rec);
        // Shape and trigger flag change only through setters, which bump the change version.
        if (rec.settingsSeen != changeVersion) {
            rec.settingsSeen = changeVersion;
            rec.wantTrigger = c.isTrigger();
            rec.wantShape = c.shape();
        }
        const ColliderShape& desc = rec.wantShape;
        Role role = rec.wantTrigger ? Role::Trigger : (body ? Role::Proxy : Role::Static);
        const Matrix4& m = c.transform().localToWorldMatrix();
        bool moved = !rec.poseValid || std::memcmp(&m, &rec.lastMatrix, sizeof(Matrix4)) != 0;
        bool shapeChanged = !rec.hasShape || !(desc == rec.shapeDesc);
        bool linkChanged = role != rec.role || body != rec.body || !rec.inWorld;
        int layer = c.gameObject().layer();
        if (moved || shapeChanged || linkChanged || layer != rec.layerSeen) {
            rec.changedPass = triggerPass;
            rec.layerSeen = layer;
        }
        if (!moved && !shapeChanged && !linkChanged) return;

        bool rebuilt = false;
        Vector3 scale = moved ? c.transform().lossyScale() : rec.shapeScale;
        if (shapeChanged || !(scale == rec.shapeScale)) {
            // The old shape may sit in a body's compound: take the body out before the shape goes.
            if (rec.body && rec.role == Role::Proxy) {
                RemoveBodyFromWorld(*rec.body);
                rec.body->dirty = true;
            }
            RemoveColliderObject(rec);
            BuildShape(rec, desc, scale);
            rebuilt = true;
        }
        bool relink = rebuilt || role != rec.role || body != rec.body || !rec.inWorld;
        if (relink) {
            RemoveColliderObject(rec);
            bool wasSolid = rec.role == Role::Proxy;
            bool isSolid = role == Role::Proxy;
            bool solidOfBodyChanged = (rebuilt && (wasSolid || isSolid)) || wasSolid != isSolid;
            if (rec.body != body) {
                DetachFromBody(rec);
                rec.body = body;
                if (body) body->dirty = true;
            } else if (body && solidOfBodyChanged) {
                RemoveBodyFromWorld(*body);
                body->dirty = true;
            }
            rec.role = role;
            rec.object.setCollisionShape(rec.shape.get());
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            if (role != Role::Static) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            rec.object.setCollisionFlags(flags);
            rec.object.setWorldTransform(ShapePose(c, desc));
            world.addCollisionObject(&rec.object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            rec.object.forceActivationState(ISLAND_SLEEPING);
            rec.inWorld = true;
        } else if (moved) {
            rec.object.setWorldTransform(ShapePose(c, desc));
            world.updateSingleAabb(&rec.object);
        }
        if (moved || relink) {
            rec.lastMatrix = m;
            rec.poseValid = true;
            if (body && role == Role::Proxy && !body->dirty) {
                // A solid collider that moved against its body (not with it) changes the body's shape.
                Vector3 pos;
                Quaternion rot;
                RelativePose(*body, rec, pos, rot);
                if (glm::length(pos - rec.relPos) > 1e-4f || std::fabs(glm::dot(rot, rec.relRot)) < 1.0f - 1e-6f) {
                    RemoveBodyFromWorld(*body);
                    body->dirty = true;
                }
            }
        }
    }

    static void RelativePose(const BodyRecord& body, const ColliderRecord& rec, Vector3& pos, Quaternion& rot) {
        const Transform& bt = body.rigidbody->transform();
        Quaternion inv = glm::inverse(bt.rotation());
        const btTransform& shapePose = rec.object.getWorldTransform();
        pos = inv * (FromBt(shapePose.getOrigin()) - bt.position());
        rot = inv * FromBt(shapePose.getRotation());
    }

    void AddBodyToWorld(BodyRecord& b) {
        if (b.inWorld) return;
        world.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        b.inWorld = true;
    }

    void RebuildBody(BodyRecord& b) {
        RemoveBodyFromWorld(b);
        b.children.clear();
        for (auto& c : colliders)
            if (c->body == &b && c->role == Role::Proxy) b.children.push_back(c.get());

        struct Part {
            Vector3 pos;
            Quaternion rot;
            float volume;
            btVector3 unitInertia;
        };
        std::vector<Part> parts;
        float totalVolume = 0.0f;
        Vector3 center(0.0f);
        for (ColliderRecord* c : b.children) {
            Part p;
            RelativePose(b, *c, p.pos, p.rot);
            c->relPos = p.pos;
            c->relRot = p.rot;
            p.volume = std::max(c->dims.volume, 1e-9f);
            c->shape->calculateLocalInertia(1.0f, p.unitInertia);
            totalVolume += p.volume;
            center += p.pos * p.volume;
            parts.push_back(p);
        }
        if (!parts.empty()) center /= totalVolume;

        b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(parts.size()));
        Vector3 inertia(0.0f);
        for (size_t i = 0; i < parts.size(); ++i) {
            const Part& p = parts[i];
            b.compound->addChildShape(btTransform(ToBt(p.rot), ToBt(p.pos - center)), b.children[i]->shape.get());
            b.children[i]->childIndex = static_cast<int>(i);
            // Each part's share of one kilogram, turned into the body's axes and moved to the centre of mass.
            float share = p.volume / totalVolume;
            glm::mat3 r = glm::mat3_cast(p.rot);
            Vector3 own(p.unitInertia.x(), p.unitInertia.y(), p.unitInertia.z());
            Vector3 d = p.pos - center;
            for (int k = 0; k < 3; ++k) {
                float rotated = 0.0f;
                for (int j = 0; j < 3; ++j) rotated += r[j][k] * r[j][k] * own[j];
                inertia[k] += share * (rotated + glm::dot(d, d) - d[k] * d[k]);
            }
        }
        if (parts.empty()) inertia = Vector3(1.0f / 6.0f);  // a unit cube's, for a body with no solid shape
        b.localCenter = center;
        b.unitInertia = glm::max(inertia, Vector3(1e-6f));
        b.massApplied = -1.0f;
        btCollisionShape* shape = parts.empty() ? static_cast<btCollisionShape*>(&b.emptyShape) : b.compound.get();
        b.body->setCollisionShape(shape);
        b.dirty = false;
        // The frame moved with the centre of mass: place the body again.
        b.poseValid = false;
    }

    void ApplyBodySettings(BodyRecord& b) {
        Rigidbody& rb = *b.rigidbody;
        btRigidBody& body = *b.body;
        bool kinematic = rb.isKinematic();
        if (kinematic != b.kinematicApplied || b.massApplied < 0.0f) {
            RemoveBodyFromWorld(b);
            int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
            if (kinematic) {
                body.setMassProps(0.0f, btVector3(0, 0, 0));
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            } else {
                body.setMassProps(rb.mass(), ToBt(b.unitInertia * rb.mass()));
            }
            body.setCollisionFlags(flags);
            body.updateInertiaTensor();
            b.kinematicApplied = kinematic;
            b.massApplied = rb.mass();
            b.poseValid = false;
        } else if (!kinematic && rb.mass() != b.massApplied) {
            body.setMassProps(rb.mass(), ToBt(b.unitInertia * rb.mass()));
            body.updateInertiaTensor();
            b.massApplied = rb.mass();
        }
        body.setGravity(rb.useGravity() && !kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
        AddBodyToWorld(b);
    }

    void SyncBodyPose(BodyRecord& b) {
        const Transform& t = b.rigidbody->transform();
        const Matrix4& m = t.localToWorldMatrix();
        bool moved = !b.poseValid || std::memcmp(&m, &b.lastMatrix, sizeof(Matrix4)) != 0;
        if (!moved) return;
        btTransform frame = BodyFrame(t, b.localCenter);
        btRigidBody& body = *b.body;
        if (b.kinematicApplied && b.poseValid) {
            // Bullet reads the target from the motion state and derives the kinematic velocity from it.
            b.motion.setWorldTransform(frame);
        } else {
            b.motion.setWorldTransform(frame);
            body.setWorldTransform(frame);
            body.setInterpolationWorldTransform(frame);
            if (b.inWorld) world.updateSingleAabb(&body);
        }
        b.lastMatrix = m;
        b.poseValid = true;
    }

    void Sync() {
        for (auto& b : bodies) {
            bool active = RigidbodyLive(b->rigidbody);
            if (active != b->active) {
                b->active = active;
                ++bodyEpoch;
                b->dirty = true;
                if (!active) RemoveBodyFromWorld(*b);
            }
        }
        for (auto& c : colliders) SyncCollider(*c);
        for (auto& b : bodies) {
            if (!b->active) continue;
            if (b->dirty) RebuildBody(*b);
            ApplyBodySettings(*b);
            SyncBodyPose(*b);
        }
    }

    // Only colliders carried by dynamic bodies moved in the step.
    void SyncColliderPoses() {
        for (auto& c : colliders)
            if (c->role != Role::None && c->body && !c->body->kinematicApplied) SyncCollider(*c);
    }

    // ---- the step ----

    void PushBodies(float dt) {
        for (auto& b : bodies) {
            Rigidbody& rb = *b->rigidbody;
            if (!b->active || b->kinematicApplied) {
                rb.m_force = rb.m_torque = Vector3(0.0f);
                continue;
            }
            btRigidBody& body = *b->body;
            body.setLinearVelocity(ToBt(rb.m_velocity));
            body.setAngularVelocity(ToBt(rb.m_angularVelocity));
            body.setDamping(DragToDamping(rb.drag(), dt), DragToDamping(rb.angularDrag(), dt));
            body.clearForces();
            body.applyCentralForce(ToBt(rb.m_force));
            body.applyTorque(ToBt(rb.m_torque));
            body.forceActivationState(DISABLE_DEACTIVATION);
            rb.m_force = rb.m_torque = Vector3(0.0f);
        }
    }

    void PullBodies() {
        for (auto& b : bodies) {
            if (!b->active || b->kinematicApplied || !b->inWorld) continue;
            Rigidbody& rb = *b->rigidbody;
            const btRigidBody& body = *b->body;
            rb.m_velocity = FromBt(body.getLinearVelocity());
            rb.m_angularVelocity = FromBt(body.getAngularVelocity());
            const btTransform& frame = body.getWorldTransform();
            Quaternion rot = FromBt(frame.getRotation());
            Vector3 pos = FromBt(frame.getOrigin()) - rot * b->localCenter;
            Transform& t = rb.transform();
            t.SetPositionAndRotation(pos, rot);
            b->lastMatrix = t.localToWorldMatrix();
            b->poseValid = true;
        }
    }

    struct OverlapTest : btCollisionWorld::ContactResultCallback {
        bool overlapping = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (cp.getDistance() < 0.0f) overlapping = true;
            return 0.0f;
        }
    };

    // Whether two shapes overlap. A trigger needs no penetration depth, so the distance between the shapes'
    // cores (GJK, without the costly depth search) against their rounding margins decides.
    bool Overlap(btCollisionObject& a, btCollisionObject& b) {
        auto* sa = static_cast<const btConvexShape*>(a.getCollisionShape());
        auto* sb = static_cast<const btConvexShape*>(b.getCollisionShape());
        const btTransform& ta = a.getWorldTransform();
        const btTransform& tb = b.getWorldTransform();
        btVector3 guess = ta.getOrigin() - tb.getOrigin();
        if (guess.length2() < 1e-12f) guess = btVector3(1, 0, 0);
        btGjkEpaSolver2::sResults result;
        if (btGjkEpaSolver2::Distance(sa, ta, sb, tb, guess, result))
            return result.distance < sa->getMargin() + sb->getMargin();
        if (result.status == btGjkEpaSolver2::sResults::Penetrating) return true;
        OverlapTest test;  // GJK gave up on a degenerate case: ask the full contact test
        world.contactPairTest(&a, &b, test);
        return test.overlapping;
    }

    void FindTriggerPairs(std::vector<PairKey>& out) {
        out.clear();
        broadphase.calculateOverlappingPairs(&dispatcher);
        btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            const btBroadphasePair& pair = pairs[i];
            auto* oa = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            auto* ob = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            ColliderRecord* a = AsCollider(oa);
            ColliderRecord* b = AsCollider(ob);
            if (!a || !b || a->role == Role::None || b->role == Role::None) continue;
            if (a->role != Role::Trigger && b->role != Role::Trigger) continue;
            if (!LayersInteract(a->collider->gameObject().layer(), b->collider->gameObject().layer())) continue;
            PairKey key = MakeKey(a, b);
            if (!fullTriggerPass && a->changedPass < triggerPass && b->changedPass < triggerPass) {
                // Neither moved nor changed since the last pass: the answer stands.
                if (std::binary_search(triggerPairs.begin(), triggerPairs.end(), key)) out.push_back(key);
                continue;
            }
            btVector3 amin, amax, bmin, bmax;
            oa->getCollisionShape()->getAabb(oa->getWorldTransform(), amin, amax);
            ob->getCollisionShape()->getAabb(ob->getWorldTransform(), bmin, bmax);
            if (!TestAabbAgainstAabb2(amin, amax, bmin, bmax)) continue;
            if (Overlap(*oa, *ob)) out.push_back(key);
        }
        std::sort(out.begin(), out.end());
    }

    void UpdateTriggers() {
        FindTriggerPairs(scratchPairs);
        events.clear();
        // Exits: pairs that no longer overlap while both colliders are still there as trigger partners.
        for (const PairKey& k : triggerPairs) {
            if (std::binary_search(scratchPairs.begin(), scratchPairs.end(), k)) continue;
            bool stillPartners = k.a->role != Role::None && k.b->role != Role::None &&
                                 (k.a->role == Role::Trigger || k.b->role == Role::Trigger) &&
                                 LayersInteract(k.a->collider->gameObject().layer(), k.b->collider->gameObject().layer());
            if (stillPartners) events.push_back({false, Ref<Collider>(k.a->collider), Ref<Collider>(k.b->collider)});
        }
        for (const PairKey& k : scratchPairs) {
            if (std::binary_search(triggerPairs.begin(), triggerPairs.end(), k)) continue;
            events.push_back({true, Ref<Collider>(k.a->collider), Ref<Collider>(k.b->collider)});
        }
        triggerPairs.swap(scratchPairs);
        ++triggerPass;
        fullTriggerPass = false;
    }

    // What queries run first: a full sync unless no transform and no physics setting changed since the last.
    void QuerySync() {
        if (Transform::changeCount() == seenTransformCount && changeVersion == seenChangeVersion) return;
        Sync();
        MarkSynced();
    }
    void MarkSynced() {
        seenTransformCount = Transform::changeCount();
        seenChangeVersion = changeVersion;
    }

    static bool EventLive(const Ref<Collider>& c) {
        const Collider* p = c.get();
        return p && p->m_record && ColliderLive(p);
    }

    // The objects that hear about a collider's events: its own, then its body's if that is another one.
    static void Listeners(const Collider& c, std::vector<Ref<GameObject>>& out) {
        out.clear();
        out.emplace_back(&c.gameObject());
        if (c.m_record && c.m_record->body) {
            GameObject* bodyObject = &c.m_record->body->rigidbody->gameObject();
            if (bodyObject != &c.gameObject()) out.emplace_back(bodyObject);
        }
    }

    void Notify(const std::vector<Ref<GameObject>>& targets, const Ref<Collider>& self, const Ref<Collider>& other,
                bool enter) {
        for (const Ref<GameObject>& target : targets) {
            GameObject* go = target.get();
            if (!go || go->IsDestroyRequested()) continue;
            components.clear();
            for (const auto& comp : go->components()) components.emplace_back(comp.get());
            for (const Ref<Component>& ref : components) {
                if (!EventLive(self) || !EventLive(other)) return;
                Component* comp = ref.get();
                if (!comp || comp->IsDestroyRequested() || !comp->isActiveAndEnabled()) continue;
                if (enter) {
                    comp->OnTriggerEnter(*other.get());
                } else {
                    comp->OnTriggerExit(*other.get());
                }
            }
        }
    }

    void DeliverEvents() {
        if (events.empty()) return;
        std::vector<PendingEvent> delivering;
        delivering.swap(events);
        std::vector<Ref<GameObject>> targetsA, targetsB;
        for (const PendingEvent& e : delivering) {
            if (!EventLive(e.a) || !EventLive(e.b)) continue;
            Listeners(*e.a.get(), targetsA);
            Listeners(*e.b.get(), targetsB);
            Notify(targetsA, e.a, e.b, e.enter);
            Notify(targetsB, e.b, e.a, e.enter);
        }
    }

    // ---- queries ----

    static bool Inside(const ColliderRecord& rec, const btVector3& worldPoint) {
        btVector3 p = rec.object.getWorldTransform().invXform(worldPoint);
        const ShapeDims& d = rec.dims;
        constexpr float kSkin = 1e-5f;
        if (d.kind == ColliderShape::Kind::Box)
            return std::fabs(p.x()) < d.halfExtents.x - kSkin && std::fabs(p.y()) < d.halfExtents.y - kSkin &&
                   std::fabs(p.z()) < d.halfExtents.z - kSkin;
        Vector3 q = FromBt(p);
        if (d.kind == ColliderShape::Kind::Capsule)
            q[d.axis] = std::max(0.0f, std::fabs(q[d.axis]) - d.halfSegment);
        return glm::length(q) < d.radius - kSkin;
    }

    bool Queryable(const ColliderRecord& rec, int layerMask, bool hitTriggers) const {
        if (rec.role == Role::None || !ColliderLive(rec.collider)) return false;
        if (rec.role == Role::Trigger && !hitTriggers) return false;
        int layer = rec.collider->gameObject().layer();
        if (layer < 0 || layer >= LayerMask::kLayerCount) return false;
        return ((static_cast<unsigned>(layerMask) >> layer) & 1u) != 0;
    }

    struct RayQuery : btCollisionWorld::RayResultCallback {
        struct Hit {
            ColliderRecord* rec;
            btScalar fraction;
            btVector3 normal;
        };
        RayQuery(const Impl& impl_, const btVector3& from_, int mask_, bool triggers_, bool all_)
            : impl(impl_), from(from_), mask(mask_), triggers(triggers_), all(all_) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            ColliderRecord* rec = AsCollider(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return rec && impl.Queryable(*rec, mask, triggers);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            ColliderRecord* rec = AsCollider(r.m_collisionObject);
            if (!rec || Inside(*rec, from)) return m_closestHitFraction;
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            Hit h{rec, r.m_hitFraction, n};
            if (all) {
                hits.push_back(h);
                return m_closestHitFraction;
            }
            if (hits.empty() || h.fraction < hits[0].fraction ||
                (h.fraction == hits[0].fraction && rec->order < hits[0].rec->order)) {
                hits.assign(1, h);
            }
            // A little beyond the best, so that a hit at the same distance still arrives for the tie rule.
            m_closestHitFraction = std::min<btScalar>(1.0f, hits[0].fraction * (1.0f + 1e-6f) + 1e-9f);
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;
        }
        const Impl& impl;
        btVector3 from;
        int mask;
        bool triggers;
        bool all;
        std::vector<Hit> hits;
    };

    // Where an endless ray leaves everything physics holds; -1 when it misses all of it.
    float WorldExit(const Ray& ray) {
        btVector3 lo, hi;
        broadphase.getBroadphaseAabb(lo, hi);
        float tNear = 0.0f;
        float tFar = std::numeric_limits<float>::max();
        for (int k = 0; k < 3; ++k) {
            float o = ray.origin[k];
            float d = ray.direction[k];
            float a = lo[k] - 1.0f;
            float b = hi[k] + 1.0f;
            if (std::fabs(d) < 1e-12f) {
                if (o < a || o > b) return -1.0f;
                continue;
            }
            float t0 = (a - o) / d;
            float t1 = (b - o) / d;
            if (t0 > t1) std::swap(t0, t1);
            tNear = std::max(tNear, t0);
            tFar = std::min(tFar, t1);
            if (tNear > tFar) return -1.0f;
        }
        return tFar;
    }

    bool PrepareRay(const Ray& ray, float& maxDistance) {
        if (!(maxDistance > 0.0f) || glm::dot(ray.direction, ray.direction) < 0.5f) return false;
        float exit = WorldExit(ray);
        if (exit < 0.0f) return false;
        maxDistance = std::min(maxDistance, exit);
        return maxDistance > 0.0f;
    }

    bool HitsTriggers(QueryTriggerInteraction q) const {
        return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    }

    static RaycastHit MakeHit(const Ray& ray, float length, const RayQuery::Hit& h) {
        RaycastHit out;
        out.distance = h.fraction * length;
        out.point = ray.GetPoint(out.distance);
        out.normal = Normalized(FromBt(h.normal));
        out.collider = h.rec->collider;
        return out;
    }

    Engine& engine;
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    PairFilter pairFilter;

    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
    uint32_t ignoreLayers[LayerMask::kLayerCount];

    std::vector<std::unique_ptr<ColliderRecord>> colliders;  // creation order
    std::vector<std::unique_ptr<BodyRecord>> bodies;         // creation order
    std::unordered_map<const GameObject*, BodyRecord*> bodyByObject;
    uint64_t bodyEpoch = 1;

    uint64_t changeVersion = 1;  // bumped by NoteChange and (un)registration
    uint64_t seenChangeVersion = 0;
    uint64_t seenTransformCount = 0;
    uint64_t triggerPass = 1;      // counts trigger passes
    bool fullTriggerPass = true;   // test every pair in the next pass (the layer matrix changed)

    std::vector<PairKey> triggerPairs;  // overlapping after the last step, sorted
    std::vector<PairKey> scratchPairs;
    std::vector<PendingEvent> events;
    std::vector<Ref<Component>> components;  // scratch for Notify
    long long steps = 0;
};

// ---- PhysicsWorld ----

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
    if (PhysicsWorld* existing = engine.GetService<PhysicsWorld>()) return *existing;
    return *engine.SetService(std::make_shared<PhysicsWorld>(engine));
}

PhysicsWorld::PhysicsWorld(Engine& engine) : m_engine(engine), m_impl(std::make_unique<Impl>(engine)) {
    m_systemId = engine.AddSystem(FramePhase::PhysicsStep, [this] { Step(m_engine.time().fixedDeltaTime); });
}

PhysicsWorld::~PhysicsWorld() {
    m_engine.RemoveSystem(m_systemId);
    m_impl.reset();
}

void PhysicsWorld::Step(float seconds) {
    if (!(seconds > 0.0f)) return;
    Impl& w = *m_impl;
    w.Sync();
    w.PushBodies(seconds);
    w.world.stepSimulation(seconds, 0, seconds);
    w.PullBodies();
    w.SyncColliderPoses();
    w.MarkSynced();
    ++w.steps;
    w.UpdateTriggers();
    w.DeliverEvents();
}

void PhysicsWorld::SyncTransforms() {
    m_impl->Sync();
    m_impl->MarkSynced();
}

void PhysicsWorld::NoteChange() { ++m_impl->changeVersion; }

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction triggers) {
    Impl& w = *m_impl;
    w.QuerySync();
    if (!w.PrepareRay(ray, maxDistance)) return false;
    btVector3 from = ToBt(ray.origin);
    btVector3 to = ToBt(ray.GetPoint(maxDistance));
    Impl::RayQuery query(w, from, layerMask, w.HitsTriggers(triggers), false);
    w.world.rayTest(from, to, query);
    if (query.hits.empty()) return false;
    hit = Impl::MakeHit(ray, maxDistance, query.hits[0]);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                 QueryTriggerInteraction triggers) {
    Impl& w = *m_impl;
    w.QuerySync();
    std::vector<RaycastHit> out;
    if (!w.PrepareRay(ray, maxDistance)) return out;
    btVector3 from = ToBt(ray.origin);
    btVector3 to = ToBt(ray.GetPoint(maxDistance));
    Impl::RayQuery query(w, from, layerMask, w.HitsTriggers(triggers), true);
    w.world.rayTest(from, to, query);
    std::sort(query.hits.begin(), query.hits.end(), [](const Impl::RayQuery::Hit& a, const Impl::RayQuery::Hit& b) {
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        return a.rec->order < b.rec->order;
    });
    out.reserve(query.hits.size());
    for (const auto& h : query.hits) out.push_back(Impl::MakeHit(ray, maxDistance, h));
    return out;
}

bool PhysicsWorld::ColliderRaycast(const Collider& collider, const Ray& ray, RaycastHit& hit, float maxDistance) {
    Impl& w = *m_impl;
    w.QuerySync();
    ColliderRecord* rec = collider.m_record;
    if (!rec || rec->role == Role::None) return false;
    if (!(maxDistance > 0.0f) || glm::dot(ray.direction, ray.direction) < 0.5f) return false;
    if (std::isinf(maxDistance)) {
        // Far enough to cross the shape from anywhere near it.
        btVector3 lo, hi;
        rec->object.getCollisionShape()->getAabb(rec->object.getWorldTransform(), lo, hi);
        maxDistance = glm::length(ray.origin - FromBt((lo + hi) * 0.5f)) + FromBt(hi - lo).length() + 1.0f;
    }
    btVector3 from = ToBt(ray.origin);
    btVector3 to = ToBt(ray.GetPoint(maxDistance));
    Impl::RayQuery query(w, from, Physics::kAllLayers, true, false);
    btTransform fromT(btQuaternion::getIdentity(), from);
    btTransform toT(btQuaternion::getIdentity(), to);
    btCollisionWorld::rayTestSingle(fromT, toT, &rec->object, rec->object.getCollisionShape(),
                                    rec->object.getWorldTransform(), query);
    if (query.hits.empty()) return false;
    hit = Impl::MakeHit(ray, maxDistance, query.hits[0]);
    return true;
}

Vector3 PhysicsWorld::gravity() const { return m_impl->gravity; }

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    m_impl->gravity = gravity;
    m_impl->world.setGravity(ToBt(gravity));
}

bool PhysicsWorld::queriesHitTriggers() const { return m_impl->queriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { m_impl->queriesHitTriggers = hit; }

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA >= LayerMask::kLayerCount || layerB < 0 || layerB >= LayerMask::kLayerCount) {
        Log::Warning("physics: IgnoreLayerCollision with a layer outside 0..31: " + std::to_string(layerA) + ", " +
                     std::to_string(layerB));
        return;
    }
    uint32_t* m = m_impl->ignoreLayers;
    m_impl->fullTriggerPass = true;
    if (ignore) {
        m[layerA] |= 1u << layerB;
        m[layerB] |= 1u << layerA;
    } else {
        m[layerA] &= ~(1u << layerB);
        m[layerB] &= ~(1u << layerA);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const { return !m_impl->LayersInteract(layerA, layerB); }

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    s.colliders = static_cast<int>(m_impl->colliders.size());
    for (const auto& c : m_impl->colliders)
        if (c->role != Role::None) ++s.activeColliders;
    s.rigidbodies = static_cast<int>(m_impl->bodies.size());
    s.triggerPairs = static_cast<int>(m_impl->triggerPairs.size());
    s.steps = m_impl->steps;
    return s;
}

// ---- registration ----

void PhysicsWorld::Register(Collider& collider) {
    if (collider.m_physics) return;
    auto rec = std::make_unique<ColliderRecord>();
    rec->collider = &collider;
    rec->order = collider.GetInstanceID();
    rec->object.setUserIndex(kColliderObject);
    rec->object.setUserPointer(rec.get());
    collider.m_physics = this;
    collider.m_record = rec.get();
    Impl::InsertByOrder(m_impl->colliders, std::move(rec));
    NoteChange();
}

void PhysicsWorld::Unregister(Collider& collider) {
    ColliderRecord* rec = collider.m_record;
    if (!rec) return;
    m_impl->Deactivate(*rec);
    collider.m_physics = nullptr;
    collider.m_record = nullptr;
    Impl::EraseRecord(m_impl->colliders, rec);
    NoteChange();
}

void PhysicsWorld::Register(Rigidbody& body) {
    if (body.m_physics) return;
    Impl& w = *m_impl;
    const GameObject* owner = &body.gameObject();
    if (w.bodyByObject.count(owner)) {
        Log::Warning("physics: a second Rigidbody on \"" + owner->name() + "\" is ignored");
        return;
    }
    auto rec = std::make_unique<BodyRecord>();
    rec->rigidbody = &body;
    rec->order = body.GetInstanceID();
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, &rec->motion, &rec->emptyShape);
    rec->body = std::make_unique<btRigidBody>(info);
    rec->body->setUserIndex(kBodyObject);
    rec->body->setUserPointer(rec.get());
    // The world's gravity is applied per body (useGravity), never by Bullet on its own.
    rec->body->setFlags(rec->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rec->body->forceActivationState(DISABLE_DEACTIVATION);
    body.m_physics = this;
    body.m_record = rec.get();
    w.bodyByObject[owner] = rec.get();
    ++w.bodyEpoch;
    Impl::InsertByOrder(w.bodies, std::move(rec));
    NoteChange();
}

void PhysicsWorld::Unregister(Rigidbody& body) {
    BodyRecord* rec = body.m_record;
    if (!rec) return;
    Impl& w = *m_impl;
    w.RemoveBodyFromWorld(*rec);
    for (auto& c : w.colliders) {
        if (c->body == rec) {
            // Static from now on; the next sync links it again.
            w.RemoveColliderObject(*c);
            c->body = nullptr;
            c->childIndex = -1;
        }
        if (c->resolvedBody == rec) c->resolvedBody = nullptr;
    }
    w.bodyByObject.erase(&body.gameObject());
    ++w.bodyEpoch;
    body.m_physics = nullptr;
    body.m_record = nullptr;
    Impl::EraseRecord(w.bodies, rec);
    NoteChange();
}

void PhysicsWorld::MassProperties(Rigidbody& body, Vector3& localCenter, Vector3& inertia) {
    BodyRecord* rec = body.m_record;
    if (rec) {
        m_impl->QuerySync();
        rec = body.m_record;
    }
    if (!rec) {
        localCenter = Vector3(0.0f);
        inertia = Vector3(body.mass() / 6.0f);
        return;
    }
    localCenter = rec->localCenter;
    inertia = rec->unitInertia * body.mass();
}

}  // namespace engine
