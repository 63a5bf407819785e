/*
 * Builds a skinned mesh by appending primitive pieces to one growing mesh and giving each new
 * vertex bone weights from a SkinSpan. Boxes and tubes end in Append, and an ellipsoid is a tube
 * whose rings shrink to a pole at both ends. Bones are added separately and are known to the spans
 * by index alone, so those indices must match the order of the AddBone calls. Build then copies
 * the result out, leaving the builder usable for more pieces.
 */
#include "platform/render/SkinnedMeshBuilder.h"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/app/Log.h"
#include "platform/render/MeshBuilder.h"

namespace engine {

SkinSpan SkinSpan::Bone(int bone) { return Chain({{Vector3(0.0f), bone}}); }

SkinSpan SkinSpan::Blend(int from, const Vector3& fromPoint, int to, const Vector3& toPoint) {
    return Chain({{fromPoint, from}, {toPoint, to}});
}

SkinSpan SkinSpan::Chain(std::vector<Station> stations) {
    SkinSpan s;
    s.m_stations = std::move(stations);
    return s;
}

BoneWeight SkinSpan::WeightAt(const Vector3& p) const {
    BoneWeight w;
    if (m_stations.empty()) return w;
    if (m_stations.size() == 1) {
        w.boneIndex[0] = m_stations[0].bone;
        w.weight[0] = 1.0f;
        return w;
    }
    size_t best = 0;
    float bestT = 0.0f;
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t i = 0; i + 1 < m_stations.size(); ++i) {
        const Vector3 a = m_stations[i].point, ab = m_stations[i + 1].point - a;
        const float lengthSq = glm::dot(ab, ab);
        // Projects the point onto the segment and clamps to its ends; a segment of no length
        // counts as its start, which avoids dividing by zero.
        const float t = lengthSq > 1e-12f ? Mathf::Clamp01(glm::dot(p - a, ab) / lengthSq) : 0.0f;
        const Vector3 d = p - (a + ab * t);
        const float distance = glm::dot(d, d);
        // A later segment must be nearer by a clear margin, so at a shared station the earlier one
        // wins and rounding noise can't switch the choice.
        if (distance < bestDistance - 1e-9f) {
            bestDistance = distance;
            best = i;
            bestT = t;
        }
    }
    const int a = m_stations[best].bone, b = m_stations[best + 1].bone;
    // Equal bones are merged into one full weight rather than listed twice.
    if (a == b || bestT <= 0.0f) {
        w.boneIndex[0] = a;
        w.weight[0] = 1.0f;
    } else if (bestT >= 1.0f) {
        w.boneIndex[0] = b;
        w.weight[0] = 1.0f;
    } else {
        w.boneIndex = {a, b, 0, 0};
        // A point a quarter of the way from station a to station b gets weights 0.75 and 0.25.
        w.weight = {1.0f - bestT, bestT, 0.0f, 0.0f};
    }
    return w;
}

SkinnedMeshBuilder::SkinnedMeshBuilder(std::string meshName) { m_mesh.name = std::move(meshName); }

int SkinnedMeshBuilder::AddBone(std::string name, const Matrix4& boneToMesh) {
    m_boneNames.push_back(std::move(name));
    // A bind pose takes mesh space to bone space, hence the inverse. It is pushed together with
    // the name so both lists share one index.
    m_bindPoses.push_back(glm::inverse(boneToMesh));
    return static_cast<int>(m_boneNames.size()) - 1;
}

int SkinnedMeshBuilder::BoneIndex(std::string_view name) const {
    // When a name was added twice, the first bone wins.
    for (size_t i = 0; i < m_boneNames.size(); ++i)
        if (m_boneNames[i] == name) return static_cast<int>(i);
    return -1;
}

void SkinnedMeshBuilder::Append(const Mesh& piece, const Matrix4& pieceToMesh, const SkinSpan& skin, const Color& color) {
    const size_t first = m_mesh.positions.size();
    m_mesh.Append(piece, pieceToMesh, color);
    // Grows the weights to match the positions; entries before first belong to earlier pieces and
    // keep their values.
    m_mesh.boneWeights.resize(m_mesh.positions.size());
    for (size_t v = first; v < m_mesh.positions.size(); ++v) m_mesh.boneWeights[v] = skin.WeightAt(m_mesh.positions[v]);
}

void SkinnedMeshBuilder::AddBox(const Vector3& size, const Matrix4& boxToMesh, const SkinSpan& skin, const Color& color) {
    Append(*CreateBox(size), boxToMesh, skin, color);
}

void SkinnedMeshBuilder::AddEllipsoid(const Vector3& centre, const Vector3& radii, const SkinSpan& skin, const Color& color,
                                      const Quaternion& rotation, int segments, int rings) {
    // Two is the least that leaves a real ring between the poles.
    rings = std::max(2, rings);
    const Vector3 axis = rotation * Vector3(0.0f, radii.y, 0.0f);
    std::vector<TubeRing> profile;
    for (int k = 0; k <= rings; ++k) {
        // Latitude runs from -90 to 90 degrees in equal steps: with 5 rings they are 36 degrees
        // apart, so k = 1 sits at -54.
        const float latitude = -0.5f * Mathf::PI + Mathf::PI * static_cast<float>(k) / static_cast<float>(rings);
        // The float cosine of 90 degrees is not exactly zero, and AddTube recognises a pole only
        // by sizes of zero or less, so the ends are set outright.
        const float c = (k == 0 || k == rings) ? 0.0f : std::cos(latitude);
        profile.push_back({centre + axis * std::sin(latitude), radii.x * c, radii.z * c});
    }
    AddTube(profile, skin, color, segments, false, false, rotation * Vector3(1.0f, 0.0f, 0.0f));
}

