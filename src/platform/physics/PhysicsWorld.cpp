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
#include "platform/physics/Joint.h"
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

// The scaled dimensions of a collider's shape, for exact ray tests.
struct ShapeDims {
    ColliderShape::Kind kind = ColliderShape::Kind::Box;
    Vector3 halfExtents{0.0f};
    float radius = 0.0f;
    float halfSegment = 0.0f;  // capsule: half its core segment, along `axis`
    int axis = 1;
};

struct ColliderRecord {
    Collider* collider = nullptr;
    int order = 0;  // creation order
    Role role = Role::None;
    bool inWorld = false;
    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;
    ShapeDims dims;
    float volume = 0.0f;      // of the scaled shape, for the body's mass distribution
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
    Vector3 velocityBefore{0.0f};  // at the start of the last step, for the impact speed of new contacts
    uint64_t builds = 0;           // compound rebuilds: a joint made against an older frame is made again
    // A body that may sleep: where it stood when its rest clock last started, and how long it has stayed near.
    btTransform restFrame;
    float restSeconds = 0.0f;
    bool restValid = false;
    // A body of a figure: whether it moved with its figure (dynamic, with a solid shape) at the last sync, and
    // the figure's bodies (by order) it overlapped when it began to, which it stays apart from.
    bool figureMoving = false;
    std::vector<int> apart;
};

