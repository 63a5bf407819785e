// Linear blend skinning: vertices follow their bones by weight, and a mesh rebound to another rig's bones by
// name follows that rig.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshBuilder.h"
#include "platform/scene/GameObject.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Vector3;

// Two bones along +y (hip at 0, knee at 1) and a strip of three vertices: one on each bone, one shared half
// and half.
class Skinning : public testkit::EngineFixture {
protected:
    void SetUp() override {
        root = engine::GameObject::Create("Rig");
        hip = engine::GameObject::Create("Hip", &root->transform());
        knee = engine::GameObject::Create("Knee", &hip->transform());
        knee->transform().SetLocalPosition({0, 1, 0});
        engine::GameObject* body = engine::GameObject::Create("Body", &root->transform());
        smr = body->AddComponent<engine::SkinnedMeshRenderer>();
        mesh = std::make_shared<engine::Mesh>();
        mesh->positions = {{0.5f, 0.2f, 0}, {0.5f, 1.0f, 0}, {0.5f, 1.8f, 0}};
        mesh->normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
        mesh->indices = {0, 1, 2};
        mesh->boneWeights.resize(3);
        mesh->boneWeights[0] = {{0, 0, 0, 0}, {1, 0, 0, 0}};
        mesh->boneWeights[1] = {{0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}};
        mesh->boneWeights[2] = {{1, 0, 0, 0}, {1, 0, 0, 0}};
        mesh->RecalculateBounds();
        smr->sharedMesh = mesh;
        smr->SetBones({&hip->transform(), &knee->transform()});
        smr->SetRootBone(&hip->transform());
        smr->RecalculateBindPoses();
    }

    std::vector<Vector3> Skin(std::vector<Vector3>* normals = nullptr) {
        std::vector<Vector3> p;
        smr->SkinWorld(p, normals);
        return p;
    }

    engine::GameObject *root = nullptr, *hip = nullptr, *knee = nullptr;
    engine::SkinnedMeshRenderer* smr = nullptr;
    engine::MeshPtr mesh;
};

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(Skinning, InTheBindPoseNothingMoves) {
    auto p = Skin();
    for (size_t i = 0; i < 3; ++i) ExpectNear(p[i], mesh->positions[i]);
}

TEST_F(Skinning, AVertexMovesWithItsBone) {
    knee->transform().SetLocalEulerAngles({0, 0, 90});  // bend the knee: +y turns to -x
    std::vector<Vector3> normals;
    auto p = Skin(&normals);
    ExpectNear(p[0], {0.5f, 0.2f, 0});  // on the hip only
    // 0.8 above the knee along the bone, 0.5 out to the side: turned a quarter round the knee.
    ExpectNear(p[2], {-0.8f, 1.5f, 0});
    ExpectNear(normals[2], {0, 1, 0});
    // Half and half: the average of where each bone would take it.
    ExpectNear(p[1], (Vector3(0.5f, 1.0f, 0) + Vector3(0.0f, 1.5f, 0)) * 0.5f);
}

TEST_F(Skinning, MovingTheRigMovesEverything) {
    root->transform().SetPosition({10, 0, 5});
    auto p = Skin();
    for (size_t i = 0; i < 3; ++i) ExpectNear(p[i], mesh->positions[i] + Vector3(10, 0, 5));
    // The bounds travel with the root bone.
    EXPECT_NEAR(smr->bounds().center.x, 10.5f, 1e-4f);
}

TEST_F(Skinning, WeightsNeedNotAddUpAndMissingBonesFollowTheRenderer) {
    mesh->boneWeights[2] = {{1, 0, 0, 0}, {0.25f, 0, 0, 0}};  // scaled up to a whole
    mesh->boneWeights[0] = {{7, 0, 0, 0}, {1, 0, 0, 0}};     // no such bone
    knee->transform().SetLocalEulerAngles({0, 0, 90});
    auto p = Skin();
    ExpectNear(p[2], {-0.8f, 1.5f, 0});
    ExpectNear(p[0], mesh->positions[0]);  // the renderer has not moved
    engine::Destroy(knee);
    Step();
    // A freed bone reads as missing: its vertex stays with the renderer.
    p = Skin();
    ExpectNear(p[2], mesh->positions[2]);
}

