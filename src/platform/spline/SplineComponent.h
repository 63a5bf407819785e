// A track spline as a scene object: the curve in the object's local space, with queries in world space
// and in the spline's own frame, control points set directly or taken from child objects, and a template
// builder for spline assets ("Spline/A_Spline" reads assets/Spline/A_Spline.json).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/spline/Spline.h"

namespace engine {

class ResourceStore;

class Spline : public Component {
public:
    using Wrap = SplineCurve::Wrap;

    const SplineCurve& curve() const { return m_curve; }
    float Length() const { return m_curve.Length(); }
    bool IsEmpty() const { return m_curve.IsEmpty(); }

    const std::vector<SplineControlPoint>& ControlPoints() const { return m_curve.Points(); }
    void SetControlPoints(std::vector<SplineControlPoint> points, bool closed = true);
    // Takes the control points from the child objects, in sibling order: each child's local position and
    // its up direction.
    void RefreshFromChildren();
    // Rebuilds the cached segments from the current control points.
    void Refresh() { m_curve.Refresh(); }

    float TFToDistance(float tf, Wrap mode = Wrap::Loop) const { return m_curve.TFToDistance(tf, mode); }
    float DistanceToTF(float distance, Wrap mode = Wrap::Loop) const { return m_curve.DistanceToTF(distance, mode); }

    // World space.
    Vector3 Interpolate(float tf) const;
    Vector3 GetTangent(float tf) const;
    Quaternion GetOrientation(float tf) const;
    float GetNearestPointTF(const Vector3& worldPoint) const;

    // The spline's own frame (its object's transform not applied).
    Vector3 InterpolateLocal(float tf) const { return m_curve.Interpolate(tf); }
    Vector3 GetTangentLocal(float tf) const { return m_curve.GetTangent(tf); }
    Vector3 GetUpLocal(float tf) const { return m_curve.GetUp(tf); }
    Quaternion GetOrientationLocal(float tf) const { return m_curve.GetOrientation(tf); }

private:
    SplineCurve m_curve;
};

// Reads the spline asset at `path` (assets/<path>.json) into a curve; null, with an error naming the file
// and the problem, when it is missing or malformed.
std::shared_ptr<SplineCurve> LoadSplineAsset(ResourceStore& store, const std::string& path);

// Registers a template at `path` that builds an object with a Spline read from the JSON asset at the same
// path. A missing or malformed asset logs an error naming the file and builds nothing.
void RegisterSplineAsset(ResourceStore& store, const std::string& path);

}  // namespace engine
