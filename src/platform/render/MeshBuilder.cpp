/*
 * Turns shape parameters into indexed triangles with normals and uvs. Round shapes describe their
 * side as a profile of rings from bottom to top, which Lathe revolves, and Disc adds flat caps;
 * the box, plane and ribbon write their vertices directly. Lathe and Disc append at the mesh's
 * current vertex count, so one mesh can take several calls. Every builder returns through
 * FinishMesh, which brings bounds and version up to date with the finished geometry, even for an
 * empty ribbon.
 */
#include "platform/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>

#include "platform/spline/Spline.h"

namespace engine {

namespace {

// The last step of each builder: geometry added after it would be outside the bounds and
// unannounced to backends.
MeshPtr FinishMesh(MeshPtr mesh, const char* name) {
    mesh->name = name;
    mesh->RecalculateBounds();
    mesh->MarkChanged();
    return mesh;
}

// One ring of a surface of revolution: radius and height with the outward normal in the (radial, y) plane.
struct LatheRing {
    float radius;
    float y;
    float normalRadial;
    float normalY;
};

// Revolves rings (bottom to top) around the y axis. A ring of radius 0 is a pole: the triangles that would
// collapse there are left out.
void Lathe(Mesh& mesh, const std::vector<LatheRing>& rings, int segments) {
    const uint32_t base = static_cast<uint32_t>(mesh.positions.size());
    const int columns = segments + 1;  // the seam is doubled so u runs 0..1 without wrapping
    for (size_t k = 0; k < rings.size(); ++k) {
        const LatheRing& ring = rings[k];
        for (int s = 0; s < columns; ++s) {
            float u = static_cast<float>(s) / static_cast<float>(segments);
            float theta = u * 2.0f * Mathf::PI;
            float sx = std::sin(theta), cz = std::cos(theta);
            mesh.positions.push_back(Vector3(ring.radius * sx, ring.y, ring.radius * cz));
            // The normal comes from the ring's own pair, not from its radius, so even the vertices
            // of a pole, which all share one place, get a usable direction.
            mesh.normals.push_back(Normalized(Vector3(ring.normalRadial * sx, ring.normalY, ring.normalRadial * cz)));
            mesh.uvs.push_back(Vector2(u, static_cast<float>(k) / static_cast<float>(rings.size() - 1)));
        }
    }
    // Each band joins ring k to ring k + 1, a and b below, d and c above. At a lower pole a and b
    // coincide, so (a, b, c) has no area; at an upper pole c and d do, so (a, c, d) goes. A sphere
    // of 24 segments and 16 rings thus has 768 - 48 = 720 triangles.
    for (size_t k = 0; k + 1 < rings.size(); ++k) {
        const bool lowerPole = rings[k].radius <= 0.0f;
        const bool upperPole = rings[k + 1].radius <= 0.0f;
        for (int s = 0; s < segments; ++s) {
            uint32_t a = base + static_cast<uint32_t>(k * columns + s);
            uint32_t b = a + 1;
            uint32_t d = a + static_cast<uint32_t>(columns);
            uint32_t c = d + 1;
            if (!lowerPole) mesh.indices.insert(mesh.indices.end(), {a, b, c});
            if (!upperPole) mesh.indices.insert(mesh.indices.end(), {a, c, d});
        }
    }
}

// A triangle fan around a centre vertex. The rim gets vertices of its own instead of sharing the
// side's, because its normals point along y while the side's point outward; sharing them would
// smooth away the hard edge.
void Disc(Mesh& mesh, float radius, float y, bool facingUp, int segments) {
    const uint32_t centre = static_cast<uint32_t>(mesh.positions.size());
    const Vector3 n(0.0f, facingUp ? 1.0f : -1.0f, 0.0f);
    mesh.positions.push_back(Vector3(0.0f, y, 0.0f));
    mesh.normals.push_back(n);
    mesh.uvs.push_back(Vector2(0.5f));
    for (int s = 0; s <= segments; ++s) {
        float theta = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * Mathf::PI;
        float sx = std::sin(theta), cz = std::cos(theta);
        mesh.positions.push_back(Vector3(radius * sx, y, radius * cz));
        mesh.normals.push_back(n);
        mesh.uvs.push_back(Vector2(0.5f + 0.5f * sx, 0.5f + 0.5f * cz));
    }
    for (int s = 0; s < segments; ++s) {
        uint32_t p0 = centre + 1 + static_cast<uint32_t>(s), p1 = p0 + 1;
        // Angles run from +z towards +x, so centre, p0, p1 faces +y; the downward disc swaps the
        // last two to keep its front face outside.
        if (facingUp)
            mesh.indices.insert(mesh.indices.end(), {centre, p0, p1});
        else
            mesh.indices.insert(mesh.indices.end(), {centre, p1, p0});
    }
}

}  // namespace

MeshPtr CreateBox(const Vector3& size) {
    auto mesh = std::make_shared<Mesh>();
    const Vector3 h = size * 0.5f;
    // Per face: outward normal, then the face's right and up as seen from outside.
    struct Face {
        Vector3 n, u, v;
    };
    // For every face, cross(v, u) equals n. The corner order below relies on it to wind outward,
    // so a changed row must keep that relation.
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Face& f : faces) {
        const uint32_t base = static_cast<uint32_t>(mesh->positions.size());
        // Multiplying by h per component picks the half extent along each axis. For size (2, 4, 6)
        // the +x face has its centre at (1, 0, 0), u = (0, 0, 3) and v = (0, 2, 0), so its first
        // corner is (1, -2, -3).
        const Vector3 centre = f.n * h;
        const Vector3 u = f.u * h, v = f.v * h;
        const Vector3 corners[4] = {centre - u - v, centre - u + v, centre + u + v, centre + u - v};
        const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i) {
            // Four vertices per face, 24 in all: a corner shared between faces could hold only one
            // normal and one uv.
            mesh->positions.push_back(corners[i]);
            mesh->normals.push_back(f.n);
            mesh->uvs.push_back(uv[i]);
        }
        mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return FinishMesh(mesh, "Box");
}

