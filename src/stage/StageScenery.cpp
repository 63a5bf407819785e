/*
 * Dresses a track loop with rails, grandstands, bunting and the scenery of one style. Builder
 * samples the curve, and its placing methods hand pieces to Put, which merges them into one Batch
 * per ground cell and material; Run emits the batches as renderers at the end. The stands are the
 * exception, being built as objects of their own. Stands has to run before the style methods,
 * because it records the spots that Clear keeps free. Variation comes from Hash01, so the same
 * curve and look give the same layout.
 */
#include "stage/StageScenery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/spline/Spline.h"
#include "stage/StageTemplates.h"
#include "stage/crowd/CrowdTemplates.h"

namespace StageScenery {

using engine::Color;
using engine::GameObject;
using engine::Matrix4;
using engine::Vector3;

namespace {

// Grandstands: rows by seats, seat spacing, gap from the track edge, spacing between two stands, and the
// stretch kept clear of other scenery around each.
constexpr int kStandRows = 5;
// With 22 seats at 0.8 a row measures 16.8 from first seat to last, and its roof 19.8, which
// leaves about 10 between neighbouring roofs at a spacing of 30.
constexpr int kStandColumns = 22;
// Serves as the depth of a row as well when the roof is sized.
constexpr float kStandSeat = 0.8f;
constexpr float kStandGap = 3.5f;
constexpr float kStandSpacing = 30.0f;
// Measured from a spot 4 units behind the front row, not from the stand's edge.
constexpr float kStandClearance = 16.0f;
// Nothing but rails stands closer to the centre line of any part of the loop than this.
constexpr float kKeepClear = StageTemplates::kTrackHalfWidth + 2.5f;
// Less than kKeepClear, so rails and their posts are placed without asking Clear.
constexpr float kRailOffset = StageTemplates::kTrackHalfWidth + 0.4f;
// Side of the square ground cells scenery is merged by.
constexpr float kCellSize = 60.0f;
// Rails are swept in pieces of this length, each merged into the cell where it starts.
constexpr float kRailPiece = 30.0f;

// Layout variation that is the same on every run and takes nothing from the game's random numbers.
float Hash01(int i, int salt) {
    // The index picks the item and the salt picks an independent series for it, so one item can
    // draw its size, offset and angle without them moving together. The unsigned products wrap
    // around by design of the type, which the mixing relies on.
    uint32_t h = static_cast<uint32_t>(i) * 0x9E3779B1u ^ static_cast<uint32_t>(salt) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The low 24 bits fit a float exactly, so the result lies in 0 up to but not including 1 and
    // cannot round up to 1.
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0x1000000u);
}

// Alpha is kept. A factor above 1 lightens, and nothing here clamps a channel that passes 1.
Color Shade(const Color& c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); }

// The piece is scaled first, then turned about y, then moved, so the scale runs along the piece's
// own axes and a turned box is not skewed.
Matrix4 At(const Vector3& p, float yawDeg = 0.0f, const Vector3& scale = Vector3(1.0f)) {
    Matrix4 m = glm::translate(Matrix4(1.0f), p);
    m = m * glm::mat4_cast(engine::QuaternionEuler({0.0f, yawDeg, 0.0f}));
    return glm::scale(m, scale);
}

// Geometry of one material merged into a single vertex-coloured mesh.
class Batch {
public:
    void Add(const engine::Mesh& piece, const Matrix4& m, const Color& color) { m_mesh->Append(piece, m, color); }
    bool empty() const { return m_mesh->indices.empty(); }
    // The merged mesh under `parent` with `material`; nothing when empty.
    void Emit(const char* name, engine::Transform& parent, int layer, engine::MaterialPtr material) {
        if (empty()) return;
        m_mesh->name = name;
        m_mesh->submeshes.clear();  // one material for every piece
        m_mesh->MarkChanged();
        GameObject* go = GameObject::Create(name, &parent);
        go->SetLayer(layer);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->mesh = m_mesh;
        r->SetSharedMaterial(std::move(material));
        r->isStatic = true;
    }

private:
    // Emit gives this same mesh to the renderer rather than a copy, so the pieces have to be added
    // before it is called.
    engine::MeshPtr m_mesh = std::make_shared<engine::Mesh>();
};

// The pieces scenery is made of, built once per loop.
struct Pieces {
    // The pieces measure about 1 in each direction, so the scale passed to At is the finished size
    // in units and a piece centred at half its height stands on the ground.
    engine::MeshPtr box = engine::CreateBox(Vector3(1.0f));
    engine::MeshPtr trunk = engine::CreateCylinder(0.5f, 1.0f, 5, false);
    engine::MeshPtr ball = engine::CreateSphere(0.5f, 7, 5);
    engine::MeshPtr lump = engine::CreateSphere(0.5f, 6, 4);
    engine::MeshPtr cone = engine::CreateCone(0.5f, 1.0f, 7, false);
    engine::MeshPtr drum = engine::CreateCylinder(0.5f, 1.0f, 10, true);
    engine::MeshPtr prism = engine::CreateCylinder(0.5f, 1.0f, 3, true);
    engine::MeshPtr pole = engine::CreateCylinder(0.5f, 1.0f, 4, false);
    // Four sides on a radius of 0.7 make a square about 0.99 wide (0.7 x 1.414), so a post's scale
    // is its real width; the pole's radius of 0.5 gives about 0.71.
    engine::MeshPtr post = engine::CreateCylinder(0.7f, 1.0f, 4, false);
    engine::MeshPtr quad = engine::CreatePlane(1.0f, 1.0f);
};

