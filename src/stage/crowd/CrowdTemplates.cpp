#include "stage/crowd/CrowdTemplates.h"

#include <array>
#include <memory>
#include <string>

#include "platform/app/Random.h"
#include "platform/engine/Engine.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "stage/StageTemplates.h"
#include "stage/crowd/SpawnManager.h"
#include "stage/crowd/StageAudienceItem.h"

namespace CrowdTemplates {
namespace {

using engine::Color;
using engine::Vector3;

void Paint(engine::Mesh& mesh, const Color& color) { mesh.colors.assign(mesh.vertexCount(), color); }

// Shirt and head in one mesh, so a figure costs one body draw on the shared material.
engine::MeshPtr FigureBody(const Color& shirt, const Color& skin) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "AudienceBody";
    engine::MeshPtr torso = engine::CreateCapsule(0.2f, 0.75f, 10, 3);
    Paint(*torso, shirt);
    mesh->Append(*torso, glm::translate(engine::Matrix4(1.0f), Vector3(0.0f, 0.375f, 0.0f)));
    engine::MeshPtr head = engine::CreateSphere(0.14f, 10, 7);
    Paint(*head, skin);
    mesh->Append(*head, glm::translate(engine::Matrix4(1.0f), Vector3(0.0f, 0.88f, 0.0f)));
    // Appending keeps each part as its own submesh; one submesh lets the single body material draw both.
    mesh->submeshes.clear();
    mesh->RecalculateBounds();
    return mesh;
}

engine::MeshPtr Hair(const Vector3& at, const Vector3& size) {
    engine::MeshPtr mesh = engine::CreateSphere(0.5f, 10, 7);
    mesh->name = "AudienceHair";
    engine::Mesh out;
    out.Append(*mesh, glm::scale(glm::translate(engine::Matrix4(1.0f), at), size));
    out.RecalculateBounds();
    return std::make_shared<engine::Mesh>(std::move(out));
}

engine::MaterialPtr LoopMaterial(const char* name) {
    auto m = std::make_shared<engine::Material>(name, engine::ShaderKind::Lit);
    m->SetFloat(engine::MaterialProperty::AnimLen, kAudienceLoopSeconds);
    m->SetFloat(engine::MaterialProperty::AnimHeight, 0.12f);
    return m;
}

struct AudienceLooks {
    engine::MaterialPtr body = LoopMaterial("Audience_body");
    engine::MaterialPtr hair = LoopMaterial("Audience_hair");
    std::vector<engine::MeshPtr> bodies;
    engine::MeshPtr hairMan = Hair(Vector3(0.0f, 0.95f, 0.0f), Vector3(0.3f, 0.16f, 0.3f));
    engine::MeshPtr hairWoman = Hair(Vector3(0.0f, 0.9f, -0.03f), Vector3(0.33f, 0.34f, 0.33f));

    AudienceLooks() {
        const std::array<Color, 7> shirts{Color(0.90f, 0.22f, 0.20f), Color(0.20f, 0.45f, 0.90f),
                                          Color(0.98f, 0.80f, 0.20f), Color(0.25f, 0.72f, 0.35f),
                                          Color(0.95f, 0.95f, 0.95f), Color(0.62f, 0.30f, 0.80f),
                                          Color(0.98f, 0.55f, 0.20f)};
        const std::array<Color, 3> skins{Color(0.98f, 0.80f, 0.66f), Color(0.84f, 0.62f, 0.45f),
                                         Color(0.55f, 0.38f, 0.26f)};
        for (size_t i = 0; i < shirts.size(); ++i) bodies.push_back(FigureBody(shirts[i], skins[i % skins.size()]));
    }
};

const std::vector<std::string>& HairPalette() {
    static const std::vector<std::string> palette{StageAudienceItem::kDefaultHairColor, "#1E140C", "#3A2414",
                                                  "#C9A25A", "#8A4B22"};
    return palette;
}

engine::Renderer* AddPart(const char* name, engine::Transform* parent, engine::MeshPtr mesh,
                          engine::MaterialPtr material) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->SetSharedMaterial(std::move(material));
    return r;
}

}  // namespace

void RegisterCrowdPrefabs(engine::ResourceStore& store) {
    // One set of meshes and materials for every figure of the process: shared materials keep the whole
    // crowd in a few batches.
    auto looks = std::make_shared<AudienceLooks>();
    store.RegisterPrefab(kAudienceItemPath, [looks](engine::Transform* parent) {
        engine::RandomSource& rng = engine::Random::Presentation();
        engine::GameObject* root = engine::GameObject::Create("AudienceItem", parent);
        auto* item = root->AddComponent<StageAudienceItem>();
        // The turn lives on an inner node: whoever places the root (a spawn grid) sets its rotation.
        engine::GameObject* figure = engine::GameObject::Create("Figure", &root->transform());
        figure->transform().SetLocalEulerAngles(Vector3(0.0f, 180.0f + rng.Range(-20.0f, 20.0f), 0.0f));
        const auto& bodyMesh = looks->bodies[rng.Range(0, static_cast<int>(looks->bodies.size()))];
        item->body = AddPart("Body", &figure->transform(), bodyMesh, looks->body);
        item->hairMan = AddPart("HairMan", &figure->transform(), looks->hairMan, looks->hair);
        item->hairWoman = AddPart("HairWoman", &figure->transform(), looks->hairWoman, looks->hair);
        item->hairColors = HairPalette();
        bool woman = rng.Range(0, 2) == 1;
        (woman ? item->hairMan : item->hairWoman)->gameObject().SetActive(false);
        return root;
    });
}

engine::GameObject* BuildStand(engine::GameObject& parent, int rows, int columns, float spacing) {
    if (rows < 1 || columns < 1) return nullptr;
    engine::ResourceStore& store = engine::Engine::Current().resources();
    if (!store.HasPrefab(kAudienceItemPath)) RegisterCrowdPrefabs(store);

    static const engine::MaterialPtr tierMaterial = [] {
        auto m = std::make_shared<engine::Material>("Stand_tier", engine::ShaderKind::Lit);
        m->SetColor(Color(0.78f, 0.80f, 0.84f));
        return m;
    }();

    engine::GameObject* stand = engine::GameObject::Create("Stand", &parent.transform());
    stand->SetLayer(StageTemplates::kSceneryLayer);
    const float width = static_cast<float>(columns) * spacing;
    const float centreX = static_cast<float>(columns - 1) * spacing * 0.5f;
    for (int r = 0; r < rows; ++r) {
        const float top = static_cast<float>(r + 1) * kTierRise;
        const float z = static_cast<float>(r) * spacing;
        engine::GameObject* tier = engine::GameObject::Create("Tier" + std::to_string(r), &stand->transform());
        tier->SetLayer(StageTemplates::kSceneryLayer);
        auto* box = tier->AddComponent<engine::MeshRenderer>();
        box->mesh = engine::CreateBox(Vector3(width, top, spacing));
        box->SetSharedMaterial(tierMaterial);
        tier->transform().SetLocalPosition(Vector3(centreX, top * 0.5f, z));

        engine::GameObject* row = engine::GameObject::Create("Row" + std::to_string(r), &stand->transform());
        row->SetLayer(StageTemplates::kSceneryLayer);
        row->transform().SetLocalPosition(Vector3(0.0f, top, z));
        auto* spawn = row->AddComponent<SpawnManager>();
        spawn->spawnTemplate = kAudienceItemPath;
        spawn->gridWidth = columns;
        spawn->gridHeight = 1;
        spawn->spacing = spacing;
    }
    return stand;
}

}  // namespace CrowdTemplates
