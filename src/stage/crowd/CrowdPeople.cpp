/*
 * Builds low-poly spectators entirely in code. The rig table gives the bone layout, RigMesh turns
 * blocks and ellipsoids into skinned meshes over it, the clip functions key poses for the same
 * bones, and MakeController wires the clips into a body layer and a gesture layer. Looks and
 * controllers are made on first use and shared from then on. BuildPerson puts one person together:
 * bones first, then the renderers that need them, then the animator with a random tempo, gesture
 * and starting phase. Bone order, submesh order and layer order are agreed between these steps, so
 * a change to one has to be carried through the others.
 */
#include "stage/crowd/CrowdPeople.h"

#include <array>
#include <cmath>
#include <string>

#include "platform/anim/AnimationClip.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "stage/crowd/CrowdPerson.h"

namespace CrowdTemplates {
namespace {

using engine::AnimationClip;
using engine::Color;
using engine::Matrix4;
using engine::Vector2;
using engine::Vector3;

// ---------------------------------------------------------------------------------------------------------
// Rig

struct BoneSpec {
    const char* name;
    // Row of the parent in kRig, or -1 for the root bone, which hangs from the person's own
    // transform.
    int parent;
    // Offset from the parent bone with the rig at rest. The bones have no rest rotation, so
    // offsets simply add up along a chain.
    Vector3 local;
};

// Values are row numbers in kRig, and vertex weights, bind poses and renderer bones use them too,
// so both lists must keep the same order. A parent must come before its children, because
// BuildPerson looks up the parent's transform while it creates the child.
enum BoneIndex { Hips, Spine, Head, UpperArmL, ForeArmL, UpperArmR, ForeArmR, ThighL, ShinL, ThighR, ShinR };

// A chunky cartoon build about 1.24 m tall, big head and short limbs, so it reads at the distance the
// stands are seen from.
constexpr std::array<BoneSpec, kPersonBoneCount> kRig{{
    {kHips, -1, {0.0f, 0.56f, 0.0f}},
    {kSpine, Hips, {0.0f, 0.04f, 0.0f}},
    {kHead, Spine, {0.0f, 0.33f, 0.0f}},
    {kUpperArmL, Spine, {-0.178f, 0.295f, 0.0f}},
    {kForeArmL, UpperArmL, {-0.012f, -0.215f, 0.0f}},
    {kUpperArmR, Spine, {0.178f, 0.295f, 0.0f}},
    {kForeArmR, UpperArmR, {0.012f, -0.215f, 0.0f}},
    {kThighL, Hips, {-0.085f, 0.0f, 0.0f}},
    {kShinL, ThighL, {0.0f, -0.27f, 0.0f}},
    {kThighR, Hips, {0.085f, 0.0f, 0.0f}},
    {kShinR, ThighR, {0.0f, -0.27f, 0.0f}},
}};

// How far the hips drop onto a bench; the benches of a stand are built to this height.
constexpr float kSitDrop = 0.24f;

Vector3 RestOf(int bone) {
    Vector3 p(0.0f);
    for (int b = bone; b >= 0; b = kRig[static_cast<size_t>(b)].parent) p += kRig[static_cast<size_t>(b)].local;
    return p;
}

// ---------------------------------------------------------------------------------------------------------
// Meshes: few vertices (a person has to stay cheap in a crowd of dozens), each bound rigidly to one bone.

class RigMesh {
public:
    // Keeps a reference, so the mesh must outlive this builder. Vertices are appended to the mesh
    // right away, while triangles wait in m_indices until Finish.
    explicit RigMesh(engine::Mesh& mesh) : m_mesh(mesh) {}

    // Following parts go into submesh `slot` (0 or 1).
    void Slot(int slot) { m_slot = slot; }

    // A block standing on its bottom face: half sizes (x, z) at the bottom and the top, `height` tall, placed
    // by `m`. Flat blocks get a vertex per face corner (crisp edges); the others share eight corners.
    void Block(const Matrix4& m, Vector2 bottom, Vector2 top, float height, const Color& bottomColor,
               const Color& topColor, int bone, bool flat) {
        // The bits of a corner's number say where it lies: bit 0 is the side in x, bit 1 the side
        // in z, and 4 and up means the top. Corner 5 is therefore +x, -z, top.
        std::array<Vector3, 8> c;
        for (int k = 0; k < 8; ++k) {
            const Vector2& h = k < 4 ? bottom : top;
            float sx = (k & 1) ? 1.0f : -1.0f;
            float sz = (k & 2) ? 1.0f : -1.0f;
            c[static_cast<size_t>(k)] = Vector3(m * engine::Vector4(sx * h.x, k < 4 ? 0.0f : height, sz * h.y, 1.0f));
        }
        // A point inside the block. Normals and winding are both turned away from it, so the face
        // table need not care about direction.
        const Vector3 centre = Vector3(m * engine::Vector4(0.0f, height * 0.5f, 0.0f, 1.0f));
        // Faces as corner quads: bottom, top, -x, +x, -z, +z.
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}};
        auto colorOf = [&](int k) { return k < 4 ? bottomColor : topColor; };
        if (flat) {
            for (const auto& f : faces) {
                // The cross product may point into the block, depending on the order of the
                // corners. It is flipped when it points towards the centre.
                Vector3 n = engine::Normalized(glm::cross(c[f[1]] - c[f[0]], c[f[2]] - c[f[0]]));
                Vector3 faceCentre = (c[f[0]] + c[f[1]] + c[f[2]] + c[f[3]]) * 0.25f;
                if (glm::dot(n, faceCentre - centre) < 0.0f) n = -n;
                uint32_t v[4];
                // Corners are repeated for each face, 24 vertices in all, because a shared vertex
                // could hold just one normal and the edge would be shaded smooth.
                for (int i = 0; i < 4; ++i) v[i] = Vertex(c[f[i]], n, colorOf(f[i]), bone);
                Quad(v, centre);
            }
            return;
        }
        // Shared corners lean their normals mostly sideways: a limb is lit like a rounded bar, not like a lid.
        const glm::mat3 turn(m);
        uint32_t v[8];
        for (int k = 0; k < 8; ++k) {
            // Corner 7 gets (1, 0.4, 1), about (0.68, 0.27, 0.68) once normalised. The block's
            // real proportions play no part in it.
            Vector3 local((k & 1) ? 1.0f : -1.0f, k < 4 ? -0.4f : 0.4f, (k & 2) ? 1.0f : -1.0f);
            v[k] = Vertex(c[static_cast<size_t>(k)], engine::Normalized(turn * local), colorOf(k), bone);
        }
        for (const auto& f : faces) {
            uint32_t q[4] = {v[f[0]], v[f[1]], v[f[2]], v[f[3]]};
            Quad(q, centre);
        }
    }