TEST_F(Skinning, ReboundToAnotherRigByNameFollowsThatRig) {
    // A second rig with the same bone names, standing elsewhere: what a dress-up rebinding does.
    engine::GameObject* other = engine::GameObject::Create("OtherRig");
    engine::GameObject* hip2 = engine::GameObject::Create("Hip", &other->transform());
    engine::GameObject* knee2 = engine::GameObject::Create("Knee", &hip2->transform());
    knee2->transform().SetLocalPosition({0, 1, 0});
    std::vector<engine::Transform*> byName;
    for (engine::Transform* bone : smr->bones())
        byName.push_back(bone->gameObject().name() == "Hip" ? &hip2->transform() : &knee2->transform());
    smr->SetBones(byName);
    smr->transform().SetParent(&other->transform(), false);
    other->transform().SetPosition({0, 0, 20});
    knee2->transform().SetLocalEulerAngles({0, 0, 90});
    auto p = Skin();
    ExpectNear(p[2], {-0.8f, 1.5f, 20});
    // The original rig no longer drives it.
    knee->transform().SetLocalEulerAngles({0, 0, -90});
    ExpectNear(Skin()[2], {-0.8f, 1.5f, 20});
}

TEST_F(Skinning, BakeMeshGivesTheDeformedMeshInTheRenderersSpace) {
    root->transform().SetPosition({3, 0, 0});
    knee->transform().SetLocalEulerAngles({0, 0, 90});
    engine::Mesh baked;
    smr->BakeMesh(baked);
    ASSERT_EQ(baked.vertexCount(), 3u);
    ExpectNear(baked.positions[2], {-0.8f, 1.5f, 0});  // local to the renderer, which moved with the rig
    EXPECT_EQ(baked.indices, mesh->indices);
}

// ---- Building skinned meshes from pieces -------------------------------------------------------------------

float WeightOf(const engine::BoneWeight& w, int bone) {
    float total = 0.0f;
    for (size_t k = 0; k < 4; ++k)
        if (w.boneIndex[k] == bone) total += w.weight[k];
    return total;
}

float TotalWeight(const engine::BoneWeight& w) { return w.weight[0] + w.weight[1] + w.weight[2] + w.weight[3]; }

