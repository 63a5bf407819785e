/*
 * Builds and checks indexed triangle meshes held as parallel vertex streams. Append transforms
 * another mesh's vertices, rebases its indices and records them as a new submesh, keeping optional
 * streams as long as the positions. Changes are announced through MarkChanged, whose version lets
 * RunBounds reuse its boxes until the mesh changes. Code that edits the streams directly has to
 * call MarkChanged itself, and RecalculateBounds if positions moved.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace engine {

namespace {
// Versions are unique across meshes, so a cache keyed by version never mistakes a new mesh for a freed one.
std::atomic<uint64_t> g_nextVersion{1};
}  // namespace

// Gives the axis-aligned box around the transformed box without visiting its eight corners: each
// matrix column, made absolute, adds its reach times the half size on that axis. Half sizes (1, 2,
// 3) turned 90 degrees about y become (3, 2, 1). Translation affects the centre alone.
Bounds TransformBounds(const Bounds& box, const Matrix4& m) {
    const Vector3 c = Vector3(m * Vector4(box.center, 1.0f));
    const Vector3 half = box.extents();
    Vector3 e(0.0f);
    for (int axis = 0; axis < 3; ++axis) e += glm::abs(Vector3(m[axis])) * half[axis];
    return Bounds(c, e * 2.0f);
}

// A mesh without submeshes counts as one that spans the whole index list, whatever index is asked
// for. Otherwise an index out of range gives a default SubMesh.
SubMesh Mesh::GetSubMesh(int index) const {
    if (submeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
    if (index < 0 || index >= static_cast<int>(submeshes.size())) return {};
    return submeshes[static_cast<size_t>(index)];
}

void Mesh::Append(const Mesh& other, const Matrix4& m) { AppendTinted(other, m, nullptr); }

void Mesh::Append(const Mesh& other, const Matrix4& m, const Color& tint) { AppendTinted(other, m, &tint); }

void Mesh::AppendTinted(const Mesh& other, const Matrix4& m, const Color* tint) {
    // Triangles present before the first append get their own submesh. Without it, the entry added
    // below would end the whole-mesh rule in GetSubMesh and they would belong to no submesh.
    if (submeshes.empty() && !indices.empty()) submeshes.push_back({0, static_cast<uint32_t>(indices.size())});
    const uint32_t base = static_cast<uint32_t>(positions.size());
    const size_t oldCount = positions.size();
    // The inverse transpose keeps normals perpendicular under uneven scale: with x scaled by 2,
    // (1, 1, 0) becomes (0.5, 1, 0) before normalising. The matrix must be invertible.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    // Optional streams stay consistent: a stream that only one side has is filled with defaults.
    auto fill = [&](auto& mine, const auto& theirs, auto def) {
        if (mine.empty() && theirs.empty()) return;
        mine.resize(oldCount, def);
        if (theirs.empty())
            mine.resize(oldCount + other.positions.size(), def);
        else
            mine.insert(mine.end(), theirs.begin(), theirs.end());
    };
    for (const Vector3& p : other.positions) positions.push_back(Vector3(m * Vector4(p, 1.0f)));
    size_t normalStart = normals.size();
    fill(normals, other.normals, Vector3(0, 1, 0));
    if (!other.normals.empty())
        for (size_t i = normalStart; i < normals.size(); ++i) normals[i] = Normalized(normalMatrix * normals[i]);
    fill(uvs, other.uvs, Vector2(0.0f));
    if (tint) {
        // Tinted pieces always carry colours, so the mesh does from here on.
        colors.resize(oldCount, Color::White());
        for (size_t i = 0; i < other.positions.size(); ++i) {
            Color c = i < other.colors.size() ? other.colors[i] : Color::White();
            colors.push_back(Color(c.r * tint->r, c.g * tint->g, c.b * tint->b, c.a * tint->a));
        }
    } else {
        fill(colors, other.colors, Color::White());
    }
    fill(boneWeights, other.boneWeights, BoneWeight{});
    uint32_t start = static_cast<uint32_t>(indices.size());
    // Indices are shifted past the vertices already here: with 24 of them, index 3 becomes 27.
    for (uint32_t i : other.indices) indices.push_back(base + i);
    submeshes.push_back({start, static_cast<uint32_t>(other.indices.size())});
    // Grow the bounds by the new vertices only: a mesh built from many pieces would otherwise rescan
    // everything appended before on every piece.
    if (oldCount == 0) {
        RecalculateBounds();
    } else if (positions.size() > oldCount) {
        // Starts from the stored box, so m_bounds must already cover the old vertices.
        Vector3 lo = m_bounds.center - m_bounds.extents(), hi = m_bounds.center + m_bounds.extents();
        for (size_t i = oldCount; i < positions.size(); ++i) {
            lo = glm::min(lo, positions[i]);
            hi = glm::max(hi, positions[i]);
        }
        m_bounds = Bounds::FromMinMax(lo, hi);
    }
    MarkChanged();
}

// Sums the face normals at each shared vertex, then normalises. Triangles with an index out of
// range are skipped, and a vertex with no usable sum points up instead of dividing by almost zero.
void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vector3(0.0f));
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Unnormalised: the cross product's length is twice the area, which weights big faces more.
        Vector3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) {
        float len = glm::length(n);
        n = len > 1e-12f ? n / len : Vector3(0, 1, 0);
    }
    MarkChanged();
}

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        m_bounds = {};
        return;
    }
    Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const Vector3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    m_bounds = Bounds::FromMinMax(lo, hi);
}

void Mesh::MarkChanged() { m_version = g_nextVersion.fetch_add(1) + 1; }

// Returns one box per run of the given number of triangles, in index order. With 64 triangles a
// run takes 192 indices, so a submesh of 500 gives three runs of 192, 192 and 116. Zero triangles
// is treated as one, as a zero step would never end the loop.
const std::vector<Bounds>& Mesh::RunBounds(int submesh, uint32_t triangles) const {
    triangles = std::max(1u, triangles);
    auto it = std::find_if(m_runs.begin(), m_runs.end(),
                           [&](const Runs& r) { return r.submesh == submesh && r.triangles == triangles; });
    // A new entry starts at version 0, which MarkChanged does not hand out, so it does not match a
    // version issued there.
    Runs& runs = it != m_runs.end() ? *it : m_runs.emplace_back(Runs{0, submesh, triangles, {}});
    if (runs.version == m_version) return runs.bounds;
    runs.version = m_version;
    runs.bounds.clear();
    const SubMesh sm = GetSubMesh(submesh);
    // The sum is done in size_t so that it cannot wrap at 32 bits, and a submesh reaching past the
    // index list is cut at its end.
    const size_t end = std::min(indices.size(), static_cast<size_t>(sm.indexStart) + sm.indexCount);
    const size_t step = static_cast<size_t>(triangles) * 3;
    for (size_t first = sm.indexStart; first < end; first += step) {
        Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (size_t k = first; k < std::min(end, first + step); ++k) {
            if (indices[k] >= positions.size()) continue;
            lo = glm::min(lo, positions[indices[k]]);
            hi = glm::max(hi, positions[indices[k]]);
        }
        // With no valid index in the run, lo stays above hi. A default box is still added so that
        // entry i keeps describing run i.
        runs.bounds.push_back(lo.x <= hi.x ? Bounds::FromMinMax(lo, hi) : Bounds());
    }
    return runs.bounds;
}

// Stops at the first problem and describes it in error, which may be null and is left alone on
// success. Empty optional streams are accepted; filled ones must match the vertex count.
bool Mesh::Validate(std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = "mesh '" + name + "': " + why;
        return false;
    };
    const size_t n = positions.size();
    if (!normals.empty() && normals.size() != n) return fail("normal count differs from vertex count");
    if (!uvs.empty() && uvs.size() != n) return fail("uv count differs from vertex count");
    if (!colors.empty() && colors.size() != n) return fail("colour count differs from vertex count");
    if (!boneWeights.empty() && boneWeights.size() != n) return fail("bone weight count differs from vertex count");
    if (indices.size() % 3 != 0) return fail("index count is not a multiple of 3");
    for (uint32_t i : indices)
        if (i >= n) return fail("index " + std::to_string(i) + " out of range");
    for (const SubMesh& s : submeshes) {
        if (s.indexStart % 3 != 0 || s.indexCount % 3 != 0) return fail("submesh does not cover whole triangles");
        if (static_cast<size_t>(s.indexStart) + s.indexCount > indices.size()) return fail("submesh out of range");
    }
    // Slots without positive weight are ignored, so their bone index may be anything. The upper
    // limit is checked only when there are bind poses to compare with.
    for (const BoneWeight& w : boneWeights)
        for (int k = 0; k < 4; ++k)
            if (w.weight[static_cast<size_t>(k)] > 0.0f &&
                (w.boneIndex[static_cast<size_t>(k)] < 0 ||
                 (!bindPoses.empty() && w.boneIndex[static_cast<size_t>(k)] >= static_cast<int>(bindPoses.size()))))
                return fail("bone index out of range");
    return true;
}

}  // namespace engine