    // An ellipsoid placed by `m`, from latitude `fromDegrees` (-90: closed at the bottom) to its top pole,
    // with `rings` rings of `segments` vertices between.
    void Ellipsoid(const Matrix4& m, const Vector3& radii, float fromDegrees, int rings, int segments, const Color& color,
                   int bone) {
        const glm::mat3 turn(m);
        const Vector3 centre = Vector3(m * engine::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        // Returns position and normal for a latitude and longitude in radians; longitude 0 faces
        // +z. The position multiplies the unit direction by the radii but the normal divides by
        // them, since that is what keeps it perpendicular to a stretched surface.
        auto point = [&](float lat, float lon) {
            Vector3 unit(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
            Vector3 local = unit * radii;
            Vector3 normal = engine::Normalized(turn * (unit / radii));
            return std::pair{Vector3(m * engine::Vector4(local, 1.0f)), normal};
        };
        const bool closed = fromDegrees <= -89.0f;
        const float from = engine::Mathf::Deg2Rad * (closed ? -90.0f : fromDegrees);
        const float to = 0.5f * engine::Mathf::PI;
        // Closed: the rings sit strictly between the poles; open: the first ring is the rim.
        const int steps = closed ? rings + 1 : rings;
        std::vector<std::vector<uint32_t>> ringVerts;
        for (int r = 0; r < rings; ++r) {
            // A closed shape with 3 rings has 4 steps and puts them at -45, 0 and 45 degrees. An
            // open one from 0 with 2 rings has 2 steps and puts them at 0 and 45, leaving the top
            // pole as the last step.
            float lat = from + (to - from) * static_cast<float>(closed ? r + 1 : r) / static_cast<float>(steps);
            std::vector<uint32_t> ring;
            for (int s = 0; s < segments; ++s) {
                auto [p, n] = point(lat, 2.0f * engine::Mathf::PI * static_cast<float>(s) / static_cast<float>(segments));
                ring.push_back(Vertex(p, n, color, bone));
            }
            ringVerts.push_back(std::move(ring));
        }
        auto [topP, topN] = point(to, 0.0f);
        const uint32_t top = Vertex(topP, topN, color, bone);
        for (size_t r = 0; r + 1 < ringVerts.size(); ++r)
            for (int s = 0; s < segments; ++s) {
                // Wraps the last segment back to the first vertex, so a ring closes without a
                // doubled seam vertex.
                int n = (s + 1) % segments;
                uint32_t q[4] = {ringVerts[r][static_cast<size_t>(s)], ringVerts[r][static_cast<size_t>(n)],
                                 ringVerts[r + 1][static_cast<size_t>(n)], ringVerts[r + 1][static_cast<size_t>(s)]};
                Quad(q, centre);
            }
        // Joins the highest ring to the single pole vertex as a fan, one triangle per segment.
        for (int s = 0; s < segments; ++s)
            Triangle(ringVerts.back()[static_cast<size_t>(s)], ringVerts.back()[static_cast<size_t>((s + 1) % segments)], top, centre);
        // An open shape gets no cap under its rim. The hair domes rely on this, being shells
        // pulled over the head.
        if (closed) {
            auto [bottomP, bottomN] = point(-to, 0.0f);
            const uint32_t bottom = Vertex(bottomP, bottomN, color, bone);
            for (int s = 0; s < segments; ++s)
                Triangle(ringVerts.front()[static_cast<size_t>(s)], ringVerts.front()[static_cast<size_t>((s + 1) % segments)], bottom, centre);
        }
    }

    // A flat quad facing +z in `m`'s space, `size` across, centred on m's origin.
    void Patch(const Matrix4& m, Vector2 size, const Color& color, int bone) {
        const Vector3 n = engine::Normalized(glm::mat3(m) * Vector3(0, 0, 1));
        uint32_t v[4];
        const Vector2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i)
            v[i] = Vertex(Vector3(m * engine::Vector4(corners[i].x * size.x * 0.5f, corners[i].y * size.y * 0.5f, 0.0f, 1.0f)), n, color, bone);
        // A flat patch has no inside, so a point one unit behind it stands in for one. That makes
        // the quad wind to face +z in m's space.
        Quad(v, Vector3(m * engine::Vector4(0.0f, 0.0f, -1.0f, 1.0f)));
    }

    // Closes the mesh: slot 0's triangles first, then slot 1's, as the two submeshes.
    void Finish(const char* name, const std::vector<int>& bones) {
        // Call this once, after the last part. `bones` lists the rig bones in the order the vertex
        // bone numbers refer to, and the renderer's SetBones must use the same order.
        m_mesh.name = name;
        m_mesh.indices = m_indices[0];
        m_mesh.indices.insert(m_mesh.indices.end(), m_indices[1].begin(), m_indices[1].end());
        m_mesh.submeshes.clear();
        // The two-submesh split is written just for meshes that filled slot 1. Hair uses slot 0
        // alone and leaves the list empty. Each entry is a start and a count within the joined
        // index list.
        if (!m_indices[1].empty()) {
            m_mesh.submeshes.push_back({0, static_cast<uint32_t>(m_indices[0].size())});
            m_mesh.submeshes.push_back({static_cast<uint32_t>(m_indices[0].size()), static_cast<uint32_t>(m_indices[1].size())});
        }
        // Authored in the person's space with the rig at rest: each bind pose undoes its bone's rest offset.
        m_mesh.bindPoses.clear();
        for (int b : bones) m_mesh.bindPoses.push_back(glm::translate(Matrix4(1.0f), -RestOf(b)));
        m_mesh.RecalculateBounds();
        m_mesh.MarkChanged();
    }

private:
    uint32_t Vertex(const Vector3& p, const Vector3& n, const Color& c, int bone) {
        m_mesh.positions.push_back(p);
        m_mesh.normals.push_back(n);
        m_mesh.colors.push_back(c);
        engine::BoneWeight w;
        // The full weight goes to one bone, so parts do not bend at a joint. Neighbouring limbs
        // overlap a little there instead, which hides the gap.
        w.boneIndex[0] = bone;
        w.weight[0] = 1.0f;
        m_mesh.boneWeights.push_back(w);
        return static_cast<uint32_t>(m_mesh.positions.size() - 1);
    }
    // Winds the triangle to face away from `inside`.
    void Triangle(uint32_t a, uint32_t b, uint32_t c, const Vector3& inside) {
        const auto& p = m_mesh.positions;
        // This normal shows which way the order a, b, c faces. If it points back towards `inside`,
        // b and c are swapped below, so callers may pass corners in either direction. It holds for
        // convex parts, where a point in the middle lies behind every face.
        Vector3 n = glm::cross(p[b] - p[a], p[c] - p[a]);
        Vector3 out = (p[a] + p[b] + p[c]) / 3.0f - inside;
        auto& list = m_indices[m_slot];
        if (glm::dot(n, out) >= 0.0f)
            list.insert(list.end(), {a, b, c});
        else
            list.insert(list.end(), {a, c, b});
    }
    // Splits along the diagonal from v[0] to v[2], so the corners must follow the outline. That is
    // why Block's table has 0, 1, 3, 2 and not 0, 1, 2, 3, which would cross over.
    void Quad(const uint32_t v[4], const Vector3& inside) {
        Triangle(v[0], v[1], v[2], inside);
        Triangle(v[0], v[2], v[3], inside);
    }

    engine::Mesh& m_mesh;
    int m_slot = 0;
    // Triangles per submesh, kept apart so parts may switch slots in any order and still end up as
    // two unbroken ranges.
    std::array<std::vector<uint32_t>, 2> m_indices;
};

Matrix4 At(const Vector3& p) { return glm::translate(Matrix4(1.0f), p); }
// Turns about the placed part's own origin, then moves it. A positive pitch leans the top towards
// +z, the face side, and a negative one leans it back.
Matrix4 AtTurned(const Vector3& p, float pitchDegrees) {
    return glm::rotate(At(p), engine::Mathf::Deg2Rad * pitchDegrees, Vector3(1, 0, 0));
}

// Segments around the head and hair, and the head's rings between its poles.
struct PersonDetail {
    int segments, headRings;
};
// Eight segments and three rings give 2 x 8 quads between the rings and 2 x 8 pole triangles: 32 +
// 16 = 48 triangles.
constexpr PersonDetail kPersonFull{8, 3};
// Drawn from kPersonLodDistance on, where the head is a few pixels across: 24 triangles of head instead of 48.
constexpr PersonDetail kPersonCoarse{6, 2};
constexpr float kPersonLodDistance = 40.0f;

// Builds the body in the rest pose with the feet at height 0. Slot 0 takes its colour from the
// shirt material; slot 1 carries skin, trousers, shoes and eyes as vertex colours, so one white
// material serves them all. Changing which part goes into which slot also changes which material
// colours it.
engine::MeshPtr BodyMesh(const Color& skin, const Color& trousers, const Color& shoes, const PersonDetail& detail) {
    auto mesh = std::make_shared<engine::Mesh>();
    RigMesh b(*mesh);
    const Color white = Color::White();
    b.Slot(0);
    // Shirt: torso and short sleeves, white so the body material's colour is the shirt's.
    b.Block(At({0.0f, 0.50f, 0.0f}), {0.135f, 0.085f}, {0.165f, 0.095f}, 0.43f, white, white, Spine, true);
    for (int side : {-1, 1}) {
        int upper = side < 0 ? UpperArmL : UpperArmR;
        // The sleeve runs from 0.665 to 0.93 and the forearm from 0.45 to 0.68. The 0.015 they
        // share around the elbow at 0.68 keeps the arm closed when it bends.
        b.Block(At({side * 0.19f, 0.665f, 0.0f}), {0.045f, 0.05f}, {0.052f, 0.056f}, 0.265f, white, white, upper, false);
    }
    b.Slot(1);
    // With a half height of 0.14 around 1.07 the head starts at 0.93, which is both the top of the
    // torso and the rest height of the Head bone, so it tilts about its base.
    b.Ellipsoid(At({0.0f, 1.07f, 0.005f}), {0.135f, 0.14f, 0.13f}, -90.0f, detail.headRings, detail.segments, skin, Head);
    const Color eyes(0.12f, 0.09f, 0.08f);
    // The head's surface is at about z = 0.126 here, so at 0.131 the eyes sit roughly 0.005 in
    // front of it and do not sink into the skin.
    for (int side : {-1, 1}) b.Patch(At({side * 0.048f, 1.085f, 0.131f}), {0.026f, 0.036f}, eyes, Head);
    for (int side : {-1, 1}) {
        int fore = side < 0 ? ForeArmL : ForeArmR;
        int thigh = side < 0 ? ThighL : ThighR;
        int shin = side < 0 ? ShinL : ShinR;
        const float x = side * 0.19f;
        b.Block(At({x, 0.45f, 0.0f}), {0.046f, 0.046f}, {0.037f, 0.037f}, 0.23f, skin, skin, fore, false);
        const float lx = side * 0.085f;
        // The thigh reaches down to 0.28 and the shin up to 0.30, overlapping around the knee at
        // 0.29.
        b.Block(At({lx, 0.28f, 0.0f}), {0.058f, 0.062f}, {0.068f, 0.072f}, 0.30f, trousers, trousers, thigh, false);
        // The bottom corners take the shoe colour and the top ones the trouser colour, so the
        // shade blends up the leg. The deeper base, shifted forward by 0.03, makes the foot.
        b.Block(At({lx, 0.0f, 0.03f}), {0.06f, 0.09f}, {0.055f, 0.06f}, 0.30f, shoes, trousers, shin, false);
    }
    std::vector<int> bones;
    for (int i = 0; i < kPersonBoneCount; ++i) bones.push_back(i);
    b.Finish("CrowdPersonBody", bones);
    return mesh;
}

// Hair styles, bound to the head alone (bone 0 of their renderer). Domes lean back so the face shows.
enum class HairStyle { Short, Quiff, Bob, Ponytail };

// Hair is modelled in the person's space, like the body, with radii a little larger than the
// head's so that it stays outside. It is white, which leaves the colour to the hair material.
engine::MeshPtr HairMesh(HairStyle style, const PersonDetail& detail) {
    const int n = detail.segments;
    auto mesh = std::make_shared<engine::Mesh>();
    RigMesh b(*mesh);
    const Color white = Color::White();
    const Vector3 centre(0.0f, 1.075f, -0.01f);
    switch (style) {
        case HairStyle::Short:
            // The dome starts at its equator. Leaning it back by 25 degrees lifts the front rim by
            // 0.148 x sin 25, about 0.06, to 1.14, above the eyes that end near 1.10. The back of
            // the rim drops by the same amount.
            b.Ellipsoid(AtTurned(centre, -25.0f), {0.148f, 0.15f, 0.148f}, 0.0f, 2, n, white, 0);
            break;
        case HairStyle::Quiff:
            b.Ellipsoid(AtTurned(centre, -25.0f), {0.148f, 0.15f, 0.148f}, 0.0f, 2, n, white, 0);
            b.Block(AtTurned({0.0f, 1.17f, 0.07f}, 25.0f), {0.07f, 0.04f}, {0.05f, 0.03f}, 0.09f, white, white, 0, false);
            break;
        case HairStyle::Bob:
            b.Ellipsoid(AtTurned({0.0f, 1.07f, -0.015f}, -30.0f), {0.16f, 0.165f, 0.16f}, -35.0f, detail.headRings, n, white, 0);
            break;
        case HairStyle::Ponytail:
            b.Ellipsoid(AtTurned(centre, -25.0f), {0.15f, 0.152f, 0.15f}, 0.0f, 2, n, white, 0);
            // The block is narrow at the bottom and wide at the top. The 12 degree pitch brings
            // its upper end in towards the head, to about z = -0.12, while the tip hangs further
            // out at -0.17.
            b.Block(AtTurned({0.0f, 0.86f, -0.17f}, 12.0f), {0.035f, 0.03f}, {0.05f, 0.045f}, 0.24f, white, white, 0, false);
            break;
    }
    // Head is the one entry in the bone list, which makes it bone 0 for these vertices.
    b.Finish("CrowdPersonHair", {Head});
    return mesh;
}

engine::MaterialPtr Lit(const std::string& name, const Color& c) {
    auto m = std::make_shared<engine::Material>(name, engine::ShaderKind::Lit);
    m->SetColor(c);
    return m;
}

// Makes the whole stock that people are drawn from: 4 skins by 5 trousers give 20 body meshes,
// each in two levels of detail, besides the shirt and hair materials and the hair meshes. A person
// then costs no new mesh or material.
PeopleLooks MakeLooks() {
    PeopleLooks l;
    const std::array<Color, 6> boys{Color(0.16f, 0.42f, 0.92f), Color(0.92f, 0.18f, 0.16f), Color(0.18f, 0.70f, 0.30f),
                                    Color(0.99f, 0.56f, 0.12f), Color(0.16f, 0.22f, 0.50f), Color(0.10f, 0.68f, 0.68f)};
    const std::array<Color, 6> girls{Color(0.98f, 0.42f, 0.68f), Color(0.99f, 0.86f, 0.18f), Color(0.62f, 0.30f, 0.85f),
                                     Color(0.97f, 0.97f, 0.97f), Color(0.99f, 0.48f, 0.38f), Color(0.45f, 0.76f, 0.99f)};
    for (size_t i = 0; i < boys.size(); ++i) l.boyBodies.push_back(Lit("Crowd_boy_body " + std::to_string(i), boys[i]));
    for (size_t i = 0; i < girls.size(); ++i) l.girlBodies.push_back(Lit("Crowd_girl_body " + std::to_string(i), girls[i]));
    const std::array<Color, 5> hairs{Color(0.07f, 0.05f, 0.04f), Color(0.24f, 0.14f, 0.07f), Color(0.45f, 0.27f, 0.11f),
                                     Color(0.88f, 0.72f, 0.38f), Color(0.62f, 0.24f, 0.09f)};
    for (size_t i = 0; i < hairs.size(); ++i) l.hairs.push_back(Lit("Crowd_hair " + std::to_string(i), hairs[i]));
    // White, because skin, trouser and shoe colours already sit in the body's vertices.
    l.skin = Lit("Crowd_skin", Color::White());

    const std::array<Color, 4> skins{Color(0.99f, 0.82f, 0.68f), Color(0.88f, 0.66f, 0.48f), Color(0.70f, 0.48f, 0.32f),
                                     Color(0.46f, 0.31f, 0.21f)};
    const std::array<Color, 5> trousers{Color(0.20f, 0.30f, 0.56f), Color(0.13f, 0.13f, 0.16f), Color(0.72f, 0.63f, 0.45f),
                                        Color(0.88f, 0.88f, 0.88f), Color(0.42f, 0.43f, 0.48f)};
    const std::array<Color, 2> shoes{Color(0.10f, 0.09f, 0.09f), Color(0.95f, 0.95f, 0.95f)};
    for (size_t s = 0; s < skins.size(); ++s)
        for (size_t t = 0; t < trousers.size(); ++t) {
            // Shoes alternate between dark and light: skin 0 with trousers 0 gets the dark pair,
            // skin 0 with trousers 1 the light one. The full and the coarse body must be pushed
            // together, as BuildPerson uses one index for both.
            l.bodies.push_back(BodyMesh(skins[s], trousers[t], shoes[(s + t) % 2], kPersonFull));
            l.coarseBodies.push_back(BodyMesh(skins[s], trousers[t], shoes[(s + t) % 2], kPersonCoarse));
        }
    l.boyHairs = {HairMesh(HairStyle::Short, kPersonFull), HairMesh(HairStyle::Quiff, kPersonFull)};
    l.girlHairs = {HairMesh(HairStyle::Bob, kPersonFull), HairMesh(HairStyle::Ponytail, kPersonFull)};
    // Same styles in the same order as the full meshes above, since they are paired by index.
    l.coarseBoyHairs = {HairMesh(HairStyle::Short, kPersonCoarse), HairMesh(HairStyle::Quiff, kPersonCoarse)};
    l.coarseGirlHairs = {HairMesh(HairStyle::Bob, kPersonCoarse), HairMesh(HairStyle::Ponytail, kPersonCoarse)};
    return l;
}

// ---------------------------------------------------------------------------------------------------------
// Clips. Angles in degrees on top of the rest pose (arms hanging, legs straight); the person faces +z, so a
// negative pitch swings a limb forward, and a roll away from the body lifts an arm sideways.

Vector3 Mirror(const Vector3& e) { return {e.x, -e.y, -e.z}; }

// Left arm as given, right arm mirrored.
void Arms(AnimationClip& c, float t, const Vector3& upper, const Vector3& fore) {
    c.Key(kUpperArmL, t, upper).Key(kForeArmL, t, fore);
    // Mirroring keeps the pitch and negates yaw and roll. An upper arm of (-15, 0, -148) on the
    // left becomes (-15, 0, 148) on the right, so both arms rise outwards.
    c.Key(kUpperArmR, t, Mirror(upper)).Key(kForeArmR, t, Mirror(fore));
}

void Legs(AnimationClip& c, float t, const Vector3& thigh, const Vector3& shin) {
    c.Key(kThighL, t, thigh).Key(kShinL, t, shin);
    c.Key(kThighR, t, Mirror(thigh)).Key(kShinR, t, Mirror(shin));
}

// Hips on the bench, thighs forward and shins down.
void Seated(AnimationClip& c) {
    // The third argument moves the bone from its rest position: the hips go from 0.56 down to
    // 0.32.
    c.Key(kHips, 0.0f, Vector3(0.0f), Vector3(0.0f, -kSitDrop, 0.0f));
    // The shin's 86 degrees nearly cancel the thigh's -88, leaving the lower leg 2 degrees off
    // vertical. The soles end up about 0.02 above the floor.
    Legs(c, 0.0f, {-88.0f, -6.0f, 0.0f}, {86.0f, 0.0f, 0.0f});
}

std::shared_ptr<AnimationClip> NewClip(const char* name) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    return c;
}

