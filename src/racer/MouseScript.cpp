/*
 * While enabled, the tracker has Track registered as an input-phase system, and Track writes the
 * press state that Drive and the accessors later read. A press runs through DOWN, then HOLD or
 * DRAG, then UP, and falls back to NONE. Distances and directions are measured between cast points
 * in the tracker's own frame, not in screen pixels, so moving the tracker's transform during a
 * press changes them.
 */
#include "racer/MouseScript.h"

#include "core/EngineLocal.h"
#include "core/util/InputExtension.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"

namespace {
struct MouseShared {
    MouseScript* instance = nullptr;
};
}  // namespace

MouseScript* MouseScript::Instance() {
    MouseShared* s = engine::EngineLocal<MouseShared>();
    return s ? s->instance : nullptr;
}

void MouseScript::Awake() { engine::EngineLocal<MouseShared>()->instance = this; }

// Clears the shared pointer only if it is still this tracker's, so a later one that replaced it in
// Awake stays reachable.
void MouseScript::OnDestroy() {
    MouseShared* s = engine::EngineLocal<MouseShared>();
    if (s && s->instance == this) s->instance = nullptr;
}

void MouseScript::OnEnable() {
    // A nonzero id means Track is already registered; a second registration would run it twice a
    // frame and lose the first id, which OnDisable needs for removal.
    if (m_systemId) return;
    engine::Ref<MouseScript> self(this);
    m_systemId = engine::Engine::Current().AddSystem(engine::FramePhase::Input, [self] {
        if (MouseScript* m = self.get()) m->Track();
    });
}

void MouseScript::OnDisable() {
    if (!m_systemId) return;
    engine::Engine::Current().RemoveSystem(m_systemId);
    m_systemId = 0;
}

bool MouseScript::Raycast(const engine::Ray& r, engine::RaycastHit& h, float maxDistance, int layerMask) {
    return engine::Physics::Raycast(r, h, maxDistance, layerMask);
}

bool MouseScript::Raycast(const engine::Vector3& origin, const engine::Vector3& direction, engine::RaycastHit& h,
                          float maxDistance, int layerMask) {
    return engine::Physics::Raycast(origin, direction, h, maxDistance, layerMask);
}

bool MouseScript::KeyDown() const {
    return key == engine::KeyCode::None ? engine::Input::GetMouseButtonDown(0) : engine::Input::GetKeyDown(key);
}
bool MouseScript::KeyHeld() const {
    return key == engine::KeyCode::None ? engine::Input::GetMouseButton(0) : engine::Input::GetKey(key);
}
bool MouseScript::KeyUp() const {
    if (key == engine::KeyCode::None) return engine::Input::GetMouseButtonUp(0);
    return engine::Engine::Current().input().GetKeyUp(key);
}

engine::Vector3 MouseScript::CastLocal() {
    // Cleared first so that a miss, or a missing camera, cannot pass off the previous cast's hit
    // as this one's.
    hit = engine::RaycastHit{};
    if (engine::Camera* c = cam.get()) {
        ray = c->ScreenPointToRay(engine::Input::mousePosition());
        Raycast(ray, hit, c->farClipPlane, hitMask);
    }
    return transform().InverseTransformPoint(hit.point);
}

void MouseScript::Track() {
    engine::Vector3 screen = engine::Input::mousePosition();
    float width = static_cast<float>(engine::Engine::Current().screenWidth());
    // Both axes are divided by the width, which keeps the motion's proportions: 54 pixels on a
    // 1080-pixel-wide screen give 0.05 either way. The first frame measures from the zero point,
    // as prevMousePos starts there.
    mouseDelta = width > 0.0f ? (screen - prevMousePos) / width : engine::Vector3(0.0f);
    prevMousePos = screen;

    // Tested before KeyHeld, because a button also reads as held on the frame it goes down, and
    // the press point would then never be recorded.
    if (KeyDown()) {
        localMouseDownPos = CastLocal();
        keyStatus = KeyStatus::DOWN;
    } else if (KeyHeld()) {
        localMousePos = CastLocal();
        dist = engine::Distance(localMousePos, localMouseDownPos);
        dir = engine::Normalized(localMousePos - localMouseDownPos);
        bool same = engine::Distance(localMousePos, localPrevMousePos) < kSamePointDistance;
        keyStatus = same ? KeyStatus::HOLD : KeyStatus::DRAG;
    } else if (KeyUp()) {
        localMouseUpPos = CastLocal();
        dist = engine::Distance(localMouseUpPos, localMouseDownPos);
        dir = engine::Normalized(localMousePos - localMouseDownPos);
        keyStatus = KeyStatus::UP;
    } else {
        // Only idle frames reset these, so the release frame still carries the gesture's distance
        // and direction for its readers.
        dist = 0.0f;
        dir = engine::Vector3(0.0f);
        keyStatus = KeyStatus::NONE;
    }
}

// On the first frame of a press both down and pressed are set; on the release frame only released
// is. The UI test is made at the time of this call, not stored by Track.
RacerControl MouseScript::Drive(const AvatarScript& /*racer*/) {
    RacerControl c;
    c.down = keyStatus == KeyStatus::DOWN;
    // Held is held, whether the pointer's cast moved (DRAG) or found nothing new to hit (HOLD): a finger
    // resting on a spot where the cast misses the scene still gallops.
    c.pressed = keyStatus == KeyStatus::DOWN || keyStatus == KeyStatus::DRAG || keyStatus == KeyStatus::HOLD;
    c.released = keyStatus == KeyStatus::UP;
    c.onUI = InputExtension::IsTouchUI();
    return c;
}