class Builder {
public:
    // Keeps references to the curve and the look, so both have to outlive the builder.
    Builder(GameObject& root, const engine::SplineCurve& curve, const Look& look)
        : m_curve(curve), m_look(look), m_length(curve.Length()) {
        m_layer = engine::LayerMask::NameToLayer(StageTemplates::kSceneryLayerName);
        m_scenery = GameObject::Create("Scenery", &root.transform());
        m_scenery->SetLayer(m_layer);
        // Clear and the centroid work on these samples, one per 3 units of track, instead of the
        // curve itself. A coarser step would let things slip in closer between two samples.
        for (float d = 0.0f; d < m_length; d += 3.0f) m_track.push_back(curve.EvaluateByDistance(d).position);
        Vector3 c(0.0f);
        for (const Vector3& p : m_track) c += p;
        // The average of the samples stands for the loop's middle. The lower bound of 1 avoids a
        // division by zero on a curve without length.
        m_centroid = c / static_cast<float>(std::max<size_t>(1, m_track.size()));
        for (const Look::Stands& group : look.stands) {
            // Stands of a group are spread evenly about its centre: three lie at -30, 0 and +30
            // from it, two at -15 and +15.
            float centre = curve.TFToDistance(group.tf);
            for (int k = 0; k < group.count; ++k)
                m_standDistances.push_back(centre + (static_cast<float>(k) - 0.5f * static_cast<float>(group.count - 1)) * kStandSpacing);
        }
    }

    // Stands comes before the style methods because Clear reads the spots it records. The cells
    // are emitted last, once nothing more will be added to them.
    void Run() {
        Rails();
        Stands();
        switch (m_look.style) {
            case Style::Meadow: Meadow(); break;
            case Style::Farm: Farm(); break;
            case Style::Forest: Forest(false); break;
            case Style::AutumnForest: Forest(true); break;
            case Style::Canyon: Canyon(); break;
            case Style::Snow: Snow(); break;
            case Style::Stadium: Stadium(); break;
        }
        Bunting();
        Transform& t = m_scenery->transform();
        // Two materials serve all the batches, since colours are carried by the vertices. Lamps
        // are unlit, so dim night lighting does not darken them.
        auto solid = Material("Scenery", engine::ShaderKind::Lit);
        auto glow = Material("SceneryLamps", engine::ShaderKind::Unlit);
        for (auto& [cell, batch] : m_cells) {
            std::string name = "Cell_" + std::to_string(cell.first.first) + "_" + std::to_string(cell.first.second);
            if (cell.second)
                batch.Emit((name + "_Lamps").c_str(), t, m_layer, glow);
            else
                batch.Emit(name.c_str(), t, m_layer, solid);
        }
    }

private:
    using Transform = engine::Transform;

    struct Frame {
        Vector3 position, tangent, right;
        float outside;  // +1 when `right` points away from the loop's middle
    };

    // The tangent is flattened before use, so `right` is horizontal and things beside a slope stay
    // upright. Heading along +z, `right` is +x. `outside` is the sign that turns `right` away from
    // the centroid, so `right * outside` leads out of the loop and its negative into the infield.
    Frame At_(float d) const {
        engine::SplineSample s = m_curve.EvaluateByDistance(d);
        Frame f;
        f.position = s.position;
        f.tangent = glm::normalize(Vector3(s.tangent.x, 0.0f, s.tangent.z));
        f.right = glm::normalize(glm::cross(Vector3(0, 1, 0), f.tangent));
        f.outside = glm::dot(f.right, s.position - m_centroid) >= 0.0f ? 1.0f : -1.0f;
        return f;
    }

    static engine::MaterialPtr Material(const char* name, engine::ShaderKind kind) {
        auto m = std::make_shared<engine::Material>(name, kind);
        // White leaves the vertex colours of the merged pieces as they are.
        m->SetColor(Color::White());
        return m;
    }

    // A piece goes into the merged mesh of the ground cell its origin is in, so the renderer can leave out
    // the cells the camera does not see.
    void Put(const engine::Mesh& piece, const Matrix4& m, const Color& color, bool glow = false) {
        // The fourth column of the matrix is its translation. Rounding down matters left of zero:
        // x = -10 belongs to cell -1, while a plain cast would give 0 and join the cells on both
        // sides of the origin.
        const Vector3 origin(m[3]);
        std::pair<int, int> cell{static_cast<int>(std::floor(origin.x / kCellSize)), static_cast<int>(std::floor(origin.z / kCellSize))};
        // The glow flag is part of the key because lamps need another material, and a batch can
        // have just one. A cell's batch is made on first use.
        m_cells[{cell, glow}].Add(piece, m, color);
    }