engine::AnimationClipPtr SitIdleClip() {
    auto c = NewClip(kSitIdle);
    Seated(*c);
    // Leaning in, swaying from side to side, following the race with the head.
    c->Key(kSpine, 0.0f, {10.0f, 0.0f, -3.0f}).Key(kSpine, 0.5f, {13.0f, 0.0f, 3.0f});
    // Three head keys against two for the spine keep the two movements from running in step.
    c->Key(kHead, 0.0f, {-8.0f, -14.0f, 0.0f}).Key(kHead, 0.35f, {-5.0f, 12.0f, 2.0f}).Key(kHead, 0.7f, {-9.0f, 4.0f, -2.0f});
    Arms(*c, 0.0f, {-30.0f, 6.0f, -6.0f}, {-45.0f, 0.0f, 0.0f});
    Arms(*c, 0.5f, {-34.0f, 8.0f, -6.0f}, {-50.0f, 0.0f, 0.0f});
    return c;
}

engine::AnimationClipPtr StandIdleClip() {
    auto c = NewClip(kStandIdle);
    // Weight from foot to foot with a little bounce.
    c->Key(kHips, 0.0f, {0.0f, 0.0f, -2.5f}, {-0.015f, 0.0f, 0.0f})
        .Key(kHips, 0.25f, {0.0f, 0.0f, 0.0f}, {0.0f, -0.02f, 0.0f})
        .Key(kHips, 0.5f, {0.0f, 0.0f, 2.5f}, {0.015f, 0.0f, 0.0f})
        .Key(kHips, 0.75f, {0.0f, 0.0f, 0.0f}, {0.0f, -0.02f, 0.0f});
    c->Key(kSpine, 0.0f, {3.0f, -6.0f, 3.0f}).Key(kSpine, 0.5f, {4.0f, 6.0f, -3.0f});
    c->Key(kHead, 0.0f, {-4.0f, 10.0f, 0.0f}).Key(kHead, 0.5f, {-6.0f, -12.0f, 0.0f});
    Arms(*c, 0.0f, {-8.0f, 0.0f, -8.0f}, {-25.0f, 0.0f, 0.0f});
    Arms(*c, 0.5f, {4.0f, 0.0f, -10.0f}, {-15.0f, 0.0f, 0.0f});
    return c;
}

