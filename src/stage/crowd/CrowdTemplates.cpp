#include "stage/crowd/CrowdTemplates.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/Random.h"
#include "platform/engine/Engine.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "stage/StageTemplates.h"
#include "stage/crowd/CrowdCheerTimer.h"
#include "stage/crowd/CrowdCulling.h"
#include "stage/crowd/CrowdManager.h"
#include "stage/crowd/CrowdPeople.h"
#include "stage/crowd/CrowdPerson.h"
#include "stage/crowd/SpawnManager.h"
#include "stage/crowd/StageAudienceItem.h"

namespace CrowdTemplates {
namespace {

using engine::Color;
using engine::Matrix4;
using engine::Vector3;

// Round parts of a figure: segments around, and the head's and hair's rings from pole to pole.
struct FigureDetail {
    int segments, headRings, hairRings;
};
// The figures sit in the back rows, far from any camera: few segments are plenty.
constexpr FigureDetail kFigureFull{8, 5, 4};
// Drawn from kFigureLodDistance on: six sides leave the outline of the 0.2 m body within 0.03 m of the
// eight-sided one's, under half a pixel at that distance on a 960-pixel-high screen, and 72 + 24 triangles
// a figure instead of 128 + 48.
constexpr FigureDetail kFigureCoarse{6, 3, 3};
constexpr float kFigureLodDistance = 40.0f;

// Shirt and head in one mesh, so a figure costs one body draw on the shared material.
engine::MeshPtr FigureBody(const Color& shirt, const Color& skin, const FigureDetail& detail) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "AudienceBody";
    mesh->Append(*engine::CreateCapsule(0.2f, 0.75f, detail.segments, 2), glm::translate(Matrix4(1.0f), Vector3(0.0f, 0.375f, 0.0f)), shirt);
    mesh->Append(*engine::CreateSphere(0.14f, detail.segments, detail.headRings), glm::translate(Matrix4(1.0f), Vector3(0.0f, 0.88f, 0.0f)), skin);
    // Appending keeps each part as its own submesh; one submesh lets the single body material draw both.
    mesh->submeshes.clear();
    mesh->RecalculateBounds();
    return mesh;
}

engine::MeshPtr Hair(const Vector3& at, const Vector3& size, const FigureDetail& detail) {
    engine::MeshPtr mesh = engine::CreateSphere(0.5f, detail.segments, detail.hairRings);
    engine::Mesh out;
    out.Append(*mesh, glm::scale(glm::translate(Matrix4(1.0f), at), size));
    out.name = "AudienceHair";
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
    // Each at full detail and coarse, side by side.
    std::vector<std::pair<engine::MeshPtr, engine::MeshPtr>> bodies;
    std::pair<engine::MeshPtr, engine::MeshPtr> hairMan = Hairs(Vector3(0.0f, 0.95f, 0.0f), Vector3(0.3f, 0.16f, 0.3f));
    std::pair<engine::MeshPtr, engine::MeshPtr> hairWoman = Hairs(Vector3(0.0f, 0.9f, -0.03f), Vector3(0.33f, 0.34f, 0.33f));

    AudienceLooks() {
        const std::array<Color, 9> shirts{Color(0.90f, 0.22f, 0.20f), Color(0.20f, 0.45f, 0.90f),
                                          Color(0.98f, 0.80f, 0.20f), Color(0.25f, 0.72f, 0.35f),
                                          Color(0.95f, 0.95f, 0.95f), Color(0.62f, 0.30f, 0.80f),
                                          Color(0.98f, 0.55f, 0.20f), Color(0.98f, 0.45f, 0.68f),
                                          Color(0.12f, 0.66f, 0.68f)};
        const std::array<Color, 4> skins{Color(0.98f, 0.80f, 0.66f), Color(0.84f, 0.62f, 0.45f),
                                         Color(0.70f, 0.48f, 0.32f), Color(0.50f, 0.34f, 0.23f)};
        for (size_t i = 0; i < shirts.size(); ++i) {
            const Color& skin = skins[i % skins.size()];
            bodies.emplace_back(FigureBody(shirts[i], skin, kFigureFull), FigureBody(shirts[i], skin, kFigureCoarse));
        }
    }
    static std::pair<engine::MeshPtr, engine::MeshPtr> Hairs(const Vector3& at, const Vector3& size) {
        return {Hair(at, size, kFigureFull), Hair(at, size, kFigureCoarse)};
    }
};

const std::vector<std::string>& HairPalette() {
    static const std::vector<std::string> palette{StageAudienceItem::kDefaultHairColor, "#1E140C", "#3A2414",
                                                  "#C9A25A", "#8A4B22"};
    return palette;
}

engine::Renderer* AddPart(const char* name, engine::Transform* parent,
                          const std::pair<engine::MeshPtr, engine::MeshPtr>& meshes, engine::MaterialPtr material) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->mesh = meshes.first;
    r->lodMesh = meshes.second;
    r->lodDistance = kFigureLodDistance;
    r->SetSharedMaterial(std::move(material));
    r->isStatic = true;  // the figures hop in the shader; the rigged people are skinned and stay dynamic
    return r;
}