TEST(SkinSpan, WeightsShareBetweenTheStationsOfTheNearestSegment) {
    // Hip (0) at y 0.9, knee (1) at y 1.1, foot (2) from y 2 on: a thigh, a shared knee, a shin.
    const engine::SkinSpan span = engine::SkinSpan::Chain({{{0, 0.9f, 0}, 0}, {{0, 1.1f, 0}, 1}, {{0, 2.0f, 0}, 1}, {{0, 2.2f, 0}, 2}});
    const struct {
        const char* where;
        Vector3 p;
        float hip, knee, foot;
    } cases[] = {
        {"past the first station", {0.3f, -1.0f, 0}, 1, 0, 0},
        {"at the first station", {0, 0.9f, 0}, 1, 0, 0},
        {"a quarter into the knee", {0.2f, 0.95f, 0.1f}, 0.75f, 0.25f, 0},
        {"halfway through the knee", {0, 1.0f, 0}, 0.5f, 0.5f, 0},
        {"along the shin", {-0.1f, 1.6f, 0}, 0, 1, 0},
        {"halfway to the foot", {0, 2.1f, 0}, 0, 0.5f, 0.5f},
        {"past the last station", {0, 9.0f, 0}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const engine::BoneWeight w = span.WeightAt(c.p);
        EXPECT_NEAR(TotalWeight(w), 1.0f, 1e-6f);
        EXPECT_NEAR(WeightOf(w, 0), c.hip, 1e-5f);
        EXPECT_NEAR(WeightOf(w, 1), c.knee, 1e-5f);
        EXPECT_NEAR(WeightOf(w, 2), c.foot, 1e-5f);
    }
    const engine::BoneWeight one = engine::SkinSpan::Bone(4).WeightAt({5, 5, 5});
    EXPECT_EQ(one.boneIndex[0], 4);
    EXPECT_FLOAT_EQ(one.weight[0], 1.0f);
    EXPECT_FLOAT_EQ(TotalWeight(one), 1.0f);
}

TEST(SkinnedMeshBuilder, PiecesKeepTheirShapeColourAndBindPoses) {
    engine::SkinnedMeshBuilder b("Doll");
    const int body = b.AddBone("Body", glm::translate(engine::Matrix4(1.0f), Vector3(0, 1, 0)));
    const int head = b.AddBone("Head", glm::translate(engine::Matrix4(1.0f), Vector3(0, 2, 0)));
    EXPECT_EQ(b.BoneIndex("Head"), head);
    EXPECT_EQ(b.BoneIndex("Tail"), -1);
    b.AddBox({0.4f, 0.8f, 0.3f}, glm::translate(engine::Matrix4(1.0f), Vector3(0, 1, 0)), engine::SkinSpan::Bone(body),
             engine::Color(1, 0, 0));
    const size_t boxVertices = b.vertexCount();
    EXPECT_EQ(boxVertices, 24u);
    const Vector3 centre(0, 2.1f, 0);
    b.AddEllipsoid(centre, {0.2f, 0.25f, 0.22f}, engine::SkinSpan::Bone(head), engine::Color(0.5f, 0.5f, 0.5f),
                   engine::Quaternion(1, 0, 0, 0), 8, 5);
    EXPECT_EQ(b.vertexCount() - boxVertices, 2u + 4u * 8u);
    engine::MeshPtr mesh = b.Build();
    std::string error;
    ASSERT_TRUE(mesh->Validate(&error)) << error;
    EXPECT_EQ(mesh->name, "Doll");
    EXPECT_EQ(mesh->subMeshCount(), 1) << "one material slot takes the whole part";
    ASSERT_EQ(mesh->bindPoses.size(), 2u);
    ExpectNear(Vector3(mesh->bindPoses[1] * engine::Vector4(0, 2, 0, 1)), {0, 0, 0});
    for (size_t v = 0; v < mesh->vertexCount(); ++v) {
        const bool onHead = v >= boxVertices;
        EXPECT_FLOAT_EQ(WeightOf(mesh->boneWeights[v], onHead ? head : body), 1.0f);
        EXPECT_FLOAT_EQ(mesh->colors[v].r, onHead ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(mesh->colors[v].g, onHead ? 0.5f : 0.0f);
        if (onHead) {
            // Outward normals, so the lit side faces the light and back faces are culled.
            EXPECT_GT(glm::dot(mesh->normals[v], mesh->positions[v] - centre), 0.0f) << v;
        }
    }
    EXPECT_NEAR(mesh->bounds().max().y, 2.35f, 1e-4f);
    EXPECT_NEAR(mesh->bounds().min().y, 0.6f, 1e-4f);
}

TEST(SkinnedMeshBuilder, TubesWindOutwardAndCapsCloseTheirEnds) {
    engine::SkinnedMeshBuilder b;
    const int bone = b.AddBone("Leg", engine::Matrix4(1.0f));
    b.AddTube({{{0, 0, 0}, 0.1f, 0.1f}, {{0, 0.5f, 0}, 0.08f, 0.08f}, {{0, 1, 0}, 0.1f, 0.1f}}, engine::SkinSpan::Bone(bone),
              engine::Color::White(), 6, true, true);
    engine::MeshPtr mesh = b.Build();
    // Three rings of six, and each lid a centre with its own rim.
    EXPECT_EQ(mesh->vertexCount(), 3u * 6u + 2u * 7u);
    EXPECT_EQ(mesh->triangleCount(), 2u * 2u * 6u + 2u * 6u);
    for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
        const Vector3 a = mesh->positions[mesh->indices[t]];
        const Vector3 c1 = mesh->positions[mesh->indices[t + 1]], c2 = mesh->positions[mesh->indices[t + 2]];
        const Vector3 n = glm::cross(c1 - a, c2 - a);
        const Vector3 mid = (a + c1 + c2) / 3.0f;
        // Outward from the axis on the sides, along it on the lids.
        Vector3 out(mid.x, 0, mid.z);
        if (std::fabs(mid.y) < 1e-4f) out = Vector3(0, -1, 0);
        if (std::fabs(mid.y - 1.0f) < 1e-4f) out = Vector3(0, 1, 0);
        EXPECT_GT(glm::dot(n, out), 0.0f) << "triangle " << t / 3;
    }
}

// A tube over a joint whose weights blend across it bends round the joint instead of tearing apart.
TEST_F(Skinning, ABlendedJointBendsTheSurfaceSmoothly) {
    engine::SkinnedMeshBuilder b("Arm");
    const int upper = b.AddBone("Hip", engine::Matrix4(1.0f));
    const int lower = b.AddBone("Knee", glm::translate(engine::Matrix4(1.0f), Vector3(0, 1, 0)));
    std::vector<engine::TubeRing> rings;
    for (int i = 0; i <= 10; ++i) rings.push_back({{0, 0.2f * static_cast<float>(i), 0}, 0.1f, 0.1f});
    b.AddTube(rings, engine::SkinSpan::Blend(upper, {0, 0.8f, 0}, lower, {0, 1.2f, 0}), engine::Color::White(), 8);
    smr->sharedMesh = b.Build();
    smr->SetBones({&hip->transform(), &knee->transform()});
    knee->transform().SetLocalEulerAngles({0, 0, 90});
    std::vector<Vector3> p;
    smr->SkinWorld(p, nullptr);
    // Each ring's centre after the bend; neighbours stay about as far apart as they were made.
    std::vector<Vector3> centres;
    for (size_t r = 0; r < rings.size(); ++r) {
        Vector3 c(0.0f);
        for (size_t j = 0; j < 8; ++j) c += p[r * 8 + j];
        centres.push_back(c / 8.0f);
    }
    for (size_t r = 1; r < centres.size(); ++r) {
        const float gap = glm::length(centres[r] - centres[r - 1]);
        EXPECT_GT(gap, 0.1f) << r;
        EXPECT_LT(gap, 0.24f) << r;
    }
    // Along the outside of the bend no edge stretches far: a hard switch from one bone to the other at the
    // joint would pull the outer edge there to 0.32.
    float longest = 0.0f;
    for (size_t r = 1; r < rings.size(); ++r)
        for (size_t j = 0; j < 8; ++j) longest = std::max(longest, glm::length(p[r * 8 + j] - p[(r - 1) * 8 + j]));
    EXPECT_LT(longest, 0.28f);
    // The ring at the joint goes halfway between where either bone alone would take it.
    ExpectNear(centres[5], {0, 1, 0});
    ExpectNear(centres[10], {-1, 1, 0});
    ExpectNear(centres[2], {0, 0.4f, 0});
    // Its vertices belong to both bones alike; a ring short of the blend to the hip alone.
    EXPECT_NEAR(WeightOf(smr->sharedMesh->boneWeights[5 * 8], upper), 0.5f, 1e-5f);
    EXPECT_NEAR(WeightOf(smr->sharedMesh->boneWeights[5 * 8], lower), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(WeightOf(smr->sharedMesh->boneWeights[4 * 8], upper), 1.0f);
}

}  // namespace