// One clap per loop: hands apart in front of the chest, then together.
void ClapArms(AnimationClip& c) {
    // Used by both clap clips. The pitch lifts the forearms in front of the chest, and the yaw
    // growing from 10 to 25, mirrored on the right, swings both hands inwards to meet.
    Arms(c, 0.0f, {-38.0f, 10.0f, 0.0f}, {-78.0f, 0.0f, 0.0f});
    Arms(c, 0.5f, {-42.0f, 25.0f, 0.0f}, {-82.0f, 0.0f, 0.0f});
}

engine::AnimationClipPtr SitClapClip() {
    auto c = NewClip(kSitClap);
    Seated(*c);
    c->Key(kSpine, 0.0f, {8.0f, 0.0f, 0.0f}).Key(kSpine, 0.5f, {12.0f, 0.0f, 0.0f});
    c->Key(kHead, 0.0f, {-12.0f, 0.0f, 0.0f}).Key(kHead, 0.5f, {-8.0f, 0.0f, 0.0f});
    ClapArms(*c);
    return c;
}

engine::AnimationClipPtr StandClapClip() {
    auto c = NewClip(kStandClap);
    c->Key(kHips, 0.0f, Vector3(0.0f), Vector3(0.0f)).Key(kHips, 0.5f, Vector3(0.0f), {0.0f, -0.025f, 0.0f});
    c->Key(kSpine, 0.0f, {2.0f, 0.0f, 0.0f}).Key(kSpine, 0.5f, {6.0f, 0.0f, 0.0f});
    c->Key(kHead, 0.0f, {-10.0f, 0.0f, 0.0f}).Key(kHead, 0.5f, {-6.0f, 0.0f, 0.0f});
    ClapArms(*c);
    Legs(*c, 0.0f, Vector3(0.0f), Vector3(0.0f));
    // The knees give at the same key at which the hips dip by 0.025, so the feet stay close to the
    // ground on the clap.
    Legs(*c, 0.5f, {-8.0f, 0.0f, 0.0f}, {14.0f, 0.0f, 0.0f});
    return c;
}

