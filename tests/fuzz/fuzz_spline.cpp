// Track splines: an accepted spline has a finite length, and sampling it anywhere (NaN and infinities
// included) gives finite positions and parameters.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineLoader.h"

namespace {

// Loads the bytes as control points, builds one curve and queries it within a lap, at its ends and
// well outside it. Finite guards the sampled positions: one NaN or infinite component fails the
// whole vector.
bool Finite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<engine::SplineControlPoint> points;
    std::string error;
    // Stays true unless the loader writes to it, so the curve is then built closed.
    bool closed = true;
    if (!engine::LoadSplineJson(std::string_view(reinterpret_cast<const char*>(data), size), points, error, &closed)) return 0;
    engine::SplineCurve curve(points, closed);
    fuzzkit::Require(std::isfinite(curve.Length()), "an accepted spline with an infinite length");
    const float inf = std::numeric_limits<float>::infinity();
    for (float tf : {0.0f, 0.25f, 0.999f, 1.0f, -3.5f, 7.25f, std::nanf(""), inf, -inf}) {
        fuzzkit::Require(Finite(curve.Interpolate(tf)), "a position that is not finite");
        const float d = curve.TFToDistance(tf);
        fuzzkit::Require(std::isfinite(d), "a distance that is not finite");
        // The distance can be far off the track: at length 200, a tf of -3.5 asks for -700. The
        // result must still land in [0, 1], and NaN fails both comparisons.
        const float back = curve.DistanceToTF(tf * curve.Length());
        fuzzkit::Require(back >= 0.0f && back <= 1.0f, "a TF outside [0, 1]");
        curve.Evaluate(tf);
        curve.GetNearestPointTF(engine::Vector3(tf, 0.0f, -tf), tf, 5.0f);
    }
    return 0;
}
