/*
 * Switches a body between animation and physics, and saves and restores the local poses of its
 * nodes. TakeNodes gathers the node list once, and the pose arrays run parallel to it, so an index
 * means the same node in all of them. Start and the methods that need the nodes call it first, so
 * they can run in any order. SetIsRagdoll does the switching through the bulk setters, and
 * IsRagdoll reads the result back from the first body and collider instead of a stored flag.
 */
#include "racer/Ragdoll.h"

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace {

// `t` and its descendants, depth first, leaving out the subtrees of other ragdolls (the rider on a horse).
void Collect(engine::Transform& t, std::vector<engine::Ref<engine::GameObject>>& out, const Ragdoll* owner) {
    // The starting node is added without a test, so a ragdoll always collects its own node.
    out.emplace_back(&t.gameObject());
    for (int i = 0; i < t.childCount(); ++i) {
        engine::Transform& c = *t.GetChild(i);
        Ragdoll* other = c.gameObject().GetComponent<Ragdoll>();
        // Skipping the child drops its whole subtree, so two nested ragdolls never pose the same
        // node. A null owner skips every ragdoll found below the start.
        if (other && other != owner) continue;
        Collect(c, out, owner);
    }
}

}  // namespace

void Ragdoll::TakeNodes() {
    if (m_tookNodes) return;
    // Set before the work, because SaveAnimStateEnd below calls TakeNodes again and would
    // otherwise recurse without end.
    m_tookNodes = true;
    engine::Transform* p = transform().parent();
    parent = p ? &p->gameObject() : nullptr;
    _children.clear();
    Collect(transform(), _children, this);
    m_restRotations.clear();
    m_restPositions.clear();
    for (const auto& node : _children) {
        m_restRotations.push_back(node->transform().localRotation());
        m_restPositions.push_back(node->transform().localPosition());
    }
    // Gives RestoreAnimStateEnd a valid pose and parent list even if no fall has been recorded
    // yet.
    SaveAnimStateEnd();
}

void Ragdoll::Start() {
    // The authored state of the first body and collider decides which objects show; Start does not
    // switch the physics itself.
    bool on = IsRagdoll();
    for (const auto& o : turnOn)
        if (o) o->SetActive(on);
    for (const auto& o : turnOff)
        if (o) o->SetActive(!on);
    TakeNodes();
}

bool Ragdoll::IsRagdoll() const {
    if (rbs.empty() || cols.empty() || !rbs.front() || !cols.front()) return false;
    return rbs.front()->useGravity() && cols.front()->enabled();
}

void Ragdoll::SetIsRagdoll(bool on) {
    // Must come before the detach below: if the first body sits on this node, its original parent
    // could no longer be read afterwards.
    TakeNodes();
    if (anim) anim->SetEnabled(!on);
    if (rb) {
        // The main body and collider work opposite to the bone bodies: they carry the racer while
        // the ragdoll is off and give way while it is on.
        rb->SetIsKinematic(on);
        rb->SetUseGravity(!on);
    }
    if (col) col->SetEnabled(!on);
    if (deParentRagdoll && !rbs.empty() && rbs.front()) {
        engine::Transform& first = rbs.front()->transform();
        if (on)
            first.SetParent(nullptr, true);
        else if (parent)
            first.SetParent(&parent->transform(), true);
    }
    // These two calls set exactly what IsRagdoll reads, so it reports the new state once they are
    // done.
    SetCOL_enable(on);
    SetRB_useGravity(on);
    SetRB_isKinematic(!on);
    // Bodies and joints take part in physics only while the ragdoll is on: a racer carries two dozen.
    for (const auto& b : rbs)
        if (b) b->SetEnabled(on);
    for (const auto& j : joints)
        if (j) j->SetEnabled(on);
    for (const auto& o : turnOn)
        if (o) o->SetActive(on);
    for (const auto& o : turnOff)
        if (o) o->SetActive(!on);
}

bool Ragdoll::COL_enable() const { return !cols.empty() && cols.front() && cols.front()->enabled(); }

void Ragdoll::SetCOL_enable(bool enable) {
    for (const auto& c : cols)
        if (c) c->SetEnabled(enable);
}

bool Ragdoll::COL_isTrigger() const { return !cols.empty() && cols.front() && cols.front()->isTrigger(); }

void Ragdoll::SetCOL_isTrigger(bool trigger) {
    for (const auto& c : cols)
        if (c) c->SetIsTrigger(trigger);
}

