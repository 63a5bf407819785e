#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "racer/PellCharacterDress.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::SkinnedMeshRenderer;
using engine::Transform;

// A rig (Rig/Hips/{Spine/Head, Leg_L, Leg_R}) with the dress on its root, and a loose figure whose meshes
// were made on a copy of the same bones.
class DressTest : public testkit::EngineFixture {
protected:
    void SetUp() override {
        rig = GameObject::Create("Rig", nullptr);
        GameObject* hips = GameObject::Create("Hips", &rig->transform());
        GameObject* spine = GameObject::Create("Spine", &hips->transform());
        GameObject::Create("Head", &spine->transform());
        GameObject::Create("Leg_L", &hips->transform());
        GameObject::Create("Leg_R", &hips->transform());
        dress = rig->AddComponent<PellCharacterDress>();
    }

    // A mesh under `parent` skinned to bones of the given names, made under its own copy of a skeleton.
    SkinnedMeshRenderer* Mesh(const std::string& name, Transform* parent, const std::vector<std::string>& boneNames) {
        GameObject* go = GameObject::Create(name, parent);
        GameObject* skeleton = GameObject::Create("Skeleton", &go->transform());
        std::vector<Transform*> bones;
        for (const std::string& b : boneNames) bones.push_back(&GameObject::Create(b, &skeleton->transform())->transform());
        auto* smr = go->AddComponent<SkinnedMeshRenderer>();
        smr->SetBones(bones);
        return smr;
    }

    Transform* RigBone(const char* path) { return rig->transform().Find(path); }

    GameObject* rig = nullptr;
    PellCharacterDress* dress = nullptr;
};

TEST_F(DressTest, InitCollectsTheRigOnce) {
    ASSERT_TRUE(dress->m_Inited);
    EXPECT_EQ(dress->m_BoneRoot.get(), rig);
    ASSERT_EQ(dress->m_hips.size(), 6u);
    EXPECT_EQ(dress->m_hips[0].get(), rig);
    // A bone added later is not picked up: the rig is collected once.
    GameObject::Create("Prop", &rig->transform());
    dress->Init();
    EXPECT_EQ(dress->m_hips.size(), 6u);
}

TEST_F(DressTest, BindBoneKeepsTheMeshBoneOrder) {
    GameObject* figure = GameObject::Create("Figure", nullptr);
    SkinnedMeshRenderer* smr = Mesh("Shirt", &figure->transform(), {"Head", "Leg_R", "Hips", "Spine"});
    dress->BindBone(smr);
    const std::vector<Transform*> expected = {RigBone("Hips/Spine/Head"), RigBone("Hips/Leg_R"), RigBone("Hips"),
                                              RigBone("Hips/Spine")};
    EXPECT_EQ(smr->bones(), expected);
    EXPECT_EQ(smr->transform().parent(), &rig->transform());
}

// A bone the rig lacks keeps its place, so the bones after it still drive their own vertices.
TEST_F(DressTest, MissingBoneKeepsItsPlace) {
    GameObject* figure = GameObject::Create("Figure", nullptr);
    SkinnedMeshRenderer* smr = Mesh("Cape", &figure->transform(), {"Head", "Tail", "Leg_L"});
    dress->BindBone(smr);
    ASSERT_EQ(smr->boneCount(), 3);
    const std::vector<Transform*> bones = smr->bones();
    EXPECT_EQ(bones[0], RigBone("Hips/Spine/Head"));
    EXPECT_EQ(bones[1], nullptr);
    EXPECT_EQ(bones[2], RigBone("Hips/Leg_L"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "PellCharacterDress: no bone Tail for Cape"));
}

TEST_F(DressTest, BoneRootSetOnTheRigLimitsTheSearch) {
    GameObject* other = GameObject::Create("Other", nullptr);
    auto* d = other->AddComponent<PellCharacterDress>();
    // Awake already collected Other alone; a fresh component set up by hand shows the root being used.
    d->m_Inited = false;
    d->m_BoneRoot = &RigBone("Hips/Spine")->gameObject();
    d->Init();
    ASSERT_EQ(d->m_hips.size(), 2u);
    EXPECT_EQ(d->m_hips[1].get(), &RigBone("Hips/Spine/Head")->gameObject());
}

TEST_F(DressTest, RoleEntityMovesActiveMeshesAndDropsTheBody) {
    auto* role = rig->AddComponent<GameRoleEntity>();
    GameObject* body = GameObject::Create("Body", &rig->transform());
    SkinnedMeshRenderer* shirt = Mesh("Shirt", &body->transform(), {"Spine"});
    SkinnedMeshRenderer* boots = Mesh("Boots", &body->transform(), {"Leg_L", "Leg_R"});
    SkinnedMeshRenderer* spare = Mesh("Spare", &body->transform(), {"Head"});
    spare->gameObject().SetActive(false);
    engine::Ref<SkinnedMeshRenderer> spareLeft(spare);
    role->m_Body = body;
    Step();  // Start dresses the figure
    EXPECT_EQ(role->m_Dress.get(), dress);
    EXPECT_FALSE(role->m_Body);
    ASSERT_EQ(shirt->bones().size(), 1u);
    EXPECT_EQ(shirt->bones()[0], RigBone("Hips/Spine"));
    EXPECT_EQ(boots->bones(), (std::vector<Transform*>{RigBone("Hips/Leg_L"), RigBone("Hips/Leg_R")}));
    EXPECT_EQ(&rig->transform(), shirt->transform().parent());
    // The hidden mesh stayed in the body and went with it.
    EXPECT_FALSE(spareLeft);
}

TEST_F(DressTest, AddDressRebindsTheTemplateMesh) {
    engine.resources().RegisterPrefab("dress/hat", [this](Transform* parent) {
        GameObject* root = GameObject::Create("HatDress", parent);
        Mesh("Hat", &root->transform(), {"Head"});
        return root;
    });
    dress->AddDress("dress/hat");
    Transform* hat = rig->transform().Find("Hat");
    ASSERT_NE(hat, nullptr);
    auto* smr = hat->gameObject().GetComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(smr->bones(), (std::vector<Transform*>{RigBone("Hips/Spine/Head")}));
    Step();
    EXPECT_EQ(rig->transform().Find("HatDress"), nullptr);
    EXPECT_NE(rig->transform().Find("Hat"), nullptr);

    const int before = rig->transform().childCount();
    dress->AddDress("dress/none");
    EXPECT_EQ(rig->transform().childCount(), before);
}

}  // namespace