// On their feet, arms up in a V and pumping, hopping on every beat.
engine::AnimationClipPtr CheerClip() {
    auto c = NewClip(kCheer);
    // From 0.03 below rest to 0.08 above it, the hips rise 0.11 per hop. The legs follow: knees
    // bent by 26 degrees at the low key and almost straight at the high one.
    c->Key(kHips, 0.0f, Vector3(0.0f), {0.0f, -0.03f, 0.0f}).Key(kHips, 0.5f, Vector3(0.0f), {0.0f, 0.08f, 0.0f});
    c->Key(kSpine, 0.0f, {4.0f, 0.0f, 0.0f}).Key(kSpine, 0.5f, {-6.0f, 0.0f, 0.0f});
    c->Key(kHead, 0.0f, {-10.0f, 0.0f, 0.0f}).Key(kHead, 0.5f, {-22.0f, 0.0f, 0.0f});
    Arms(*c, 0.0f, {-15.0f, 0.0f, -148.0f}, {0.0f, 0.0f, -30.0f});
    Arms(*c, 0.5f, {-6.0f, 0.0f, -168.0f}, {0.0f, 0.0f, 8.0f});
    Legs(*c, 0.0f, {-14.0f, 0.0f, 0.0f}, {26.0f, 0.0f, 0.0f});
    Legs(*c, 0.5f, {-2.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f});
    return c;
}