MeshPtr CreatePlane(float width, float depth, int segmentsX, int segmentsZ) {
    auto mesh = std::make_shared<Mesh>();
    segmentsX = std::max(1, segmentsX);
    segmentsZ = std::max(1, segmentsZ);
    for (int i = 0; i <= segmentsX; ++i) {
        for (int j = 0; j <= segmentsZ; ++j) {
            float u = static_cast<float>(i) / static_cast<float>(segmentsX);
            float v = static_cast<float>(j) / static_cast<float>(segmentsZ);
            mesh->positions.push_back(Vector3((u - 0.5f) * width, 0.0f, (v - 0.5f) * depth));
            mesh->normals.push_back(Vector3(0, 1, 0));
            mesh->uvs.push_back(Vector2(u, v));
        }
    }
    // Vertices were written with z running fastest, so a step in x skips a whole column. With
    // segmentsZ = 3 the stride is 4, and cell (1, 2) uses a = 6, b = 7, d = 10, c = 11.
    const uint32_t stride = static_cast<uint32_t>(segmentsZ + 1);
    for (int i = 0; i < segmentsX; ++i) {
        for (int j = 0; j < segmentsZ; ++j) {
            uint32_t a = static_cast<uint32_t>(i) * stride + static_cast<uint32_t>(j);
            uint32_t b = a + 1, d = a + stride, c = d + 1;
            mesh->indices.insert(mesh->indices.end(), {a, b, c, a, c, d});
        }
    }
    return FinishMesh(mesh, "Plane");
}

