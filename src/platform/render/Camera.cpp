/*
 * Keeps a per-engine list of enabled cameras and converts points between world, viewport and
 * screen space. OnEnable and OnDisable maintain the list, which main() and allCameras() read and
 * filter again on each call. World points go through the view and projection matrices to viewport
 * space, then through pixelRect() to pixels. The way back skips the matrices and rebuilds the
 * point from field of view, aspect and distance, so both directions must agree on those values.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"

namespace engine {

namespace {
// The enabled cameras of one engine, in the order they were enabled.
struct CameraRegistry {
    std::vector<Ref<Camera>> cameras;
};

// The list is an engine service, so it is separate for each current engine. Null means no current
// engine or, with `create` false, that no list was made yet; callers treat both as no cameras.
CameraRegistry* Registry(bool create) {
    Engine* e = Engine::CurrentOrNull();
    if (!e) return nullptr;
    if (auto* r = e->GetService<CameraRegistry>()) return r;
    return create ? e->SetService(std::make_shared<CameraRegistry>()) : nullptr;
}
}  // namespace

void Camera::OnEnable() {
    if (CameraRegistry* r = Registry(true)) r->cameras.emplace_back(this);
}

void Camera::OnDisable() {
    // The same pass also sweeps out entries whose camera is already gone.
    if (CameraRegistry* r = Registry(false))
        r->cameras.erase(std::remove_if(r->cameras.begin(), r->cameras.end(),
                                        [this](const Ref<Camera>& c) { return !c || c.get() == this; }),
                         r->cameras.end());
}

Camera* Camera::main() {
    CameraRegistry* r = Registry(false);
    if (!r) return nullptr;
    for (auto& ref : r->cameras) {
        Camera* c = ref.get();
        if (c && c->isActiveAndEnabled() && !c->IsDestroyRequested() && c->gameObject().CompareTag("MainCamera")) return c;
    }
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    if (CameraRegistry* r = Registry(false))
        for (auto& ref : r->cameras)
            if (Camera* c = ref.get(); c && c->isActiveAndEnabled() && !c->IsDestroyRequested()) out.push_back(c);
    // Stable, so cameras of equal depth keep the order they were enabled in.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Rect Camera::pixelRect() const {
    Engine& e = Engine::Current();
    float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
    // On a 1920x1080 screen, a rect of {0.5, 0, 0.5, 1} gives {960, 0, 960, 1080}.
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
    // Zero or less means no override; an override changes the projection but not pixelRect().
    if (m_aspect > 0.0f) return m_aspect;
    Rect p = pixelRect();
    return p.height > 0.0f ? p.width / p.height : 1.0f;
}

Matrix4 Camera::worldToCameraMatrix() const {
    // Position and rotation only: a scaled camera object does not scale what it sees.
    const Transform& t = transform();
    Matrix4 camToWorld = glm::translate(Matrix4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    // The z flip turns the transform's +z forward into GL's -z: a point 5 units ahead gets view z
    // = -5. It also mirrors triangle winding.
    return glm::scale(Matrix4(1.0f), Vector3(1.0f, 1.0f, -1.0f)) * glm::inverse(camToWorld);
}

Matrix4 Camera::projectionMatrix() const {
    float nearZ = std::max(nearClipPlane, 1e-4f);
    // Keeps far beyond near, since equal planes would make the projection divide by zero.
    float farZ = std::max(farClipPlane, nearZ + 1e-3f);
    return glm::perspective(fieldOfView * Mathf::Deg2Rad, aspect(), nearZ, farZ);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    Vector4 view = worldToCameraMatrix() * Vector4(world, 1.0f);
    Vector4 clip = projectionMatrix() * view;
    float depthAlong = -view.z;
    // A point behind the camera still gets a (mirrored) position, with a negative z to tell it apart.
    float w = std::fabs(clip.w) > 1e-6f ? clip.w : 1e-6f;
    return {(clip.x / w) * 0.5f + 0.5f, (clip.y / w) * 0.5f + 0.5f, depthAlong};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    Rect p = pixelRect();
    return {p.x + v.x * p.width, p.y + v.y * p.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    Rect p = pixelRect();
    // An empty pixel rect yields 0 instead of a division by zero.
    return {p.width > 0 ? (s.x - p.x) / p.width : 0.0f, p.height > 0 ? (s.y - p.y) / p.height : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    // A point at distance z along the ray through the viewport point, measured along the forward axis.
    float tanHalf = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    // Maps 0..1 to -1..1, then to an offset per unit of distance. With a 60 degree view, v.y = 1
    // gives about 0.577, so 5.77 units up at distance 10.
    float x = (v.x * 2.0f - 1.0f) * tanHalf * aspect();
    float y = (v.y * 2.0f - 1.0f) * tanHalf;
    const Transform& t = transform();
    Quaternion q = t.rotation();
    return t.position() + q * Vector3(x * v.z, y * v.z, v.z);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    // One unit further along the forward axis, so the difference gives the ray's direction
    // whatever the near distance.
    Vector3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1.0f});
    return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace engine
