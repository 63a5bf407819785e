#include "platform/spline/Spline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine {

namespace {

constexpr float kTinyLength = 1e-6f;

// Five-point Gauss-Legendre per table interval: over a stretch this short the speed is smooth enough that the
// arc table ends up limited by float precision, not by the quadrature.
constexpr double kGaussNodes[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                   0.9061798459386640};
constexpr double kGaussWeights[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                     0.2369268850561891, 0.2369268850561891};

// A NaN or infinite parameter (from a caller's broken arithmetic) reads as the start, never as an index.
float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

float WrapUnit(float v) {
    if (!std::isfinite(v)) return 0.0f;
    float w = v - std::floor(v);
    // A tiny negative v lands on exactly 1 after the subtraction; on a loop that is the start.
    return (w >= 1.0f || w < 0.0f) ? 0.0f : w;
}

// Cubic Hermite on [0, 1] from 0 to 1 with end slopes m0 and m1. Slopes in [0, 3] keep it monotonic, which
// the arc-length conversions need so that a later distance never maps to an earlier TF.
float UnitHermite(float u, float m0, float m1) {
    m0 = std::clamp(m0, 0.0f, 3.0f);
    m1 = std::clamp(m1, 0.0f, 3.0f);
    float u2 = u * u;
    float u3 = u2 * u;
    return (u3 - 2.0f * u2 + u) * m0 + (-2.0f * u3 + 3.0f * u2) + (u3 - u2) * m1;
}

Vector3 SafeUp(const Vector3& up) {
    float len = glm::length(up);
    return len > kTinyLength ? up / len : Vector3(0.0f, 1.0f, 0.0f);
}

}  // namespace

SplineCurve::SplineCurve(std::vector<SplineControlPoint> points, bool closed)
    : m_points(std::move(points)), m_closed(closed) {
    Refresh();
}

void SplineCurve::SetPoints(std::vector<SplineControlPoint> points) {
    m_points = std::move(points);
    Refresh();
}

void SplineCurve::SetClosed(bool closed) {
    m_closed = closed;
    Refresh();
}

void SplineCurve::SetSamplesPerSegment(int samples) {
    m_samplesPerSegment = std::max(samples, 2);
    Refresh();
}