struct JointRecord {
    Joint* joint = nullptr;
    int order = 0;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyRecord* own = nullptr;    // the bodies the constraint holds, and their builds then
    BodyRecord* other = nullptr;
    uint64_t ownBuild = 0;
    uint64_t otherBuild = 0;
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

// A body that may sleep rests while it stays within this many seconds' travel at its sleep threshold of where
// its rest clock started, and may sleep once it has rested for kRestSeconds. A fifth of a second: a ragdoll
// lying on the ground still settles its limbs by a few centimetres a second (a kneeling rider folding, a
// hoof sliding down a leg) and at a tenth it kept resetting the clock long after it looked still.
constexpr float kRestReachSeconds = 0.2f;
constexpr float kRestSeconds = 1.0f;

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

// `a`'s record when `a` and `b` are moving bodies of one figure.
BodyRecord* FigureMate(const btCollisionObject* a, const btCollisionObject* b) {
    BodyRecord* ba = AsBody(a);
    BodyRecord* bb = AsBody(b);
    if (!ba || !bb || !ba->figureMoving || !bb->figureMoving) return nullptr;
    return ba->rigidbody->figure() == bb->rigidbody->figure() ? ba : nullptr;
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
            if (BodyRecord* fa = FigureMate(a, b)) {
                const BodyRecord* fb = AsBody(b);
                if (std::find(fa->apart.begin(), fa->apart.end(), fb->order) != fa->apart.end()) return false;
                if (std::find(fb->apart.begin(), fb->apart.end(), fa->order) != fb->apart.end()) return false;
            } else if (!m_impl.LayersInteract(LayerOf(a), LayerOf(b))) {
                return false;
            }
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
    struct PendingCollision {
        bool enter;
        Ref<Collider> a;
        Ref<Collider> b;
        Collision heardByA;  // about b
        Collision heardByB;  // about a
    };
    static constexpr float kTouchDistance = 0.01f;  // metres

    Impl()
        : dispatcher(&config, *this),
          world(&dispatcher, &broadphase, &solver, &config) {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
        world.setGravity(ToBt(gravity));
        // Static and trigger objects are moved only by the sync, which updates their boxes itself.
        world.setForceUpdateAllAabbs(false);
        std::fill(std::begin(ignoreLayers), std::end(ignoreLayers), 0u);
    }

    ~Impl() {
        for (auto& j : joints) {
            DropConstraint(*j);
            j->joint->m_physics = nullptr;
            j->joint->m_record = nullptr;
        }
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
        auto involves = [rec](const PairKey& k) { return k.a == rec || k.b == rec; };
        triggerPairs.erase(std::remove_if(triggerPairs.begin(), triggerPairs.end(), involves), triggerPairs.end());
        contactPairs.erase(std::remove_if(contactPairs.begin(), contactPairs.end(), involves), contactPairs.end());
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
        float volume = 0.0f;
        ShapeDims dims;
        dims.kind = desc.kind;
        std::unique_ptr<btCollisionShape> shape;
        switch (desc.kind) {
            case ColliderShape::Kind::Box: {
                Vector3 half = glm::max(glm::abs(desc.size * scale) * 0.5f, Vector3(kMinDim));
                auto box = std::make_unique<btBoxShape>(ToBt(half));
                // The margin rounds the box's edges for contacts and triggers (rays meet the sharp box); keep it
                // small next to thin boxes.
                box->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.25f));
                volume = 8.0f * half.x * half.y * half.z;
                dims.halfExtents = half;
                shape = std::move(box);
                break;
            }
            case ColliderShape::Kind::Sphere: {
                float r = std::max(desc.radius * std::max(MaxAbs(scale.x, scale.y), std::fabs(scale.z)), kMinDim);
                shape = std::make_unique<btSphereShape>(r);
                volume = 4.0f / 3.0f * Mathf::PI * r * r * r;
                dims.radius = r;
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
                volume = Mathf::PI * r * r * core + 4.0f / 3.0f * Mathf::PI * r * r * r;
                dims.radius = r;
                dims.halfSegment = core * 0.5f;
                dims.axis = axis;
                break;
            }
        }
        rec.shape = std::move(shape);
        rec.dims = dims;
        rec.volume = volume;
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
            p.volume = std::max(c->volume, 1e-9f);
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
        ++b.builds;
        // The frame moved with the centre of mass: place the body again.
        b.poseValid = false;
    }

    void ApplyBodySettings(BodyRecord& b) {
        Rigidbody& rb = *b.rigidbody;
        btRigidBody& body = *b.body;
        bool kinematic = rb.isKinematic();
        if (kinematic != b.kinematicApplied || b.massApplied < 0.0f) {
            RemoveBodyFromWorld(b);
            int flags = body.getCollisionFlags() &
                        ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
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
        body.setFriction(rb.friction());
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
        SyncJoints();
        SyncFigures();
    }

    // Whether acting joints hold `a` and `b` to one same body: such neighbours crowd each other at the joint
    // (a head between the shoulders) and their contacts would fight the limits.
    bool JointSiblings(const BodyRecord& a, const BodyRecord& b) const {
        for (auto& ja : joints) {
            if (!ja->constraint || (ja->own != &a && ja->other != &a)) continue;
            const BodyRecord* hub = ja->own == &a ? ja->other : ja->own;
            for (auto& jb : joints)
                if (jb->constraint && ((jb->own == &b && jb->other == hub) || (jb->other == &b && jb->own == hub))) return true;
        }
        return false;
    }

    // A figure's body that begins to move stays apart from the figure's moving bodies it overlaps then.
    void SyncFigures() {
        for (auto& b : bodies) {
            bool moving = b->active && b->inWorld && !b->kinematicApplied && !b->children.empty() &&
                          b->rigidbody->figure() != 0;
            if (moving == b->figureMoving) continue;
            b->figureMoving = moving;
            b->apart.clear();
            if (!moving) continue;
            for (auto& o : bodies) {
                if (o.get() == b.get() || !o->figureMoving || o->rigidbody->figure() != b->rigidbody->figure()) continue;
                // What the pair was when this body last moved no longer holds.
                o->apart.erase(std::remove(o->apart.begin(), o->apart.end(), b->order), o->apart.end());
                OverlapTest test;
                world.contactPairTest(b->body.get(), o->body.get(), test);
                if (test.overlapping || JointSiblings(*b, *o)) b->apart.push_back(o->order);
            }
        }
    }

    // ---- joints ----

    void DropConstraint(JointRecord& j) {
        if (j.constraint) world.removeConstraint(j.constraint.get());
        j.constraint.reset();
        j.own = j.other = nullptr;
    }

    static btTransform JointFrame(const BodyRecord& b, const Vector3& pivot, const Quaternion& frame) {
        // Bullet's body frame sits at the centre of mass with the object's rotation.
        return btTransform(ToBt(frame), ToBt(pivot - b.localCenter));
    }

    // After the bodies: a joint acts while both its bodies are in the world and one of them moves.
    void SyncJoints() {
        for (auto& jr : joints) {
            JointRecord& j = *jr;
            Joint& joint = *j.joint;
            Rigidbody* otherBody = joint.m_connected.get();
            BodyRecord* own = nullptr;
            if (auto it = bodyByObject.find(&joint.gameObject()); it != bodyByObject.end()) own = it->second;
            BodyRecord* other = otherBody ? otherBody->m_record : nullptr;
            // The cheap tests first: most joints belong to switched-off ragdolls.
            bool acting = own && other && own != other && own->active && other->active && own->inWorld && other->inWorld &&
                          !(own->kinematicApplied && other->kinematicApplied) && !joint.IsDestroyRequested() &&
                          joint.isActiveAndEnabled();
            if (!acting) {
                DropConstraint(j);
                continue;
            }
            if (j.constraint && j.own == own && j.other == other && j.ownBuild == own->builds &&
                j.otherBuild == other->builds)
                continue;
            DropConstraint(j);
            btTransform fa = JointFrame(*own, joint.m_ownPivot, joint.m_ownFrame);
            btTransform fb = JointFrame(*other, joint.m_otherPivot, joint.m_otherFrame);
            if (joint.kind == JointKind::Hinge) {
                auto hinge = std::make_unique<btHingeConstraint>(*own->body, *other->body, fa, fb);
                hinge->setLimit(joint.lowLimit, joint.highLimit);
                j.constraint = std::move(hinge);
            } else {
                auto cone = std::make_unique<btConeTwistConstraint>(*own->body, *other->body, fa, fb);
                cone->setLimit(joint.swingLimit1, joint.swingLimit2, joint.twistLimit);
                j.constraint = std::move(cone);
            }
            world.addConstraint(j.constraint.get(), true);
            j.own = own;
            j.other = other;
            j.ownBuild = own->builds;
            j.otherBuild = other->builds;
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
                b->velocityBefore = FromBt(b->body->getLinearVelocity());
                b->restValid = false;
                continue;
            }
            b->velocityBefore = rb.m_velocity;
            btRigidBody& body = *b->body;
            if (rb.m_sleepThreshold > 0.0f) {
                if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
                // Code that gave a sleeping body a new velocity or a push wakes it (and its island).
                bool pushed = rb.m_force != Vector3(0.0f) || rb.m_torque != Vector3(0.0f) ||
                              rb.m_velocity != FromBt(body.getLinearVelocity()) ||
                              rb.m_angularVelocity != FromBt(body.getAngularVelocity());
                if (pushed) {
                    body.activate(true);
                    b->restValid = false;
                }
                // Bullet would judge rest by the velocity of the moment, and a body lying against the ground at a
                // joint's limit twitches for a step now and then without going anywhere: it would never sleep.
                // The rest clock (RestClock) judges by where the body went instead; Bullet only counts on from it.
                body.setSleepingThresholds(BT_LARGE_FLOAT, BT_LARGE_FLOAT);
                bool rested = b->restValid && b->restSeconds >= kRestSeconds;
                body.setDeactivationTime(rested ? gDeactivationTime : 0.0f);
            } else {
                body.forceActivationState(DISABLE_DEACTIVATION);
            }
            body.setLinearVelocity(ToBt(rb.m_velocity));
            body.setAngularVelocity(ToBt(rb.m_angularVelocity));
            body.setDamping(DragToDamping(rb.drag(), dt), DragToDamping(rb.angularDrag(), dt));
            body.clearForces();
            body.applyCentralForce(ToBt(rb.m_force));
            body.applyTorque(ToBt(rb.m_torque));
            rb.m_force = rb.m_torque = Vector3(0.0f);
        }
    }

    // A body that may sleep starts its rest clock again wherever it goes beyond its reach of where the clock
    // started: a body that moves on never sleeps, one that trembles in place does.
    static void RestClock(BodyRecord& b, const btTransform& frame, float dt) {
        const float reach = b.rigidbody->m_sleepThreshold * kRestReachSeconds;
        bool near = b.restValid && (frame.getOrigin() - b.restFrame.getOrigin()).length() <= reach;
        if (near) {
            float d = std::min(std::fabs(frame.getRotation().dot(b.restFrame.getRotation())), 1.0f);
            near = 2.0f * std::acos(d) <= 2.0f * reach;  // radians: twice the reach, as for the turning speed
        }
        if (near) {
            b.restSeconds += dt;
            return;
        }
        b.restFrame = frame;
        b.restSeconds = 0.0f;
        b.restValid = true;
    }

    void PullBodies(float dt) {
        for (auto& b : bodies) {
            if (!b->active || b->kinematicApplied || !b->inWorld) continue;
            Rigidbody& rb = *b->rigidbody;
            const btRigidBody& body = *b->body;
            if (rb.m_sleepThreshold > 0.0f) RestClock(*b, body.getWorldTransform(), dt);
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
                                 LayersInteract(k.a->collider->layer(), k.b->collider->layer());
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

    // Calls `call(component)` on every active, enabled component of the targets while both colliders live.
    template <class Call>
    void Notify(const std::vector<Ref<GameObject>>& targets, const Ref<Collider>& self, const Ref<Collider>& other,
                Call&& call) {
        std::vector<Ref<Component>> components;
        for (const Ref<GameObject>& target : targets) {
            GameObject* go = target.get();
            if (!go || go->IsDestroyRequested()) continue;
            components.clear();
            for (const auto& comp : go->components()) components.emplace_back(comp.get());
            for (const Ref<Component>& ref : components) {
                if (!EventLive(self) || !EventLive(other)) return;
                Component* comp = ref.get();
                if (!comp || comp->IsDestroyRequested() || !comp->isActiveAndEnabled()) continue;
                call(*comp);
            }
        }
    }

    void DeliverEvents() {
        std::vector<PendingEvent> delivering;
        delivering.swap(events);
        std::vector<PendingCollision> collisions;
        collisions.swap(collisionEvents);
        std::vector<Ref<GameObject>> targetsA, targetsB;
        for (const PendingEvent& e : delivering) {
            if (!EventLive(e.a) || !EventLive(e.b)) continue;
            Listeners(*e.a.get(), targetsA);
            Listeners(*e.b.get(), targetsB);
            Collider& a = *e.a.get();
            Collider& b = *e.b.get();
            if (e.enter) {
                Notify(targetsA, e.a, e.b, [&](Component& c) { c.OnTriggerEnter(b); });
                Notify(targetsB, e.b, e.a, [&](Component& c) { c.OnTriggerEnter(a); });
            } else {
                Notify(targetsA, e.a, e.b, [&](Component& c) { c.OnTriggerExit(b); });
                Notify(targetsB, e.b, e.a, [&](Component& c) { c.OnTriggerExit(a); });
            }
        }
        for (const PendingCollision& e : collisions) {
            if (!EventLive(e.a) || !EventLive(e.b)) continue;
            Listeners(*e.a.get(), targetsA);
            Listeners(*e.b.get(), targetsB);
            if (e.enter) {
                Notify(targetsA, e.a, e.b, [&](Component& c) { c.OnCollisionEnter(e.heardByA); });
                Notify(targetsB, e.b, e.a, [&](Component& c) { c.OnCollisionEnter(e.heardByB); });
            } else {
                Notify(targetsA, e.a, e.b, [&](Component& c) { c.OnCollisionExit(e.heardByA); });
                Notify(targetsB, e.b, e.a, [&](Component& c) { c.OnCollisionExit(e.heardByB); });
            }
        }
    }

    // ---- solid contacts ----

    // The collider behind one side of a contact point: a static collider's own object, or the child of a
    // body's compound shape that the point names.
    static ColliderRecord* ContactCollider(const btCollisionObject* o, int childIndex) {
        if (ColliderRecord* c = AsCollider(o)) return c;
        BodyRecord* b = AsBody(o);
        if (!b || childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) return nullptr;
        return b->children[static_cast<size_t>(childIndex)];
    }

    // A new contact reports the speeds it was made with (before the step's solve stopped them); an ended
    // one the speeds it parts with.
    static Vector3 VelocityOf(const ColliderRecord& rec, bool atImpact) {
        if (!rec.body || !rec.body->inWorld) return Vector3(0.0f);
        return atImpact ? rec.body->velocityBefore : FromBt(rec.body->body->getLinearVelocity());
    }

    static Collision HeardBy(const ColliderRecord& self, const ColliderRecord& other, bool atImpact) {
        Collision c;
        c.collider = other.collider;
        c.rigidbody = other.body ? other.body->rigidbody : nullptr;
        c.relativeVelocity = VelocityOf(other, atImpact) - VelocityOf(self, atImpact);
        return c;
    }

    void UpdateContacts() {
        struct Touch {
            PairKey key;
            ContactPoint onA;  // as heard by key.a
        };
        std::vector<Touch> touches;
        int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& p = m->getContactPoint(j);
                // Bullet keeps points a little apart; closer than this counts as touching.
                if (p.getDistance() > kTouchDistance) continue;
                ColliderRecord* r0 = ContactCollider(m->getBody0(), p.m_index0);
                ColliderRecord* r1 = ContactCollider(m->getBody1(), p.m_index1);
                if (!r0 || !r1 || r0 == r1) continue;
                PairKey key = MakeKey(r0, r1);
                // The normal points from body 1 towards body 0.
                Vector3 normal = FromBt(p.m_normalWorldOnB);
                if (key.a != r0) normal = -normal;
                ContactPoint cp;
                cp.point = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
                cp.normal = normal;
                cp.separation = p.getDistance();
                cp.thisCollider = key.a->collider;
                cp.otherCollider = key.b->collider;
                touches.push_back({key, cp});
            }
        }
        std::stable_sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });

        std::vector<PairKey> now;
        for (size_t i = 0; i < touches.size();) {
            size_t j = i;
            while (j < touches.size() && touches[j].key == touches[i].key) ++j;
            const PairKey& key = touches[i].key;
            now.push_back(key);
            if (!std::binary_search(contactPairs.begin(), contactPairs.end(), key)) {
                PendingCollision e{true, Ref<Collider>(key.a->collider), Ref<Collider>(key.b->collider),
                                   HeardBy(*key.a, *key.b, true), HeardBy(*key.b, *key.a, true)};
                for (size_t k = i; k < j; ++k) {
                    ContactPoint forB = touches[k].onA;
                    forB.normal = -forB.normal;
                    std::swap(forB.thisCollider, forB.otherCollider);
                    e.heardByA.contacts.push_back(touches[k].onA);
                    e.heardByB.contacts.push_back(forB);
                }
                collisionEvents.push_back(std::move(e));
            }
            i = j;
        }
        for (const PairKey& k : contactPairs) {
            if (std::binary_search(now.begin(), now.end(), k)) continue;
            bool stillSolid = k.a->role != Role::None && k.b->role != Role::None && k.a->role != Role::Trigger &&
                              k.b->role != Role::Trigger;
            if (stillSolid)
                collisionEvents.push_back({false, Ref<Collider>(k.a->collider), Ref<Collider>(k.b->collider),
                                           HeardBy(*k.a, *k.b, false), HeardBy(*k.b, *k.a, false)});
        }
        // Exits first, as with triggers.
        std::stable_partition(collisionEvents.begin(), collisionEvents.end(),
                              [](const PendingCollision& e) { return !e.enter; });
        contactPairs.swap(now);
    }


    // ---- queries ----

    // The first meeting of a ray with a shape centred on the origin of its own frame (`dir` of unit length).
    // False when it misses or starts inside. Exact on the surface: Bullet's iterative ray casts stray by
    // millimetres at range and round box edges off. A ray that grazes the shape within kRaySkin still meets
    // it, so a point on the joint of two boxes, turned and rounded in floats, meets both.
    static constexpr float kRaySkin = 1e-4f;  // metres

    static bool RaySphere(const Vector3& o, const Vector3& dir, float r, float& t) {
        float b = glm::dot(o, dir);
        float oo = glm::dot(o, o);
        if (oo < r * r || b > 0.0f) return false;  // inside, or outside and heading away
        float grazing = r + kRaySkin;
        if (b * b - (oo - grazing * grazing) < 0.0f) return false;
        t = std::max(0.0f, -b - std::sqrt(std::max(0.0f, b * b - (oo - r * r))));
        return true;
    }

    static bool RayShape(const ShapeDims& d, const Vector3& o, const Vector3& dir, float& t, Vector3& normal) {
        switch (d.kind) {
            case ColliderShape::Kind::Box: {
                // Slabs widened by the skin decide whether and through which face; that face's plane gives t.
                float tNear = -std::numeric_limits<float>::infinity();
                float tFar = std::numeric_limits<float>::infinity();
                int face = -1;
                for (int k = 0; k < 3; ++k) {
                    float h = d.halfExtents[k] + kRaySkin;
                    if (std::fabs(dir[k]) < 1e-12f) {
                        if (std::fabs(o[k]) > h) return false;
                        continue;
                    }
                    float t1 = (-h - o[k]) / dir[k];
                    float t2 = (h - o[k]) / dir[k];
                    if (t1 > t2) std::swap(t1, t2);
                    if (t1 > tNear) {
                        tNear = t1;
                        face = k;
                    }
                    tFar = std::min(tFar, t2);
                }
                if (face < 0 || tNear > tFar || tNear < 0.0f) return false;  // a miss, or it starts inside
                float side = dir[face] > 0.0f ? -1.0f : 1.0f;
                t = std::max(0.0f, (side * d.halfExtents[face] - o[face]) / dir[face]);
                normal = Vector3(0.0f);
                normal[face] = side;
                return true;
            }
            case ColliderShape::Kind::Sphere:
                if (!RaySphere(o, dir, d.radius, t)) return false;
                normal = Normalized(o + dir * t);
                return true;
            case ColliderShape::Kind::Capsule: {
                const int a = d.axis;
                Vector3 offAxis = o;
                offAxis[a] -= std::clamp(o[a], -d.halfSegment, d.halfSegment);
                if (glm::dot(offAxis, offAxis) < d.radius * d.radius) return false;  // starts inside
                bool found = false;
                Vector3 op = o, dp = dir;
                op[a] = 0.0f;
                dp[a] = 0.0f;
                float A = glm::dot(dp, dp);
                if (A > 1e-12f) {
                    float B = glm::dot(op, dp);
                    float oo = glm::dot(op, op);
                    float grazing = d.radius + kRaySkin;
                    if (B * B - A * (oo - grazing * grazing) >= 0.0f) {
                        float sideT = (-B - std::sqrt(std::max(0.0f, B * B - A * (oo - d.radius * d.radius)))) / A;
                        if (sideT >= 0.0f && std::fabs(o[a] + sideT * dir[a]) <= d.halfSegment) {
                            t = sideT;
                            normal = Normalized(op + dp * sideT);
                            found = true;
                        }
                    }
                }
                for (float sign : {-1.0f, 1.0f}) {
                    Vector3 cap(0.0f);
                    cap[a] = sign * d.halfSegment;
                    float tc = 0.0f;
                    if (RaySphere(o - cap, dir, d.radius, tc) && (!found || tc < t)) {
                        t = tc;
                        normal = Normalized(o + dir * tc - cap);
                        found = true;
                    }
                }
                return found;
            }
        }
        return false;
    }

    static bool RayCollider(const ColliderRecord& rec, const Ray& ray, float maxDistance, float& t, Vector3& normal) {
        const btTransform& pose = rec.object.getWorldTransform();
        Quaternion rot = FromBt(pose.getRotation());
        Quaternion inv = glm::conjugate(rot);
        Vector3 o = inv * (ray.origin - FromBt(pose.getOrigin()));
        Vector3 dir = inv * ray.direction;
        Vector3 n;
        if (!RayShape(rec.dims, o, dir, t, n) || t > maxDistance) return false;
        normal = glm::normalize(rot * n);
        return true;
    }

    bool Queryable(const ColliderRecord& rec, int layerMask, bool hitTriggers) const {
        if (rec.role == Role::None || !ColliderLive(rec.collider)) return false;
        if (rec.role == Role::Trigger && !hitTriggers) return false;
        int layer = rec.collider->gameObject().layer();
        if (layer < 0 || layer >= LayerMask::kLayerCount) return false;
        return ((static_cast<unsigned>(layerMask) >> layer) & 1u) != 0;
    }

    // Nearest (or every) hit of a ray. Bullet's tree walk finds the colliders whose boxes the ray crosses;
    // sorted by where the ray enters their boxes, the exact tests stop at the first box that starts beyond
    // the best hit.
    struct RayQuery {
        struct Hit {
            ColliderRecord* rec;
            float distance;
            Vector3 normal;
        };
        struct Candidate {
            ColliderRecord* rec;
            btScalar entry;  // distance along the ray to its box
        };
        struct Gather : btBroadphaseRayCallback {
            Gather(RayQuery& q, const btVector3& from, const btVector3& to) : query(q), origin(from) {
                btVector3 dir = (to - from).normalized();
                for (int k = 0; k < 3; ++k) {
                    m_rayDirectionInverse[k] = dir[k] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[k];
                    m_signs[k] = m_rayDirectionInverse[k] < 0.0f;
                }
                m_lambda_max = dir.dot(to - from);
            }
            bool process(const btBroadphaseProxy* proxy) override {
                ColliderRecord* rec = AsCollider(static_cast<btCollisionObject*>(proxy->m_clientObject));
                if (!rec || !query.impl.Queryable(*rec, query.mask, query.triggers)) return true;
                btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
                btScalar entry = 0.0f;
                if (!btRayAabb2(origin, m_rayDirectionInverse, m_signs, bounds, entry, 0.0f, m_lambda_max)) entry = 0.0f;
                query.candidates.push_back({rec, entry});
                return true;
            }
            RayQuery& query;
            btVector3 origin;
        };

        RayQuery(const Impl& impl_, const Ray& ray_, float maxDistance_, int mask_, bool triggers_, bool all_)
            : impl(impl_), ray(ray_), maxDistance(maxDistance_), mask(mask_), triggers(triggers_), all(all_) {}

        void Cast(btBroadphaseInterface& broadphase) {
            btVector3 from = ToBt(ray.origin);
            btVector3 to = ToBt(ray.GetPoint(maxDistance));
            Gather gather(*this, from, to);
            broadphase.rayTest(from, to, gather);
            std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
                if (x.entry != y.entry) return x.entry < y.entry;
                return x.rec->order < y.rec->order;
            });
            for (const Candidate& c : candidates) {
                if (!all && !hits.empty() && c.entry > hits[0].distance) break;
                Consider(*c.rec);
            }
        }

        void Consider(ColliderRecord& rec) {
            float t = 0.0f;
            Vector3 normal;
            if (!RayCollider(rec, ray, maxDistance, t, normal)) return;
            if (all) {
                hits.push_back({&rec, t, normal});
            } else if (hits.empty() || t < hits[0].distance ||
                       (t == hits[0].distance && rec.order < hits[0].rec->order)) {
                hits.assign(1, {&rec, t, normal});
            }
        }

        const Impl& impl;
        Ray ray;
        float maxDistance;
        int mask;
        bool triggers;
        bool all;
        std::vector<Candidate> candidates;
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

    static RaycastHit MakeHit(const Ray& ray, const RayQuery::Hit& h) {
        RaycastHit out;
        out.distance = h.distance;
        out.point = ray.GetPoint(h.distance);
        out.normal = h.normal;
        out.collider = h.rec->collider;
        return out;
    }

    // Bullet's default pools hold 4,096 contact manifolds and 4,096 pair algorithms, about 4.4 MB written
    // through when the world is made; a race keeps far fewer pairs alive. Past the pool Bullet takes
    // each one from the heap, so only memory changes, never a result.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
        return info;
    }
    btDefaultCollisionConfiguration config{PoolSizes()};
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
    std::vector<std::unique_ptr<JointRecord>> joints;        // creation order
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
    std::vector<PairKey> contactPairs;  // touching after the last step, sorted
    std::vector<PendingCollision> collisionEvents;
    long long steps = 0;
};

