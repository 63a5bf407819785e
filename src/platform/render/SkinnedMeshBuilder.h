// Skinned meshes made of primitive pieces (boxes, ellipsoids, tubes through rings): each piece follows one
// bone, or blends between bones along a line through it, so a rig's joints bend the surface smoothly. The
// bones are given as they stand in mesh space when the mesh binds; the built mesh carries one bind pose per
// bone, in the order the bones were added, and one submesh.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Mesh.h"

namespace engine {

// Where a piece's vertices take their bone weights from: a polyline of stations in mesh space, each owned
// by one bone. A vertex follows the two stations of the segment nearest to it, shared linearly by how far
// along the segment it lies; past either end it follows that end's bone alone. One station: every vertex
// follows that station's bone alone. Weights always add up to 1.
class SkinSpan {
public:
    struct Station {
        Vector3 point{0.0f};
        int bone = 0;
    };

    SkinSpan() = default;
    static SkinSpan Bone(int bone);
    // All on `from` up to `fromPoint`, all on `to` past `toPoint`, shared in between.
    static SkinSpan Blend(int from, const Vector3& fromPoint, int to, const Vector3& toPoint);
    static SkinSpan Chain(std::vector<Station> stations);

    BoneWeight WeightAt(const Vector3& p) const;
    const std::vector<Station>& stations() const { return m_stations; }

private:
    std::vector<Station> m_stations;
};

// One cross-section of a tube: an ellipse around `centre` with half-extents along the tube's side and up
// directions at that ring. A ring of zero size is a pole: one vertex that closes the tube there.
struct TubeRing {
    Vector3 centre{0.0f};
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
};

class SkinnedMeshBuilder {
public:
    explicit SkinnedMeshBuilder(std::string meshName = "Skinned");

    // A bone as it stands in mesh space at bind time; returns its index in the mesh's bone list.
    int AddBone(std::string name, const Matrix4& boneToMesh);
    // -1 when no bone has the name.
    int BoneIndex(std::string_view name) const;
    int boneCount() const { return static_cast<int>(m_boneNames.size()); }
    const std::vector<std::string>& boneNames() const { return m_boneNames; }

    // Any mesh, moved into mesh space by `pieceToMesh`; the skin is read where the vertices land. Its
    // vertex colours (white when it has none) are multiplied by `color`.
    void Append(const Mesh& piece, const Matrix4& pieceToMesh, const SkinSpan& skin, const Color& color = Color::White());
    void AddBox(const Vector3& size, const Matrix4& boxToMesh, const SkinSpan& skin, const Color& color = Color::White());
    // An ellipsoid with `radii` along the axes of `rotation`: 2 + (rings - 1) x segments vertices.
    void AddEllipsoid(const Vector3& centre, const Vector3& radii, const SkinSpan& skin, const Color& color = Color::White(),
                      const Quaternion& rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f), int segments = 8, int rings = 5);
    // A smooth tube through the rings in order. Each ring's width lies along `side` made square to the tube
    // there, its height along the tube's direction crossed with that. A capped end that is not a pole gets
    // a flat lid with its own vertices, so the rim stays crisp.
    void AddTube(const std::vector<TubeRing>& rings, const SkinSpan& skin, const Color& color = Color::White(), int segments = 8,
                 bool capStart = false, bool capEnd = false, const Vector3& side = Vector3(1.0f, 0.0f, 0.0f));

    size_t vertexCount() const { return m_mesh.positions.size(); }
    // The mesh with its bind poses, bounds and a version the renderers upload.
    MeshPtr Build() const;

private:
    Mesh m_mesh;
    std::vector<std::string> m_boneNames;
    std::vector<Matrix4> m_bindPoses;
};

}  // namespace engine