    // Far enough from every stretch of the loop (bends fold the loop back on itself) and off the stands.
    bool Clear(const Vector3& p, float margin = 0.0f) const {
        // A negative margin lets low things stand nearer than usual, as the stadium hedges do.
        // Distances are taken on the ground plane, so height differences do not count.
        const float keep = kKeepClear + margin;
        for (const Vector3& t : m_track) {
            float dx = t.x - p.x, dz = t.z - p.z;
            if (dx * dx + dz * dz < keep * keep) return false;
        }
        // Empty until Stands has run; before that, nothing is kept off the stands.
        for (const Vector3& s : m_standSpots)
            if (glm::length(Vector3(s.x - p.x, 0.0f, s.z - p.z)) < kStandClearance) return false;
        return true;
    }

    // A point `out` units from the centre line on `side`, at distance d.
    Vector3 Beside(float d, float side, float out) const {
        Frame f = At_(d);
        return f.position + f.right * (side * out);
    }

    void Rails() {
        // Posts every 4 units on both sides; the rail itself is a strip swept along the loop.
        const bool wooden = m_look.style == Style::Farm;
        std::vector<float> heights = wooden ? std::vector<float>{1.0f, 0.55f} : std::vector<float>{1.0f};
        // A loop of 100 gives pieces 0 to 30, 30 to 60, 60 to 90 and a last one of 90 to 100, cut
        // at the loop's length.
        for (float start = 0.0f; start < m_length; start += kRailPiece) {
            // The piece's mesh is in loop space; its cell is where it starts.
            Matrix4 cellOf = glm::translate(Matrix4(1.0f), m_curve.EvaluateByDistance(start).position);
            // Put chooses the cell from the matrix's translation, and a swept strip has none. Its
            // vertices are therefore moved back by the start point, and the matrix moves them
            // forward again: the strip stays where it was but is filed under the right cell.
            Matrix4 back = glm::inverse(cellOf);
            for (float side : {-1.0f, 1.0f})
                for (float h : heights) {
                    engine::RibbonSettings rail;
                    rail.startDistance = start;
                    rail.endDistance = std::min(m_length, start + kRailPiece);
                    rail.width = wooden ? 0.16f : 0.12f;
                    rail.segmentLength = 2.0f;
                    rail.lateralOffset = side * kRailOffset;
                    rail.heightOffset = h;
                    engine::MeshPtr piece = engine::CreateRibbon(m_curve, rail);
                    for (Vector3& v : piece->positions) v = Vector3(back * engine::Vector4(v, 1.0f));
                    Put(*piece, cellOf, m_look.rail);
                }
        }
        const Color post = wooden ? Shade(m_look.rail, 0.8f) : m_look.rail;
        // Posts stand 5 units apart. They are 1 high and centred at 0.5, so their tops meet the
        // upper rail at height 1.
        for (float d = 0.0f; d < m_length; d += 5.0f)
            for (float side : {-1.0f, 1.0f})
                Put(*m_pieces.post, At(Beside(d, side, kRailOffset) + Vector3(0, 0.5f, 0), 0.0f, {0.12f, 1.0f, 0.12f}), post);
    }

    void Stands() {
        for (size_t k = 0; k < m_standDistances.size(); ++k) {
            Frame f = At_(m_standDistances[k]);
            Vector3 away = f.right * f.outside;
            Vector3 front = f.position + away * (StageTemplates::kTrackHalfWidth + kStandGap);
            // Recorded before the stand is built, so the place is kept clear even when BuildStand
            // returns nothing. Five rows of 0.8 are 4 deep, which puts the spot at the back of the
            // seats.
            m_standSpots.push_back(front + away * 4.0f);
            GameObject* stand = CrowdTemplates::BuildStand(*m_scenery, kStandRows, kStandColumns, kStandSeat);
            if (!stand) continue;
            // Spectators look along the stand's local -z, so local +z points away from the track.
            stand->transform().SetLocalRotation(engine::LookRotation(away, {0, 1, 0}));
            float halfWidth = 0.5f * static_cast<float>(kStandColumns - 1) * kStandSeat;
            // With `away` along +z this is -x, while the stand's own +x is world +x. Starting at
            // half the row's width, 8.4, on this side and running along +x therefore centres the
            // seats on the chosen distance.
            Vector3 along = glm::cross(away, Vector3(0, 1, 0));
            // The stand's origin is the end of its front row on the spectators' right; its seats run along its +x.
            stand->transform().SetLocalPosition(front + along * halfWidth);
            Roof(front, away, along, halfWidth + 1.2f, static_cast<int>(k));
        }
    }

