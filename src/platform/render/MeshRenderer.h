// Components that put meshes in the scene: a renderer with material slots and a property block, the plain
// mesh renderer, and the skinned mesh renderer that deforms its mesh by a rig of bones.
#pragma once

#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

namespace engine {

class RenderWorld;

// Material slot i draws submesh i. A slot past the last submesh draws the last submesh again (an outline or
// overlay pass); a submesh without a slot, or a slot holding no material, is not drawn.
class Renderer : public Component {
public:
    ~Renderer() override;

    const std::vector<MaterialPtr>& sharedMaterials() const { return m_materials; }
    void SetSharedMaterials(std::vector<MaterialPtr> materials);
    MaterialPtr sharedMaterial() const { return GetSharedMaterial(0); }
    void SetSharedMaterial(MaterialPtr material) { SetSharedMaterial(0, std::move(material)); }
    MaterialPtr GetSharedMaterial(int slot) const;
    // Grows the slot list when needed.
    void SetSharedMaterial(int slot, MaterialPtr material);
    int materialCount() const { return static_cast<int>(m_materials.size()); }

    // This renderer's own copy of a slot's material, made on first use and kept until the slot's shared
    // material is replaced; changes to it affect no other renderer.
    MaterialPtr material() { return GetMaterial(0); }
    MaterialPtr GetMaterial(int slot);
    std::vector<MaterialPtr> materials();

    // Overrides drawn on top of every slot's material; an empty block removes them.
    void SetPropertyBlock(const MaterialPropertyBlock& block) { m_block = block; }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = m_block; }
    bool HasPropertyBlock() const { return !m_block.isEmpty(); }
    // Null when the block is empty.
    const MaterialPropertyBlock* propertyBlock() const { return m_block.isEmpty() ? nullptr : &m_block; }

    // A soft dark disc on the ground below the renderer (racers). Radius 0 sizes it from the bounds.
    bool castBlobShadow = false;
    float blobShadowRadius = 0.0f;
    float blobShadowOpacity = 0.45f;
    // Scenery that stays put (track, ground, rails, stands, obstacles until hit): its opaque slots are kept in
    // world space in a buffer the backend uploads once, and only a piece that did move or change is gathered
    // again. Skinned and moving objects leave it off.
    bool isStatic = false;
    // A coarser mesh drawn instead of the renderer's own once the camera is more than `lodDistance` metres
    // from the bounds' centre: for objects too small on screen there for their finer detail to show (the
    // crowd in the stands). It keeps the mesh's submeshes and, on a skinned renderer, its bones and bind
    // poses; bounds, culling and shadows stay the full mesh's.
    MeshPtr lodMesh;
    float lodDistance = 0.0f;
    // The mesh drawn with the camera `distance` metres from the bounds' centre (null like sourceMesh()).
    const Mesh* MeshAt(float distance) const;

    // World-space box used for culling, sorting and shadows.
    virtual Bounds bounds() const = 0;
    // The mesh as authored (before skinning); may be null.
    virtual const Mesh* sourceMesh() const = 0;

    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<MaterialPtr> m_materials;
    std::vector<bool> m_instanced;  // slot holds this renderer's own copy
    MaterialPropertyBlock m_block;
    RenderWorld* m_registeredWith = nullptr;
};

class MeshRenderer : public Renderer {
public:
    MeshPtr mesh;

    Bounds bounds() const override;
    const Mesh* sourceMesh() const override { return mesh.get(); }
};

// Linear blend skinning on the CPU: each vertex follows up to four bones by weight. The mesh's bind poses
// take mesh space to each bone's space as the rig stood when the mesh was bound; bone i of the mesh is
// bones()[i]. A vertex whose bones are missing follows the renderer's own transform.
class SkinnedMeshRenderer : public Renderer {
public:
    MeshPtr sharedMesh;

    std::vector<Transform*> bones() const;
    void SetBones(const std::vector<Transform*>& bones);
    int boneCount() const { return static_cast<int>(m_bones.size()); }
    // Where the bounds follow; the renderer's own transform when unset.
    Transform* rootBone() const;
    void SetRootBone(Transform* bone);
    // Bounds are the mesh's bind-pose bounds carried by the root bone and grown by this fraction, so a
    // moving rig stays inside them without skinning every vertex just to cull.
    float boundsPadding = 0.5f;

    // Sets the mesh's bind poses from the rig as it stands now: a mesh authored in this renderer's space
    // binds to the current pose.
    void RecalculateBindPoses();

    // Skinning matrix of each bone (bone to world times bind pose); missing bones give the renderer's matrix.
    void ComputeSkinMatrices(std::vector<Matrix4>& out) const;
    // The deformed vertices in world space; normals too when asked. `mesh` (bound to the same bones, such as
    // the renderer's lodMesh) is deformed instead of sharedMesh when given.
    void SkinWorld(std::vector<Vector3>& positions, std::vector<Vector3>* normals, const Mesh* mesh = nullptr) const;
    // The deformed mesh in this renderer's local space.
    void BakeMesh(Mesh& out) const;

    Bounds bounds() const override;
    const Mesh* sourceMesh() const override { return sharedMesh.get(); }

private:
    std::vector<Ref<GameObject>> m_bones;
    Ref<GameObject> m_rootBone;
};

// Applies skinning matrices to one vertex stream; shared by the renderer and tests.
void SkinVertices(const Mesh& mesh, const std::vector<Matrix4>& skin, const Matrix4& fallback,
                  std::vector<Vector3>& positions, std::vector<Vector3>* normals);

}  // namespace engine
