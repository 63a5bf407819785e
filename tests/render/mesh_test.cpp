// Procedural meshes: sizes, closed shapes facing outwards, ribbons along a spline, and mesh bookkeeping.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/render/MeshBuilder.h"
#include "platform/spline/Spline.h"

namespace {

using engine::MeshPtr;
using engine::Vector3;

// Checks generated meshes through their geometry: triangle counts worked out from the tessellation
// numbers, bounds, and winding taken from cross products. The shape cases run one test body over a
// table whose rows hold a factory, so each mesh is built inside its own test. The ribbon cases
// mostly sample one closed curve from Oval and compare vertices with points on it. The remaining
// cases join, damage or change meshes and look at submesh ranges, error messages, versions and
// transformed bounds.
struct ShapeCase {
    const char* name;
    std::function<MeshPtr()> make;
    size_t triangles;
    Vector3 size;  // of the bounds
    bool closed;   // every face can be checked for facing away from the centre
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, HaveTheirSizeCountAndFaceOutwards) {
    const ShapeCase& c = GetParam();
    MeshPtr mesh = c.make();
    std::string error;
    // Must stop the test on failure, because the loop below uses the indices to reach into
    // positions and normals without checking them.
    ASSERT_TRUE(mesh->Validate(&error)) << error;
    EXPECT_EQ(mesh->triangleCount(), c.triangles);
    EXPECT_EQ(mesh->normals.size(), mesh->vertexCount());
    EXPECT_EQ(mesh->uvs.size(), mesh->vertexCount());
    Vector3 size = mesh->bounds().size;
    EXPECT_NEAR(size.x, c.size.x, 1e-4f);
    EXPECT_NEAR(size.y, c.size.y, 1e-4f);
    EXPECT_NEAR(size.z, c.size.z, 1e-4f);
    const auto& p = mesh->positions;
    for (size_t t = 0; t < mesh->indices.size(); t += 3) {
        Vector3 a = p[mesh->indices[t]], b = p[mesh->indices[t + 1]], cc = p[mesh->indices[t + 2]];
        // The direction follows the winding a, b, c and the length is twice the triangle's area.
        Vector3 n = glm::cross(b - a, cc - a);
        // A triangle without area has no direction, which would make the two dot products below
        // meaningless.
        ASSERT_GT(glm::length(n), 1e-9f) << "degenerate triangle " << t / 3;
        // The winding agrees with the stored normals...
        Vector3 stored = mesh->normals[mesh->indices[t]] + mesh->normals[mesh->indices[t + 1]] + mesh->normals[mesh->indices[t + 2]];
        ASSERT_GT(glm::dot(n, stored), 0.0f) << "triangle " << t / 3 << " winds against its normals";
        // ...and on a closed shape points away from the middle.
        if (c.closed) {
            // Holds for convex shapes: on the 2 x 3 x 4 box, the +x face has its normal along +x
            // and lies 1 from the centre, so the product is positive. A plane contains its own
            // centre and would give zero, hence the closed flag.
            ASSERT_GT(glm::dot(n, (a + b + cc) / 3.0f - mesh->bounds().center), 0.0f) << "triangle " << t / 3;
        }
    }
}

// The counts follow from the arguments. The plane has 4 x 3 quads, so 24 triangles. The sphere has
// 8 bands of 16 segments, with single triangles in the two pole bands: 2 x 16 x 8 - 2 x 16 = 224.
// A closed cylinder has 24 side triangles and 12 per cap; a cone has 12 on the side and 12 in its
// base.
INSTANTIATE_TEST_SUITE_P(
    Builders, Shapes,
    ::testing::Values(ShapeCase{"Box", [] { return engine::CreateBox({2, 3, 4}); }, 12, {2, 3, 4}, true},
                      ShapeCase{"Plane", [] { return engine::CreatePlane(4, 6, 4, 3); }, 24, {4, 0, 6}, false},
                      ShapeCase{"Sphere", [] { return engine::CreateSphere(1.0f, 16, 8); }, 2 * 16 * 7, {2, 2, 2}, true},
                      ShapeCase{"Cylinder", [] { return engine::CreateCylinder(0.5f, 2.0f, 12); }, 4 * 12, {1, 2, 1}, true},
                      ShapeCase{"OpenCylinder", [] { return engine::CreateCylinder(0.5f, 2.0f, 12, false); }, 2 * 12, {1, 2, 1}, false},
                      ShapeCase{"Cone", [] { return engine::CreateCone(0.5f, 2.0f, 12); }, 2 * 12, {1, 2, 1}, true},
                      ShapeCase{"OpenCone", [] { return engine::CreateCone(0.5f, 2.0f, 12, false); }, 12, {1, 2, 1}, false},
                      // Two caps of four bands and the straight band between; each pole band has one
                      // triangle per segment instead of two.
                      ShapeCase{"Capsule", [] { return engine::CreateCapsule(0.5f, 3.0f, 12, 4); }, 2 * 12 * 9 - 2 * 12, {1, 3, 1}, true}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Twelve points, 30 degrees apart, on a flat ellipse: i = 0 gives (0, 0, 25) and i = 3 gives (40,
// 0, 0).
engine::SplineCurve Oval() {
    std::vector<engine::SplineControlPoint> pts;
    for (int i = 0; i < 12; ++i) {
        float a = 2.0f * engine::Mathf::PI * static_cast<float>(i) / 12.0f;
        pts.push_back({Vector3(40.0f * std::sin(a), 0.0f, 25.0f * std::cos(a)), Vector3(0, 1, 0)});
    }
    // The closed flag joins the last point to the first, so the loop stops before i = 12, which
    // would repeat i = 0.
    return engine::SplineCurve(pts, true);
}

TEST(Ribbon, HasTwoTrianglesPerQuadAlongAndAcross) {
    engine::SplineCurve track = Oval();
    engine::RibbonSettings s;
    s.segments = 120;
    s.across = 3;
    s.width = 6.0f;
    MeshPtr mesh = engine::CreateRibbon(track, s);
    ASSERT_TRUE(mesh->Validate());
    EXPECT_EQ(mesh->triangleCount(), 2u * 120u * 3u);
    // 120 segments need 121 rings of 4 vertices. The closing ring has its own vertices although it
    // sits on the first, so it can carry a different v.
    EXPECT_EQ(mesh->vertexCount(), 121u * 4u);
    // Every vertex lies on the ground plane of this flat oval, facing up.
    for (size_t i = 0; i < mesh->vertexCount(); ++i) {
        ASSERT_NEAR(mesh->positions[i].y, 0.0f, 1e-4f);
        ASSERT_NEAR(mesh->normals[i].y, 1.0f, 1e-4f);
    }
    // Triangles face up, the way the normals say.
    for (size_t t = 0; t < mesh->indices.size(); t += 3) {
        const auto& p = mesh->positions;
        Vector3 n = glm::cross(p[mesh->indices[t + 1]] - p[mesh->indices[t]], p[mesh->indices[t + 2]] - p[mesh->indices[t]]);
        ASSERT_GT(n.y, 0.0f);
    }
    // The whole loop closes: the last ring sits on the first, and v runs to the curve's length.
    for (int j = 0; j <= 3; ++j) EXPECT_LT(engine::Distance(mesh->positions[static_cast<size_t>(j)], mesh->positions[120u * 4u + static_cast<size_t>(j)]), 1e-3f);
    // The last vertex belongs to the closing ring; v is measured in curve length, not scaled to
    // 0..1.
    EXPECT_NEAR(mesh->uvs.back().y, track.Length(), 1e-2f);
}

TEST(Ribbon, FollowsTheWidthProfileAndRange) {
    engine::SplineCurve track = Oval();
    engine::RibbonSettings s;
    s.startDistance = 10.0f;
    s.endDistance = 30.0f;
    s.segmentLength = 2.0f;  // 10 segments over 20 units
    // Here t runs from 0 to 1 over the requested range, not over the whole curve, so the width
    // goes from 2 to 6.
    s.widthProfile = [](float t) { return 2.0f + 4.0f * t; };
    MeshPtr mesh = engine::CreateRibbon(track, s);
    ASSERT_EQ(mesh->triangleCount(), 2u * 10u);
    // With one quad across, each ring is a pair of vertices and ring k starts at 2k; the last
    // ring, 10, is p[20] and p[21].
    const auto& p = mesh->positions;
    EXPECT_NEAR(engine::Distance(p[0], p[1]), 2.0f, 1e-3f);    // start: t = 0
    EXPECT_NEAR(engine::Distance(p[20], p[21]), 6.0f, 1e-3f);  // end: t = 1
    // The centre line lies on the curve at the asked distances.
    EXPECT_LT(engine::Distance((p[0] + p[1]) * 0.5f, track.InterpolateByDistance(10.0f)), 1e-3f);
    EXPECT_LT(engine::Distance((p[20] + p[21]) * 0.5f, track.InterpolateByDistance(30.0f)), 1e-3f);
}

TEST(Ribbon, LateralOffsetMovesItToTheRight) {
    engine::SplineCurve track = Oval();
    engine::RibbonSettings s;
    s.segments = 4;
    s.lateralOffset = 3.0f;
    s.endDistance = 8.0f;
    MeshPtr mesh = engine::CreateRibbon(track, s);
    // The midpoint of the first ring's two edges is the ribbon's centre there, whatever its width.
    Vector3 mid = (mesh->positions[0] + mesh->positions[1]) * 0.5f;
    Vector3 expected = track.InterpolateByDistance(0.0f) + track.GetRight(0.0f) * 3.0f;
    EXPECT_LT(engine::Distance(mid, expected), 1e-3f);
}

TEST(Ribbon, EmptyCurveOrRangeGivesAnEmptyMesh) {
    // The result is dereferenced directly, so even a curve without points must yield a mesh object
    // and not null.
    EXPECT_EQ(engine::CreateRibbon(engine::SplineCurve())->triangleCount(), 0u);
    engine::RibbonSettings s;
    s.startDistance = 5.0f;
    s.endDistance = 5.0f;
    EXPECT_EQ(engine::CreateRibbon(Oval(), s)->triangleCount(), 0u);
}

TEST(Mesh, AppendMakesSubmeshesAndKeepsStreamsInStep) {
    engine::Mesh m;
    m.Append(*engine::CreateBox());
    auto coloured = engine::CreatePlane();
    coloured->colors.assign(coloured->vertexCount(), engine::Color(1, 0, 0));
    // Lifting the plane to y = 5, well above the box's top at 0.5, lets the bounds check below
    // show that the transform was applied.
    m.Append(*coloured, glm::translate(engine::Matrix4(1.0f), Vector3(0, 5, 0)));
    ASSERT_TRUE(m.Validate());
    EXPECT_EQ(m.subMeshCount(), 2);
    EXPECT_EQ(m.GetSubMesh(0).indexCount, 36u);
    // The second range starts where the box's 12 x 3 = 36 indices end; the plane adds 2 x 3 = 6.
    EXPECT_EQ(m.GetSubMesh(1).indexStart, 36u);
    EXPECT_EQ(m.GetSubMesh(1).indexCount, 6u);
    // The box had no colours: it gets white so the stream covers every vertex.
    ASSERT_EQ(m.colors.size(), m.vertexCount());
    EXPECT_EQ(m.colors.front(), engine::Color::White());
    EXPECT_EQ(m.colors.back(), engine::Color(1, 0, 0));
    EXPECT_NEAR(m.bounds().max().y, 5.0f, 1e-5f);
    // An index past the last submesh reads as an empty range.
    EXPECT_EQ(m.GetSubMesh(7).indexCount, 0u);
}

TEST(Mesh, ATintedAppendMultipliesThePiecesColoursAndTheBoundsGrowWithEachPiece) {
    engine::Mesh m;
    m.Append(*engine::CreateBox(), engine::Matrix4(1.0f), engine::Color(0.5f, 1.0f, 0.25f));
    auto half = engine::CreatePlane();
    half->colors.assign(half->vertexCount(), engine::Color(0.5f, 0.5f, 0.5f, 1.0f));
    m.Append(*half, glm::translate(engine::Matrix4(1.0f), Vector3(-4, 0, 0)), engine::Color(1.0f, 0.0f, 1.0f));
    ASSERT_TRUE(m.Validate());
    EXPECT_EQ(m.colors.front(), engine::Color(0.5f, 1.0f, 0.25f)) << "a piece without colours counts as white";
    // Each channel is multiplied: 0.5 x 1, 0.5 x 0, 0.5 x 1, with alpha staying at 1.
    EXPECT_EQ(m.colors.back(), engine::Color(0.5f, 0.0f, 0.5f, 1.0f));
    // The unit plane moved to x = -4 reaches -4.5, while the box still sets the upper limits at
    // 0.5.
    EXPECT_NEAR(m.bounds().min().x, -4.5f, 1e-5f);
    EXPECT_NEAR(m.bounds().max().x, 0.5f, 1e-5f);
    EXPECT_NEAR(m.bounds().max().y, 0.5f, 1e-5f);
}

TEST(Mesh, ValidateNamesWhatIsWrong) {
    struct Case {
        const char* name;
        std::function<void(engine::Mesh&)> spoil;
        const char* message;
    };
    // Each entry breaks one rule of a box with 24 vertices and 36 indices: 999 names no vertex, 35
    // indices leave a partial triangle, and a range of 60 runs past the end.
    const Case cases[] = {
        {"index out of range", [](engine::Mesh& m) { m.indices[4] = 999; }, "out of range"},
        {"short normals", [](engine::Mesh& m) { m.normals.pop_back(); }, "normal count"},
        {"partial triangle", [](engine::Mesh& m) { m.indices.pop_back(); }, "multiple of 3"},
        {"submesh past the end", [](engine::Mesh& m) { m.submeshes = {{0, 60}}; }, "submesh out of range"},
        {"bone without a bind pose", [](engine::Mesh& m) {
             m.boneWeights.assign(m.vertexCount(), {});
             m.boneWeights[0].weight[0] = 1.0f;
             // A single bind pose leaves 0 as the only valid bone, so 2 is out of range.
             m.boneWeights[0].boneIndex[0] = 2;
             m.bindPoses.assign(1, engine::Matrix4(1.0f));
         }, "bone index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so one case's damage cannot cause the next one's error.
        engine::Mesh m = *engine::CreateBox();
        c.spoil(m);
        std::string error;
        EXPECT_FALSE(m.Validate(&error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(Mesh, VersionsChangeAndNeverRepeatAcrossMeshes) {
    auto a = engine::CreateBox();
    auto b = engine::CreateBox();
    // Two identical boxes still differ in version, so equal versions cannot come from different
    // meshes.
    EXPECT_NE(a->version(), b->version());
    uint64_t before = a->version();
    a->RecalculateNormals();
    EXPECT_NE(a->version(), before);
}

TEST(Bounds, TransformedBoxCoversTheRotatedCorners) {
    engine::Bounds unit(Vector3(0.0f), Vector3(2.0f));
    // The rotation applies first and the move second; the other order would swing the centre away
    // from x = 10.
    engine::Matrix4 m = glm::translate(engine::Matrix4(1.0f), Vector3(10, 0, 0)) *
                        glm::mat4_cast(engine::QuaternionEuler({0, 45, 0}));
    engine::Bounds b = engine::TransformBounds(unit, m);
    EXPECT_NEAR(b.center.x, 10.0f, 1e-5f);
    // The half size is 1, and turning by 45 degrees about y makes the x reach cos 45 + sin 45 =
    // 1.414, while y keeps its 1.
    EXPECT_NEAR(b.extents().x, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.extents().y, 1.0f, 1e-5f);
}

}  // namespace