// --- The stand's build: concrete tiers, a bench on each, stepped side walls, a back wall and advertising
// boards along the front, all one vertex-coloured mesh. Whatever roofs a stand belongs to the scenery.

// Bench top above its tier: where a seated person's thighs rest.
constexpr float kBenchHeight = 0.24f;
constexpr float kBenchDepth = 0.24f;
// Standing people keep clear of the bench behind them.
constexpr float kStandForward = 0.24f;
constexpr float kWallThickness = 0.3f;
constexpr float kBackWallRise = 1.6f;

class Blocks {
public:
    void Add(const Vector3& centre, const Vector3& size, const Color& color) {
        m_mesh->Append(*engine::CreateBox(size), glm::translate(Matrix4(1.0f), centre), color);
    }
    engine::MeshPtr Done() {
        m_mesh->name = "StandStructure";
        m_mesh->submeshes.clear();
        m_mesh->RecalculateBounds();
        m_mesh->MarkChanged();
        return m_mesh;
    }

private:
    engine::MeshPtr m_mesh = std::make_shared<engine::Mesh>();
};

struct StandColours {
    Color seat, accent;
};

engine::MeshPtr StandStructure(int rows, int columns, float spacing, const StandColours& colours) {
    Blocks b;
    const float width = static_cast<float>(columns) * spacing;
    const float left = -0.5f * spacing;
    const float centreX = left + 0.5f * width;
    const float front = -0.5f * spacing;
    const float depth = static_cast<float>(rows) * spacing;
    const float back = front + depth;
    const Color concrete(0.74f, 0.75f, 0.78f), concreteDark(0.66f, 0.67f, 0.71f), cream(0.94f, 0.92f, 0.86f);
    for (int r = 0; r < rows; ++r) {
        const float top = static_cast<float>(r + 1) * kTierRise;
        const float z = static_cast<float>(r) * spacing;
        b.Add({centreX, top * 0.5f, z}, {width, top, spacing}, r % 2 == 0 ? concrete : concreteDark);
        b.Add({centreX, top + kBenchHeight * 0.5f, z}, {width - 0.1f, kBenchHeight, kBenchDepth}, colours.seat);
        // Side walls step up with the tiers, so they never hide a row from the track.
        for (float x : {left - 0.5f * kWallThickness, left + width + 0.5f * kWallThickness})
            b.Add({x, (top + 0.5f) * 0.5f, z}, {kWallThickness, top + 0.5f, spacing}, cream);
    }
    // A wall behind the top row, high enough to frame the standing figures there.
    const float backTop = static_cast<float>(rows) * kTierRise + kBackWallRise;
    b.Add({centreX, backTop * 0.5f, back + 0.5f * kWallThickness}, {width + 2.0f * kWallThickness, backTop, kWallThickness}, cream);
    // Boards along the front in alternating colours, low enough to leave the front row's faces clear.
    const std::array<Color, 3> boards{colours.accent, Color(0.98f, 0.98f, 0.96f), Color(0.99f, 0.82f, 0.16f)};
    const int panels = std::max(1, static_cast<int>(width / 2.8f));
    const float panel = width / static_cast<float>(panels);
    for (int p = 0; p < panels; ++p)
        b.Add({left + (static_cast<float>(p) + 0.5f) * panel, 0.45f, front - 0.08f}, {panel, 0.9f, 0.12f},
              boards[static_cast<size_t>(p) % boards.size()]);
    return b.Done();
}

StandColours PickColours(engine::RandomSource& rng) {
    static const std::array<StandColours, 4> palettes{{{Color(0.14f, 0.36f, 0.80f), Color(0.86f, 0.14f, 0.14f)},
                                                       {Color(0.84f, 0.16f, 0.16f), Color(0.14f, 0.30f, 0.70f)},
                                                       {Color(0.12f, 0.54f, 0.30f), Color(0.96f, 0.62f, 0.10f)},
                                                       {Color(0.95f, 0.52f, 0.08f), Color(0.12f, 0.44f, 0.26f)}}};
    return palettes[static_cast<size_t>(rng.Range(0, static_cast<int>(palettes.size())))];
}