MeshPtr CreateSphere(float radius, int segments, int rings) {
    auto mesh = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    std::vector<LatheRing> profile;
    for (int k = 0; k <= rings; ++k) {
        float phi = -0.5f * Mathf::PI + Mathf::PI * static_cast<float>(k) / static_cast<float>(rings);
        // The pole radius is set to exactly 0 because the cosine of a rounded quarter turn can
        // come out slightly off zero, and Lathe recognises a pole by radius <= 0.
        float r = (k == 0 || k == rings) ? 0.0f : radius * std::cos(phi);
        profile.push_back({r, radius * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    Lathe(*mesh, profile, segments);
    return FinishMesh(mesh, "Sphere");
}

MeshPtr CreateCylinder(float radius, float height, int segments, bool caps) {
    auto mesh = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    const float h = height * 0.5f;
    // Two rings make a single band; normals with no y part shade the side as round and straight.
    Lathe(*mesh, {{radius, -h, 1.0f, 0.0f}, {radius, h, 1.0f, 0.0f}}, segments);
    if (caps) {
        Disc(*mesh, radius, h, true, segments);
        Disc(*mesh, radius, -h, false, segments);
    }
    return FinishMesh(mesh, "Cylinder");
}

MeshPtr CreateCone(float radius, float height, int segments, bool cap) {
    auto mesh = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    const float h = height * 0.5f;
    // The side's normal leans up by the slope; the tip ring of radius 0 closes it.
    const float slope = radius / std::max(1e-4f, height);
    // The side runs along (-radius, height), and (1, slope) is perpendicular to it. Radius 3 and
    // height 4 give slope 0.75, length 1.25 and the normal (0.8, 0.6); against (-3, 4) that is
    // -2.4 + 2.4 = 0.
    const float len = std::sqrt(1.0f + slope * slope);
    Lathe(*mesh, {{radius, -h, 1.0f / len, slope / len}, {0.0f, h, 1.0f / len, slope / len}}, segments);
    if (cap) Disc(*mesh, radius, -h, false, segments);
    return FinishMesh(mesh, "Cone");
}

MeshPtr CreateCapsule(float radius, float height, int segments, int capRings) {
    auto mesh = std::make_shared<Mesh>();
    segments = std::max(3, segments);
    capRings = std::max(2, capRings);
    // Half the length of the straight part: radius 0.5 and height 2 give 0.5, so the caps reach y
    // = -1 and 1. A height below twice the radius gives 0, and the shape becomes a sphere of that
    // radius, taller than asked.
    const float straight = std::max(0.0f, height * 0.5f - radius);
    std::vector<LatheRing> profile;
    // Bottom cap from the pole up to the equator, then the top cap from its equator to the pole.
    for (int k = 0; k <= capRings; ++k) {
        float phi = -0.5f * Mathf::PI + 0.5f * Mathf::PI * static_cast<float>(k) / static_cast<float>(capRings);
        float r = k == 0 ? 0.0f : radius * std::cos(phi);
        profile.push_back({r, -straight + radius * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    // The equator ring appears twice, at -straight and +straight; the band Lathe puts between the
    // two is the capsule's straight side.
    for (int k = 0; k <= capRings; ++k) {
        float phi = 0.5f * Mathf::PI * static_cast<float>(k) / static_cast<float>(capRings);
        float r = k == capRings ? 0.0f : radius * std::cos(phi);
        profile.push_back({r, straight + radius * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    Lathe(*mesh, profile, segments);
    return FinishMesh(mesh, "Capsule");
}

MeshPtr CreateRibbon(const SplineCurve& curve, const RibbonSettings& settings) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Ribbon";
    if (curve.IsEmpty()) return FinishMesh(mesh, "Ribbon");
    const float length = curve.Length();
    // Both ends are clamped to the curve, so a range lying outside it, or one whose end is before
    // its start, has no span and returns an empty mesh.
    const float start = std::clamp(settings.startDistance, 0.0f, length);
    const float end = settings.endDistance < 0.0f ? length : std::clamp(settings.endDistance, 0.0f, length);
    const float span = end - start;
    if (span <= 0.0f) return FinishMesh(mesh, "Ribbon");
    // A positive count is used as given. Otherwise segmentLength is an upper limit: a span of 10
    // with length 3 gives ceil(3.33) = 4 quads of 2.5 each. The 1e-3 floor keeps a zero length
    // from dividing by zero.
    int segments = settings.segments;
    if (segments <= 0)
        segments = std::max(1, static_cast<int>(std::ceil(span / std::max(1e-3f, settings.segmentLength))));
    const int across = std::max(1, settings.across);

    for (int i = 0; i <= segments; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(segments);
        float distance = start + span * t;
        // Clamp, not loop: the end of a whole closed curve must land on its length, not wrap to 0 and leave a
        // gap in v; the position is the same place either way.
        SplineSample s = curve.EvaluateByDistance(distance, SplineCurve::Wrap::Clamp);
        // The order of the cross product matters: swapping it would mirror the ribbon, turning
        // lateralOffset and u around and making the triangles face down.
        Vector3 right = Normalized(glm::cross(s.up, s.tangent));
        float width = settings.widthProfile ? settings.widthProfile(t) : settings.width;
        // The offset moves the centre before the width is spread around it: width 4 with
        // lateralOffset 3 covers 1 to 5 along right.
        Vector3 centre = s.position + right * settings.lateralOffset + s.up * settings.heightOffset;
        for (int j = 0; j <= across; ++j) {
            float u = static_cast<float>(j) / static_cast<float>(across);
            mesh->positions.push_back(centre + right * ((u - 0.5f) * width));
            mesh->normals.push_back(s.up);
            // v counts from the ribbon's start, not the curve's: from 20 to 30 with vPerUnit 0.5
            // it runs 0 to 5.
            mesh->uvs.push_back(Vector2(u, (distance - start) * settings.vPerUnit));
        }
    }
    // Each row runs across the ribbon, so here b is the next row and d the neighbour. With across
    // = 2 the stride is 3, and quad (1, 1) uses a = 4, b = 7, c = 8, d = 5.
    const uint32_t stride = static_cast<uint32_t>(across + 1);
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < across; ++j) {
            uint32_t a = static_cast<uint32_t>(i) * stride + static_cast<uint32_t>(j);
            uint32_t b = a + stride, c = b + 1, d = a + 1;
            mesh->indices.insert(mesh->indices.end(), {a, b, c, a, c, d});
        }
    }
    return FinishMesh(mesh, "Ribbon");
}

}  // namespace engine