    // A roof on posts over a stand: it starts above the front row and rises over the back rows.
    void Roof(const Vector3& front, const Vector3& away, const Vector3& along, float halfWidth, int k) {
        // Five rows of 0.8 plus 1.5 make 5.5. The posts start 0.6 before the front row, so the
        // rear ones stand at 4.9.
        const float depth = static_cast<float>(kStandRows) * kStandSeat + 1.5f;
        const float frontHeight = static_cast<float>(kStandRows) * CrowdTemplates::kTierRise + 3.2f;
        // The angle about y that turns a piece's local z toward `away`, so its x runs along the
        // stand.
        const float yaw = engine::Mathf::Rad2Deg * std::atan2(away.x, away.z);
        const Color steel(0.85f, 0.86f, 0.9f);
        const Color canopy = m_look.style == Style::Stadium ? (k % 2 == 0 ? Color(0.16f, 0.38f, 0.22f) : Color(0.62f, 0.12f, 0.14f))
                                                            : Color(0.9f, 0.32f, 0.22f);
        for (float s : {-1.0f, 1.0f})
            for (float z : {0.0f, depth}) {
                Vector3 p = front + along * (s * halfWidth) + away * (z - 0.6f);
                // The roof climbs 0.25 per unit of depth, which makes the rear posts 1.375 taller
                // than the front ones. The plate below uses the same slope; change both together
                // or the posts part from the roof.
                float h = frontHeight + z * 0.25f;
                Put(*m_pieces.box, At(p + Vector3(0, h * 0.5f, 0), yaw, {0.18f, h, 0.18f}), steel);
            }
        // Halfway back the slope has risen by depth x 0.125, and another 0.1 is half the plate's
        // thickness, so its underside rests on the posts.
        Vector3 mid = front + away * (depth * 0.5f - 0.6f) + Vector3(0, frontHeight + depth * 0.125f + 0.1f, 0);
        // The pitch is negative because a positive turn about x would lower the +z end, and the
        // rear has to rise. The scale comes on the right of this matrix, so the box is sized
        // before it is tilted and keeps its right angles.
        Matrix4 plate = At(mid, yaw) * glm::mat4_cast(engine::QuaternionEuler({-std::atan(0.25f) * engine::Mathf::Rad2Deg, 0, 0}));
        Put(*m_pieces.box, glm::scale(plate, Vector3(2.0f * halfWidth + 0.6f, 0.2f, depth + 1.0f)), canopy);
        // A white trim along the front edge reads as the roof's face from the track.
        Put(*m_pieces.box, At(front + away * -1.1f + Vector3(0, frontHeight - 0.1f, 0), yaw, {2.0f * halfWidth + 0.6f, 0.5f, 0.12f}),
                    Color(0.97f, 0.97f, 0.95f));
    }

    // Strings of small flags over the stretch in front of the stands.
    void Bunting() {
        const Color colors[] = {Color(0.95f, 0.25f, 0.25f), Color(1.0f, 0.85f, 0.2f), Color(0.25f, 0.55f, 0.95f), Color(0.3f, 0.8f, 0.4f)};
        for (size_t k = 0; k < m_standDistances.size(); ++k) {
            float centre = m_standDistances[k];
            for (float side : {-1.0f, 1.0f}) {
                // Restarts for each side, so poles facing each other across the track carry the
                // same colour.
                int n = 0;
                // Five poles per side, at -14, -7, 0, 7 and 14 from the stand's centre.
                for (float d = centre - 14.0f; d <= centre + 14.0f; d += 7.0f) {
                    Frame f = At_(d);
                    Vector3 base = f.position + f.right * (side * (kRailOffset + 0.8f));
                    Put(*m_pieces.pole, At(base + Vector3(0, 2.0f, 0), 0, {0.1f, 4.0f, 0.1f}), Color(0.9f, 0.9f, 0.9f));
                    float yaw = engine::Mathf::Rad2Deg * std::atan2(f.tangent.x, f.tangent.z);
                    // The flag is 0.9 long and centred 0.45 along the tangent, so one edge touches
                    // the pole. Its top at 3.85 stays below the pole's 4.
                    Vector3 flag = base + f.tangent * 0.45f + Vector3(0, 3.55f, 0);
                    // Adding the stand's number starts each stand one colour further on than the
                    // one before.
                    Put(*m_pieces.box, At(flag, yaw, {0.04f, 0.6f, 0.9f}), colors[(static_cast<size_t>(n++) + k) % 4]);
                }
            }
        }
    }

    // Rows of things beside the loop: every `spacing` units on both sides, `out` units past the rail,
    // skipping spots that would crowd the track or the stands; `place` adds one at a point.
    template <class Place>
    void Along(float spacing, float outMin, float outMax, int salt, float chance, Place place) {
        int i = 0;
        for (float d = 0.0f; d < m_length; d += spacing, ++i) {
            for (float side : {-1.0f, 1.0f}) {
                // A number of its own for each spot: step 3 gives 6 on the left and 7 on the
                // right. The callers also use it to choose colours and sizes.
                int key = i * 2 + (side > 0 ? 1 : 0);
                // The hash is spread over 0 to 1, so a chance of 0.75 keeps about three spots in
                // four. This method takes salt, salt + 1 and salt + 2, so the salts of two calls
                // should lie at least 3 apart or their patterns will match.
                if (Hash01(key, salt) > chance) continue;
                float out = kRailOffset + outMin + (outMax - outMin) * Hash01(key, salt + 1);
                // Shifts the spot by at most half a spacing either way, which breaks up the even
                // rhythm while neighbours keep their order.
                float dd = d + spacing * (Hash01(key, salt + 2) - 0.5f);
                Vector3 p = Beside(dd, side, out);
                // Clear also measures against the spot's own stretch. With an outMin of 1.2 the
                // margin is 0.6, so beside a straight a spot needs about 2.7 units past the rail
                // to stay, whatever the hash chose.
                if (!Clear(p, outMin * 0.5f)) continue;
                place(p, key);
            }
        }
    }