const engine::MaterialPtr& StructureMaterial() {
    // White: the colours are in the vertices.
    static const engine::MaterialPtr m = std::make_shared<engine::Material>("Stand_structure", engine::ShaderKind::Lit);
    return m;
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
        const auto& bodyMesh = looks->bodies[static_cast<size_t>(rng.Range(0, static_cast<int>(looks->bodies.size())))];
        item->body = AddPart("Body", &figure->transform(), bodyMesh, looks->body);
        item->hairMan = AddPart("HairMan", &figure->transform(), looks->hairMan, looks->hair);
        item->hairWoman = AddPart("HairWoman", &figure->transform(), looks->hairWoman, looks->hair);
        item->hairColors = HairPalette();
        bool woman = rng.Range(0, 2) == 1;
        (woman ? item->hairMan : item->hairWoman)->gameObject().SetActive(false);
        return root;
    });
    store.RegisterPrefab(kPersonPath, [](engine::Transform* parent) {
        CrowdPerson* person = BuildPerson(parent, false, engine::Random::Presentation());
        return &person->gameObject();
    });
}

engine::GameObject* BuildStand(engine::GameObject& parent, int rows, int columns, float spacing) {
    if (rows < 1 || columns < 1) return nullptr;
    engine::ResourceStore& store = engine::Engine::Current().resources();
    if (!store.HasPrefab(kAudienceItemPath) || !store.HasPrefab(kPersonPath)) RegisterCrowdPrefabs(store);
    // The stand's looks come from a stream of its own, seeded once from the presentation stream: how many
    // people a stand seats then never shifts what other decorations draw.
    engine::RandomSource rng(engine::Random::Presentation().NextU32());

    engine::GameObject* stand = engine::GameObject::Create("Stand", &parent.transform());
    stand->SetLayer(StageTemplates::kSceneryLayer);
    engine::GameObject* structure = engine::GameObject::Create("Structure", &stand->transform());
    structure->SetLayer(StageTemplates::kSceneryLayer);
    auto* build = structure->AddComponent<engine::MeshRenderer>();
    build->mesh = StandStructure(rows, columns, spacing, PickColours(rng));
    build->SetSharedMaterial(StructureMaterial());
    build->isStatic = true;

    const PeopleLooks& looks = SharedPeopleLooks();
    auto* crowd = stand->AddComponent<CrowdManager>();
    crowd->ctrlSitting = SittingController();
    crowd->ctrlStanding = StandingController();
    crowd->matBoyBody = looks.boyBodies;
    crowd->matGirlBody = looks.girlBodies;
    crowd->matHairs = looks.hairs;
    auto* cheers = stand->AddComponent<CrowdCheerTimer>();
    cheers->crowd = crowd;
    auto* culling = stand->AddComponent<CrowdCulling>();
    culling->crowd = crowd;
    culling->area = build;

    const int peopleRows = std::min(rows, kPeopleRows);
    int budget = kMaxPeoplePerStand;
    for (int r = 0; r < rows; ++r) {
        const float top = static_cast<float>(r + 1) * kTierRise;
        const float z = static_cast<float>(r) * spacing;
        if (r >= peopleRows) {
            engine::GameObject* row = engine::GameObject::Create("Row" + std::to_string(r), &stand->transform());
            row->SetLayer(StageTemplates::kSceneryLayer);
            row->transform().SetLocalPosition(Vector3(0.0f, top, z));
            auto* spawn = row->AddComponent<SpawnManager>();
            spawn->spawnTemplate = kAudienceItemPath;
            spawn->gridWidth = columns;
            spawn->gridHeight = 1;
            spawn->spacing = spacing;
            continue;
        }
        engine::GameObject* row = engine::GameObject::Create("People" + std::to_string(r), &stand->transform());
        row->SetLayer(StageTemplates::kSceneryLayer);
        row->transform().SetLocalPosition(Vector3(0.0f, top, z));
        // Further back, more people on their feet: they still see over the seated rows in front.
        const float standingShare = r == 0 ? 0.2f : 0.45f;
        for (int i = 0; i < columns; ++i) {
            const float x = static_cast<float>(i) * spacing;
            if (budget <= 0) {
                // Past the budget a seat takes a figure, as the rows behind do.
                if (engine::GameObject* figure = engine::Resources::Instantiate(kAudienceItemPath, &row->transform()))
                    figure->transform().SetLocalPosition(Vector3(x, 0.0f, 0.0f));
                continue;
            }
            --budget;
            const bool standing = rng.Value() < standingShare;
            CrowdPerson* person = BuildPerson(&row->transform(), !standing, rng);
            engine::Transform& t = person->transform();
            t.SetLocalPosition(Vector3(x + rng.Range(-0.05f, 0.05f), 0.0f, standing ? -kStandForward : 0.0f));
            t.SetLocalEulerAngles(Vector3(0.0f, 180.0f + rng.Range(-12.0f, 12.0f), 0.0f));
            crowd->people.push_back(person);
        }
    }
    return stand;
}

}  // namespace CrowdTemplates
