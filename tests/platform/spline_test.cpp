/*
 * Tests a curve through control points, above all the conversion between TF and distance. TF runs
 * from 0 to 1 and gives each segment an equal share whatever its length, so the two disagree where
 * points are unevenly spaced. One uneven loop is built once and shared by a group of tests, which
 * compare it with an arc length measured separately through Interpolate. Small curves with known
 * answers then cover circles, banking, hairpins, degenerate input and reversal. The last tests
 * read points from JSON and place a curve in a scene, where queries pass through the object's
 * transform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/spline/Spline.h"
#include "platform/spline/SplineLoader.h"

namespace engine {
namespace {

using Wrap = SplineCurve::Wrap;

// Starts at +z and moves towards +x, so a quarter of the way round lies on the x axis. The up
// vectors have unit length and lean by the bank: for 20 degrees their y is cos(20°), about 0.94.
std::vector<SplineControlPoint> Circle(int count, float radius, float bankDegrees = 0.0f) {
    std::vector<SplineControlPoint> points;
    for (int i = 0; i < count; ++i) {
        float a = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(count);
        Vector3 outward(std::sin(a), 0.0f, std::cos(a));
        float bank = bankDegrees * Mathf::Deg2Rad;
        // Tilted towards the centre, the way a banked turn leans.
        Vector3 up = std::cos(bank) * Vector3(0, 1, 0) - std::sin(bank) * outward;
        points.push_back({outward * radius, up});
    }
    return points;
}

// A kidney-shaped loop of about 1000 units with hills and deliberately uneven point spacing: the case where
// segment TF and arc length disagree most.
std::vector<SplineControlPoint> Kidney() {
    const int count = 40;
    std::vector<SplineControlPoint> points;
    for (int i = 0; i < count; ++i) {
        // Shifts each index by at most 0.4, so two neighbours stay at least 0.2 of a step apart.
        // The spacing becomes uneven, but the points keep their order round the loop.
        float a = 2.0f * Mathf::PI * (static_cast<float>(i) + 0.4f * std::sin(static_cast<float>(i) * 1.7f)) /
                  static_cast<float>(count);
        float r = 150.0f * (1.0f + 0.25f * std::cos(2.0f * a) - 0.12f * std::sin(a));
        // The height swings between -6 and 6 three times per lap, so the arc length has a vertical
        // part too.
        points.push_back({Vector3(r * std::sin(a), 6.0f * std::sin(3.0f * a), r * std::cos(a)), Vector3(0, 1, 0)});
    }
    return points;
}

// Arc length measured independently of the curve's table: dense chords through Interpolate, in double.
class ReferenceArc {
public:
    // Steps are equal in TF, not in length, so an entry's index divided by m_steps is its TF. For
    // the 40 segments of the kidney loop that makes 20480 chords.
    explicit ReferenceArc(const SplineCurve& curve, int perSegment = 512)
        : m_steps(curve.SegmentCount() * perSegment) {
        m_cumulative.push_back(0.0);
        Vector3 previous = curve.Interpolate(0.0f);
        for (int i = 1; i <= m_steps; ++i) {
            float tf = static_cast<float>(i) / static_cast<float>(m_steps);
            // TF 1 wraps to 0 on a loop, which is the same place, so the last chord closes the loop.
            Vector3 p = curve.Interpolate(i == m_steps && curve.IsClosed() ? 0.0f : tf);
            // The difference and the sum are taken in double, so that rounding does not pile up
            // over thousands of very short chords.
            m_cumulative.push_back(m_cumulative.back() + glm::length(glm::dvec3(p) - glm::dvec3(previous)));
            previous = p;
        }
    }
    double Total() const { return m_cumulative.back(); }
    // Interpolates linearly between two neighbouring sums. It does not wrap, so tf has to lie
    // within 0 to 1.
    double DistanceAt(float tf) const {
        double x = static_cast<double>(tf) * m_steps;
        // Keeps k + 1 inside the table. For TF 1 with 20480 steps, k becomes 20479 and u becomes
        // 1, which returns the last sum, the same value as Total.
        int k = std::min(static_cast<int>(x), m_steps - 1);
        double u = x - k;
        return m_cumulative[static_cast<size_t>(k)] * (1.0 - u) + m_cumulative[static_cast<size_t>(k) + 1] * u;
    }

private:
    int m_steps;
    std::vector<double> m_cumulative;
};

// In units of length. On a loop of about 1000 units this is one part in 100,000.
constexpr float kTrackTolerance = 0.01f;
// Tighter than the track tolerance: a search that stops at the nearest table sample is off by a few
// millimetres, which this catches.
constexpr float kNearestTolerance = 0.002f;

// Holds one curve and its reference for the whole group, since measuring the reference takes more
// than 20,000 evaluations. Tests get them as const, so one test cannot change what the next one
// sees.
class KidneyTrack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_curve = new SplineCurve(Kidney());
        // Has to follow the curve, because the constructor samples it on the spot.
        s_reference = new ReferenceArc(*s_curve);
    }
    static void TearDownTestSuite() {
        delete s_reference;
        delete s_curve;
    }
    static const SplineCurve& Curve() { return *s_curve; }
    static const ReferenceArc& Reference() { return *s_reference; }

private:
    static inline SplineCurve* s_curve = nullptr;
    static inline ReferenceArc* s_reference = nullptr;
};

TEST_F(KidneyTrack, LengthMatchesDenseChords) {
    // A rough check of size first: if the curve itself were wrong, the reference measured from it
    // would be wrong in the same way and the comparison below would still pass.
    EXPECT_GT(Curve().Length(), 900.0f);
    EXPECT_LT(Curve().Length(), 1200.0f);
    EXPECT_NEAR(Curve().Length(), Reference().Total(), kTrackTolerance);
}

TEST_F(KidneyTrack, TFToDistanceMatchesReference) {
    // 997 is prime, so apart from the two ends no sample falls on a boundary between the 40
    // segments.
    for (int i = 0; i <= 997; ++i) {
        float tf = static_cast<float>(i) / 997.0f;
        SCOPED_TRACE("tf " + std::to_string(tf));
        // Clamp keeps TF 1 as the end of the curve. With Loop it would count as the start and give
        // 0 instead of the full length.
        EXPECT_NEAR(Curve().TFToDistance(tf, Wrap::Clamp), Reference().DistanceAt(tf), kTrackTolerance);
    }
}

TEST_F(KidneyTrack, DistanceToTFLandsAtThatDistance) {
    const float length = Curve().Length();
    for (int i = 0; i < 1009; ++i) {
        float d = length * static_cast<float>(i) / 1009.0f;
        SCOPED_TRACE("distance " + std::to_string(d));
        float tf = Curve().DistanceToTF(d, Wrap::Clamp);
        // Checked against the independent measure as well as the curve's own inverse, since an
        // error shared by both conversions would cancel out in the second check.
        EXPECT_NEAR(Reference().DistanceAt(tf), d, kTrackTolerance);
        EXPECT_NEAR(Curve().TFToDistance(tf, Wrap::Clamp), d, kTrackTolerance);
    }
}

TEST_F(KidneyTrack, TFRoundTripReturnsSamePlace) {
    for (int i = 0; i < 1000; ++i) {
        float tf = static_cast<float>(i) / 1000.0f;
        SCOPED_TRACE("tf " + std::to_string(tf));
        float back = Curve().DistanceToTF(Curve().TFToDistance(tf, Wrap::Loop), Wrap::Loop);
        // Compares places instead of TF values. Near the seam a TF just below 1 and one just above
        // 0 are far apart as numbers but nearly the same point.
        EXPECT_LT(Distance(Curve().Interpolate(back), Curve().Interpolate(tf)), kTrackTolerance);
    }
}

// A racer's TF must never step backwards while its distance grows.
TEST_F(KidneyTrack, DistanceToTFIsMonotonic) {
    const float length = Curve().Length();
    // Below any valid TF, so the first comparison passes and also rules out a result under -1.
    float previous = -1.0f;
    for (int i = 0; i <= 20000; ++i) {
        float d = length * static_cast<float>(i) / 20000.0f;
        float tf = Curve().DistanceToTF(d, Wrap::Clamp);
        // An assertion, so that one break in the order stops the loop rather than reporting
        // thousands of follow-up failures.
        ASSERT_GE(tf, previous) << "at distance " << d;
        previous = tf;
    }
    // Under Clamp the full length has to give exactly 1, without a rounding gap at the finish.
    EXPECT_EQ(previous, 1.0f);
}

struct WrapCase {
    const char* name;
    float input;     // a TF, or a distance as a fraction of Length
    Wrap mode;
    float expected;  // TF or distance fraction the input must behave as
};

TEST_F(KidneyTrack, TFToDistanceWrapping) {
    // Loop drops whole laps, so 3.6 becomes 0.6 and -2.1 becomes 0.9. The tiny negative is a trap:
    // -1e-9 + 1 rounds to exactly 1 in float, and this must still count as the start.
    const WrapCase cases[] = {
        {"loop negative", -0.25f, Wrap::Loop, 0.75f},   {"loop above one", 1.25f, Wrap::Loop, 0.25f},
        {"loop far above", 3.6f, Wrap::Loop, 0.6f},     {"loop far below", -2.1f, Wrap::Loop, 0.9f},
        {"loop one is start", 1.0f, Wrap::Loop, 0.0f},   {"loop two is start", 2.0f, Wrap::Loop, 0.0f},
        {"loop tiny negative", -1e-9f, Wrap::Loop, 0.0f},
        {"clamp negative", -0.5f, Wrap::Clamp, 0.0f},    {"clamp above one", 1.5f, Wrap::Clamp, 1.0f},
        {"clamp one is end", 1.0f, Wrap::Clamp, 1.0f},   {"clamp inside", 0.3f, Wrap::Clamp, 0.3f},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An expected 1 stands for the far end, the full length. Other values lie inside the
        // range, where Clamp changes nothing, so they can serve as the plain conversion to compare
        // with.
        float expected = c.expected >= 1.0f ? Curve().Length() : Curve().TFToDistance(c.expected, Wrap::Clamp);
        EXPECT_NEAR(Curve().TFToDistance(c.input, c.mode), expected, 1e-3f);
    }
}

TEST_F(KidneyTrack, DistanceToTFWrapping) {
    const WrapCase cases[] = {
        {"loop negative", -0.25f, Wrap::Loop, 0.75f},   {"loop beyond length", 1.25f, Wrap::Loop, 0.25f},
        {"loop many laps", 5.5f, Wrap::Loop, 0.5f},     {"loop many laps back", -3.2f, Wrap::Loop, 0.8f},
        {"loop length is start", 1.0f, Wrap::Loop, 0.0f}, {"loop tiny negative", -1e-9f, Wrap::Loop, 0.0f},
        {"clamp negative", -0.1f, Wrap::Clamp, 0.0f},    {"clamp beyond length", 1.3f, Wrap::Clamp, 1.0f},
        {"clamp length is end", 1.0f, Wrap::Clamp, 1.0f},
    };
    // The inputs in the table are fractions of a lap. Multiplied by the length, 5.5 means five and
    // a half laps, which has to land where half a lap does.
    const float length = Curve().Length();
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        float expected = c.expected >= 1.0f ? 1.0f : Curve().DistanceToTF(c.expected * length, Wrap::Clamp);
        float tf = Curve().DistanceToTF(c.input * length, c.mode);
        EXPECT_NEAR(tf, expected, 1e-4f);
        // Checked exactly, without tolerance: a looped result may be 0 but must stay below 1. This
        // catches a tiny negative distance that rounds up to a whole lap.
        if (c.mode == Wrap::Loop) {
            EXPECT_GE(tf, 0.0f);
            EXPECT_LT(tf, 1.0f);
        }
    }
}

TEST_F(KidneyTrack, PositionQueriesWrapTF) {
    for (float tf : {0.0f, 0.137f, 0.5f, 0.93f}) {
        SCOPED_TRACE(tf);
        Vector3 p = Curve().Interpolate(tf);
        // No wrap mode is passed here. On a closed curve the position queries drop whole laps by
        // themselves, in both directions.
        EXPECT_LT(Distance(Curve().Interpolate(tf + 1.0f), p), 1e-3f);
        EXPECT_LT(Distance(Curve().Interpolate(tf - 1.0f), p), 1e-3f);
        EXPECT_LT(Distance(Curve().Interpolate(tf - 3.0f), p), 1e-3f);
        EXPECT_LT(Distance(Curve().GetTangent(tf + 2.0f), Curve().GetTangent(tf)), 1e-3f);
    }
    // TF 1 is the first control point again, because the last segment leads back to it.
    EXPECT_LT(Distance(Curve().Interpolate(1.0f), Curve().Points()[0].position), 1e-3f);
}

TEST_F(KidneyTrack, DistanceQueriesAgreeWithTFQueries) {
    const float length = Curve().Length();
    for (float fraction : {0.0f, 0.21f, 0.66f, 0.999f}) {
        SCOPED_TRACE(fraction);
        float d = fraction * length;
        float tf = Curve().DistanceToTF(d);
        // Bundles position, tangent, up and rotation for one distance. They have to match the
        // single queries at the TF which that distance converts to.
        SplineSample s = Curve().EvaluateByDistance(d);
        EXPECT_LT(Distance(Curve().InterpolateByDistance(d), Curve().Interpolate(tf)), 1e-4f);
        EXPECT_LT(Distance(s.position, Curve().Interpolate(tf)), 1e-4f);
        EXPECT_LT(Distance(s.tangent, Curve().GetTangent(tf)), 1e-4f);
        EXPECT_LT(Distance(s.up, Curve().GetUp(tf)), 1e-4f);
        EXPECT_LT(Angle(s.rotation, Curve().GetOrientation(tf)), 0.01f);
        // One lap further is the same place.
        EXPECT_LT(Distance(Curve().InterpolateByDistance(d + length), s.position), kTrackTolerance);
    }
}

TEST_F(KidneyTrack, NearestTFRecoversPointsOnTheCurve) {
    for (int i = 0; i < 300; ++i) {
        float tf = static_cast<float>(i) / 300.0f;
        SCOPED_TRACE("tf " + std::to_string(tf));
        Vector3 p = Curve().Interpolate(tf);
        // The search may return another TF than the one put in, for example one close to 1 for the
        // starting point, so the distance between the two places is what counts.
        EXPECT_LT(Distance(Curve().Interpolate(Curve().GetNearestPointTF(p)), p), kNearestTolerance);
    }
}

TEST_F(KidneyTrack, NearestTFRecoversPointsOffsetSideways) {
    for (int i = 0; i < 300; ++i) {
        float tf = static_cast<float>(i) / 300.0f;
        SplineSample s = Curve().Evaluate(tf);
        // Up crossed with forward gives the right-hand side, the same rule that the curve uses for
        // its own frame.
        Vector3 right = glm::cross(s.up, s.tangent);
        // These offsets are at right angles to the tangent and small against the bends of this
        // loop, so the point they started from stays the nearest one. A sideways offset larger
        // than the radius of a bend could be nearer to some other part.
        for (Vector3 offset : {right * 4.0f, right * -4.0f, s.up * 2.0f, right * 2.5f + s.up * 1.0f}) {
            SCOPED_TRACE("tf " + std::to_string(tf));
            float found = Curve().GetNearestPointTF(s.position + offset);
            EXPECT_LT(Distance(Curve().Interpolate(found), s.position), kNearestTolerance);
        }
    }
}

TEST_F(KidneyTrack, NearestTFWithHintSearchesOnlyNearby) {
    const float length = Curve().Length();
    struct Case {
        const char* name;
        float tf;
        float hint;
    };
    // In the last two cases, point and hint lie on opposite sides of the seam. As numbers 0.005
    // and 0.995 differ by 0.99, yet along the loop they are only 0.01 apart, so the window has to
    // continue past the end.
    const Case cases[] = {
        {"hint on the spot", 0.3f, 0.3f},
        {"hint a little behind", 0.52f, 0.5f},
        {"window wraps past the end", 0.005f, 0.995f},
        {"window wraps past the start", 0.99f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplineSample s = Curve().Evaluate(c.tf);
        Vector3 p = s.position + glm::cross(s.up, s.tangent) * 3.0f;
        // The hint is a TF, while the window is a length along the curve.
        float found = Curve().GetNearestPointTF(p, c.hint, 60.0f);
        EXPECT_LT(Distance(Curve().Interpolate(found), s.position), kNearestTolerance);
    }
    // A point across the loop is ignored when it lies outside the window: the answer stays near the hint
    // (the window is rounded out to whole arc-table samples, a unit or two here).
    Vector3 across = Curve().Interpolate(0.5f);
    float hintDistance = Curve().TFToDistance(0.0f);
    float found = Curve().GetNearestPointTF(across, 0.0f, 30.0f);
    float foundDistance = Curve().TFToDistance(found);
    // The shorter way round the loop. With a length of 1000 and a result at 980, the distance from
    // a hint at 0 is 20 rather than 980.
    float along = std::min(std::fabs(foundDistance - hintDistance), length - std::fabs(foundDistance - hintDistance));
    // The 5 units are the allowance for the rounding of the window to whole samples.
    EXPECT_LE(along, 30.0f + 5.0f);
}

TEST(SplineCurve, CircleLengthCloseToCircumference) {
    struct Case {
        int points;
        float radius;
    };
    for (Case c : {Case{8, 10.0f}, Case{12, 50.0f}, Case{24, 150.0f}, Case{64, 3.0f}}) {
        SCOPED_TRACE(std::to_string(c.points) + " points, radius " + std::to_string(c.radius));
        SplineCurve curve(Circle(c.points, c.radius));
        float circumference = 2.0f * Mathf::PI * c.radius;
        // The tolerance grows with the circle, as the radii reach from 3 to 150. For radius 10 the
        // circumference is 62.8 and the allowed error about 0.3.
        EXPECT_NEAR(curve.Length(), circumference, circumference * 0.005f);
    }
}

TEST(SplineCurve, PassesThroughControlPoints) {
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        SplineCurve curve(Kidney(), closed);
        // A closed curve has one segment per point, the last leading back to the first. An open
        // one lacks that segment, so 40 points give 39.
        ASSERT_EQ(curve.SegmentCount(), closed ? 40 : 39);
        for (size_t i = 0; i < curve.Points().size(); ++i) {
            SCOPED_TRACE(i);
            Vector3 expected = curve.Points()[i].position;
            EXPECT_LT(Distance(curve.Interpolate(curve.ControlPointTF(static_cast<int>(i))), expected), 1e-3f);
        }
    }
}

TEST(SplineCurve, OpenCurveClampsAndEndsAtItsLastPoint) {
    SplineCurve curve(Kidney(), false);
    const auto& points = curve.Points();
    EXPECT_LT(Distance(curve.Interpolate(1.0f), points.back().position), 1e-3f);
    // Without a wrap mode an open curve holds at its ends. The same TF of 1.4 on a closed curve
    // would be read as 0.4.
    EXPECT_LT(Distance(curve.Interpolate(1.4f), points.back().position), 1e-3f);
    EXPECT_LT(Distance(curve.Interpolate(-0.2f), points.front().position), 1e-3f);
    EXPECT_NEAR(curve.TFToDistance(1.0f, Wrap::Clamp), curve.Length(), 1e-3f);
    EXPECT_EQ(curve.DistanceToTF(curve.Length() + 10.0f, Wrap::Clamp), 1.0f);
    // The reference does not close the loop for an open curve, so its last chord ends at the last
    // control point.
    ReferenceArc reference(curve);
    EXPECT_NEAR(curve.Length(), reference.Total(), kTrackTolerance);
}

// Long straights joined by a one-unit hairpin: evenly weighted Catmull-Rom would swing far out and loop back
// on itself there; the curve must keep heading the way each segment goes and stay close to the turn.
TEST(SplineCurve, HairpinBetweenLongStraightsDoesNotLoop) {
    SplineCurve curve({{Vector3(0, 0, 0), Vector3(0, 1, 0)},
                       {Vector3(100, 0, 0), Vector3(0, 1, 0)},
                       {Vector3(100, 0, 1), Vector3(0, 1, 0)},
                       {Vector3(0, 0, 1), Vector3(0, 1, 0)}});
    for (int segment = 0; segment < curve.SegmentCount(); ++segment) {
        Vector3 from = curve.Points()[static_cast<size_t>(segment)].position;
        // The remainder joins the fourth point to the first, which makes the short side at x = 0 a
        // second hairpin.
        Vector3 to = curve.Points()[static_cast<size_t>((segment + 1) % 4)].position;
        Vector3 chord = Normalized(to - from);
        for (int i = 0; i <= 50; ++i) {
            // Each segment covers a quarter of the TF range. Halfway along segment 2 is (2 + 0.5)
            // / 4 = 0.625.
            float tf = (static_cast<float>(segment) + static_cast<float>(i) / 50.0f) / 4.0f;
            SCOPED_TRACE("tf " + std::to_string(tf));
            // A positive dot product means that the curve still moves towards the end of its
            // segment. The ends are included, so at a corner the tangent has to agree with the
            // segments on both sides.
            EXPECT_GT(glm::dot(curve.GetTangent(tf), chord), 0.0f);
            Vector3 p = curve.Interpolate(tf);
            EXPECT_GT(p.x, -1.0f);
            // The straights end at x = 0 and x = 100, so the turns may swing out by less than one
            // unit.
            EXPECT_LT(p.x, 101.0f);
        }
    }
}

TEST(SplineCurve, CircleTangentIsPerpendicularToRadius) {
    const float radius = 40.0f;
    SplineCurve curve(Circle(32, radius));
    for (int i = 0; i < 200; ++i) {
        float tf = static_cast<float>(i) / 200.0f;
        SCOPED_TRACE(tf);
        Vector3 p = curve.Interpolate(tf);
        Vector3 tangent = curve.GetTangent(tf);
        EXPECT_NEAR(glm::length(tangent), 1.0f, 1e-4f);
        // The circle is centred on the origin, so the normalized position is the radius direction.
        // A tangent pointing backwards would pass this check too, which is why the next one is
        // needed.
        EXPECT_NEAR(glm::dot(tangent, Normalized(p)), 0.0f, 0.01f);
        // And it points the way the curve is travelling.
        EXPECT_GT(glm::dot(tangent, curve.Interpolate(tf + 0.001f) - p), 0.0f);
    }
}

TEST(SplineCurve, UpFollowsBankingAndStaysPerpendicular) {
    const float bank = 20.0f;
    SplineCurve curve(Circle(16, 30.0f, bank));
    for (size_t i = 0; i < curve.Points().size(); ++i) {
        SCOPED_TRACE(i);
        float tf = curve.ControlPointTF(static_cast<int>(i));
        Vector3 given = Normalized(curve.Points()[i].up);
        // Allows half a degree between the up that was given and the one returned, since the
        // returned one also has to be perpendicular to the tangent.
        EXPECT_GT(glm::dot(curve.GetUp(tf), given), std::cos(0.5f * Mathf::Deg2Rad));
    }
    for (int i = 0; i < 160; ++i) {
        float tf = static_cast<float>(i) / 160.0f;
        SCOPED_TRACE(tf);
        SplineSample s = curve.Evaluate(tf);
        EXPECT_NEAR(glm::length(s.up), 1.0f, 1e-4f);
        // Checked at points between the control points too, where up has to be worked out from its
        // neighbours and could drift away from the right angle.
        EXPECT_NEAR(glm::dot(s.up, s.tangent), 0.0f, 1e-4f);
        // Between points the bank neither flattens out nor overshoots.
        float tilt = std::acos(Mathf::Clamp(s.up.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
        // The arc cosine of up's y is the lean from the vertical, 20 degrees all the way round.
        // The clamp before it matters because rounding could push y slightly above 1, where acos
        // gives NaN.
        EXPECT_NEAR(tilt, bank, 0.5f);
        // Orientation is the same frame: forward = tangent, up = up, right = cross(up, forward).
        EXPECT_LT(Distance(s.rotation * Vector3(0, 0, 1), s.tangent), 1e-3f);
        EXPECT_LT(Distance(s.rotation * Vector3(0, 1, 0), s.up), 1e-3f);
        EXPECT_LT(Distance(s.rotation * Vector3(1, 0, 0), curve.GetRight(tf)), 1e-3f);
    }
}

TEST(SplineCurve, StraightRunAlongZHasEngineAxes) {
    SplineCurve curve({{Vector3(0, 0, 0), Vector3(0, 1, 0)}, {Vector3(0, 0, 10), Vector3(0, 1, 0)},
                       {Vector3(0, 0, 20), Vector3(0, 1, 0)}},
                      false);
    EXPECT_NEAR(curve.Length(), 20.0f, 1e-3f);
    EXPECT_LT(Distance(curve.GetTangent(0.3f), Vector3(0, 0, 1)), 1e-5f);
    // Up (0, 1, 0) crossed with forward (0, 0, 1) is (1, 0, 0). With all three axes in place the
    // orientation has to be the identity.
    EXPECT_LT(Distance(curve.GetRight(0.3f), Vector3(1, 0, 0)), 1e-5f);
    EXPECT_LT(Angle(curve.GetOrientation(0.3f), Quaternion(1, 0, 0, 0)), 0.01f);
    // On a straight line along z the distance travelled is z itself, so 7.5 units lead to z = 7.5.
    EXPECT_LT(Distance(curve.InterpolateByDistance(7.5f, Wrap::Clamp), Vector3(0, 0, 7.5f)), 1e-3f);
}

// An up given along the direction of travel cannot be honoured; the frame must still be a valid rotation.
TEST(SplineCurve, UpParallelToTangentFallsBackToWorldUp) {
    SplineCurve curve({{Vector3(0, 0, 0), Vector3(0, 0, 1)}, {Vector3(0, 0, 10), Vector3(0, 0, 1)}}, false);
    // Here nothing of the given up is left once its part along the tangent is taken away, so it
    // offers no sideways direction to build a frame from. World up is used instead.
    Vector3 up = curve.GetUp(0.5f);
    EXPECT_LT(Distance(up, Vector3(0, 1, 0)), 1e-4f);
}

TEST(SplineCurve, FewerThanTwoPointsIsAnEmptyCurve) {
    for (size_t count : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(count);
        std::vector<SplineControlPoint> points(count, SplineControlPoint{Vector3(5, 6, 7), Vector3(0, 1, 0)});
        SplineCurve curve(points);
        // Empty means that there is no segment to evaluate, not that there are no points: with one
        // point given, Points still returns it.
        EXPECT_TRUE(curve.IsEmpty());
        EXPECT_EQ(curve.SegmentCount(), 0);
        EXPECT_EQ(curve.Length(), 0.0f);
        // Queries on an empty curve answer with fixed neutral values, the origin, forward along z
        // and the identity. Even the single point at (5, 6, 7) does not show up as a position.
        EXPECT_EQ(curve.Interpolate(0.4f), Vector3(0.0f));
        EXPECT_EQ(curve.GetTangent(0.4f), Vector3(0, 0, 1));
        EXPECT_EQ(curve.GetUp(0.4f), Vector3(0, 1, 0));
        EXPECT_EQ(curve.GetOrientation(0.4f), Quaternion(1, 0, 0, 0));
        EXPECT_EQ(curve.TFToDistance(0.4f), 0.0f);
        EXPECT_EQ(curve.DistanceToTF(12.0f), 0.0f);
        EXPECT_EQ(curve.GetNearestPointTF(Vector3(1, 2, 3)), 0.0f);
        EXPECT_EQ(curve.GetNearestPointTF(Vector3(1, 2, 3), 0.5f, 10.0f), 0.0f);
        EXPECT_EQ(curve.EvaluateByDistance(3.0f).position, Vector3(0.0f));
        EXPECT_EQ(curve.Points().size(), count);
    }
}

TEST(SplineCurve, DegeneratePointsStayFinite) {
    struct Case {
        const char* name;
        std::vector<SplineControlPoint> points;
        // A negative value means that no exact length is stated for the case. The length then has
        // to be finite and nothing more.
        float expectedLength;
    };
    const Case cases[] = {
        // Out and back along the same line.
        {"two point loop", {{Vector3(0, 0, 0), Vector3(0, 1, 0)}, {Vector3(10, 0, 0), Vector3(0, 1, 0)}}, 20.0f},
        {"repeated point",
         {{Vector3(0, 0, 0), Vector3(0, 1, 0)},
          {Vector3(10, 0, 0), Vector3(0, 1, 0)},
          {Vector3(10, 0, 0), Vector3(0, 1, 0)},
          {Vector3(10, 0, 10), Vector3(0, 1, 0)}},
         -1.0f},
        {"all points coincide", {{Vector3(3, 3, 3), Vector3(0, 1, 0)}, {Vector3(3, 3, 3), Vector3(0, 1, 0)}}, 0.0f},
        {"zero up", {{Vector3(0, 0, 0), Vector3(0, 0, 0)}, {Vector3(5, 0, 5), Vector3(0, 0, 0)}, {Vector3(0, 0, 9), Vector3(0, 0, 0)}},
         -1.0f},
    };
    auto finite = [](const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplineCurve curve(c.points);
        // Two or more points make a curve even if they coincide, so these cases have to go through
        // the real evaluation and not the empty-curve answers.
        ASSERT_FALSE(curve.IsEmpty());
        EXPECT_TRUE(std::isfinite(curve.Length()));
        if (c.expectedLength >= 0.0f) {
            EXPECT_NEAR(curve.Length(), c.expectedLength, 1e-3f);
        }
        // Steps of 1/64 meet the control points of the two-point and four-point curves exactly. At
        // those places a direction is hardest to find, such as the turning point at TF 0.5 of the
        // two-point loop.
        for (int i = 0; i <= 64; ++i) {
            float tf = static_cast<float>(i) / 64.0f;
            SplineSample s = curve.Evaluate(tf);
            EXPECT_TRUE(finite(s.position));
            EXPECT_NEAR(glm::length(s.tangent), 1.0f, 1e-4f) << "tf " << tf;
            EXPECT_NEAR(glm::length(s.up), 1.0f, 1e-4f) << "tf " << tf;
            // When all points coincide the length is 0 and so is this distance. The conversion
            // must still return a TF in range instead of dividing zero by zero.
            float back = curve.DistanceToTF(curve.Length() * tf);
            EXPECT_TRUE(std::isfinite(back));
            EXPECT_GE(back, 0.0f);
            EXPECT_LE(back, 1.0f);
        }
        EXPECT_TRUE(std::isfinite(curve.GetNearestPointTF(Vector3(1, 2, 3))));
    }
}

TEST(SplineCurve, FinerSamplingKeepsTheSameCurve) {
    SplineCurve coarse(Kidney());
    SplineCurve fine(Kidney());
    // Changes how densely the arc length is sampled, not where the curve runs, so equal distances
    // must lead to the same places before and after.
    fine.SetSamplesPerSegment(128);
    EXPECT_NEAR(coarse.Length(), fine.Length(), kTrackTolerance);
    for (float d : {0.0f, 123.0f, 500.0f, 901.5f}) {
        SCOPED_TRACE(d);
        EXPECT_LT(Distance(coarse.InterpolateByDistance(d), fine.InterpolateByDistance(d)), kTrackTolerance);
    }
}

TEST(SplineCurve, SetPointsAndSetClosedRebuild) {
    SplineCurve curve(Circle(16, 10.0f));
    float loop = curve.Length();
    curve.SetClosed(false);
    EXPECT_EQ(curve.SegmentCount(), 15);
    // Opening the curve takes away the segment from the last point back to the first, so it
    // becomes shorter.
    EXPECT_LT(curve.Length(), loop);
    curve.SetPoints(Circle(16, 20.0f));
    // The new points came in while the curve was still open, so it has to be closed again before
    // its length can be compared with the first loop.
    curve.SetClosed(true);
    // Twice the radius with the same number of points is the same shape at double size, so the
    // length doubles.
    EXPECT_NEAR(curve.Length(), 2.0f * loop, 0.01f);
    curve.SetPoints({});
    EXPECT_TRUE(curve.IsEmpty());
    EXPECT_EQ(curve.Length(), 0.0f);
}

TEST(SplineReverse, ReverseKeepFirst) {
    auto make = [](std::initializer_list<float> xs) {
        std::vector<SplineControlPoint> points;
        // The x coordinate serves as a label, which lets the expected order be written as plain
        // numbers.
        for (float x : xs) points.push_back({Vector3(x, 0, 0), Vector3(0, 1, 0)});
        return points;
    };
    struct Case {
        const char* name;
        std::vector<SplineControlPoint> input;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"empty", make({}), {}},
        {"one", make({1}), {1}},
        {"two", make({1, 2}), {1, 2}},
        {"three", make({1, 2, 3}), {1, 3, 2}},
        {"five", make({1, 2, 3, 4, 5}), {1, 5, 4, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SplineControlPoint> points = c.input;
        // The first point stays and the rest turn round, so a loop keeps its starting place while
        // its direction changes. With two points there is nothing to swap after the first.
        ReverseKeepFirst(points);
        ASSERT_EQ(points.size(), c.expected.size());
        for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].position.x, c.expected[i]) << i;
    }
}

TEST(SplineReverse, ReversedLoopIsTheSamePathBackwards) {
    std::vector<SplineControlPoint> points = Kidney();
    // Gives one point an up of its own. If all were equal, a reversal that mixed up the up vectors
    // would go unnoticed. Point 5 of 40 sits at TF 0.125 and has to turn up at 0.875 in the
    // reversed loop.
    points[5].up = Normalized(Vector3(0.3f, 1.0f, 0.0f));
    SplineCurve curve(points);
    SplineCurve reversed = curve.Reversed();
    EXPECT_EQ(reversed.Points().front().position, curve.Points().front().position);
    EXPECT_TRUE(reversed.IsClosed());
    EXPECT_NEAR(reversed.Length(), curve.Length(), kTrackTolerance);
    for (int i = 0; i < 100; ++i) {
        float tf = static_cast<float>(i) / 100.0f;
        SCOPED_TRACE(tf);
        EXPECT_LT(Distance(reversed.Interpolate(1.0f - tf), curve.Interpolate(tf)), 1e-3f);
        // The tangent changes sign because the travel is the other way, while up keeps its
        // direction.
        EXPECT_LT(Distance(reversed.GetTangent(1.0f - tf), -curve.GetTangent(tf)), 1e-3f);
        EXPECT_LT(Distance(reversed.GetUp(1.0f - tf), curve.GetUp(tf)), 1e-3f);
    }
}

TEST(SplineReverse, ReversedOpenCurveSwapsEnds) {
    SplineCurve curve(Kidney(), false);
    SplineCurve reversed = curve.Reversed();
    EXPECT_FALSE(reversed.IsClosed());
    // An open curve has no fixed starting place to keep, so unlike a loop it begins at the former
    // last point.
    EXPECT_EQ(reversed.Points().front().position, curve.Points().back().position);
    EXPECT_EQ(reversed.Points().back().position, curve.Points().front().position);
    EXPECT_NEAR(reversed.Length(), curve.Length(), kTrackTolerance);
    EXPECT_LT(Distance(reversed.Interpolate(0.3f), curve.Interpolate(0.7f)), 1e-3f);
}

TEST(SplineLoader, ReadsPointsUpAndClosed) {
    const char* text = R"({"closed": false, "name": "ignored",
        "points": [{"p": [1, 2, 3]}, {"p": [4.5, 0, -1], "up": [0, 2, 0]}, {"p": [0, 0, 9], "up": [1, 1, 0]}]})";
    std::vector<SplineControlPoint> points;
    std::string error;
    // Set to the opposite of what the text says, so the check below fails if the loader leaves it
    // alone.
    bool closed = true;
    ASSERT_TRUE(LoadSplineJson(text, points, error, &closed)) << error;
    EXPECT_FALSE(closed);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].position, Vector3(1, 2, 3));
    // A point without "up" gets the world's up axis.
    EXPECT_EQ(points[0].up, Vector3(0, 1, 0));
    EXPECT_EQ(points[1].position, Vector3(4.5f, 0, -1));
    // The text gives an up of length 2, and the loader brings it to unit length.
    EXPECT_LT(Distance(points[1].up, Vector3(0, 1, 0)), 1e-6f);
    EXPECT_LT(Distance(points[2].up, Normalized(Vector3(1, 1, 0))), 1e-6f);

    // Without a "closed" key the curve counts as closed. The flag still holds false from the first
    // load, so the loader has to write the default and not merely skip it.
    ASSERT_TRUE(LoadSplineJson(R"({"points": [{"p": [0,0,0]}, {"p": [1,0,0]}]})", points, error, &closed));
    EXPECT_TRUE(closed);
}

TEST(SplineLoader, ErrorsNameTheKeyAndValue) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> expected;  // pieces the error must contain
    };
    const Case cases[] = {
        {"not json", R"({"points": [)", {"invalid JSON"}},
        {"root not object", R"([1, 2])", {"root", "[1,2]"}},
        {"closed not bool", R"({"closed": "yes", "points": []})", {"closed", "\"yes\""}},
        {"points missing", R"({"closed": true})", {"points: missing"}},
        {"points not array", R"({"points": 7})", {"points", "7"}},
        {"too few points", R"({"points": [{"p": [0,0,0]}]})", {"points", "at least 2", "1"}},
        {"point not object", R"({"points": [{"p": [0,0,0]}, 5]})", {"points[1]", "5"}},
        {"p missing", R"({"points": [{"p": [0,0,0]}, {"up": [0,1,0]}]})", {"points[1].p: missing"}},
        {"p too short",
         R"({"points": [{"p": [0,0,0]}, {"p": [0,0,1]}, {"p": [0,1,1]}, {"p": [1,2]}]})",
         {"points[3].p: expected array of 3 numbers", "[1,2]"}},
        {"p not numbers", R"({"points": [{"p": ["a",0,0]}, {"p": [0,0,1]}]})", {"points[0].p", "[\"a\",0,0]"}},
        {"p overflows float", R"({"points": [{"p": [1e39,0,0]}, {"p": [0,0,1]}]})", {"points[0].p", "out of range"}},
        {"up wrong shape", R"({"points": [{"p": [0,0,0]}, {"p": [0,0,1], "up": [0,1]}]})", {"points[1].up", "[0,1]"}},
        {"up zero", R"({"points": [{"p": [0,0,0]}, {"p": [0,0,1]}, {"p": [1,0,1], "up": [0,0,0]}]})",
         {"points[2].up", "zero length", "[0,0,0]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SplineControlPoint> points(1);
        // Recognizable values that a failing load must leave alone.
        points[0].position = Vector3(42, 0, 0);
        bool closed = false;
        std::string error;
        EXPECT_FALSE(LoadSplineJson(c.text, points, error, &closed));
        // Looks for pieces of the message rather than its full wording. They hold the path of the
        // key, such as points[3].p, and in most cases the value found there.
        for (const std::string& piece : c.expected) EXPECT_NE(error.find(piece), std::string::npos) << error;
        // A failed load leaves what the caller had.
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].position.x, 42.0f);
        // This matters most for the text with a valid "closed": true but no points: nothing may be
        // handed to the caller until the whole text has been accepted.
        EXPECT_FALSE(closed);
    }
}

TEST(SplineLoader, LoadsTheTestOvalAsset) {
    std::vector<SplineControlPoint> points;
    std::string error;
    bool closed = false;
    ASSERT_TRUE(LoadSplineJsonFile(std::string(GALLOP_SOURCE_ASSETS) + "/Spline/Test_Oval.json", points, error, &closed))
        << error;
    EXPECT_TRUE(closed);
    ASSERT_EQ(points.size(), 12u);
    EXPECT_EQ(points[0].up, Vector3(0, 1, 0));
    SplineCurve curve(points, closed);
    // An ellipse with semi-axes 30 and 18 is about 152 units round (Ramanujan).
    const float a = 30.0f, b = 18.0f;
    // For these axes h is 12² / 48² = 0.0625, a small correction to the circle-like term. The
    // check below allows 1 %, about 1.5 units.
    float h = (a - b) * (a - b) / ((a + b) * (a + b));
    float ellipse = Mathf::PI * (a + b) * (1.0f + 3.0f * h / (10.0f + std::sqrt(4.0f - 3.0f * h)));
    EXPECT_NEAR(curve.Length(), ellipse, ellipse * 0.01f);
    // The far ends lean into the turn.
    EXPECT_LT(curve.GetUp(curve.ControlPointTF(3)).x, -0.1f);
    // Points 3 and 9 of the twelve are half a lap apart, so leaning into the turn tips their up
    // vectors in opposite directions along x.
    EXPECT_GT(curve.GetUp(curve.ControlPointTF(9)).x, 0.1f);
}

TEST(SplineLoader, MissingFileNamesThePath) {
    std::vector<SplineControlPoint> points;
    std::string error;
    // The closed flag may be left out of the call. A file that cannot be read is reported by the
    // return value and the error text.
    EXPECT_FALSE(LoadSplineJsonFile("no/such/spline.json", points, error));
    EXPECT_NE(error.find("no/such/spline.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine

// The scene component: world queries follow the object's transform, the own-frame ones do not.
#include "platform/spline/SplineComponent.h"
#include "testkit/EngineFixture.h"

namespace {

class SplineComponentTest : public testkit::EngineFixture {};

TEST_F(SplineComponentTest, WorldQueriesFollowTheObjectAndAssetsLoadByPath) {
    // Ties the path to a builder, so that Instantiate returns an object which already carries the
    // loaded spline.
    engine::RegisterSplineAsset(engine.resources(), "Spline/Test_Oval");
    engine::GameObject* go = engine.resources().Instantiate("Spline/Test_Oval");
    ASSERT_NE(go, nullptr);
    auto* spline = go->GetComponent<engine::Spline>();
    ASSERT_NE(spline, nullptr);
    ASSERT_GT(spline->Length(), 10.0f);
    go->transform().SetPosition({100, 0, 0});
    // Both a shift and a turn are applied, so a query that left out either of them would give a
    // different point.
    go->transform().SetRotation(engine::QuaternionEuler({0, 90, 0}));
    const float tf = 0.3f;
    engine::Vector3 local = spline->InterpolateLocal(tf);
    engine::Vector3 world = spline->Interpolate(tf);
    EXPECT_LT(glm::length(world - go->transform().TransformPoint(local)), 1e-4f);
    // The object's rotation stands on the left, as it is applied after the curve's own
    // orientation. In the other order the result would differ wherever the two do not commute.
    EXPECT_LT(engine::Angle(spline->GetOrientation(tf), go->transform().rotation() * spline->GetOrientationLocal(tf)), 0.01f);
    // Takes a point in world space and has to bring it back into the curve's own frame before
    // searching.
    EXPECT_NEAR(spline->GetNearestPointTF(world), tf, 1e-3f);

    // Registering a path without a readable asset is accepted. The failure shows when the object
    // is requested, as a null result.
    engine::RegisterSplineAsset(engine.resources(), "Spline/Nope");
    EXPECT_EQ(engine.resources().Instantiate("Spline/Nope"), nullptr);
}

TEST_F(SplineComponentTest, ControlPointsFromChildrenInSiblingOrder) {
    engine::GameObject* go = engine::GameObject::Create("track");
    auto* spline = go->AddComponent<engine::Spline>();
    const engine::Vector3 ps[] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    for (int i = 0; i < 4; ++i) {
        engine::GameObject* cp = engine::GameObject::Create("cp" + std::to_string(i), &go->transform());
        cp->transform().SetLocalPosition(ps[i]);
    }
    // The children's positions are read when this is called, so it has to run after they are
    // placed and again after their order changes.
    spline->RefreshFromChildren();
    ASSERT_EQ(spline->ControlPoints().size(), 4u);
    // Moves the last child to the front without renaming it. The first control point then becomes
    // (0, 0, 10), which shows that sibling order decides and not the names.
    go->transform().GetChild(3)->SetAsFirstSibling();
    spline->RefreshFromChildren();
    EXPECT_EQ(spline->ControlPoints()[0].position, engine::Vector3(0, 0, 10));
}

}  // namespace