    // At size 1 the trunk reaches from 0 to 1.6 and the crown from 1.25 to 3.75, so the two
    // overlap and no gap shows at any size.
    void RoundTree(const Vector3& p, float size, const Color& crown) {
        Put(*m_pieces.trunk, At(p + Vector3(0, 0.8f * size, 0), 0, {0.45f * size, 1.6f * size, 0.45f * size}), Color(0.45f, 0.3f, 0.18f));
        Put(*m_pieces.ball, At(p + Vector3(0, 2.5f * size, 0), 0, Vector3(2.8f * size, 2.5f * size, 2.8f * size)), crown);
    }

    void Conifer(const Vector3& p, float size, const Color& green, bool snow) {
        Put(*m_pieces.trunk, At(p + Vector3(0, 0.5f * size, 0), 0, {0.35f * size, 1.0f * size, 0.35f * size}), Color(0.4f, 0.27f, 0.16f));
        Put(*m_pieces.cone, At(p + Vector3(0, 2.2f * size, 0), 0, Vector3(3.0f * size, 3.0f * size, 3.0f * size)), green);
        // The narrower upper cone is white on snowy trees; otherwise it is a slightly lighter
        // green, which sets it off from the lower one.
        Put(*m_pieces.cone, At(p + Vector3(0, 3.9f * size, 0), 0, Vector3(2.1f * size, 2.4f * size, 2.1f * size)),
                    snow ? Color(0.96f, 0.97f, 1.0f) : Shade(green, 1.12f));
    }

    void Meadow() {
        const Color crowns[] = {Color(0.2f, 0.5f, 0.2f), Color(0.28f, 0.58f, 0.22f), Color(0.22f, 0.45f, 0.26f)};
        // Trees keep at least 7 units from the rail; the bushes below fill the strip nearer to it.
        // The separate salts keep the two patterns from lining up.
        Along(13.0f, 7.0f, 18.0f, 11, 0.75f, [&](const Vector3& p, int key) {
            RoundTree(p, 0.8f + 0.5f * Hash01(key, 3), crowns[key % 3]);
        });
        Along(9.0f, 1.2f, 5.0f, 21, 0.55f, [&](const Vector3& p, int key) {
            float s = 0.7f + 0.6f * Hash01(key, 4);
            // A lump 0.9 high centred at 0.25 has its lowest 0.2 in the ground, so no gap shows
            // beneath its curved underside.
            Put(*m_pieces.lump, At(p + Vector3(0, 0.25f * s, 0), 0, {1.6f * s, 0.9f * s, 1.4f * s}), Shade(m_look.grass, 0.7f));
        });
        Flowers(5.0f, 0.9f);
    }

    // Patches of small bright flowers in the grass just past the rails.
    void Flowers(float spacing, float chance) {
        const Color petals[] = {Color(1.0f, 0.95f, 0.4f), Color(1.0f, 1.0f, 1.0f), Color(0.98f, 0.55f, 0.7f), Color(0.75f, 0.55f, 0.95f)};
        Along(spacing, 0.8f, 3.5f, 31, chance, [&](const Vector3& p, int key) {
            for (int j = 0; j < 8; ++j) {
                // Eight flowers scatter within 1.1 units of the spot along x and z. Multiplying
                // the key by 9 leaves room for j from 0 to 7, so patches share no hash inputs. The
                // lift of 0.03 keeps the flat quads from flickering against the ground.
                Vector3 q = p + Vector3(2.2f * (Hash01(key * 9 + j, 5) - 0.5f), 0.03f, 2.2f * (Hash01(key * 9 + j, 6) - 0.5f));
                Put(*m_pieces.quad, At(q, 45.0f * static_cast<float>(j), {0.38f, 1.0f, 0.38f}), petals[(key + j) % 4]);
            }
        });
    }