// ---- PhysicsWorld ----

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
    if (PhysicsWorld* existing = engine.GetService<PhysicsWorld>()) return *existing;
    return *engine.SetService(std::make_shared<PhysicsWorld>(engine));
}

PhysicsWorld::PhysicsWorld(Engine& engine) : m_engine(engine), m_impl(std::make_unique<Impl>()) {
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
    w.PullBodies(seconds);
    w.SyncColliderPoses();
    w.MarkSynced();
    ++w.steps;
    w.UpdateTriggers();
    w.UpdateContacts();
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
    Impl::RayQuery query(w, ray, maxDistance, layerMask, w.HitsTriggers(triggers), false);
    query.Cast(w.broadphase);
    if (query.hits.empty()) return false;
    hit = Impl::MakeHit(ray, query.hits[0]);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                 QueryTriggerInteraction triggers) {
    Impl& w = *m_impl;
    w.QuerySync();
    std::vector<RaycastHit> out;
    if (!w.PrepareRay(ray, maxDistance)) return out;
    Impl::RayQuery query(w, ray, maxDistance, layerMask, w.HitsTriggers(triggers), true);
    query.Cast(w.broadphase);
    std::sort(query.hits.begin(), query.hits.end(), [](const Impl::RayQuery::Hit& a, const Impl::RayQuery::Hit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.rec->order < b.rec->order;
    });
    out.reserve(query.hits.size());
    for (const auto& h : query.hits) out.push_back(Impl::MakeHit(ray, h));
    return out;
}