void SplineCurve::Refresh() {
    m_segments.clear();
    m_sampleDistance.clear();
    m_samplePosition.clear();
    m_intervalSpeed.clear();
    m_length = 0.0f;

    const int n = static_cast<int>(m_points.size());
    if (n < 2) return;
    const int segmentCount = m_closed ? n : n - 1;

    // Open ends get mirrored phantom neighbours so the end segments leave their points heading at the next one.
    auto position = [&](int i) -> Vector3 {
        if (m_closed) return m_points[static_cast<size_t>(((i % n) + n) % n)].position;
        if (i < 0) return 2.0f * m_points[0].position - m_points[1].position;
        if (i >= n) return 2.0f * m_points[static_cast<size_t>(n - 1)].position - m_points[static_cast<size_t>(n - 2)].position;
        return m_points[static_cast<size_t>(i)].position;
    };
    auto up = [&](int i) -> Vector3 {
        int k = m_closed ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
        return SafeUp(m_points[static_cast<size_t>(k)].up);
    };

    m_segments.reserve(static_cast<size_t>(segmentCount));
    for (int i = 0; i < segmentCount; ++i) {
        Vector3 p0 = position(i - 1), p1 = position(i), p2 = position(i + 1), p3 = position(i + 2);
        Segment s{};
        s.d = p1;
        // Centripetal knot spacing (square root of chord length) is what keeps tight, unevenly spaced
        // corners free of loops and cusps.
        float dt1 = std::sqrt(glm::length(p2 - p1));
        if (dt1 > kTinyLength) {
            float dt0 = std::sqrt(glm::length(p1 - p0));
            float dt2 = std::sqrt(glm::length(p3 - p2));
            if (dt0 < kTinyLength) dt0 = dt1;
            if (dt2 < kTinyLength) dt2 = dt1;
            Vector3 m1 = ((p1 - p0) / dt0 - (p2 - p0) / (dt0 + dt1) + (p2 - p1) / dt1) * dt1;
            Vector3 m2 = ((p2 - p1) / dt1 - (p3 - p1) / (dt1 + dt2) + (p3 - p2) / dt2) * dt1;
            s.a = 2.0f * p1 - 2.0f * p2 + m1 + m2;
            s.b = -3.0f * p1 + 3.0f * p2 - 2.0f * m1 - m2;
            s.c = m1;
        }
        // Up vectors use plain uniform Catmull-Rom: banking then changes smoothly through each point instead
        // of kinking, and a run of identical ups stays exactly that up.
        Vector3 u0 = up(i - 1), u1 = up(i), u2 = up(i + 1), u3 = up(i + 2);
        Vector3 um1 = (u2 - u0) * 0.5f;
        Vector3 um2 = (u3 - u1) * 0.5f;
        s.upA = 2.0f * u1 - 2.0f * u2 + um1 + um2;
        s.upB = -3.0f * u1 + 3.0f * u2 - 2.0f * um1 - um2;
        s.upC = um1;
        s.upD = u1;
        m_segments.push_back(s);
    }

    const int perSegment = m_samplesPerSegment;
    const int intervals = segmentCount * perSegment;
    m_sampleDistance.resize(static_cast<size_t>(intervals) + 1);
    m_samplePosition.resize(static_cast<size_t>(intervals) + 1);
    m_intervalSpeed.resize(static_cast<size_t>(intervals));
    const float tfScale = static_cast<float>(segmentCount);
    const double step = 1.0 / perSegment;

    double total = 0.0;
    for (int seg = 0; seg < segmentCount; ++seg) {
        const Segment& s = m_segments[static_cast<size_t>(seg)];
        for (int j = 0; j < perSegment; ++j) {
            const size_t k = static_cast<size_t>(seg * perSegment + j);
            const double t0 = j * step;
            const double t1 = (j + 1) * step;
            m_sampleDistance[k] = static_cast<float>(total);
            m_samplePosition[k] = SegmentPosition(s, static_cast<float>(t0));
            m_intervalSpeed[k] = {glm::length(SegmentDerivative(s, static_cast<float>(t0))) * tfScale,
                                  glm::length(SegmentDerivative(s, static_cast<float>(t1))) * tfScale};
            double mid = 0.5 * (t0 + t1);
            double half = 0.5 * step;
            double len = 0.0;
            for (int g = 0; g < 5; ++g) {
                float t = static_cast<float>(mid + half * kGaussNodes[g]);
                len += kGaussWeights[g] * static_cast<double>(glm::length(SegmentDerivative(s, t)));
            }
            total += len * half;
        }
    }
    m_sampleDistance[static_cast<size_t>(intervals)] = static_cast<float>(total);
    m_samplePosition[static_cast<size_t>(intervals)] = SegmentPosition(m_segments.back(), 1.0f);
    m_length = static_cast<float>(total);
    if (!std::isfinite(m_length)) {
        // Points so far apart that float arithmetic overflows leave nothing to sample: an empty curve
        // answers every query with its defaults instead of turning infinities into indexes.
        m_segments.clear();
        m_sampleDistance.clear();
        m_samplePosition.clear();
        m_intervalSpeed.clear();
        m_length = 0.0f;
    }
}

float SplineCurve::ControlPointTF(int index) const {
    if (IsEmpty()) return 0.0f;
    return Mathf::Clamp01(static_cast<float>(index) / static_cast<float>(SegmentCount()));
}

float SplineCurve::WrapTF(float tf) const {
    return m_closed ? WrapUnit(tf) : Mathf::Clamp01(FiniteOrZero(tf));
}

float SplineCurve::WrapDistance(float distance, Wrap mode) const {
    distance = FiniteOrZero(distance);
    if (mode == Wrap::Clamp) return Mathf::Clamp(distance, 0.0f, m_length);
    float d = distance - std::floor(distance / m_length) * m_length;
    return (d >= m_length || d < 0.0f) ? 0.0f : d;
}