    void Farm() {
        // An orchard: small round trees in loose rows.
        Along(14.0f, 9.0f, 14.0f, 41, 0.75f, [&](const Vector3& p, int key) {
            RoundTree(p, 0.65f + 0.2f * Hash01(key, 3), key % 4 == 0 ? Color(0.35f, 0.55f, 0.2f) : Color(0.26f, 0.5f, 0.2f));
        });
        // Hay bales lying in the fields, in twos and threes.
        Along(26.0f, 3.0f, 8.0f, 51, 0.7f, [&](const Vector3& p, int key) {
            // The key's parity is its side of the track, so bales lie in twos on the left and in
            // threes on the right.
            int n = 2 + key % 2;
            for (int j = 0; j < n; ++j) {
                Vector3 q = p + Vector3(1.5f * static_cast<float>(j), 0.6f, 0.4f * Hash01(key + j, 7));
                // The quarter turn about z lays the drum on its side. Its diameter of 1.2 and
                // centre height of 0.6 rest it on the ground.
                Matrix4 m = At(q, 90.0f * Hash01(key, 8)) * glm::mat4_cast(engine::QuaternionEuler({0, 0, 90}));
                Put(*m_pieces.drum, glm::scale(m, Vector3(1.2f, 1.3f, 1.2f)), Color(0.93f, 0.8f, 0.42f));
            }
        });
        // A red barn and a silo beyond the orchard, a few times round the loop.
        for (int k = 0; k < 3; ++k) {
            float d = m_length * (0.18f + 0.3f * static_cast<float>(k));
            Frame f = At_(d);
            Vector3 p = f.position + f.right * (f.outside * (kRailOffset + 24.0f));
            // Clear tests a single point, so the margin of 8 makes up for the size of the barn,
            // whose corners lie about 6 from its centre.
            if (!Clear(p, 8.0f)) continue;
            float yaw = engine::Mathf::Rad2Deg * std::atan2(f.tangent.x, f.tangent.z);
            Put(*m_pieces.box, At(p + Vector3(0, 2.5f, 0), yaw, {7.0f, 5.0f, 10.0f}), Color(0.72f, 0.16f, 0.13f));
            // Tips the prism's long axis from y to the barn's length, so the ridge runs along the
            // building. The scale of 10.4 along that axis overhangs the 10-unit walls by 0.2 at
            // each end.
            Matrix4 roof = At(p + Vector3(0, 6.3f, 0), yaw) * glm::mat4_cast(engine::QuaternionEuler({90, 0, 0}));
            Put(*m_pieces.prism, glm::scale(roof, Vector3(8.6f, 10.4f, 4.6f)), Color(0.35f, 0.3f, 0.3f));
            // The wall is 3.5 from the centre, so a panel 0.1 thick at 3.52 stands out 0.07 on the
            // side facing the track; at less than 3.45 it would vanish inside the barn.
            Put(*m_pieces.box, At(p + f.right * (-f.outside * 3.52f) + Vector3(0, 1.6f, 0), yaw, {0.1f, 3.2f, 3.0f}),
                        Color(0.95f, 0.93f, 0.88f));
            // Eight units along the track leaves a gap of 1 between the barn's end at 5 and the
            // silo's wall at 6.
            Vector3 silo = p + f.tangent * 8.0f;
            Put(*m_pieces.drum, At(silo + Vector3(0, 4.5f, 0), 0, {4.0f, 9.0f, 4.0f}), Color(0.78f, 0.8f, 0.82f));
            Put(*m_pieces.ball, At(silo + Vector3(0, 9.0f, 0), 0, {4.0f, 2.6f, 4.0f}), Color(0.55f, 0.58f, 0.62f));
        }
    }

    void Forest(bool autumn) {
        const Color greens[] = {Color(0.12f, 0.36f, 0.18f), Color(0.16f, 0.42f, 0.2f), Color(0.1f, 0.3f, 0.16f)};
        const Color leaves[] = {Color(0.9f, 0.45f, 0.12f), Color(0.8f, 0.22f, 0.12f), Color(0.95f, 0.72f, 0.2f), Color(0.55f, 0.5f, 0.18f)};
        // A wall of trees: a near row, a middle row and a far row.
        for (int row = 0; row < 3; ++row) {
            // The rows start 4, 11 and 18 units past the rail and are 5 deep, so they do not
            // overlap. Farther rows are spaced wider and hold larger trees, which still show above
            // the near ones.
            float out0 = 4.0f + 7.0f * static_cast<float>(row);
            Along(6.5f + row, out0, out0 + 5.0f, 61 + row * 7, 0.85f, [&](const Vector3& p, int key) {
                float size = 0.9f + 0.55f * Hash01(key, 9) + 0.2f * static_cast<float>(row);
                // In autumn the keys divisible by 3 stay conifers, and these take the first green,
                // since key % 3 is 0 for them.
                if (autumn && key % 3 != 0)
                    RoundTree(p, size, leaves[key % 4]);
                else
                    Conifer(p, size, greens[key % 3], false);
            });
        }
        Along(8.0f, 0.8f, 2.5f, 91, 0.5f, [&](const Vector3& p, int key) {
            float s = 0.5f + 0.4f * Hash01(key, 4);
            const Color fern = autumn ? Color(0.62f, 0.42f, 0.16f) : Color(0.2f, 0.45f, 0.18f);
            Put(*m_pieces.lump, At(p + Vector3(0, 0.2f * s, 0), 0, {1.4f * s, 0.8f * s, 1.4f * s}), fern);
        });
    }