bool PhysicsWorld::ColliderRaycast(const Collider& collider, const Ray& ray, RaycastHit& hit, float maxDistance) {
    Impl& w = *m_impl;
    w.QuerySync();
    ColliderRecord* rec = collider.m_record;
    if (!rec || rec->role == Role::None) return false;
    if (!(maxDistance >= 0.0f) || glm::dot(ray.direction, ray.direction) < 0.5f) return false;
    float t = 0.0f;
    Vector3 normal;
    if (!Impl::RayCollider(*rec, ray, maxDistance, t, normal)) return false;
    hit = Impl::MakeHit(ray, {rec, t, normal});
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

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    return !m_impl->LayersInteract(layerA, layerB);
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    s.colliders = static_cast<int>(m_impl->colliders.size());
    for (const auto& c : m_impl->colliders)
        if (c->role != Role::None) ++s.activeColliders;
    s.rigidbodies = static_cast<int>(m_impl->bodies.size());
    s.triggerPairs = static_cast<int>(m_impl->triggerPairs.size());
    s.joints = static_cast<int>(m_impl->joints.size());
    for (const auto& j : m_impl->joints)
        if (j->constraint) ++s.actingJoints;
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
    for (auto& j : w.joints)
        if (j->own == rec || j->other == rec) w.DropConstraint(*j);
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

void PhysicsWorld::Register(Joint& joint) {
    if (joint.m_physics) return;
    auto rec = std::make_unique<physics_detail::JointRecord>();
    rec->joint = &joint;
    rec->order = joint.GetInstanceID();
    joint.m_physics = this;
    joint.m_record = rec.get();
    Impl::InsertByOrder(m_impl->joints, std::move(rec));
    NoteChange();
}

void PhysicsWorld::Unregister(Joint& joint) {
    physics_detail::JointRecord* rec = joint.m_record;
    if (!rec) return;
    m_impl->DropConstraint(*rec);
    joint.m_physics = nullptr;
    joint.m_record = nullptr;
    Impl::EraseRecord(m_impl->joints, rec);
    NoteChange();
}

bool Joint::IsActing() const { return m_record && m_record->constraint; }

}  // namespace engine