SplineCurve::Location SplineCurve::Locate(float tf) const {
    const int count = SegmentCount();
    float scaled = WrapTF(tf) * static_cast<float>(count);
    int segment = std::min(static_cast<int>(scaled), count - 1);
    return {segment, Mathf::Clamp01(scaled - static_cast<float>(segment))};
}

Vector3 SplineCurve::SegmentPosition(const Segment& s, float t) const {
    return ((s.a * t + s.b) * t + s.c) * t + s.d;
}

Vector3 SplineCurve::SegmentDerivative(const Segment& s, float t) const {
    return (3.0f * s.a * t + 2.0f * s.b) * t + s.c;
}

Vector3 SplineCurve::TangentAt(const Location& at) const {
    const Segment& s = m_segments[static_cast<size_t>(at.segment)];
    Vector3 d = SegmentDerivative(s, at.t);
    float len = glm::length(d);
    if (len > kTinyLength) return d / len;
    // The velocity vanishes where a two-point loop turns back on itself; just inside the segment it does not.
    d = SegmentDerivative(s, at.t < 0.5f ? at.t + 1e-3f : at.t - 1e-3f);
    len = glm::length(d);
    if (len > kTinyLength) return d / len;
    d = SegmentPosition(s, 1.0f) - s.d;
    len = glm::length(d);
    return len > kTinyLength ? d / len : Vector3(0.0f, 0.0f, 1.0f);
}

Vector3 SplineCurve::UpAt(const Location& at, const Vector3& tangent) const {
    const Segment& s = m_segments[static_cast<size_t>(at.segment)];
    const float t = at.t;
    Vector3 up = ((s.upA * t + s.upB) * t + s.upC) * t + s.upD;
    up -= glm::dot(up, tangent) * tangent;
    float len = glm::length(up);
    if (len > 1e-4f) return up / len;
    // Up given along the direction of travel: fall back to the world-up frame rather than an arbitrary roll.
    return LookRotation(tangent, Vector3(0.0f, 1.0f, 0.0f)) * Vector3(0.0f, 1.0f, 0.0f);
}

float SplineCurve::TFToDistance(float tf, Wrap mode) const {
    if (IsEmpty()) return 0.0f;
    tf = mode == Wrap::Loop ? WrapUnit(tf) : Mathf::Clamp01(FiniteOrZero(tf));
    const int intervals = static_cast<int>(m_intervalSpeed.size());
    const float x = tf * static_cast<float>(intervals);
    const int k = std::min(static_cast<int>(x), intervals - 1);
    const float u = Mathf::Clamp01(x - static_cast<float>(k));
    const float s0 = m_sampleDistance[static_cast<size_t>(k)];
    const float ds = m_sampleDistance[static_cast<size_t>(k) + 1] - s0;
    if (ds <= 0.0f) return s0;
    const float h = 1.0f / static_cast<float>(intervals);
    const IntervalSpeed& v = m_intervalSpeed[static_cast<size_t>(k)];
    float d = s0 + ds * UnitHermite(u, v.start * h / ds, v.end * h / ds);
    if (mode == Wrap::Loop && d >= m_length) d = 0.0f;
    return d;
}

float SplineCurve::DistanceToTF(float distance, Wrap mode) const {
    if (IsEmpty() || m_length <= 0.0f) return 0.0f;
    const float d = WrapDistance(distance, mode);
    const int intervals = static_cast<int>(m_intervalSpeed.size());
    auto it = std::upper_bound(m_sampleDistance.begin(), m_sampleDistance.end(), d);
    const int k = std::clamp(static_cast<int>(it - m_sampleDistance.begin()) - 1, 0, intervals - 1);
    const float s0 = m_sampleDistance[static_cast<size_t>(k)];
    const float ds = m_sampleDistance[static_cast<size_t>(k) + 1] - s0;
    float w = 0.0f;
    if (ds > 0.0f) {
        const float h = 1.0f / static_cast<float>(intervals);
        const IntervalSpeed& v = m_intervalSpeed[static_cast<size_t>(k)];
        // The inverse's slopes are the reciprocals of the speeds; a stalled end gets the steepest slope
        // that still keeps the curve monotonic.
        const float m0 = v.start > kTinyLength ? ds / (v.start * h) : 3.0f;
        const float m1 = v.end > kTinyLength ? ds / (v.end * h) : 3.0f;
        w = UnitHermite(Mathf::Clamp01((d - s0) / ds), m0, m1);
    }
    float tf = (static_cast<float>(k) + w) / static_cast<float>(intervals);
    if (mode == Wrap::Loop && tf >= 1.0f) tf = 0.0f;
    return Mathf::Clamp01(tf);
}