    void Canyon() {
        const Color rocks[] = {Color(0.72f, 0.38f, 0.22f), Color(0.8f, 0.48f, 0.28f), Color(0.62f, 0.32f, 0.2f)};
        // Mesas: tall flat-topped rocks far out, banded with a lighter cap.
        Along(45.0f, 45.0f, 80.0f, 101, 0.9f, [&](const Vector3& p, int key) {
            float w = 12.0f + 14.0f * Hash01(key, 3), h = 10.0f + 16.0f * Hash01(key, 4), yaw = 90.0f * Hash01(key, 5);
            const Color c = rocks[key % 3];
            Put(*m_pieces.box, At(p + Vector3(0, h * 0.5f, 0), yaw, {w, h, w * 0.7f}), c);
            Put(*m_pieces.box, At(p + Vector3(0, h + 0.6f, 0), yaw, {w * 0.9f, 1.2f, w * 0.63f}), Shade(c, 1.18f));
            // The dark band is 4% wider than the rock, so it stands out on the sides instead of
            // being hidden within; at a width of 20 that is 0.4 each side.
            Put(*m_pieces.box, At(p + Vector3(0, h * 0.35f, 0), yaw, {w * 1.04f, 0.7f, w * 0.74f}), Shade(c, 0.82f));
        });
        // Boulders and cacti near the track.
        Along(11.0f, 2.0f, 12.0f, 111, 0.6f, [&](const Vector3& p, int key) {
            float s = 0.8f + 1.4f * Hash01(key, 3);
            Put(*m_pieces.lump, At(p + Vector3(0, 0.35f * s, 0), 60.0f * Hash01(key, 6), {1.6f * s, 1.1f * s, 1.3f * s}),
                        rocks[(key + 1) % 3]);
        });
        Along(15.0f, 3.0f, 14.0f, 121, 0.55f, [&](const Vector3& p, int key) {
            const Color cactus(0.28f, 0.55f, 0.3f);
            float h = 2.2f + 1.3f * Hash01(key, 3);
            Put(*m_pieces.drum, At(p + Vector3(0, h * 0.5f, 0), 0, {0.55f, h, 0.55f}), cactus);
            float yaw = 180.0f * Hash01(key, 4);
            for (float s : {-1.0f, 1.0f}) {
                // The arms leave the trunk at different heights, 0.55 and 0.4 of its own, on
                // opposite sides of the turned x axis.
                Matrix4 arm = At(p + Vector3(0, h * (s > 0 ? 0.55f : 0.4f), 0), yaw);
                // Moved before it is scaled in this matrix order, so the offset stays in plain
                // units. The elbow spans 0.25 to 0.95 from the axis and so begins inside the
                // trunk, whose radius is 0.275.
                Put(*m_pieces.drum, glm::scale(glm::translate(arm, Vector3(s * 0.6f, 0.0f, 0.0f)), Vector3(0.7f, 0.3f, 0.3f)), cactus);
                Put(*m_pieces.drum, glm::scale(glm::translate(arm, Vector3(s * 0.85f, 0.45f, 0.0f)), Vector3(0.35f, 1.0f, 0.35f)), cactus);
            }
        });
    }

    void Snow() {
        const Color greens[] = {Color(0.12f, 0.3f, 0.22f), Color(0.15f, 0.35f, 0.25f)};
        for (int row = 0; row < 2; ++row) {
            // Two rows, starting 6 and 15 units past the rail and 6 deep, leave the view more open
            // than the forest's three.
            float out0 = 6.0f + 9.0f * static_cast<float>(row);
            Along(9.0f + 2.0f * row, out0, out0 + 6.0f, 131 + row * 5, 0.8f, [&](const Vector3& p, int key) {
                Conifer(p, 0.9f + 0.6f * Hash01(key, 9), greens[key % 2], true);
            });
        }
        Along(10.0f, 1.0f, 5.0f, 141, 0.6f, [&](const Vector3& p, int key) {
            float s = 1.0f + 1.2f * Hash01(key, 3);
            // Centred on the ground, so the lower half is buried and the rest reads as a drift.
            Put(*m_pieces.lump, At(p, 0, {2.2f * s, 0.9f * s, 1.8f * s}), Color(0.97f, 0.98f, 1.0f));
        });
        // A snowman or two by the stands.
        for (float standAt : m_standDistances) {
            // Twenty units past a stand's centre is clear of that stand, but only 10 short of the
            // next one in its group, within its clearance. On a straight Clear therefore drops the
            // spot, and a snowman is left after the last stand of a group.
            Frame f = At_(standAt + 20.0f);
            Vector3 p = f.position + f.right * (f.outside * (kRailOffset + 3.0f));
            if (!Clear(p)) continue;
            Put(*m_pieces.ball, At(p + Vector3(0, 0.6f, 0), 0, Vector3(1.3f)), Color(0.98f, 0.98f, 1.0f));
            Put(*m_pieces.ball, At(p + Vector3(0, 1.5f, 0), 0, Vector3(0.9f)), Color(0.98f, 0.98f, 1.0f));
            Put(*m_pieces.ball, At(p + Vector3(0, 2.2f, 0), 0, Vector3(0.6f)), Color(0.98f, 0.98f, 1.0f));
            Put(*m_pieces.cone, At(p + Vector3(0, 2.2f, 0) - f.right * (f.outside * 0.4f), 0, {0.12f, 0.4f, 0.12f}), Color(1.0f, 0.5f, 0.1f));
        }
    }

