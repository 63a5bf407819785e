#include "stage/StageTemplates.h"

#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "core/EngineLocal.h"
#include "platform/app/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/WorldLabel.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/spline/SplineComponent.h"
#include "stage/Obstacle.h"
#include "stage/StageItemControl.h"
#include "stage/StageScenery.h"

namespace StageTemplates {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {

// Spacing of the edge colliders along the track and the length of each (a little longer, so no gaps).
constexpr float kEdgeSpacing = 8.0f;
constexpr float kEdgeLength = 8.5f;
constexpr float kEdgeHeight = 1.2f;
constexpr float kEdgeThickness = 0.4f;
constexpr float kTrackWidth = kTrackHalfWidth * 2.0f;
// The end wall stands this far past the finish line; its fall zone just before it.
constexpr float kWallDistance = 6.0f;
constexpr float kEndZoneDistance = 4.5f;
// Strips either side of the racing surface that take the other ground material.
constexpr float kShoulderWidth = 2.0f;

struct Family {
    const char* letter;     // StagePoint_<letter>
    const char* spline;     // default spline of the family
    Color line;             // accent colour of the markers
};

const Family kFamilies[] = {
    {"A", "Spline/A_Spline", Color(0.96f, 0.96f, 0.96f)}, {"B", "Spline/B_Spline", Color(0.98f, 0.88f, 0.55f)},
    {"C", "Spline/C_Spline", Color(0.85f, 0.95f, 0.78f)}, {"D", "Spline/D_Spline", Color(1.0f, 0.82f, 0.7f)},
    {"E", "Spline/E_Spline", Color(0.8f, 0.92f, 1.0f)},   {"F", "Spline/Derby_Spline", Color(1.0f, 0.85f, 0.3f)},
};

engine::MaterialPtr Mat(const std::string& name, const Color& color, engine::ShaderKind kind = engine::ShaderKind::Lit) {
    auto m = std::make_shared<engine::Material>(name, kind);
    m->SetColor(color);
    return m;
}

GameObject* Child(const std::string& name, Transform* parent, const Vector3& localPos = Vector3(0.0f)) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform().SetLocalPosition(localPos);
    return go;
}

engine::MeshRenderer* AddMesh(GameObject* go, engine::MeshPtr mesh, engine::MaterialPtr material) {
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->SetSharedMaterial(std::move(material));
    r->isStatic = true;  // course pieces stay put; an obstacle knocked away is gathered again as it moves
    return r;
}

engine::BoxCollider* AddTrigger(GameObject* go, const std::string& tag, const Vector3& size, const Vector3& center = Vector3(0.0f)) {
    go->SetTag(tag);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize(size);
    box->SetCenter(center);
    return box;
}

struct CurveCache {
    std::map<std::string, std::shared_ptr<engine::SplineCurve>> curves;
};

// A track spline read once per path and kept while the engine runs.
std::shared_ptr<engine::SplineCurve> LoadCurve(engine::ResourceStore& store, const std::string& path) {
    auto& cache = engine::EngineLocal<CurveCache>()->curves;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto curve = engine::LoadSplineAsset(store, path);
    if (!curve) return nullptr;
    cache[path] = curve;
    return curve;
}

// The track: the spline, and solid edge colliders on the track-edge layer along both sides.
void RegisterTrack(engine::ResourceStore& store, const std::string& path) {
    store.RegisterPrefab(path, [&store, path](Transform* parent) -> GameObject* {
        auto curve = LoadCurve(store, path);
        if (!curve) return nullptr;
        GameObject* go = GameObject::Create(path.substr(path.rfind('/') + 1), parent);
        go->AddComponent<engine::Spline>()->SetControlPoints(curve->Points(), curve->IsClosed());
        GameObject* edges = Child("Edges", &go->transform());
        int count = static_cast<int>(curve->Length() / kEdgeSpacing);
        for (int i = 0; i < count; ++i) {
            float d = (static_cast<float>(i) + 0.5f) * curve->Length() / static_cast<float>(count);
            engine::SplineSample s = curve->EvaluateByDistance(d);
            engine::Vector3 right = glm::normalize(glm::cross(Vector3(0, 1, 0), s.tangent));
            for (float side : {-1.0f, 1.0f}) {
                GameObject* e = Child(side < 0 ? "EdgeL" : "EdgeR", &edges->transform(),
                                      s.position + right * (side * kTrackHalfWidth) + Vector3(0, kEdgeHeight / 2, 0));
                e->transform().SetLocalRotation(engine::LookRotation(s.tangent, {0, 1, 0}));
                e->SetLayer(StageItemControl::kTrackEdgeLayer);
                e->AddComponent<engine::BoxCollider>()->SetSize({kEdgeThickness, kEdgeHeight, kEdgeLength});
            }
        }
        return go;
    });
}

// The park slot: a coloured strip across the track with its box and its "X 2" label.
void RegisterParkItem(engine::ResourceStore& store) {
    store.RegisterPrefab(kParkItemPath, [](Transform* parent) -> GameObject* {
        GameObject* root = GameObject::Create("ParkItem", parent);
        auto* item = root->AddComponent<StageParkItem>();
        GameObject* surface = Child("Surface", &root->transform(), {0, 0.01f, 0});
        item->m_Renderer = AddMesh(surface, engine::CreatePlane(kTrackWidth - 1.0f, StageParkArea::itemSize),
                                   Mat("ParkSlot", Color(0.6f, 0.6f, 0.6f)));
        auto* box = surface->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize({kTrackWidth - 1.0f, 0.2f, StageParkArea::itemSize});
        item->SlotBox = box;
        GameObject* label = Child("Label", &root->transform(), {0, 1.2f, 0});
        auto* text = label->AddComponent<engine::WorldLabel>();
        text->size = 1.1f;
        text->color = Color(1, 1, 1);
        item->m_Text = text;
        return root;
    });
}

engine::ParticleSystem* AddConfetti(GameObject* go, const Color& a, const Color& b) {
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->loop = false;
    ps->duration = 1.5f;
    ps->rateOverTime = 0.0f;
    ps->bursts.push_back(engine::ParticleBurst{});
    ps->bursts.back().count = 80;
    ps->startLifetimeMin = 1.2f;
    ps->startLifetimeMax = 2.2f;
    ps->startSpeedMin = 5.0f;
    ps->startSpeedMax = 9.0f;
    ps->startSizeMin = 0.15f;
    ps->startSizeMax = 0.3f;
    ps->startColorA = a;
    ps->startColorB = b;
    ps->spreadAngle = 35.0f;
    ps->gravityModifier = 0.6f;
    return ps;
}

// The stage markers of one family.
void RegisterStagePoint(engine::ResourceStore& store, const Family& f) {
    std::string path = std::string("StagePoint/StagePoint_") + f.letter;
    Color accent = f.line;
    store.RegisterPrefab(path, [path, accent](Transform* parent) -> GameObject* {
        GameObject* root = GameObject::Create(path.substr(path.rfind('/') + 1), parent);
        auto* points = root->AddComponent<StagePointControl>();
        auto stripe = engine::CreateBox({kTrackWidth, 0.02f, 0.6f});

        GameObject* start = Child("StartLine", &root->transform());
        AddMesh(Child("Stripe", &start->transform()), stripe, Mat("StartLine", accent));
        points->startLine = start;

        GameObject* brake = Child("BreakLine", &root->transform());
        AddMesh(Child("Stripe", &brake->transform()), stripe, Mat("BreakLine", Color(1.0f, 0.82f, 0.1f)));
        AddTrigger(Child("Trigger", &brake->transform()), "Finish", {kTrackWidth, 3.0f, 0.5f}, {0, 1.5f, 0});
        points->breakLine = brake;

        GameObject* finish = Child("FinishLine", &root->transform());
        auto checker = std::make_shared<engine::Mesh>();
        for (int i = 0; i < 13; ++i) {
            auto square = engine::CreateBox({1.0f, 0.02f, 0.5f});
            for (int row = 0; row < 2; ++row) {
                if ((i + row) % 2 == 0) continue;
                checker->Append(*square, glm::translate(engine::Matrix4(1.0f), Vector3(-6.0f + i, 0.01f, row * 0.5f - 0.25f)));
            }
        }
        checker->submeshes.clear();  // one material for every square
        checker->RecalculateBounds();
        checker->MarkChanged();
        AddMesh(Child("Checker", &finish->transform()), checker, Mat("FinishChecker", Color(0.08f, 0.08f, 0.08f)));
        AddMesh(Child("Base", &finish->transform()), engine::CreateBox({kTrackWidth, 0.015f, 1.0f}), Mat("FinishBase", Color(1, 1, 1)));
        points->finishLine = finish;

        // The park area hangs from the finish line, its slots running back towards the start.
        GameObject* parkGo = Child("ParkArea", &finish->transform());
        auto* park = parkGo->AddComponent<StageParkArea>();
        park->boxCollider = AddTrigger(parkGo, kParkAreaTag, {StageParkArea::kBoxWidth, StageParkArea::kBoxHeight, 1.0f});
        park->m_ParkItemTemplate = kParkItemPath;
        park->m_ItemRoot = Child("Items", &parkGo->transform());
        GameObject* parkBrake = Child("BrakeLine", &parkGo->transform());
        AddMesh(Child("Stripe", &parkBrake->transform()), stripe, Mat("ParkBrakeLine", Color(1.0f, 0.82f, 0.1f)));
        AddTrigger(Child("Trigger", &parkBrake->transform()), "Finish", {kTrackWidth, 3.0f, 0.5f}, {0, 1.5f, 0});
        park->m_BrakeLine = parkBrake;
        GameObject* effects = Child("Effects", &parkGo->transform());
        park->m_Effects.emplace_back(AddConfetti(Child("ConfettiL", &effects->transform(), {-3, 0.2f, 0}), Color(1, 0.3f, 0.4f), Color(1, 0.9f, 0.2f)));
        park->m_Effects.emplace_back(AddConfetti(Child("ConfettiR", &effects->transform(), {3, 0.2f, 0}), Color(0.3f, 0.6f, 1), Color(0.4f, 1, 0.5f)));
        effects->SetActive(false);
        park->m_EffectRoot = effects;
        points->parkArea = park;

        GameObject* wall = Child("Wall", &finish->transform(), {0, 0, kWallDistance});
        AddMesh(Child("Boards", &wall->transform(), {0, 1.0f, 0}), engine::CreateBox({kTrackWidth + 1.0f, 2.0f, 0.5f}),
                Mat("Wall", Color(0.85f, 0.2f, 0.18f)));
        points->wall = wall;
        // A racer that never stops crashes here whether or not the wall is shown.
        AddTrigger(Child("EndZone", &finish->transform(), {0, 0, kEndZoneDistance}), "Ragdoll", {kTrackWidth, 3.0f, 1.0f}, {0, 1.5f, 0});

        GameObject* area = Child("FinishArea", &root->transform());
        auto areaMat = Mat("FinishArea", Color(1, 1, 1, 0.5f), engine::ShaderKind::TransparentUnlit);
        areaMat->SetColor(engine::MaterialProperty::FromColor, Color(1.0f, 0.95f, 0.3f, 0.5f));
        areaMat->SetColor(engine::MaterialProperty::ToColor, Color(1.0f, 0.55f, 0.1f, 0.5f));
        points->finishArea = AddMesh(area, engine::CreatePlane(kTrackWidth - 1.0f, 2.0f), areaMat);
        return root;
    });
}

struct EnvironmentLook {
    const char* path;
    const char* family;  // spline path whose loop the ground follows
    Color grass, soil, fog, sky;
    float fogStart, fogEnd;
    StageScenery::Style style;
    Color rail;
    // Grandstand groups (TF along the loop, stands side by side): one facing each family's finish straight;
    // the Derby has two there and one more along its back straight, where its races start.
    std::vector<StageScenery::Look::Stands> stands{StageScenery::Look::Stands{}};
    bool night = false;
};

const Color kWhiteRail(0.97f, 0.97f, 0.95f);
const Color kWoodRail(0.62f, 0.45f, 0.28f);
const Color kRedRail(0.85f, 0.22f, 0.2f);

const EnvironmentLook kEnvironments[] = {
    {"Environment/Env_Meadow", "Spline/A_Spline", Color(0.42f, 0.72f, 0.3f), Color(0.72f, 0.55f, 0.36f), Color(0.5137f, 0.7254f, 0.9647f), Color(0.24f, 0.48f, 0.88f),
     76.7f, 300.0f, StageScenery::Style::Meadow, kWhiteRail},
    {"Environment/Env_Meadow_Sunset", "Spline/A_Spline", Color(0.55f, 0.62f, 0.28f), Color(0.74f, 0.5f, 0.34f), Color(0.98f, 0.67f, 0.45f), Color(0.36f, 0.36f, 0.72f),
     60.0f, 260.0f, StageScenery::Style::Meadow, kWhiteRail},
    {"Environment/Env_Farm", "Spline/B_Spline", Color(0.55f, 0.7f, 0.28f), Color(0.66f, 0.5f, 0.3f), Color(0.62f, 0.78f, 0.92f), Color(0.3f, 0.55f, 0.9f), 80.0f,
     320.0f, StageScenery::Style::Farm, kWoodRail},
    {"Environment/Env_Forest", "Spline/C_Spline", Color(0.24f, 0.5f, 0.24f), Color(0.5f, 0.38f, 0.26f), Color(0.55f, 0.7f, 0.68f), Color(0.3f, 0.5f, 0.66f), 55.0f,
     240.0f, StageScenery::Style::Forest, kWhiteRail},
    {"Environment/Env_Forest_Autumn", "Spline/C_Spline", Color(0.62f, 0.5f, 0.22f), Color(0.52f, 0.36f, 0.24f), Color(0.8f, 0.68f, 0.55f), Color(0.45f, 0.55f, 0.78f),
     55.0f, 240.0f, StageScenery::Style::AutumnForest, kWhiteRail},
    {"Environment/Env_Canyon", "Spline/D_Spline", Color(0.78f, 0.55f, 0.35f), Color(0.86f, 0.66f, 0.44f), Color(0.93f, 0.76f, 0.58f), Color(0.35f, 0.55f, 0.85f), 90.0f,
     360.0f, StageScenery::Style::Canyon, kWoodRail},
    {"Environment/Env_Snow", "Spline/E_Spline", Color(0.93f, 0.95f, 0.98f), Color(0.7f, 0.66f, 0.64f), Color(0.82f, 0.88f, 0.96f), Color(0.5f, 0.66f, 0.9f), 50.0f,
     220.0f, StageScenery::Style::Snow, kRedRail},
    {"Environment/Env_Stadium", "Spline/Derby_Spline", Color(0.3f, 0.66f, 0.28f), Color(0.7f, 0.52f, 0.34f), Color(0.5137f, 0.7254f, 0.9647f), Color(0.22f, 0.45f, 0.9f),
     110.0f, 420.0f, StageScenery::Style::Stadium, kWhiteRail, {{0.16f, 2}, {0.86f, 1}}},
    {"Environment/Env_Stadium_Night", "Spline/Derby_Spline", Color(0.2f, 0.45f, 0.22f), Color(0.5f, 0.38f, 0.26f), Color(0.12f, 0.16f, 0.3f), Color(0.02f, 0.03f, 0.1f),
     70.0f, 300.0f, StageScenery::Style::Stadium, kWhiteRail, {{0.16f, 2}, {0.86f, 1}}, true},
};

// A grass field, and the ground of two parts the stage switches: the shoulders along the track (slot 0)
// and the racing surface (slot 1), so a plain stage is a dirt track edged with grass and a grass stage a
// turf track edged with dirt.
void RegisterEnvironment(engine::ResourceStore& store, const EnvironmentLook& look) {
    store.RegisterPrefab(look.path, [&store, look](Transform* parent) -> GameObject* {
        std::string p = look.path;
        GameObject* root = GameObject::Create(p.substr(p.rfind('/') + 1), parent);
        auto* env = root->AddComponent<StageEnvironment>();
        env->hasFog = true;
        env->fogClr = look.fog;
        env->fogStart = look.fogStart;
        env->fogEnd = look.fogEnd;
        env->skyClr = look.sky;
        if (look.night) {
            env->sunIntensity = 0.35f;
            env->sunClr = Color(0.75f, 0.8f, 1.0f);
            env->ambientIntensity = 0.75f;
        }
        env->m_GroundGrass = Mat(p + "/Grass", look.grass);
        env->m_GroundSoil = Mat(p + "/Soil", look.soil);
        // The field: always grass, far beyond the fog.
        // A shade darker than the turf, so a grass track still reads against it.
        auto fieldMat = Mat(p + "/Field", engine::Lerp(look.grass, Color(0.1f, 0.25f, 0.1f), 0.25f));
        AddMesh(Child("Field", &root->transform(), {0, -0.03f, 0}), engine::CreatePlane(1400.0f, 1400.0f), fieldMat);
        // The ground the stage switches: shoulders along both sides (slot 0) and the racing surface (slot 1).
        auto ground = std::make_shared<engine::Mesh>();
        ground->name = "Ground";
        auto curve = LoadCurve(store, look.family);
        if (curve) {
            engine::RibbonSettings shoulders;
            shoulders.width = kTrackWidth + 2.0f * kShoulderWidth;
            shoulders.segmentLength = 2.0f;
            shoulders.heightOffset = -0.015f;
            ground->Append(*engine::CreateRibbon(*curve, shoulders));
            engine::RibbonSettings surface;
            surface.width = kTrackWidth;
            surface.segmentLength = 2.0f;
            ground->Append(*engine::CreateRibbon(*curve, surface));
        }
        ground->RecalculateBounds();
        ground->MarkChanged();
        GameObject* g = Child("Ground", &root->transform());
        auto* r = g->AddComponent<engine::MeshRenderer>();
        r->mesh = ground;
        r->SetSharedMaterials({env->m_GroundGrass, env->m_GroundSoil});
        r->isStatic = true;
        env->m_GroundRenderer = r;
        if (curve) {
            StageScenery::Look scenery;
            scenery.style = look.style;
            scenery.grass = look.grass;
            scenery.rail = look.rail;
            scenery.stands = look.stands;
            scenery.night = look.night;
            StageScenery::Build(*root, *curve, scenery);
        }
        return root;
    });
}

// One obstacle group: rows of boxes across the track at distances along it.
struct ObstacleLayout {
    const char* path;
    const char* spline;
    float tf;                  // where on the loop the group stands
    std::vector<float> rows;   // distances of the rows ahead of the group
    bool fences;               // rows carry fall zones behind them
};

const ObstacleLayout kObstacles[] = {
    {"Obstacle/Obstacle_A_01", "Spline/A_Spline", 0.341f, {0.0f, 70.0f}, false},
    {"Obstacle/Obstacle_B_01", "Spline/B_Spline", 0.353f, {0.0f, 60.0f}, false},
    {"Obstacle/Obstacle_B_02", "Spline/B_Spline", 0.314f, {0.0f, 55.0f, 110.0f}, false},
    {"Obstacle/Obstacle_B_Inv_01", "Spline/B_Spline_Inv", 0.365f, {0.0f, 60.0f}, true},
    {"Obstacle/Obstacle_C_01", "Spline/C_Spline", 0.368f, {0.0f, 60.0f}, false},
    {"Obstacle/Obstacle_C_02", "Spline/C_Spline", 0.327f, {0.0f, 50.0f, 100.0f}, false},
    {"Obstacle/Obstacle_C_03", "Spline/C_Spline", 0.335f, {0.0f, 45.0f, 90.0f}, true},
    {"Obstacle/Obstacle_D_01", "Spline/D_Spline", 0.365f, {0.0f, 60.0f}, false},
    {"Obstacle/Obstacle_D_02", "Spline/D_Spline", 0.39f, {0.0f, 50.0f, 100.0f, 150.0f}, false},
    {"Obstacle/Obstacle_D_Inv_01", "Spline/D_Spline_Inv", 0.226f, {0.0f, 50.0f, 100.0f}, true},
    {"Obstacle/Obstacle_E_01", "Spline/E_Spline", 0.286f, {0.0f, 55.0f}, false},
    {"Obstacle/Obstacle_E_02", "Spline/E_Spline", 0.29f, {0.0f, 45.0f, 90.0f, 135.0f}, false},
    {"Obstacle/Obstacle_E_Inv_01", "Spline/E_Spline_Inv", 0.187f, {0.0f, 45.0f, 90.0f}, true},
    {"Obstacle/Obstacle_F_01", "Spline/Derby_Spline", 0.925f, {0.0f, 70.0f, 140.0f}, true},
    {"Obstacle/Obstacle_F_02", "Spline/Derby_Spline", 0.935f, {0.0f, 50.0f, 100.0f, 150.0f, 200.0f}, false},
    {"Obstacle/Obstacle_F_03", "Spline/Derby_Spline", 0.847f, {0.0f, 60.0f, 120.0f, 180.0f}, true},
};

// Lanes of boxes across the track: every racer lane of every stage meets a box.
constexpr float kBoxLanes[] = {-4.4f, -2.2f, 0.0f, 2.2f, 4.4f};
constexpr float kBoxWidth = 2.0f;
constexpr float kBoxLanePitch = 2.2f;  // the distance between neighbouring box lanes
constexpr float kBoxHeight = 0.9f;
constexpr float kBoxVolumeHeight = 4.0f;

// What a box looks like on each family's course, inside the box every racer runs into (kBoxWidth x
// kBoxHeight x kBoxDepth, standing on the track): crates on the meadow, hay bales on the farm, logs in the
// forest, sandstone in the canyon, snow blocks, brush hurdles at the Derby; rows with fall zones behind
// them are white hurdles everywhere.
engine::MeshPtr ObstacleMesh(const ObstacleLayout& layout) {
    std::string p = layout.path;
    const char family = p[p.find('_') + 1];
    auto mesh = std::make_shared<engine::Mesh>();
    auto put = [&](const engine::MeshPtr& piece, const Vector3& at, const Vector3& size, const Color& c, const Vector3& euler = Vector3(0.0f)) {
        engine::Matrix4 m = glm::translate(engine::Matrix4(1.0f), at) * glm::mat4_cast(engine::QuaternionEuler(euler));
        mesh->Append(*piece, glm::scale(m, size), c);
    };
    const auto box = engine::CreateBox(Vector3(1.0f));
    const float w = kBoxWidth, h = kBoxHeight, d = kBoxDepth;
    if (layout.fences) {
        const Color white(0.97f, 0.97f, 0.95f), red(0.85f, 0.18f, 0.16f);
        for (float x : {-0.5f * w + 0.08f, 0.5f * w - 0.08f}) put(box, {x, h * 0.5f, 0}, {0.16f, h, 0.16f}, red);
        for (float y : {0.3f * h, 0.62f * h, 0.92f * h}) put(box, {0, y, 0}, {w, 0.12f, 0.08f}, white);
        put(box, {0, 0.06f, 0}, {w, 0.12f, d * 0.6f}, Color(0.3f, 0.55f, 0.25f));
    } else if (family == 'B') {
        const Color straw(0.93f, 0.8f, 0.42f), twine(0.62f, 0.45f, 0.2f);
        put(box, {0, h * 0.5f, 0}, {w, h, d}, straw);
        for (float x : {-0.28f * w, 0.28f * w}) put(box, {x, h * 0.5f, 0}, {0.06f, h + 0.02f, d + 0.02f}, twine);
    } else if (family == 'C') {
        const auto drum = engine::CreateCylinder(0.5f, 1.0f, 10, true);
        put(drum, {0, h * 0.5f, 0}, {h, w, h}, Color(0.45f, 0.3f, 0.18f), {0, 0, 90});
        put(drum, {0, h * 0.5f, 0}, {h * 0.8f, w + 0.02f, h * 0.8f}, Color(0.82f, 0.66f, 0.44f), {0, 0, 90});
        put(box, {0, 0.05f, 0}, {w, 0.1f, d * 0.8f}, Color(0.35f, 0.24f, 0.15f));
    } else if (family == 'D') {
        const Color stone(0.84f, 0.56f, 0.32f);
        put(box, {0, h * 0.45f, 0}, {w, h * 0.9f, d}, stone);
        put(box, {0, h * 0.95f, 0}, {w * 0.94f, h * 0.1f, d * 0.9f}, Color(0.92f, 0.7f, 0.45f));
    } else if (family == 'E') {
        put(box, {0, h * 0.5f, 0}, {w, h, d}, Color(0.96f, 0.97f, 1.0f));
        put(box, {0, h * 0.12f, 0}, {w + 0.02f, h * 0.24f, d + 0.02f}, Color(0.7f, 0.84f, 0.96f));
    } else if (family == 'F') {
        put(box, {0, h * 0.2f, 0}, {w, h * 0.4f, d}, Color(0.97f, 0.97f, 0.95f));
        put(box, {0, h * 0.7f, 0}, {w * 0.96f, h * 0.6f, d * 0.7f}, Color(0.2f, 0.45f, 0.2f));
    } else {
        const Color wood(0.78f, 0.56f, 0.3f), frame(0.55f, 0.36f, 0.18f);
        put(box, {0, h * 0.5f, 0}, {w, h, d}, wood);
        for (float x : {-0.5f * w + 0.06f, 0.5f * w - 0.06f}) put(box, {x, h * 0.5f, 0}, {0.14f, h + 0.02f, d + 0.02f}, frame);
        put(box, {0, h * 0.5f, 0}, {w, 0.12f, d + 0.02f}, frame);
    }
    mesh->submeshes.clear();  // one material for every part
    mesh->RecalculateBounds();
    mesh->MarkChanged();
    return mesh;
}

void RegisterObstacle(engine::ResourceStore& store, const ObstacleLayout& layout) {
    store.RegisterPrefab(layout.path, [&store, layout](Transform* parent) -> GameObject* {
        std::string p = layout.path;
        GameObject* root = GameObject::Create(p.substr(p.rfind('/') + 1), parent);
        root->AddComponent<ObstacleGroup>();
        // Stand roughly where the group belongs; its set-up snaps it onto the track.
        if (auto curve = LoadCurve(store, layout.spline)) {
            root->transform().SetLocalPosition(curve->Interpolate(layout.tf));
            root->transform().SetLocalRotation(curve->GetOrientation(layout.tf));
        }
        auto boxMat = Mat("ObstacleBox", Color(1, 1, 1));
        engine::MeshPtr boxMesh = ObstacleMesh(layout);
        // The player's jump markers span the track once per row, in a lane item of their own at the centre
        // line; the rivals' markers stand in each box lane (below), since a rival hides the marker it enters.
        GameObject* markers = Child("JumpMarkers", &root->transform());
        auto* markerItem = markers->AddComponent<ObstacleItem>();
        for (size_t r = 0; r < layout.rows.size(); ++r) {
            float row = layout.rows[r];
            float playerLen = kPlayerJumpOpens - kPlayerJumpCloses;
            GameObject* pj = Child("PlayerJump" + std::to_string(r), &markers->transform(),
                                   {0, 0, row - kPlayerJumpCloses - playerLen / 2});
            AddTrigger(pj, "Obstacle_Player_Jump", {kTrackWidth, 3.0f, playerLen}, {0, 1.5f, 0});
            markerItem->m_JumpColliders.emplace_back(pj);
            if (r == 0) {
                GameObject* guide = Child("Guide", &markers->transform(), {0, 0, row - kPlayerJumpOpens + 1.0f});
                AddTrigger(guide, "Obstacle_Guide", {kTrackWidth, 3.0f, 0.5f}, {0, 1.5f, 0});
                markerItem->m_JumpColliders.emplace_back(guide);
            }
        }
        for (float lane : kBoxLanes) {
            GameObject* laneGo = Child("Lane", &root->transform(), {lane, 0, 0});
            auto* item = laneGo->AddComponent<ObstacleItem>();
            for (size_t r = 0; r < layout.rows.size(); ++r) {
                float row = layout.rows[r];
                // The tagged volume is tall, so a racer jumping over the box passes through it (that is how a
                // cleared jump is told); the low hit box inside it is what a racer that did not jump runs into.
                // Each lane's own rivals' marker, as wide as the lane pitch so the markers leave no gap.
                GameObject* aj = Child("AIJump" + std::to_string(r), &laneGo->transform(), {0, 0, row - kAIJumpAt});
                AddTrigger(aj, "Obstacle_AI_Jump", {kBoxLanePitch, 3.0f, 0.5f}, {0, 1.5f, 0});
                item->m_JumpColliders.emplace_back(aj);
                GameObject* box = Child("Box" + std::to_string(r), &laneGo->transform(), {0, 0, row});
                AddTrigger(box, "Obstacle_Box", {kBoxWidth, kBoxVolumeHeight, kBoxDepth}, {0, kBoxVolumeHeight / 2, 0});
                GameObject* hit = Child("Hit", &box->transform());
                AddMesh(Child("Mesh", &hit->transform()), boxMesh, boxMat);
                auto* col = hit->AddComponent<engine::BoxCollider>();
                col->SetIsTrigger(true);
                col->SetSize({kBoxWidth, kBoxHeight, kBoxDepth});
                col->SetCenter({0, kBoxHeight / 2, 0});
                auto* body = hit->AddComponent<engine::Rigidbody>();
                body->SetIsKinematic(true);
                body->SetUseGravity(false);
                hit->AddComponent<ObstacleBox>();
                item->m_JumpColliders.emplace_back(box);
                if (layout.fences) {
                    GameObject* fall = Child("FallZone" + std::to_string(r), &laneGo->transform(),
                                             {0, 0, row + kBoxDepth / 2 + kFallZoneDepth / 2});
                    AddTrigger(fall, "Ragdoll", {kBoxWidth, kFallZoneHeight, kFallZoneDepth}, {0, kFallZoneHeight / 2, 0});
                    item->m_JumpColliders.emplace_back(fall);
                }
            }
        }
        return root;
    });
}

// The jump hint of the tutorial: an arrow on the track.
void RegisterObstacleTip(engine::ResourceStore& store) {
    store.RegisterPrefab(ObstacleGroup::kTipPath, [](Transform* parent) -> GameObject* {
        GameObject* root = GameObject::Create("ObstacleTip", parent);
        auto mat = Mat("ObstacleTip", Color(1.0f, 0.9f, 0.2f, 0.85f), engine::ShaderKind::TransparentUnlit);
        AddMesh(Child("Bar", &root->transform(), {0, 0.02f, 0}), engine::CreateBox({kTrackWidth - 2.0f, 0.02f, 0.8f}), mat);
        return root;
    });
}

}  // namespace

std::vector<std::string> TrackSplinePaths() {
    std::vector<std::string> out;
    for (const Family& f : kFamilies) {
        out.emplace_back(f.spline);
        out.push_back(std::string(f.spline) + "_Inv");
    }
    return out;
}

void RegisterStagePrefabs(engine::ResourceStore& store) {
    engine::LayerMask::SetLayerName(kSceneryLayer, kSceneryLayerName);
    for (const std::string& path : TrackSplinePaths()) RegisterTrack(store, path);
    for (const Family& f : kFamilies) RegisterStagePoint(store, f);
    RegisterParkItem(store);
    for (const EnvironmentLook& e : kEnvironments) RegisterEnvironment(store, e);
    for (const ObstacleLayout& o : kObstacles) RegisterObstacle(store, o);
    RegisterObstacleTip(store);
}

}  // namespace StageTemplates