void SkinnedMeshBuilder::AddTube(const std::vector<TubeRing>& rings, const SkinSpan& skin, const Color& color, int segments, bool capStart,
                                 bool capEnd, const Vector3& side) {
    if (rings.size() < 2) return;
    segments = std::max(3, segments);
    Mesh piece;
    // Per ring: the index of its first vertex, and whether it is a single pole vertex.
    std::vector<uint32_t> first(rings.size());
    std::vector<bool> pole(rings.size());
    std::vector<Vector3> sides(rings.size()), ups(rings.size());
    const size_t last = rings.size() - 1;
    for (size_t i = 0; i < rings.size(); ++i) {
        const TubeRing& r = rings[i];
        // The tube's direction at a ring runs from the previous centre to the next, which tilts a
        // ring at a bend halfway between its neighbours; end rings use their single neighbour.
        // Coinciding centres fall back to straight up.
        Vector3 along = rings[std::min(i + 1, last)].centre - rings[i == 0 ? 0 : i - 1].centre;
        if (glm::dot(along, along) < 1e-12f) along = Vector3(0.0f, 1.0f, 0.0f);
        along = Normalized(along);
        Vector3 s = side - along * glm::dot(side, along);
        // When side runs along the tube nothing is left of it after the projection, so another
        // axis is crossed in, chosen not to be parallel to the tube.
        if (glm::dot(s, s) < 1e-10f)
            s = std::fabs(along.x) < 0.9f ? glm::cross(Vector3(1, 0, 0), along) : glm::cross(Vector3(0, 1, 0), along);
        s = Normalized(s);
        sides[i] = s;
        ups[i] = glm::cross(along, s);
        first[i] = static_cast<uint32_t>(piece.positions.size());
        pole[i] = r.halfWidth <= 0.0f && r.halfHeight <= 0.0f;
        if (pole[i]) {
            piece.positions.push_back(r.centre);
            continue;
        }
        for (int j = 0; j < segments; ++j) {
            const float a = 2.0f * Mathf::PI * static_cast<float>(j) / static_cast<float>(segments);
            piece.positions.push_back(r.centre + s * (r.halfWidth * std::cos(a)) + ups[i] * (r.halfHeight * std::sin(a)));
        }
    }
    // The modulo joins the last column back to the first, and a pole answers with its one vertex
    // for every column.
    auto at = [&](size_t ring, int j) { return pole[ring] ? first[ring] : first[ring] + static_cast<uint32_t>(j % segments); };
    for (size_t i = 0; i < last; ++i) {
        if (pole[i] && pole[i + 1]) continue;
        for (int j = 0; j < segments; ++j) {
            const uint32_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j), d = at(i + 1, j + 1);
            // Each quad is two triangles wound to face outward. At a pole two corners are the same
            // vertex, so the triangle that would have no area is left out.
            if (!pole[i]) piece.indices.insert(piece.indices.end(), {a, b, c});
            if (!pole[i + 1]) piece.indices.insert(piece.indices.end(), {b, d, c});
        }
    }
    piece.RecalculateNormals();
    // Lids come after the smoothing so they keep flat normals and a sharp rim.
    auto lid = [&](size_t ring, bool facingForward) {
        if (pole[ring]) return;
        // Side crossed with up gives the tube's forward direction; swapping them gives the
        // backward one for the start lid, whose triangles are wound the other way to match.
        const Vector3 n = Normalized(glm::cross(facingForward ? sides[ring] : ups[ring], facingForward ? ups[ring] : sides[ring]));
        const uint32_t centre = static_cast<uint32_t>(piece.positions.size());
        piece.positions.push_back(rings[ring].centre);
        piece.normals.push_back(n);
        for (int j = 0; j < segments; ++j) {
            // Rim points are duplicated because sharing the wall's vertices would also share their
            // smoothed normals.
            piece.positions.push_back(piece.positions[first[ring] + static_cast<uint32_t>(j)]);
            piece.normals.push_back(n);
        }
        for (int j = 0; j < segments; ++j) {
            const uint32_t p0 = centre + 1 + static_cast<uint32_t>(j), p1 = centre + 1 + static_cast<uint32_t>((j + 1) % segments);
            if (facingForward)
                piece.indices.insert(piece.indices.end(), {centre, p0, p1});
            else
                piece.indices.insert(piece.indices.end(), {centre, p1, p0});
        }
    };
    if (capStart) lid(0, false);
    if (capEnd) lid(last, true);
    // The rings are already in mesh space, so the piece needs no transform.
    Append(piece, Matrix4(1.0f), skin, color);
}

MeshPtr SkinnedMeshBuilder::Build() const {
    auto mesh = std::make_shared<Mesh>(m_mesh);
    mesh->submeshes.clear();  // the pieces share the renderer's one material slot
    mesh->bindPoses = m_bindPoses;
    mesh->RecalculateBounds();
    mesh->MarkChanged();
    std::string error;
    // A mesh that fails validation is logged but still returned.
    if (!mesh->Validate(&error)) Log::Error("SkinnedMeshBuilder: " + error);
    return mesh;
}

}  // namespace engine