    void Stadium() {
        // Clipped hedges along the outer rail and the infield, tall flags and light towers.
        for (float d = 0.0f; d < m_length; d += 6.0f) {
            Frame f = At_(d);
            float yaw = engine::Mathf::Rad2Deg * std::atan2(f.tangent.x, f.tangent.z);
            for (float side : {-1.0f, 1.0f}) {
                Vector3 p = f.position + f.right * (side * (kRailOffset + 1.6f));
                // The hedge stands 2.0 beyond the track edge, inside the usual limit of 2.5. The
                // margin of -1 lowers that to 1.5, so hedges pass on their own stretch and still
                // give way to stands and to other bends.
                if (!Clear(p, -1.0f)) continue;
                // A length of 6.05 against a step of 6 lets neighbouring hedges overlap slightly,
                // so no slits show on a straight.
                Put(*m_pieces.box, At(p + Vector3(0, 0.45f, 0), yaw, {1.0f, 0.9f, 6.05f}), Color(0.15f, 0.42f, 0.2f));
            }
        }
        // Flower beds in the infield, in the club's colours.
        const Color beds[] = {Color(0.95f, 0.3f, 0.35f), Color(1.0f, 0.85f, 0.3f), Color(0.98f, 0.98f, 0.98f)};
        int bed = 0;
        for (float d = 20.0f; d < m_length; d += 55.0f) {
            Frame f = At_(d);
            Vector3 p = f.position + f.right * (-f.outside * (kRailOffset + 9.0f));
            if (!Clear(p)) continue;
            float yaw = engine::Mathf::Rad2Deg * std::atan2(f.tangent.x, f.tangent.z);
            // The counter moves on only when a bed is placed, so skipped spots do not break the
            // order of colours.
            Put(*m_pieces.box, At(p + Vector3(0, 0.15f, 0), yaw, {5.0f, 0.3f, 16.0f}), beds[bed++ % 3]);
        }
        RoundTreesFar(Color(0.18f, 0.42f, 0.2f));
        // Light towers round the loop; their lamps glow at night.
        for (int k = 0; k < 6; ++k) {
            // Six towers at equal distances, the first a quarter of a step in: on a loop of 600
            // they stand at 25, 125 and so on up to 525.
            Frame f = At_(m_length * (static_cast<float>(k) + 0.25f) / 6.0f);
            Vector3 p = f.position + f.right * (f.outside * (kRailOffset + 14.0f));
            if (!Clear(p, 4.0f)) continue;
            float yaw = engine::Mathf::Rad2Deg * std::atan2(f.right.x, f.right.z);
            Put(*m_pieces.box, At(p + Vector3(0, 9.0f, 0), yaw, {0.6f, 18.0f, 0.6f}), Color(0.6f, 0.62f, 0.66f));
            Put(*m_pieces.box, At(p + Vector3(0, 18.5f, 0), yaw, {4.2f, 2.2f, 0.5f}), Color(0.3f, 0.32f, 0.36f));
            Color lamp = m_look.night ? Color(1.0f, 0.98f, 0.85f) : Color(0.86f, 0.88f, 0.9f);
            for (int j = 0; j < 6; ++j) {
                // Integer division and remainder arrange six lamps in two rows of three: j = 4
                // gives the upper row's middle lamp. The last term brings them 0.3 toward the
                // track, out of the head, whose front is at 0.25.
                Vector3 at = p + Vector3(0, 18.0f + 1.0f * static_cast<float>(j / 3), 0) +
                             glm::cross(Vector3(0, 1, 0), f.right) * (-1.3f + 1.3f * static_cast<float>(j % 3)) - f.right * (f.outside * 0.3f);
                // At night the lamps go to the unlit batch of their cell; by day they are ordinary
                // lit boxes in pale grey.
                Put(*m_pieces.box, At(at, yaw, {0.9f, 0.8f, 0.2f}), lamp, m_look.night);
            }
        }
        // Tall flags round the stands.
        const Color flags[] = {Color(0.9f, 0.15f, 0.2f), Color(0.15f, 0.3f, 0.8f), Color(1.0f, 0.8f, 0.15f), Color(0.98f, 0.98f, 0.98f)};
        for (size_t k = 0; k < m_standDistances.size(); ++k)
            for (int j = 0; j < 5; ++j) {
                Frame f = At_(m_standDistances[k] - 10.0f + 5.0f * static_cast<float>(j));
                // This line lies 7.5 behind the front row, past the roof's rear edge at about 5.4,
                // so the poles rise behind the stand and not through its canopy.
                Vector3 p = f.position + f.right * (f.outside * (StageTemplates::kTrackHalfWidth + kStandGap + 7.5f));
                Put(*m_pieces.pole, At(p + Vector3(0, 7.5f, 0), 0, {0.15f, 15.0f, 0.15f}), Color(0.92f, 0.92f, 0.92f));
                float yaw = engine::Mathf::Rad2Deg * std::atan2(f.tangent.x, f.tangent.z);
                Put(*m_pieces.box, At(p + f.tangent * 0.9f + Vector3(0, 14.2f, 0), yaw, {0.05f, 1.1f, 1.8f}),
                            flags[(static_cast<size_t>(j) + k) % 4]);
            }
    }

    void RoundTreesFar(const Color& crown) {
        // Starting 22 units past the rail puts these behind the hedges, beds and stands, as a
        // backdrop.
        Along(30.0f, 22.0f, 34.0f, 151, 0.8f, [&](const Vector3& p, int key) { RoundTree(p, 1.1f + 0.4f * Hash01(key, 3), crown); });
    }

    const engine::SplineCurve& m_curve;
    const Look& m_look;
    float m_length;
    int m_layer = 0;
    GameObject* m_scenery = nullptr;
    std::vector<Vector3> m_track;
    // Filled by Stands and read by Clear.
    std::vector<Vector3> m_standSpots;
    Vector3 m_centroid{0.0f};
    std::vector<float> m_standDistances;
    Pieces m_pieces;
    // Keyed by ground cell and glow flag. An ordered map makes Run create the renderers in the
    // same order each time.
    std::map<std::pair<std::pair<int, int>, bool>, Batch> m_cells;
};

}  // namespace

// The builder lasts for this one call, so the curve and look need not outlive it; the merged
// meshes live on through their renderers. Each call adds another "Scenery" object under the root.
void Build(GameObject& root, const engine::SplineCurve& curve, const Look& look) { Builder(root, curve, look).Run(); }

}  // namespace StageScenery