engine::AnimationClipPtr NodClip() {
    auto c = NewClip(kNod);
    // Two dips of the chin per loop. Just the head is keyed, so the body layer's arms and legs
    // carry on under the gesture.
    c->Key(kHead, 0.0f, {-6.0f, 0.0f, 0.0f}).Key(kHead, 0.25f, {14.0f, 0.0f, 0.0f}).Key(kHead, 0.5f, {-6.0f, 0.0f, 0.0f})
        .Key(kHead, 0.75f, {14.0f, 0.0f, 0.0f});
    return c;
}

engine::AnimationClipPtr LookClip() {
    auto c = NewClip(kLook);
    c->Key(kHead, 0.0f, {-6.0f, -38.0f, 0.0f}).Key(kHead, 0.5f, {-8.0f, 38.0f, 4.0f});
    return c;
}

// The right arm up and waving from the elbow.
engine::AnimationClipPtr WaveClip() {
    auto c = NewClip(kWave);
    c->Key(kUpperArmR, 0.0f, {-15.0f, 0.0f, 150.0f}).Key(kUpperArmR, 0.5f, {-15.0f, 0.0f, 142.0f});
    c->Key(kForeArmR, 0.0f, {0.0f, 0.0f, -28.0f}).Key(kForeArmR, 0.5f, {0.0f, 0.0f, 26.0f});
    return c;
}

// ---------------------------------------------------------------------------------------------------------
// Controllers

using engine::AnimatorCondition;
using engine::AnimatorConditionMode;
using engine::AnimatorState;
using engine::AnimatorTransition;

AnimatorCondition Above(const char* parameter, float threshold) {
    return {AnimatorConditionMode::Greater, parameter, threshold};
}
AnimatorCondition Below(const char* parameter, float threshold) {
    return {AnimatorConditionMode::Less, parameter, threshold};
}

// Without an exit time the conditions alone decide. With one, that many loops of the source state
// must have played as well, so 5 means five loops. An empty condition list with an exit time
// leaves on time alone.
AnimatorTransition To(const char* state, std::vector<AnimatorCondition> conditions, float exitTime = -1.0f) {
    AnimatorTransition t;
    t.destination = state;
    t.conditions = std::move(conditions);
    if (exitTime >= 0.0f) {
        t.hasExitTime = true;
        t.exitTime = exitTime;
    }
    return t;
}

// `seconds` is the length of one loop at speed 1. The clip may be null, as it is for the calm
// gesture state.
AnimatorState State(const char* name, float seconds, engine::AnimationClipPtr clip) {
    AnimatorState s;
    s.name = name;
    s.length = seconds;
    s.loop = true;
    // Each person runs at its own tempo.
    s.speedParameter = CrowdPerson::kSpeed;
    s.clip = std::move(clip);
    return s;
}

