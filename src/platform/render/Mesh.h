// Triangle meshes as plain data: vertices with optional colours and skin weights, index ranges per material
// slot, and the bounds the renderer culls with. Backends upload a mesh again when its version changes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/physics/Physics.h"

namespace engine {

// The box around `box` after `m` (an affine matrix) moves it.
Bounds TransformBounds(const Bounds& box, const Matrix4& m);

// Up to four bones per vertex; weights of unused slots are 0.
struct BoneWeight {
    std::array<int, 4> boneIndex{0, 0, 0, 0};
    std::array<float, 4> weight{0.0f, 0.0f, 0.0f, 0.0f};
};

// A range of the index list drawn with one material slot.
struct SubMesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

class Mesh {
public:
    std::string name;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;   // empty, or one per vertex
    std::vector<Vector2> uvs;       // empty, or one per vertex
    std::vector<Color> colors;      // empty (white), or one per vertex
    std::vector<uint32_t> indices;  // triangles; front faces wind so cross(b - a, c - a) points outward
    // Empty: the whole index list is one submesh.
    std::vector<SubMesh> submeshes;
    // Skinning: empty, or one per vertex, with one bind pose per bone (mesh space to bone space at bind time).
    std::vector<BoneWeight> boneWeights;
    std::vector<Matrix4> bindPoses;

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    int subMeshCount() const { return submeshes.empty() ? 1 : static_cast<int>(submeshes.size()); }
    SubMesh GetSubMesh(int index) const;
    bool isSkinned() const { return !boneWeights.empty(); }

    // Appends another mesh's geometry (moved by `m`) as a new submesh. The bounds grow by the new vertices
    // (positions edited by hand need RecalculateBounds first).
    void Append(const Mesh& other, const Matrix4& m = Matrix4(1.0f));
    // The same, its vertex colours (white where it has none) multiplied by `tint`: how pieces of one
    // vertex-coloured mesh get their colours.
    void Append(const Mesh& other, const Matrix4& m, const Color& tint);
    // Smooth normals from the triangles, area weighted.
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& bounds() const { return m_bounds; }

    // Every edit that backends must see is followed by MarkChanged (the builders do it).
    void MarkChanged();
    uint64_t version() const { return m_version; }

    // Mesh-space bounds of each run of `triangles` triangles of a submesh, in index order (the last run may
    // be shorter): what the frame builder culls a large piece of scenery by, run by run. Worked out on first
    // use and again after MarkChanged.
    const std::vector<Bounds>& RunBounds(int submesh, uint32_t triangles) const;

    // Consistent sizes and indices in range; otherwise false with the reason.
    bool Validate(std::string* error = nullptr) const;

private:
    void AppendTinted(const Mesh& other, const Matrix4& m, const Color* tint);

    Bounds m_bounds;
    uint64_t m_version = 1;
    struct Runs {
        uint64_t version;
        int submesh;
        uint32_t triangles;
        std::vector<Bounds> bounds;
    };
    mutable std::vector<Runs> m_runs;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace engine
