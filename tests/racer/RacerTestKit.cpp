/*
 * Builds a small race world for tests: two test tracks, the stage and racer prefabs, the
 * configuration, a recording haptics backend, and a camera that turns pointer input into points on
 * the ground. The constructor shares the catalogue and configuration through StageRaceContext and
 * RaceState, which hold pointers to data the fixture owns. A test first makes a stage, then spawns
 * racers and starts the race, since Spawn reads the current stage and StartRace walks the racers
 * spawned so far. Obstacles and markers are placed by their distance from that stage's start.
 */
#include "RacerTestKit.h"

#include <cmath>

#include "data/GameGLDTables.h"
#include "data/StageParkConfig.h"
#include "platform/json/JsonRecord.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "racer/RacerTemplates.h"
#include "stage/Obstacle.h"
#include "stage/StageParkArea.h"
#include "stage/StageRaceContext.h"
#include "stage/StageTemplates.h"

namespace racertest {

using engine::GameObject;
using engine::Vector3;

RaceFixture::RaceFixture() {
    engine::ResourceStore& res = engine.resources();
    StageTemplates::RegisterStagePrefabs(res);
    RacerTemplates::RegisterRacerPrefabs(res);
    for (auto [path, pts] : {std::pair{kStraight, StraightLoop()}, std::pair{kCurve, Circle(kCircleLength)}}) {
        // The factory runs later, when the prefab is instantiated, so it keeps its own copy of the
        // points. The capture is spelled out because C++17 does not let a lambda capture a
        // structured binding by its bare name.
        res.RegisterPrefab(path, [pts = pts](engine::Transform* parent) {
            GameObject* go = GameObject::Create("track", parent);
            go->AddComponent<engine::Spline>()->SetControlPoints(pts, true);
            return go;
        });
    }
    // Built on the ordinary stage point, whose parking items are replaced by a single one, so the
    // stage prefabs must be registered by the time this one is instantiated.
    res.RegisterPrefab(kOneSlotPoint, [&res](engine::Transform* parent) {
        GameObject* go = res.Instantiate("StagePoint/StagePoint_A", parent);
        auto* points = go->GetComponent<StagePointControl>();
        points->parkArea->ignoreInit = true;
        points->parkArea->LoadItems({StageParkConfigItem{2.0f, 1}});
        return go;
    });

    auto text = res.LoadText(StageConfigFile::kResourcePath);
    // text is tested before it is read, so a missing resource is a failed expectation, not a
    // crash. EXPECT is used because gtest's ASSERT macros return from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(text && engine::FromJson(*text, catalogue));
    StageRaceContext::Get().catalogue = &catalogue;

    config = GameConfigData::Load();
    EXPECT_TRUE(config);
    if (config) config->BindRemoteData(LoadRemoteTable(*config));
    RaceState::Get().config = config.get();

    // Shared with the engine, so a test can read back what was recorded.
    haptics = std::make_shared<engine::RecordingHaptics>();
    engine.SetHapticsBackend(haptics);

    // The tracker casts from above onto a ground of its own, as the race camera sees the track.
    GameObject* cam = GameObject::Create("Camera");
    cam->transform().SetPosition({0, 60, 0});
    // The camera looks straight down, parallel to the usual up direction, so +z is given as up to
    // keep the rotation defined.
    cam->transform().SetRotation(engine::LookRotation({0, -1, 0}, {0, 0, 1}));
    auto* camera = cam->AddComponent<engine::Camera>();
    GameObject* ground = GameObject::Create("Ground");
    ground->SetLayer(kGroundLayer);
    // The box is one unit thick and centred half a unit down, which puts its top surface exactly
    // at y = 0.
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->SetSize({4000, 1, 4000});
    // Takes the ground out of contact with every layer, so it serves the tracker's casts and never
    // holds up or blocks a racer.
    for (int layer = 0; layer < engine::LayerMask::kLayerCount; ++layer) engine::Physics::IgnoreLayerCollision(kGroundLayer, layer);
    GameObject* tracker = GameObject::Create("Mouse");
    mouse = tracker->AddComponent<MouseScript>();
    mouse->cam = camera;
    // Only the ground's bit is set, so racers and obstacles under the finger do not catch the
    // cast.
    mouse->hitMask = 1 << kGroundLayer;
}

RaceFixture::~RaceFixture() = default;

StageItemConfigData RaceFixture::Record(const std::string& spline, float startTF, float finishTF, PlayModeType mode) const {
    StageItemConfigData r;
    r.name = "TestStage";
    r.spline = spline;
    r.stagePoint = "StagePoint/StagePoint_A";
    r.startTF = startTF;
    r.finishTF = finishTF;
    r.playMode = mode;
    return r;
}

// Copies the record into m_records before taking its address, so the stage points at data the
// fixture keeps and not at the caller's temporary. The new stage becomes the current one for later
// Spawn and OnTrack calls.
StageItemControl* RaceFixture::MakeStage(const StageItemConfigData& record, int index) {
    m_records.push_back(record);
    stage = StageItemControl::Create(&m_records.back(), index);
    StageRaceContext::Get().currentStage = stage;
    return stage;
}

StageItemControl* RaceFixture::StraightStage(PlayModeType mode, int index) {
    // The straight runs from TF 0 to 30/76; the race covers TF 0.02 to 0.3 (about 210 units).
    return MakeStage(Record(kStraight, 0.02f, 0.3f, mode), index);
}

StageItemControl* RaceFixture::BendStage(int index) {
    // TF 0.8 is 72 units before the bend (radius 20); TF 1.15 is 114 units into the front straight.
    return MakeStage(Record(kStraight, 0.8f, 1.15f), index);
}

// Creates a racer and readies it for the start. The profile, offset and stage are set before
// InitPosition, which places the racer. A path that cannot be instantiated fails the test and
// returns null, so callers that go on must check for it.
AvatarScript* RaceFixture::Spawn(const std::string& path, float offset, int speedLevel, int breakLevel) {
    GameObject* go = engine.resources().Instantiate(path);
    EXPECT_NE(go, nullptr) << path;
    if (!go) return nullptr;
    auto* avatar = go->GetComponent<AvatarScript>();
    UserProfileData profile;
    profile.speedLevel = speedLevel;
    profile.breakLevel = breakLevel;
    avatar->SetProfileData(&profile);
    avatar->SetOffsetX(offset);
    if (stage) avatar->SetSceneConfig(stage);
    avatar->InitPosition();
    if (avatar->IsPlayer()) {
        StageRaceContext::Get().player = &avatar->gameObject();
        avatar->SetDriver(mouse);  // the finger drives the player
    }
    racers.push_back(avatar);
    return avatar;
}

// Raises the shared start flag before any racer is told to start. Inactive racers are skipped, and
// one spawned after this call has to be started by the test.
void RaceFixture::StartRace() {
    RaceState::Get().isStart = true;
    for (AvatarScript* a : racers)
        if (a->gameObject().activeInHierarchy()) a->PlayStart();
}

// Only queues the event; the engine has to run before the finger counts as down. Release uses the
// same position, so a press and release contain no drag.
void RaceFixture::Press() {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::PointerDown;
    e.position = {540, 700};
    engine.QueueInput(e);
}

void RaceFixture::Release() {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::PointerUp;
    e.position = {540, 700};
    engine.QueueInput(e);
}

// Places an empty object on the track, turned along it. The distance counts from the stage's start
// line, not from the spline's beginning, so a stage must exist.
GameObject* RaceFixture::OnTrack(const std::string& name, float distance, float lateral) {
    engine::Spline& s = *stage->trackSpline;
    float tf = s.DistanceToTF(stage->startDistance() + distance);
    GameObject* go = GameObject::Create(name, &stage->transform());
    go->transform().SetRotation(s.GetOrientation(tf));
    go->transform().SetPosition(s.Interpolate(tf));
    // Moves the object sideways along its own right axis, so the rotation and the centre-line
    // position have to be set first.
    go->transform().SetPosition(go->transform().position() + go->transform().right() * lateral);
    return go;
}

// Lays out one obstacle in the order a racer meets it. On a straight at distance 50, the player's
// jump zone spans 40 to 48, the thin AI trigger sits at 45, the obstacle volume at 49.5 to 50.5,
// and the optional fall zone follows directly, from 50.5 to 52.5. Returns the volume.
GameObject* RaceFixture::AddObstacleRow(float distance, bool fallZone) {
    auto trigger = [](GameObject* go, const char* tag, Vector3 size) {
        go->SetTag(tag);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize(size);
        // Raised by half its height, so the box stands on the track instead of being sunk halfway
        // into it.
        box->SetCenter({0, size.y / 2, 0});
        return box;
    };
    trigger(OnTrack("PlayerJump", distance - 6.0f), AvatarScript::kTagPlayerJump, {13, 3, 8});
    trigger(OnTrack("AIJump", distance - 5.0f), AvatarScript::kTagAIJump, {13, 3, 0.5f});
    GameObject* volume = OnTrack("BoxVolume", distance);
    trigger(volume, AvatarScript::kTagObstacleBox, {13, 4, 1});
    // A child of the volume, so it moves and goes away with it. Its box is only 0.9 high against
    // the volume's 4, so a racer high enough passes over it while still inside the volume.
    GameObject* hitBox = GameObject::Create("HitBox", &volume->transform());
    auto* col = hitBox->AddComponent<engine::BoxCollider>();
    col->SetIsTrigger(true);
    col->SetSize({13, 0.9f, 1});
    col->SetCenter({0, 0.45f, 0});
    auto* body = hitBox->AddComponent<engine::Rigidbody>();
    // Kinematic and without gravity: the body takes part in trigger contacts but stays where it
    // was put.
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    hitBox->AddComponent<ObstacleBox>();
    if (fallZone) trigger(OnTrack("FallZone", distance + 1.5f), AvatarScript::kTagRagdoll, {13, 0.8f, 2});
    return volume;
}

// A thin trigger across the track, half a unit deep. Unlike the obstacle row's triggers, its
// centre is not raised.
GameObject* RaceFixture::AddJumpGuideMarker(float distance) {
    GameObject* prompt = OnTrack("Guide", distance);
    prompt->SetTag(AvatarScript::kTagObstacleGuide);
    auto* box = prompt->AddComponent<engine::BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({13, 3, 0.5f});
    return prompt;
}

}  // namespace racertest