// Loops a clap or a cheer plays before the person may settle again; the swell that started it is long gone
// by then, so a clap reads as a round of applause and not a twitch.
constexpr float kClapLoops = 5.0f;
// Four cheers of 0.62 s last about 2.5 s at speed 1, and five claps of 0.42 s about 2.1 s. Both
// outlast the 0.677 s swell.
constexpr float kCheerLoops = 4.0f;
// Loops of a gesture, and of the calm between two gestures.
constexpr float kGestureLoops = 2.0f;

// Both controllers hold the same states and transitions. They differ in name, in the default of
// the sitting flag and in the idle state they start from, so the flag can still move a person
// between bench and feet.
std::shared_ptr<const engine::AnimatorController> MakeController(bool sitting) {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = sitting ? "Crowd_Sitting" : "Crowd_Standing";
    auto param = [&](const char* name, engine::AnimatorParameterType type, float f, bool b) {
        engine::AnimatorParameter p;
        p.name = name;
        p.type = type;
        p.defaultFloat = f;
        p.defaultBool = b;
        c->parameters.push_back(p);
    };
    param(CrowdPerson::kIsSitting, engine::AnimatorParameterType::Bool, 0.0f, sitting);
    param(CrowdPerson::kSpeed, engine::AnimatorParameterType::Float, 1.0f, false);
    param(CrowdPerson::kExpIdx, engine::AnimatorParameterType::Float, 0.0f, false);
    param(CrowdPerson::kExcitement, engine::AnimatorParameterType::Float, 0.0f, false);

    const char* excitement = CrowdPerson::kExcitement;
    const AnimatorCondition cheer = Above(excitement, kCheerFrom);
    const AnimatorCondition clap = Above(excitement, kClapFrom);
    const AnimatorCondition calm = Below(excitement, kClapFrom);
    const AnimatorCondition seated{AnimatorConditionMode::If, CrowdPerson::kIsSitting, 0.0f};
    const AnimatorCondition onFeet{AnimatorConditionMode::IfNot, CrowdPerson::kIsSitting, 0.0f};

    engine::AnimatorLayer body;
    body.name = "Body";
    body.defaultState = sitting ? kSitIdle : kStandIdle;
    AnimatorState sitIdle = State(kSitIdle, 3.0f, SitIdleClip());
    // The reactions have no exit time, so a swell breaks into the idle loop at once instead of
    // waiting for its end.
    sitIdle.transitions = {To(kCheer, {cheer}), To(kSitClap, {clap}), To(kStandIdle, {onFeet})};
    AnimatorState sitClap = State(kSitClap, 0.42f, SitClapClip());
    // Settling takes both a calm level and five finished loops. The cheer has no such wait, so a
    // swell that is still rising can lift a clap into a cheer.
    sitClap.transitions = {To(kCheer, {cheer}), To(kSitIdle, {calm}, kClapLoops)};
    AnimatorState standIdle = State(kStandIdle, 2.2f, StandIdleClip());
    standIdle.transitions = {To(kCheer, {cheer}), To(kStandClap, {clap}), To(kSitIdle, {seated})};
    AnimatorState standClap = State(kStandClap, 0.4f, StandClapClip());
    standClap.transitions = {To(kCheer, {cheer}), To(kStandIdle, {calm}, kClapLoops)};
    AnimatorState cheerState = State(kCheer, 0.62f, CheerClip());
    // Cheering is one state for both kinds of people, so the sitting flag picks the way back. The
    // two conditions exclude each other, which leaves one exit at a time.
    cheerState.transitions = {To(kSitIdle, {calm, seated}, kCheerLoops), To(kStandIdle, {calm, onFeet}, kCheerLoops)};
    body.states = {sitIdle, sitClap, standIdle, standClap, cheerState};
    // Added first, which makes it layer 0. BuildPerson relies on body being 0 and gesture 1.
    c->layers.push_back(body);

    // Gestures override the head (and for a wave the right arm) while the body layer goes on below.
    const char* expIdx = CrowdPerson::kExpIdx;
    engine::AnimatorLayer gesture;
    gesture.name = kGestureLayer;
    gesture.defaultWeight = 1.0f;
    AnimatorState still = State(kCalm, 2.5f, nullptr);
    // The gesture index is a whole number and the bounds lie halfway between: 1 nods, 2 looks
    // around, 3 waves. With 0 none of them matches and the person stays still. The exit time of 1
    // puts one calm loop, 2.5 s at speed 1, before each gesture.
    still.transitions = {To(kNod, {Above(expIdx, 0.5f), Below(expIdx, 1.5f), calm}, 1.0f),
                         To(kLook, {Above(expIdx, 1.5f), Below(expIdx, 2.5f), calm}, 1.0f),
                         To(kWave, {Above(expIdx, 2.5f), calm}, 1.0f)};
    AnimatorState nod = State(kNod, 1.3f, NodClip());
    // A clap-level swell cuts the gesture short so that it does not cover the applause. Otherwise
    // it ends by itself after two loops, about 2.6 s at speed 1.
    nod.transitions = {To(kCalm, {clap}), To(kCalm, {}, kGestureLoops)};
    AnimatorState look = State(kLook, 3.2f, LookClip());
    look.transitions = {To(kCalm, {clap}), To(kCalm, {}, 1.0f)};
    AnimatorState wave = State(kWave, 0.7f, WaveClip());
    // A wave loop is short, so four of them run, 2.8 s at speed 1, close to the length of the
    // other gestures.
    wave.transitions = {To(kCalm, {clap}), To(kCalm, {}, kGestureLoops * 2.0f)};
    gesture.states = {still, nod, look, wave};
    c->layers.push_back(gesture);
    return c;
}

}  // namespace

// Sums the chain up to the root, so the result is in the person's unscaled space and not relative
// to the parent bone.
engine::Vector3 PersonBoneRest(int bone) { return RestOf(bone); }
// The index must lie between 0 and kPersonBoneCount - 1; it is not checked.
const char* PersonBoneName(int bone) { return kRig[static_cast<size_t>(bone)].name; }

