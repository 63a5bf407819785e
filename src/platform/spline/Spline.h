// Smooth curve through control points (centripetal Catmull-Rom) with a cached arc-length table, used for
// race tracks, camera rails and anything else that follows a path. Everything is in the curve's local space.
#pragma once

#include <vector>

#include "platform/math/Math.h"

namespace engine {

struct SplineControlPoint {
    Vector3 position{0.0f};
    Vector3 up{0.0f, 1.0f, 0.0f};
};

// Everything known about one spot on the curve, computed from a single segment lookup.
struct SplineSample {
    Vector3 position{0.0f};
    Vector3 tangent{0.0f, 0.0f, 1.0f};  // unit forward
    Vector3 up{0.0f, 1.0f, 0.0f};       // unit, perpendicular to tangent
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// TF is the segment parameter, not arc length: TF = (segment + localT) / SegmentCount, so control point i sits
// at exactly TF = i / SegmentCount whatever the spacing. Authoring tools, trigger placement and the editor
// all think in TF; gameplay that needs even speed converts through TFToDistance / DistanceToTF.
//
// A closed curve with n points has n segments (the last joins back to the first) and TF 0 and TF 1 are the
// same place; position queries wrap TF into [0, 1). An open curve has n - 1 segments and clamps TF.
// Fewer than two points make an empty curve: every query answers a default (zero position, +z tangent,
// +y up, identity rotation, zero length, TF 0). So does a curve whose length overflows float. A NaN or infinite
// TF or distance is read as 0.
class SplineCurve {
public:
    using ControlPoint = SplineControlPoint;

    // Loop wraps into [0, 1) or [0, Length): TF 1 and distance Length both come back as 0, because on a loop
    // they are the start again. Clamp limits to [0, 1] or [0, Length], so TF 1 gives Length and back.
    // The mode is honoured as asked even on an open curve.
    enum class Wrap { Clamp, Loop };

    static constexpr int DefaultSamplesPerSegment = 32;

    SplineCurve() = default;
    explicit SplineCurve(std::vector<SplineControlPoint> points, bool closed = true);

    const std::vector<SplineControlPoint>& Points() const { return m_points; }
    // Each of these rebuilds the arc-length table.
    void SetPoints(std::vector<SplineControlPoint> points);
    void SetClosed(bool closed);
    void SetSamplesPerSegment(int samples);  // at least 2
    // Every setter calls this; at about 50 microseconds for a 40-point track it is cheap enough to call on
    // each editor change.
    void Refresh();

    bool IsClosed() const { return m_closed; }
    bool IsEmpty() const { return m_segments.empty(); }
    int SamplesPerSegment() const { return m_samplesPerSegment; }
    int SegmentCount() const { return static_cast<int>(m_segments.size()); }
    float Length() const { return m_length; }
    // TF of control point `index`: index / SegmentCount(), clamped to [0, 1].
    float ControlPointTF(int index) const;

    float TFToDistance(float tf, Wrap mode = Wrap::Loop) const;
    float DistanceToTF(float distance, Wrap mode = Wrap::Loop) const;

    Vector3 Interpolate(float tf) const;
    Vector3 GetTangent(float tf) const;
    Vector3 GetUp(float tf) const;
    // cross(up, forward): +x when the curve heads along +z with +y up.
    Vector3 GetRight(float tf) const;
    Quaternion GetOrientation(float tf) const;
    SplineSample Evaluate(float tf) const;

    Vector3 InterpolateByDistance(float distance, Wrap mode = Wrap::Loop) const;
    Vector3 GetTangentByDistance(float distance, Wrap mode = Wrap::Loop) const;
    Vector3 GetUpByDistance(float distance, Wrap mode = Wrap::Loop) const;
    Quaternion GetOrientationByDistance(float distance, Wrap mode = Wrap::Loop) const;
    SplineSample EvaluateByDistance(float distance, Wrap mode = Wrap::Loop) const;

    // TF of the point on the curve nearest to `point`, searching the whole curve.
    float GetNearestPointTF(const Vector3& point) const;
    // Same, but only looks within `searchDistance` (along the curve, rounded out to whole arc-table samples)
    // of `hintTF`; for callers that track a moving object and know roughly where it was last frame. On a
    // closed curve the window wraps.
    float GetNearestPointTF(const Vector3& point, float hintTF, float searchDistance) const;

    // The same path travelled the other way. A closed curve keeps its first point, so TF 0 stays put; an open
    // curve is reversed end to end.
    SplineCurve Reversed() const;

private:
    // One segment as a cubic in its local t: position = ((a t + b) t + c) t + d, and the same for up.
    struct Segment {
        Vector3 a, b, c, d;
        Vector3 upA, upB, upC, upD;
    };
    // Speeds (|dPosition/dTF|) at both ends of one arc-table interval; they differ across segment joins.
    struct IntervalSpeed {
        float start;
        float end;
    };

    struct Location {
        int segment;
        float t;
    };
    Location Locate(float tf) const;
    float WrapTF(float tf) const;
    float WrapDistance(float distance, Wrap mode) const;
    Vector3 SegmentPosition(const Segment& s, float t) const;
    Vector3 SegmentDerivative(const Segment& s, float t) const;
    Vector3 TangentAt(const Location& at) const;
    Vector3 UpAt(const Location& at, const Vector3& tangent) const;
    struct NearestCandidate {
        float tf;
        float distanceSq;
        bool interior;  // a true stationary point, not just where the search hit the interval's end
    };
    NearestCandidate NearestInInterval(const Vector3& point, int interval) const;
    float NearestInRange(const Vector3& point, int firstSample, int sampleCount) const;

    std::vector<SplineControlPoint> m_points;
    bool m_closed = true;
    int m_samplesPerSegment = DefaultSamplesPerSegment;

    std::vector<Segment> m_segments;
    // Arc table: entry k is at TF k / intervals, so the table is uniform in TF and only distance needs a search.
    std::vector<float> m_sampleDistance;
    std::vector<Vector3> m_samplePosition;
    std::vector<IntervalSpeed> m_intervalSpeed;
    float m_length = 0.0f;
};

// Reverses the travel direction of a loop while leaving the first point first. Fewer than two points: no change.
void ReverseKeepFirst(std::vector<SplineControlPoint>& points);

}  // namespace engine
