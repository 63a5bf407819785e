// Materials: named properties, shared use and instance copies, and property blocks over them.
#include <gtest/gtest.h>

#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Color;
using engine::MaterialProperty::AnimLen;
using engine::MaterialProperty::AnimStart;
using engine::MaterialProperty::FromColor;
using engine::MaterialProperty::ToColor;

// Checks how a material stores named colours and floats, how mesh renderers share one material or
// take a copy of their own, and how a property block overrides values when they are looked up. The
// plain cases need only a Material; the renderer cases run on the engine fixture and get their
// renderers from Make. Sharing is checked by comparing pointers, so those cases keep their own
// shared_ptr to the material they handed over.
TEST(Material, NamedPropertiesReadBackAndDefault) {
    engine::Material m("Finish", engine::ShaderKind::Transparent);
    m.SetColor(FromColor, Color(1, 0, 0, 0.5f));
    m.SetColor(ToColor, Color(0, 0, 1, 0.5f));
    m.SetFloat(AnimLen, 2.5f);
    EXPECT_EQ(m.GetColor(FromColor), Color(1, 0, 0, 0.5f));
    EXPECT_EQ(m.GetFloat(AnimLen), 2.5f);
    EXPECT_TRUE(m.HasProperty(ToColor));
    EXPECT_FALSE(m.HasProperty("_Missing"));
    // Unset: white and zero, the neutral values for a tint and a phase.
    EXPECT_EQ(m.color(), Color::White());
    EXPECT_EQ(m.GetFloat(AnimStart), 0.0f);
    // Setting again replaces rather than adds.
    m.SetColor(FromColor, Color(0, 1, 0, 1));
    // The two entries are FromColor and ToColor: the repeated set added none, and neither did
    // reading the unset colour through color() above.
    EXPECT_EQ(m.properties().colors().size(), 2u);
    EXPECT_EQ(m.GetColor(FromColor), Color(0, 1, 0, 1));
}

TEST(Material, ShaderKindsSayHowTheyBlendAndLight) {
    struct Case {
        engine::ShaderKind kind;
        bool transparent, lit;
    };
    // The two answers are independent: Transparent is both blended and lit, Unlit is neither, so
    // one cannot be derived from the other.
    const Case cases[] = {{engine::ShaderKind::Lit, false, true},
                          {engine::ShaderKind::Unlit, false, false},
                          {engine::ShaderKind::Transparent, true, true},
                          {engine::ShaderKind::TransparentUnlit, true, false},
                          {engine::ShaderKind::Additive, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::ShaderKindName(c.kind));
        EXPECT_EQ(engine::IsTransparent(c.kind), c.transparent);
        EXPECT_EQ(engine::IsLit(c.kind), c.lit);
    }
}

class RendererMaterials : public testkit::EngineFixture {
protected:
    // Accepts a null material, which the slot test uses to start with an empty slot 0.
    engine::MeshRenderer* Make(engine::MaterialPtr m) {
        auto* r = engine::GameObject::Create("r")->AddComponent<engine::MeshRenderer>();
        r->mesh = engine::CreateBox();
        r->SetSharedMaterial(std::move(m));
        return r;
    }
};

TEST_F(RendererMaterials, SharedMaterialsChangeForEveryoneInstancesForOne) {
    auto shared = std::make_shared<engine::Material>("Hair");
    engine::MeshRenderer* a = Make(shared);
    engine::MeshRenderer* b = Make(shared);
    shared->SetColor(Color(0.3f, 0.2f, 0.1f));
    EXPECT_EQ(b->sharedMaterial()->color(), Color(0.3f, 0.2f, 0.1f));

    // Unlike sharedMaterial(), this call is not a plain read: the first one gives the renderer its
    // own copy, and later ones return that same copy.
    engine::MaterialPtr own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name, "Hair (Instance)");
    EXPECT_EQ(a->material(), own) << "the copy is made once";
    own->SetColor(Color(1, 0, 0));
    EXPECT_EQ(shared->color(), Color(0.3f, 0.2f, 0.1f));
    EXPECT_EQ(b->sharedMaterial(), shared);
    // Putting a shared material back ends the copy.
    a->SetSharedMaterial(shared);
    EXPECT_EQ(a->sharedMaterial(), shared);
    // The earlier copy is forgotten, so asking for an own material copies again instead of handing
    // out the shared one.
    EXPECT_NE(a->material(), shared);
}

