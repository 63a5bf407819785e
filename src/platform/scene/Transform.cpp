/*
 * Stores each pose as local values and derives the world values from the parent chain. Setters
 * write the local part and call MarkDirty, which invalidates the cached matrix of the transform
 * and its descendants; localToWorldMatrix rebuilds it on the next read. World setters convert into
 * the parent's space first. Parent and child point at each other with raw pointers, so changes to
 * the hierarchy must update both sides.
 */
#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/scene/GameObject.h"

namespace engine {

void Transform::MarkDirty() {
    // Counted even when the transform is already dirty, so changeCount readers notice a second
    // move too.
    ++s_changeCount;
    if (m_dirty) return;  // descendants of a dirty transform are dirty already
    m_dirty = true;
    for (Transform* c : m_children) c->MarkDirty();
}

void Transform::SetLocalPosition(const Vector3& p) {
    m_localPosition = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    m_localRotation = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const Vector3& s) {
    m_localScale = s;
    MarkDirty();
}

const Matrix4& Transform::localToWorldMatrix() const {
    if (m_dirty) {
        Matrix4 local = glm::translate(Matrix4(1.0f), m_localPosition) * glm::mat4_cast(m_localRotation) *
                        glm::scale(Matrix4(1.0f), m_localScale);
        // Asking the parent first cleans it as well, so a clean transform never has a dirty
        // ancestor. The early return in MarkDirty relies on that.
        m_world = m_parent ? m_parent->localToWorldMatrix() * local : local;
        m_dirty = false;
    }
    return m_world;
}

Vector3 Transform::position() const { return Vector3(localToWorldMatrix()[3]); }

Quaternion Transform::rotation() const {
    // Combined from rotations alone, since the world matrix also carries scale.
    return m_parent ? glm::normalize(m_parent->rotation() * m_localRotation) : m_localRotation;
}

Vector3 Transform::lossyScale() const { return m_parent ? m_parent->lossyScale() * m_localScale : m_localScale; }

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(m_parent ? m_parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    // Cancels the parent's turn: a parent at 90 degrees and a wanted 120 about the same axis give
    // a local 30.
    SetLocalRotation(m_parent ? glm::inverse(m_parent->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::Rotate(const Vector3& localEulerDegrees) {
    SetLocalRotation(m_localRotation * QuaternionEuler(localEulerDegrees));
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    Vector3 dir = worldTarget - position();
    // A target at practically the same spot gives no direction, so the rotation is left as it is.
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(LookRotation(dir, worldUp));
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(glm::inverse(localToWorldMatrix()) * Vector4(world, 1.0f));
}

void Transform::DetachFromParent() {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    if (parent && (parent == this || parent->IsChildOf(*this))) return;  // would make a cycle
    bool wasActive = m_gameObject->activeInHierarchy();
    // Read before the link changes, as afterwards these would be measured under the new parent.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    DetachFromParent();
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    // MarkDirty stops at a dirty transform. Starting clean makes it reach the children, whose
    // matrices depended on the old parent.
    m_dirty = false;
    MarkDirty();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = parent ? parent->lossyScale() : Vector3(1.0f);
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
        // A world scale of 6 under a parent scale of 2 gives a local 3. A zero parent axis keeps
        // the world value, which avoids a division by zero.
        SetLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)});
    }
    m_gameObject->OnParentChanged(wasActive);
}

int Transform::GetSiblingIndex() const {
    if (!m_parent) return 0;
    auto& s = m_parent->m_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!m_parent) return;
    auto& s = m_parent->m_children;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Clamped after the removal, so the index counts the other siblings: with 3 children
    // SetAsLastSibling passes 3, which becomes 2, the end of the list.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (m_parent) SetSiblingIndex(static_cast<int>(m_parent->m_children.size()));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &ancestor) return true;
    return false;
}

// "Body/Head" matches Body among this transform's children, then Head among Body's. An empty path
// returns this transform, and where names repeat the first child not being destroyed wins.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : current->m_children) {
            if (!c->m_gameObject->IsDestroyRequested() && c->m_gameObject->name() == segment) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(current);
}

}  // namespace engine