std::shared_ptr<const engine::AnimatorController> SittingController() {
    // Built on the first call and handed to every later caller, so a whole stand uses one sitting
    // controller.
    static const auto controller = MakeController(true);
    return controller;
}

std::shared_ptr<const engine::AnimatorController> StandingController() {
    static const auto controller = MakeController(false);
    return controller;
}

const PeopleLooks& SharedPeopleLooks() {
    // These meshes and materials are shared by everyone built here. Recolouring one material
    // recolours every person wearing it.
    static const PeopleLooks looks = MakeLooks();
    return looks;
}

// All choices come from the caller's generator, so the same starting state gives the same person.
// An added, removed or moved draw changes everything drawn after it, including the next people
// built from that generator.
CrowdPerson* BuildPerson(engine::Transform* parent, bool sitting, engine::RandomSource& rng) {
    const PeopleLooks& looks = SharedPeopleLooks();
    const bool girl = rng.Range(0, 2) == 1;
    engine::GameObject* root = engine::GameObject::Create(girl ? "Girl" : "Boy", parent);
    // A little spread in size, so rows do not look stamped out.
    root->transform().SetLocalScale(Vector3(rng.Range(0.92f, 1.06f)));

    std::array<engine::Transform*, kPersonBoneCount> bones{};
    for (size_t i = 0; i < kRig.size(); ++i) {
        engine::Transform* up = kRig[i].parent < 0 ? &root->transform() : bones[static_cast<size_t>(kRig[i].parent)];
        engine::GameObject* bone = engine::GameObject::Create(kRig[i].name, up);
        // Position alone, with no rotation, to agree with RestOf and the bind poses made from it.
        // Otherwise the mesh would already be bent at rest.
        bone->transform().SetLocalPosition(kRig[i].local);
        bones[i] = &bone->transform();
    }

    auto* person = root->AddComponent<CrowdPerson>();
    engine::GameObject* bodyGo = engine::GameObject::Create("Body", &root->transform());
    auto* body = bodyGo->AddComponent<engine::SkinnedMeshRenderer>();
    // One number stands for a skin and trouser pair. Look 7 is skin 1 with trousers 2, since 7 = 1
    // x 5 + 2, and has the light shoes.
    const auto look = static_cast<size_t>(rng.Range(0, static_cast<int>(looks.bodies.size())));
    body->sharedMesh = looks.bodies[look];
    // Same index as the full mesh, so nobody changes clothes when the distance swaps one for the
    // other.
    body->lodMesh = looks.coarseBodies[look];
    body->lodDistance = kPersonLodDistance;
    body->SetBones(std::vector<engine::Transform*>(bones.begin(), bones.end()));
    body->SetRootBone(bones[Hips]);
    const auto& shirts = girl ? looks.girlBodies : looks.boyBodies;
    // The order follows the submeshes: the shirt for slot 0, the shared white material for slot 1.
    body->SetSharedMaterials({shirts[static_cast<size_t>(rng.Range(0, static_cast<int>(shirts.size())))], looks.skin});
    person->meshRendererBody = body;

    const engine::MaterialPtr& hairColour = looks.hairs[static_cast<size_t>(rng.Range(0, static_cast<int>(looks.hairs.size())))];
    const auto& styles = girl ? looks.girlHairs : looks.boyHairs;
    const int shown = rng.Range(0, static_cast<int>(styles.size()));
    // Creates an object for every style and shows one at most per call. Hair for both sexes is
    // made and listed on the person, because CrowdManager::Start draws the sex anew and passes it
    // to SetAvatarLook.
    auto addHairs = [&](const std::vector<engine::MeshPtr>& meshes, const std::vector<engine::MeshPtr>& coarse,
                        const char* prefix, bool mine, std::vector<engine::Ref<engine::SkinnedMeshRenderer>>& into) {
        for (size_t i = 0; i < meshes.size(); ++i) {
            engine::GameObject* go = engine::GameObject::Create(prefix + std::to_string(i), &root->transform());
            auto* hair = go->AddComponent<engine::SkinnedMeshRenderer>();
            hair->sharedMesh = meshes[i];
            hair->lodMesh = coarse[i];
            hair->lodDistance = kPersonLodDistance;
            hair->SetBones({bones[Head]});
            hair->SetRootBone(bones[Head]);
            hair->SetSharedMaterial(hairColour);
            // `mine` is false for the other sex's set, which hides all of it even where the index
            // matches.
            go->SetActive(mine && static_cast<int>(i) == shown);
            into.push_back(hair);
        }
    };
    addHairs(looks.boyHairs, looks.coarseBoyHairs, "HairBoy", !girl, person->smrBoyHairs);
    addHairs(looks.girlHairs, looks.coarseGirlHairs, "HairGirl", girl, person->smrGirlHairs);

    auto* anim = root->AddComponent<engine::Animator>();
    anim->SetController(sitting ? SittingController() : StandingController());
    anim->poseFadeSeconds = 0.2f;
    person->anim = anim;
    person->SetSpeed(rng.Range(0.8f, 1.25f));
    // Most people keep still or nod; a few look around or wave.
    static constexpr std::array<int, 10> kGestures{0, 0, 0, 1, 1, 1, 2, 2, 3, 3};
    // Of the ten entries three are 0, three are 1, two are 2 and two are 3, so about 30% keep
    // still, 30% nod, 20% look around and 20% wave.
    person->SetExpIdx(static_cast<float>(kGestures[static_cast<size_t>(rng.Range(0, static_cast<int>(kGestures.size())))]));
    // Copies the name of the default idle state, so the same code serves sitting and standing
    // people.
    const std::string idle(anim->GetCurrentAnimatorStateInfo(0).name);
    // Enters the idle loop at a random point; otherwise people built together would sway together.
    anim->Play(idle, 0, rng.Value());
    // Spreads out the first gestures too: someone starting at 0.6 of the calm loop has 0.4 x 2.5 s
    // = 1 s left at speed 1.
    anim->Play(kCalm, 1, rng.Value());
    return person;
}

}  // namespace CrowdTemplates