TEST_F(RendererMaterials, SlotsGrowAndReadEmptyOutOfRange) {
    engine::MeshRenderer* r = Make(nullptr);
    auto soil = std::make_shared<engine::Material>("Soil");
    auto grass = std::make_shared<engine::Material>("Grass");
    // Writing slot 1 grows the list to two and leaves slot 0 null, as Make set it.
    r->SetSharedMaterial(1, grass);
    EXPECT_EQ(r->materialCount(), 2);
    EXPECT_EQ(r->GetSharedMaterial(0), nullptr);
    // Replaces the whole list, so slot 1 changes from grass to soil.
    r->SetSharedMaterials({grass, soil});
    EXPECT_EQ(r->GetSharedMaterial(1), soil);
    EXPECT_EQ(r->GetSharedMaterial(2), nullptr);
    EXPECT_EQ(r->GetSharedMaterial(-1), nullptr);
    EXPECT_EQ(r->GetMaterial(5), nullptr);
    // Hands out own copies, as material() does for one slot, so the first entry differs from grass
    // although grass was put there.
    auto all = r->materials();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[0], grass);
}

TEST_F(RendererMaterials, PropertyBlocksOverrideWithoutTouchingTheMaterial) {
    auto body = std::make_shared<engine::Material>("Audience");
    // AnimLen is set only on the material and AnimStart only on the block, so each lookup below
    // shows which source answered.
    body->SetFloat(AnimLen, 1.2f);
    engine::MeshRenderer* r = Make(body);
    EXPECT_FALSE(r->HasPropertyBlock());
    EXPECT_EQ(r->propertyBlock(), nullptr);

    engine::MaterialPropertyBlock block;
    block.SetFloat(AnimStart, 0.7f);
    block.SetColor(engine::MaterialProperty::Color, Color(0.31f, 0.18f, 0.04f));
    r->SetPropertyBlock(block);
    ASSERT_NE(r->propertyBlock(), nullptr);
    EXPECT_EQ(engine::EffectiveFloat(*body, r->propertyBlock(), AnimStart), 0.7f);
    EXPECT_EQ(engine::EffectiveFloat(*body, r->propertyBlock(), AnimLen), 1.2f);  // from the material
    EXPECT_EQ(engine::EffectiveColor(*body, r->propertyBlock(), engine::MaterialProperty::Color), Color(0.31f, 0.18f, 0.04f));
    // The override must stay out of the material, which other renderers may be sharing.
    EXPECT_FALSE(body->HasProperty(AnimStart));

    engine::MaterialPropertyBlock read;
    r->GetPropertyBlock(read);
    EXPECT_EQ(read.GetFloat(AnimStart), 0.7f);
    // Setting an empty block removes the override; there is no separate call for it here.
    r->SetPropertyBlock(engine::MaterialPropertyBlock{});
    EXPECT_FALSE(r->HasPropertyBlock());
}

TEST(Material, CloneCopiesEverythingButTheIdentity) {
    engine::Material m("Ground", engine::ShaderKind::Unlit);
    m.doubleSided = true;
    m.mainTexture = std::make_shared<engine::Texture2D>(2, 2);
    m.SetFloat("_Emission", 0.4f);
    auto copy = m.Clone();
    EXPECT_NE(copy->id(), m.id());
    EXPECT_EQ(copy->shader, engine::ShaderKind::Unlit);
    EXPECT_TRUE(copy->doubleSided);
    // The clone points at the same texture object; the pixels are not duplicated.
    EXPECT_EQ(copy->mainTexture, m.mainTexture);
    EXPECT_TRUE(copy->properties() == m.properties());
}

}  // namespace