Vector3 SplineCurve::Interpolate(float tf) const {
    if (IsEmpty()) return Vector3(0.0f);
    Location at = Locate(tf);
    return SegmentPosition(m_segments[static_cast<size_t>(at.segment)], at.t);
}

Vector3 SplineCurve::GetTangent(float tf) const {
    if (IsEmpty()) return Vector3(0.0f, 0.0f, 1.0f);
    return TangentAt(Locate(tf));
}

Vector3 SplineCurve::GetUp(float tf) const {
    if (IsEmpty()) return Vector3(0.0f, 1.0f, 0.0f);
    Location at = Locate(tf);
    return UpAt(at, TangentAt(at));
}

Vector3 SplineCurve::GetRight(float tf) const {
    if (IsEmpty()) return Vector3(1.0f, 0.0f, 0.0f);
    Location at = Locate(tf);
    Vector3 tangent = TangentAt(at);
    return glm::cross(UpAt(at, tangent), tangent);
}

Quaternion SplineCurve::GetOrientation(float tf) const {
    if (IsEmpty()) return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    Location at = Locate(tf);
    Vector3 tangent = TangentAt(at);
    return LookRotation(tangent, UpAt(at, tangent));
}

SplineSample SplineCurve::Evaluate(float tf) const {
    SplineSample out;
    if (IsEmpty()) return out;
    Location at = Locate(tf);
    out.position = SegmentPosition(m_segments[static_cast<size_t>(at.segment)], at.t);
    out.tangent = TangentAt(at);
    out.up = UpAt(at, out.tangent);
    out.rotation = LookRotation(out.tangent, out.up);
    return out;
}

Vector3 SplineCurve::InterpolateByDistance(float distance, Wrap mode) const {
    return Interpolate(DistanceToTF(distance, mode));
}

Vector3 SplineCurve::GetTangentByDistance(float distance, Wrap mode) const {
    return GetTangent(DistanceToTF(distance, mode));
}

Vector3 SplineCurve::GetUpByDistance(float distance, Wrap mode) const {
    return GetUp(DistanceToTF(distance, mode));
}

Quaternion SplineCurve::GetOrientationByDistance(float distance, Wrap mode) const {
    return GetOrientation(DistanceToTF(distance, mode));
}

SplineSample SplineCurve::EvaluateByDistance(float distance, Wrap mode) const {
    return Evaluate(DistanceToTF(distance, mode));
}

// Closest point within one arc-table interval, by Newton's method on d/dt |P(t) - point|^2 starting from the
// projection onto the interval's chord.
SplineCurve::NearestCandidate SplineCurve::NearestInInterval(const Vector3& point, int interval) const {
    const int perSegment = m_samplesPerSegment;
    const int segment = interval / perSegment;
    const Segment& s = m_segments[static_cast<size_t>(segment)];
    const float ta = static_cast<float>(interval % perSegment) / static_cast<float>(perSegment);
    const float tb = static_cast<float>(interval % perSegment + 1) / static_cast<float>(perSegment);

    const Vector3& a = m_samplePosition[static_cast<size_t>(interval)];
    const Vector3& b = m_samplePosition[static_cast<size_t>(interval) + 1];
    Vector3 chord = b - a;
    float chordSq = glm::dot(chord, chord);
    float u = chordSq > 0.0f ? Mathf::Clamp01(glm::dot(point - a, chord) / chordSq) : 0.0f;
    float t = ta + (tb - ta) * u;
    for (int iteration = 0; iteration < 4; ++iteration) {
        Vector3 offset = SegmentPosition(s, t) - point;
        Vector3 d1 = SegmentDerivative(s, t);
        Vector3 d2 = 6.0f * s.a * t + 2.0f * s.b;
        float g = glm::dot(offset, d1);
        float gp = glm::dot(d1, d1) + glm::dot(offset, d2);
        if (gp <= 0.0f) break;
        float next = std::clamp(t - g / gp, ta, tb);
        if (next == t) break;
        t = next;
    }
    Vector3 offset = SegmentPosition(s, t) - point;
    return {WrapTF((static_cast<float>(segment) + t) / static_cast<float>(SegmentCount())), glm::dot(offset, offset),
            t > ta && t < tb};
}

