/*
 * Projects the followed object's position plus offset through a camera each frame and puts this
 * element at that screen point. The camera source is asked once, in Start, so it must be set
 * before then.
 */
#include "core/ui/UIFollowTarget.h"

#include "core/EngineLocal.h"

namespace {
struct RaceCameraSource {
    std::function<engine::Camera*()> source;
};
}  // namespace

void UIFollowTarget::SetRaceCameraSource(std::function<engine::Camera*()> source) {
    if (auto* s = engine::EngineLocal<RaceCameraSource>()) s->source = std::move(source);
}

void UIFollowTarget::Start() {
    defaultLocalPos = transform().localPosition();
    if (auto* s = engine::EngineLocal<RaceCameraSource>(); s && s->source) {
        if (engine::Camera* cam = s->source()) gameCam = cam;
    }
}

void UIFollowTarget::Update() {
    engine::GameObject* target = follow.get();
    // A target already marked for destruction counts as none, so the element returns home at once.
    if (target && target->IsDestroyRequested()) target = nullptr;
    if (!target) {
        transform().SetLocalPosition(defaultLocalPos);
        return;
    }
    engine::Camera* cam = gameCam.get();
    if (!cam) cam = engine::Camera::main();
    // Without a camera the element stays where it was.
    if (!cam) return;
    engine::Vector3 screen = cam->WorldToScreenPoint(target->transform().position() + offset);
    // UI world space is screen pixels.
    transform().SetPosition({screen.x, screen.y, 0.0f});
}
