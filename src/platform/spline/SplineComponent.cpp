/*
 * Fills a scene object's curve from given points, child objects or a JSON asset, and answers
 * queries in world space. The curve stays in the object's local space, so points and directions
 * pass through the transform on the way in or out, while TF values need no conversion. Asset
 * templates go through the same loader and then copy the points into a new component.
 */
#include "platform/spline/SplineComponent.h"

#include "platform/app/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/spline/SplineLoader.h"

namespace engine {

void Spline::SetControlPoints(std::vector<SplineControlPoint> points, bool closed) {
    m_curve.SetClosed(closed);
    m_curve.SetPoints(std::move(points));
}

// The closed flag keeps its earlier value, and fewer than two remaining children leave an empty
// curve.
void Spline::RefreshFromChildren() {
    std::vector<SplineControlPoint> points;
    for (Transform* child : transform().children()) {
        // A child already marked for destruction can still be listed, and would otherwise add a
        // point.
        if (child->gameObject().IsDestroyRequested()) continue;
        points.push_back({child->localPosition(), child->localRotation() * Vector3(0, 1, 0)});
    }
    m_curve.SetPoints(std::move(points));
}

Vector3 Spline::Interpolate(float tf) const { return transform().TransformPoint(m_curve.Interpolate(tf)); }

Vector3 Spline::GetTangent(float tf) const { return Normalized(transform().TransformDirection(m_curve.GetTangent(tf))); }

// The object's rotation goes on the left, so the curve's local orientation is applied first.
Quaternion Spline::GetOrientation(float tf) const { return glm::normalize(transform().rotation() * m_curve.GetOrientation(tf)); }

float Spline::GetNearestPointTF(const Vector3& worldPoint) const {
    return m_curve.GetNearestPointTF(transform().InverseTransformPoint(worldPoint));
}

std::shared_ptr<SplineCurve> LoadSplineAsset(ResourceStore& store, const std::string& path) {
    auto text = store.LoadText(path);
    if (!text) return nullptr;
    std::vector<SplineControlPoint> points;
    std::string error;
    bool closed = true;
    if (!LoadSplineJson(*text, points, error, &closed)) {
        Log::Error("Spline asset \"" + path + "\": " + error);
        return nullptr;
    }
    return std::make_shared<SplineCurve>(std::move(points), closed);
}

void RegisterSplineAsset(ResourceStore& store, const std::string& path) {
    // The builder holds the store by reference, so the store must outlive it; the path is copied.
    // The asset is read on each build, not at registration.
    store.RegisterPrefab(path, [&store, path](Transform* parent) -> GameObject* {
        auto curve = LoadSplineAsset(store, path);
        if (!curve) return nullptr;
        // "Spline/A_Spline" gives "A_Spline". Without a slash, npos + 1 wraps to 0 and the whole
        // path is the name.
        std::string name = path.substr(path.rfind('/') + 1);
        GameObject* go = GameObject::Create(name, parent);
        go->AddComponent<Spline>()->SetControlPoints(curve->Points(), curve->IsClosed());
        return go;
    });
}

}  // namespace engine
