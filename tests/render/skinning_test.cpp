// Linear blend skinning: vertices follow their bones by weight, and a mesh rebound to another rig's bones by
// name follows that rig.
#include <gtest/gtest.h>

#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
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

}  // namespace
