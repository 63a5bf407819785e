// A perspective camera looking along its transform's +z, with +y up. Screen points are pixels with the origin
// at the bottom left; viewport points run 0..1 over the camera's part of the screen; the z of either is the
// distance in front of the camera along its forward axis.
#pragma once

#include <vector>

#include "platform/app/Application.h"
#include "platform/math/Math.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"

namespace engine {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;          // cameras draw in increasing depth
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};  // the part of the screen drawn to, in 0..1 units

    // The first enabled camera tagged "MainCamera", or null.
    static Camera* main();
    // Enabled cameras on active objects, by depth.
    static std::vector<Camera*> allCameras();

    // Width over height of the camera's pixels, unless set.
    float aspect() const;
    void SetAspect(float a) { m_aspect = a; }
    void ResetAspect() { m_aspect = 0.0f; }
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }

    // Camera space looks down -z (the usual GL convention), so the projection is a standard one.
    Matrix4 worldToCameraMatrix() const;
    Matrix4 projectionMatrix() const;
    Matrix4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // From the near plane through the point.
    Ray ViewportPointToRay(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector3& screen) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    float m_aspect = 0.0f;
};

}  // namespace engine