bool Ragdoll::RB_useGravity() const { return !rbs.empty() && rbs.front() && rbs.front()->useGravity(); }

void Ragdoll::SetRB_useGravity(bool use) {
    for (const auto& b : rbs)
        if (b) b->SetUseGravity(use);
}

bool Ragdoll::RB_isKinematic() const { return !rbs.empty() && rbs.front() && rbs.front()->isKinematic(); }

void Ragdoll::SetRB_isKinematic(bool kinematic) {
    for (const auto& b : rbs)
        if (b) b->SetIsKinematic(kinematic);
}

void Ragdoll::SetRB_velocity(const engine::Vector3& velocity) {
    for (const auto& b : rbs)
        if (b) b->SetVelocity(velocity);
}

// A lost node stays in the list as null, since PoseNodes receives the rest pose arrays by the same
// index.
std::vector<engine::Transform*> Ragdoll::ChildrenTra() const {
    std::vector<engine::Transform*> out;
    for (const auto& node : _children) out.push_back(node ? &node->transform() : nullptr);
    return out;
}

void Ragdoll::SaveAnimStateEnd() {
    TakeNodes();
    savedStateEnd.resize(_children.size());
    // Parents are cleared and taken afresh with each save, so a restore compares against the
    // latest recording.
    m_savedParents.assign(_children.size(), nullptr);
    for (size_t i = 0; i < _children.size(); ++i) {
        if (!_children[i]) continue;
        const engine::Transform& t = _children[i]->transform();
        savedStateEnd[i].Set(t.localPosition(), t.localRotation());
        m_savedParents[i] = t.parent();
    }
}

void Ragdoll::RestoreAnimStateEnd() {
    for (size_t i = 0; i < _children.size() && i < savedStateEnd.size(); ++i) {
        // A local pose has meaning only under the parent it was recorded with. The size checks
        // also make this do nothing before the first save.
        if (!_children[i] || (i < m_savedParents.size() && _children[i]->transform().parent() != m_savedParents[i])) continue;
        _children[i]->transform().SetLocalPosition(savedStateEnd[i].pos);
        _children[i]->transform().SetLocalRotation(savedStateEnd[i].rot);
    }
}

void Ragdoll::Get() {
    rbs.clear();
    cols.clear();
    joints.clear();
    std::vector<engine::Ref<engine::GameObject>> nodes;
    // Depth-first order puts the body and collider nearest this node at the front, and those are
    // the ones the getters and IsRagdoll read.
    Collect(transform(), nodes, this);
    for (const auto& n : nodes) {
        if (auto* b = n->GetComponent<engine::Rigidbody>()) rbs.emplace_back(b);
        if (auto* c = n->GetComponent<engine::Collider>()) cols.emplace_back(c);
        if (auto* j = n->GetComponent<engine::Joint>()) joints.emplace_back(j);
    }
}

void Ragdoll::SaveAnimStateBreak() {
    TakeNodes();
    // Shares the index order of `_children`; an entry whose node is lost keeps its earlier or
    // default value.
    savedStatesBreak.resize(_children.size());
    for (size_t i = 0; i < _children.size(); ++i)
        if (_children[i]) savedStatesBreak[i].Set(_children[i]->transform().localPosition(), _children[i]->transform().localRotation());
}

void Ragdoll::SetBoneAnimKey(const engine::AnimationClip& clip, float t) {
    TakeNodes();
    // The rest pose passed here was captured once, so posing at 0.2 and then at 0.7 does not build
    // the second pose on the first.
    clip.PoseNodes(t, ChildrenTra(), m_restRotations, m_restPositions);
}

void SetCharacterAsAnim::Start() {
    if (!clip) return;
    for (const auto& root : children) {
        if (!root) continue;
        std::vector<engine::Ref<engine::GameObject>> nodes;
        // With no owner, figures carrying their own ragdoll below the root are left out.
        Collect(root->transform(), nodes, nullptr);
        std::vector<engine::Transform*> ts;
        std::vector<engine::Quaternion> rots;
        std::vector<engine::Vector3> positions;
        for (const auto& n : nodes) {
            ts.push_back(&n->transform());
            // The pose is read before PoseNodes changes it, and the three lists grow together so
            // their indices match.
            rots.push_back(n->transform().localRotation());
            positions.push_back(n->transform().localPosition());
        }
        clip->PoseNodes(time, ts, rots, positions);
    }
}