// Coarse pass over `sampleCount` table samples from `firstSample` (wrapping on a closed curve), then refines
// the intervals either side of the closest sample; the true nearest point lies in one of them.
float SplineCurve::NearestInRange(const Vector3& point, int firstSample, int sampleCount) const {
    const int intervals = static_cast<int>(m_intervalSpeed.size());
    const int tableSize = m_closed ? intervals : intervals + 1;
    int best = firstSample;
    float bestSq = std::numeric_limits<float>::max();
    for (int i = 0; i < sampleCount; ++i) {
        int k = firstSample + i;
        if (k >= tableSize) k -= tableSize;
        Vector3 offset = m_samplePosition[static_cast<size_t>(k)] - point;
        float sq = glm::dot(offset, offset);
        if (sq < bestSq) {
            bestSq = sq;
            best = k;
        }
    }

    // Distance is flat at a minimum, so float noise cannot tell the sample from a foot a few millimetres
    // away; a stationary point found inside an interval beats one that stopped at the interval's end.
    NearestCandidate chosen{WrapTF(static_cast<float>(best) / static_cast<float>(intervals)), bestSq, false};
    const int before = m_closed ? (best + intervals - 1) % intervals : best - 1;
    const int after = m_closed ? best % intervals : best;
    for (int interval : {before, after}) {
        if (interval < 0 || interval >= intervals) continue;
        NearestCandidate c = NearestInInterval(point, interval);
        bool better = c.interior == chosen.interior ? c.distanceSq < chosen.distanceSq : c.interior;
        if (better) chosen = c;
    }
    return chosen.tf;
}

float SplineCurve::GetNearestPointTF(const Vector3& point) const {
    if (IsEmpty()) return 0.0f;
    const int intervals = static_cast<int>(m_intervalSpeed.size());
    return NearestInRange(point, 0, m_closed ? intervals : intervals + 1);
}

float SplineCurve::GetNearestPointTF(const Vector3& point, float hintTF, float searchDistance) const {
    if (IsEmpty()) return 0.0f;
    const int intervals = static_cast<int>(m_intervalSpeed.size());
    const Wrap mode = m_closed ? Wrap::Loop : Wrap::Clamp;
    searchDistance = std::max(searchDistance, 0.0f);
    if (m_closed && 2.0f * searchDistance >= m_length) return GetNearestPointTF(point);

    const float hintDistance = TFToDistance(hintTF, mode);
    const float scale = static_cast<float>(intervals);
    int first = static_cast<int>(std::floor(DistanceToTF(hintDistance - searchDistance, mode) * scale));
    int last = static_cast<int>(std::ceil(DistanceToTF(hintDistance + searchDistance, mode) * scale));
    if (m_closed) {
        // A window that wraps past TF 1 comes back with last < first.
        int count = last - first;
        if (count < 0) count += intervals;
        return NearestInRange(point, first, std::min(count + 1, intervals));
    }
    first = std::clamp(first, 0, intervals);
    last = std::clamp(last, first, intervals);
    return NearestInRange(point, first, last - first + 1);
}

SplineCurve SplineCurve::Reversed() const {
    SplineCurve out;
    out.m_points = m_points;
    if (m_closed) {
        ReverseKeepFirst(out.m_points);
    } else {
        std::reverse(out.m_points.begin(), out.m_points.end());
    }
    out.m_closed = m_closed;
    out.m_samplesPerSegment = m_samplesPerSegment;
    out.Refresh();
    return out;
}

void ReverseKeepFirst(std::vector<SplineControlPoint>& points) {
    if (points.size() < 2) return;
    std::reverse(points.begin() + 1, points.end());
}

}  // namespace engine
