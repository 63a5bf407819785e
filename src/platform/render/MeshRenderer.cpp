/*
 * Keeps a renderer's material slots and its registration with the render world, and computes
 * world-space boxes and skinned vertices. Skinning flows from bones and bind poses through
 * ComputeSkinMatrices into SkinVertices; SkinWorld joins the two, and BakeMesh brings its result
 * back to local space. The material list and the own-copy flags are parallel and must change size
 * together.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/render/RenderWorld.h"
#include "platform/scene/GameObject.h"

namespace engine {

// Covers a renderer destroyed while still enabled. The derived part is already gone here, so
// Remove must not call bounds() or sourceMesh() on it.
Renderer::~Renderer() {
    if (m_registeredWith) m_registeredWith->Remove(this);
}

// Clearing all flags means the next GetMaterial clones the new material instead of handing out the
// shared one for editing.
void Renderer::SetSharedMaterials(std::vector<MaterialPtr> materials) {
    m_materials = std::move(materials);
    m_instanced.assign(m_materials.size(), false);
}

MaterialPtr Renderer::GetSharedMaterial(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(m_materials.size())) return nullptr;
    return m_materials[static_cast<size_t>(slot)];
}

void Renderer::SetSharedMaterial(int slot, MaterialPtr material) {
    if (slot < 0) return;
    // Slots skipped over stay null: setting slot 3 on a list of one leaves 1 and 2 empty.
    if (slot >= static_cast<int>(m_materials.size())) {
        m_materials.resize(static_cast<size_t>(slot) + 1);
        m_instanced.resize(static_cast<size_t>(slot) + 1, false);
    }
    m_materials[static_cast<size_t>(slot)] = std::move(material);
    m_instanced[static_cast<size_t>(slot)] = false;
}

// The clone replaces the shared material in the slot, so sharedMaterials() shows the copy from
// then on. An empty slot returns null and stays unflagged.
MaterialPtr Renderer::GetMaterial(int slot) {
    if (slot < 0 || slot >= static_cast<int>(m_materials.size())) return nullptr;
    auto i = static_cast<size_t>(slot);
    if (!m_materials[i]) return nullptr;
    if (!m_instanced[i]) {
        m_materials[i] = m_materials[i]->Clone();
        m_instanced[i] = true;
    }
    return m_materials[i];
}

// Goes through GetMaterial, so merely calling this gives every filled slot its own copy.
std::vector<MaterialPtr> Renderer::materials() {
    std::vector<MaterialPtr> out;
    for (int i = 0; i < materialCount(); ++i) out.push_back(GetMaterial(i));
    return out;
}

// A distance of exactly lodDistance still gets the full mesh, and so does a coarse mesh without
// indices. Without a full mesh the result is null even when lodMesh is set.
const Mesh* Renderer::MeshAt(float distance) const {
    const Mesh* full = sourceMesh();
    if (full && lodMesh && !lodMesh->indices.empty() && distance > lodDistance) return lodMesh.get();
    return full;
}

// The stored world doubles as the registered flag: repeated calls add the renderer once, and
// removal goes to the same world.
void Renderer::OnEnable() {
    if (m_registeredWith) return;
    m_registeredWith = &RenderWorld::Get();
    m_registeredWith->Add(this);
}

void Renderer::OnDisable() {
    if (!m_registeredWith) return;
    m_registeredWith->Remove(this);
    m_registeredWith = nullptr;
}

Bounds MeshRenderer::bounds() const {
    if (!mesh) return Bounds(transform().position(), Vector3(0.0f));
    return TransformBounds(mesh->bounds(), transform().localToWorldMatrix());
}

// A missing bone stays in the list as null; dropping it would shift later bones away from the
// indices in the vertex weights.
std::vector<Transform*> SkinnedMeshRenderer::bones() const {
    std::vector<Transform*> out;
    out.reserve(m_bones.size());
    for (const Ref<GameObject>& b : m_bones) out.push_back(b ? &b->transform() : nullptr);
    return out;
}

void SkinnedMeshRenderer::SetBones(const std::vector<Transform*>& list) {
    m_bones.clear();
    m_bones.reserve(list.size());
    for (Transform* t : list) m_bones.emplace_back(t ? &t->gameObject() : nullptr);
}

Transform* SkinnedMeshRenderer::rootBone() const { return m_rootBone ? &m_rootBone->transform() : nullptr; }

void SkinnedMeshRenderer::SetRootBone(Transform* bone) { m_rootBone = bone ? &bone->gameObject() : nullptr; }

// Right afterwards a bone's skinning matrix is boneToWorld * inverse(boneToWorld) * meshToWorld =
// meshToWorld, so the mesh appears undeformed. The poses are written into the shared mesh and so
// affect every renderer using it.
void SkinnedMeshRenderer::RecalculateBindPoses() {
    if (!sharedMesh) return;
    const Matrix4& meshToWorld = transform().localToWorldMatrix();
    sharedMesh->bindPoses.assign(m_bones.size(), Matrix4(1.0f));
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (m_bones[i]) sharedMesh->bindPoses[i] = glm::inverse(m_bones[i]->transform().localToWorldMatrix()) * meshToWorld;
    sharedMesh->MarkChanged();
}

void SkinnedMeshRenderer::ComputeSkinMatrices(std::vector<Matrix4>& out) const {
    const Matrix4& own = transform().localToWorldMatrix();
    out.assign(m_bones.size(), own);
    for (size_t i = 0; i < m_bones.size(); ++i) {
        if (!m_bones[i]) continue;
        // A bone beyond the bind pose list gets the identity, which treats the mesh as authored in
        // that bone's space.
        Matrix4 bind = sharedMesh && i < sharedMesh->bindPoses.size() ? sharedMesh->bindPoses[i] : Matrix4(1.0f);
        out[i] = m_bones[i]->transform().localToWorldMatrix() * bind;
    }
}

void SkinVertices(const Mesh& mesh, const std::vector<Matrix4>& skin, const Matrix4& fallback,
                  std::vector<Vector3>& positions, std::vector<Vector3>* normals) {
    const size_t n = mesh.positions.size();
    positions.resize(n);
    const bool withNormals = normals && mesh.normals.size() == n;
    if (normals) normals->resize(withNormals ? n : 0);
    // Weights that do not match the vertex count are ignored as a whole, and every vertex follows
    // the fallback.
    const bool skinned = mesh.boneWeights.size() == n;
    for (size_t v = 0; v < n; ++v) {
        Matrix4 m(0.0f);
        float total = 0.0f;
        if (skinned) {
            const BoneWeight& w = mesh.boneWeights[v];
            for (size_t k = 0; k < 4; ++k) {
                float weight = w.weight[k];
                int bone = w.boneIndex[k];
                if (weight <= 0.0f) continue;
                const Matrix4& bm = bone >= 0 && static_cast<size_t>(bone) < skin.size() ? skin[static_cast<size_t>(bone)] : fallback;
                m += bm * weight;
                total += weight;
            }
        }
        // Weights that do not add up to 1 are scaled so the vertex keeps its size; none at all pins it to the
        // renderer.
        if (total > 1e-6f)
            m *= 1.0f / total;
        else
            m = fallback;
        positions[v] = Vector3(m * Vector4(mesh.positions[v], 1.0f));
        if (withNormals) (*normals)[v] = Normalized(glm::mat3(m) * mesh.normals[v]);
    }
}

// The matrices come from sharedMesh's bind poses even when another mesh is given, so without
// sharedMesh both outputs are left empty.
void SkinnedMeshRenderer::SkinWorld(std::vector<Vector3>& positions, std::vector<Vector3>* normals,
                                    const Mesh* mesh) const {
    positions.clear();
    if (normals) normals->clear();
    if (!sharedMesh) return;
    std::vector<Matrix4> skin;
    ComputeSkinMatrices(skin);
    SkinVertices(mesh ? *mesh : *sharedMesh, skin, transform().localToWorldMatrix(), positions, normals);
}

// The output is cleared first, so it must not be sharedMesh itself. Bone weights are not copied:
// the result is a plain mesh in the current pose.
void SkinnedMeshRenderer::BakeMesh(Mesh& out) const {
    out = Mesh{};
    if (!sharedMesh) return;
    out.name = sharedMesh->name + " (Baked)";
    std::vector<Vector3> normals;
    SkinWorld(out.positions, &normals);
    const Matrix4 toLocal = transform().worldToLocalMatrix();
    // The inverse transpose keeps normals perpendicular to the surface when the renderer is scaled
    // unevenly.
    const glm::mat3 normalToLocal = glm::transpose(glm::inverse(glm::mat3(toLocal)));
    for (Vector3& p : out.positions) p = Vector3(toLocal * Vector4(p, 1.0f));
    for (Vector3& n : normals) n = Normalized(normalToLocal * n);
    out.normals = std::move(normals);
    out.uvs = sharedMesh->uvs;
    out.colors = sharedMesh->colors;
    out.indices = sharedMesh->indices;
    out.submeshes = sharedMesh->submeshes;
    out.RecalculateBounds();
    out.MarkChanged();
}

Bounds SkinnedMeshRenderer::bounds() const {
    const Transform* anchor = rootBone() ? rootBone() : &transform();
    if (!sharedMesh) return Bounds(anchor->position(), Vector3(0.0f));
    // The bind-pose box sits in mesh space; the root bone carries it along. Without a root bone the renderer does.
    Bounds local = sharedMesh->bounds();
    Matrix4 m = transform().localToWorldMatrix();
    if (rootBone()) {
        // The bone count stands for "not found". A root bone with a bind pose carries the box from
        // mesh space; otherwise the box is taken as already in the root bone's space.
        size_t rootIndex = m_bones.size();
        for (size_t i = 0; i < m_bones.size(); ++i)
            if (m_bones[i] && &m_bones[i]->transform() == rootBone()) rootIndex = i;
        if (rootIndex < m_bones.size() && rootIndex < sharedMesh->bindPoses.size())
            m = rootBone()->localToWorldMatrix() * sharedMesh->bindPoses[rootIndex];
        else
            m = rootBone()->localToWorldMatrix();
    }
    Bounds world = TransformBounds(local, m);
    // With the default 0.5 a side of 2 becomes 3. Poses reaching further than that need a larger
    // boundsPadding.
    world.size *= 1.0f + boundsPadding;
    return world;
}

}  // namespace engine
