#include "stage/camera/GameCameraFollow.h"

#include <cmath>
#include <utility>

#include "platform/render/RenderSettings.h"
#include "platform/time/Time.h"

namespace {

// Mountings in the rig's frame (the racer's frame once the rig sits on it): +z along the track, +y up.
// pos1 trails low enough to show the horse and rider large with the straight ahead above them; pos2 rides
// higher so the lanes and, near the end, the park slots read as strips across the track.
constexpr engine::Vector3 kPos1{0.0f, 9.0f, -12.0f};
constexpr engine::Vector3 kPos2{0.0f, 12.0f, -8.0f};
// Where the racer's aim point sits (above the horse's neck, a little ahead), used to turn the mountings.
constexpr engine::Vector3 kAimPoint{0.0f, 0.0f, 7.0f};

engine::GameObject* Mount(const char* name, const engine::Vector3& at, engine::Transform& rig) {
    engine::GameObject* go = engine::GameObject::Create(name, &rig);
    go->transform().SetLocalPosition(at);
    go->transform().SetLocalRotation(engine::LookRotation(kAimPoint - at));
    return go;
}

}  // namespace

GameCameraFollow* GameCameraFollow::Create(engine::Transform* parent) {
    engine::GameObject* rig = engine::GameObject::Create("CameraRig", parent);
    auto* follow = rig->AddComponent<GameCameraFollow>();
    follow->CameraField = kRaceSceneCameraField;
    follow->pos1 = Mount("pos1", kPos1, rig->transform());
    follow->pos2 = Mount("pos2", kPos2, rig->transform());
    engine::GameObject* camObj = engine::GameObject::Create("Main Camera", &rig->transform());
    camObj->SetTag("MainCamera");
    camObj->transform().SetLocalPosition(follow->pos1->transform().localPosition());
    camObj->transform().SetLocalRotation(follow->pos1->transform().localRotation());
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->fieldOfView = kBaseFieldOfView;
    cam->nearClipPlane = 0.3f;
    cam->farClipPlane = 500.0f;
    cam->backgroundColor = engine::RenderSettings::Get().fogColor;
    follow->m_Camera = cam;
    follow->ApplyFieldOfView();
    return follow;
}

void GameCameraFollow::SetPlayer(engine::GameObject* racer, engine::GameObject* aimPoint,
                                 std::function<RaceCameraSpeed()> speed) {
    player = racer;
    lookAt = aimPoint;
    playerSpeed = std::move(speed);
}

void GameCameraFollow::UpdatePosition() {
    if (player) transform().SetPositionAndRotation(player->transform().position(), player->transform().rotation());
    if (!m_Camera) return;
    if (lookAt) m_Camera->transform().LookAt(lookAt->transform().position());
    m_TunedFieldOfView = kBaseFieldOfView;
    ApplyFieldOfView();
    // A new stage may bring another fog; the sky meets it at the horizon.
    m_Camera->backgroundColor = engine::RenderSettings::Get().fogColor;
}

void GameCameraFollow::ChangeCamera() {
    selectPos1 = !selectPos1;
    engine::GameObject* mount = selectPos1 ? pos1.get() : pos2.get();
    if (!m_Camera || !mount) return;
    m_Camera->transform().SetPositionAndRotation(mount->transform().position(), mount->transform().rotation());
}

float GameCameraFollow::TargetFieldOfView(const RaceCameraSpeed& s) const {
    float half = s.topSpeed * 0.5f;
    // A racer without a top speed yet (not given its profile) has nothing to widen towards.
    if (!(half > 0.0f)) return kBaseFieldOfView;
    float k = engine::Mathf::Clamp01((s.speed - half) / (s.topSpeed - half));
    return kBaseFieldOfView + k * CameraField;
}

// After every per-frame update, so the rig sees the racers where this frame left them.
void GameCameraFollow::LateUpdate() {
    if (!player) return;
    float dt = engine::Time::deltaTime();
    float a = engine::Mathf::Clamp01(dt * smoothTime * 10.0f);
    engine::Transform& target = player->transform();
    engine::Vector3 p = transform().position();
    transform().SetPositionAndRotation(p + (target.position() - p) * a,
                                       engine::Slerp(transform().rotation(), target.rotation(), a));
    if (!m_Camera) return;
    RaceCameraSpeed s = playerSpeed ? playerSpeed() : RaceCameraSpeed{};
    m_TunedFieldOfView = engine::Mathf::Lerp(m_TunedFieldOfView, TargetFieldOfView(s), dt * smoothTime * 0.5f);
    ApplyFieldOfView();
}

float GameCameraFollow::FieldOfViewForAspect(float tunedFieldOfView, float aspect) {
    if (!(aspect > 0.0f) || aspect >= kTunedAspect) return tunedFieldOfView;
    // Same half-width at unit distance: tan(v / 2) x aspect = tan(tuned / 2) x 9/16.
    float halfTuned = tunedFieldOfView * 0.5f * engine::Mathf::Deg2Rad;
    float half = std::atan(std::tan(halfTuned) * kTunedAspect / aspect);
    return 2.0f * half * engine::Mathf::Rad2Deg;
}

void GameCameraFollow::ApplyFieldOfView() {
    if (m_Camera) m_Camera->fieldOfView = FieldOfViewForAspect(m_TunedFieldOfView, m_Camera->aspect());
}
