/*
 * Computes easing progress by closed formulas, with no state between calls. EaseValue settles the
 * two ends itself and passes the times strictly between them to Evaluate, which picks the formula
 * in double precision; the result is narrowed to float at the end. The in-out curves join two
 * half-size pieces at t = 0.5, and the bounce curves are all built from OutBounce.
 */
#include "platform/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr double kPi = std::numbers::pi;
// Back curves overshoot by about 10 per cent with this constant.
constexpr double kBack = 1.70158;
// Each half of the in-out curve is drawn at half height, which would also halve the overshoot. The
// larger constant, about 2.595, brings it back to about 10 per cent.
constexpr double kBackInOut = kBack * 1.525;

// Four parabolas of equal steepness, each shifted to its own centre and raised so that neighbours
// meet at 1. As n1 is d1 squared, the first reaches 1 at t = 1 / d1; the second starts there with
// an offset of -0.5 / d1, giving 0.25 + 0.75 = 1. The last also ends at 1 for t = 1.
double OutBounce(double t) {
    constexpr double n1 = 7.5625;
    constexpr double d1 = 2.75;
    if (t < 1.0 / d1) return n1 * t * t;
    if (t < 2.0 / d1) {
        t -= 1.5 / d1;
        return n1 * t * t + 0.75;
    }
    if (t < 2.5 / d1) {
        t -= 2.25 / d1;
        return n1 * t * t + 0.9375;
    }
    t -= 2.625 / d1;
    return n1 * t * t + 0.984375;
}

// Expects t strictly between 0 and 1, because some formulas miss the ends: InExpo at 0 gives
// 2^-10, about 0.001, and not 0.
double Evaluate(Ease ease, double t) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1.0 - (1.0 - t) * (1.0 - t);
        case Ease::InOutQuad: return t < 0.5 ? 2.0 * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 2.0) / 2.0;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1.0 - std::pow(1.0 - t, 3.0);
        // The second half is the first one turned about (0.5, 0.5): t = 0.25 gives 0.0625 and t =
        // 0.75 gives 1 - 0.125 / 2 = 0.9375.
        case Ease::InOutCubic: return t < 0.5 ? 4.0 * t * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 3.0) / 2.0;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1.0 - std::pow(1.0 - t, 4.0);
        case Ease::InOutQuart: return t < 0.5 ? 8.0 * std::pow(t, 4.0) : 1.0 - std::pow(-2.0 * t + 2.0, 4.0) / 2.0;
        case Ease::InSine: return 1.0 - std::cos(t * kPi / 2.0);
        case Ease::OutSine: return std::sin(t * kPi / 2.0);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0) / 2.0;
        case Ease::InExpo: return std::pow(2.0, 10.0 * t - 10.0);
        case Ease::OutExpo: return 1.0 - std::pow(2.0, -10.0 * t);
        case Ease::InOutExpo:
            return t < 0.5 ? std::pow(2.0, 20.0 * t - 10.0) / 2.0 : (2.0 - std::pow(2.0, -20.0 * t + 10.0)) / 2.0;
        // Dips below 0 before rising: t = 0.5 gives about -0.088. OutBack mirrors it and gives
        // about 1.088 there.
        case Ease::InBack: return (kBack + 1.0) * t * t * t - kBack * t * t;
        case Ease::OutBack: return 1.0 + (kBack + 1.0) * std::pow(t - 1.0, 3.0) + kBack * std::pow(t - 1.0, 2.0);
        case Ease::InOutBack:
            return t < 0.5 ? (std::pow(2.0 * t, 2.0) * ((kBackInOut + 1.0) * 2.0 * t - kBackInOut)) / 2.0
                           : (std::pow(2.0 * t - 2.0, 2.0) * ((kBackInOut + 1.0) * (t * 2.0 - 2.0) + kBackInOut) + 2.0) / 2.0;
        case Ease::InBounce: return 1.0 - OutBounce(1.0 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            // Each half stretches its part of t to the full [0, 1] for OutBounce, then halves the
            // result. At t = 0.25 that is (1 - OutBounce(0.5)) / 2 = (1 - 0.765625) / 2, about
            // 0.117.
            return t < 0.5 ? (1.0 - OutBounce(1.0 - 2.0 * t)) / 2.0 : (1.0 + OutBounce(2.0 * t - 1.0)) / 2.0;
        case Ease::InElastic: {
            // One swing takes 3 units of t * 10, or 0.3 of the tween. The phase offset makes the
            // sine -1 at t = 1, so the curve arrives at 1.
            constexpr double c4 = 2.0 * kPi / 3.0;
            return -std::pow(2.0, 10.0 * t - 10.0) * std::sin((t * 10.0 - 10.75) * c4);
        }
        case Ease::OutElastic: {
            constexpr double c4 = 2.0 * kPi / 3.0;
            return std::pow(2.0, -10.0 * t) * std::sin((t * 10.0 - 0.75) * c4) + 1.0;
        }
        case Ease::InOutElastic: {
            constexpr double c5 = 2.0 * kPi / 4.5;
            // Both branches give 0.5 at the middle, where the power is 1 and the sine is -1, so
            // there is no jump.
            return t < 0.5 ? -(std::pow(2.0, 20.0 * t - 10.0) * std::sin((20.0 * t - 11.125) * c5)) / 2.0
                           : (std::pow(2.0, -20.0 * t + 10.0) * std::sin((20.0 * t - 11.125) * c5)) / 2.0 + 1.0;
        }
    }
    // Reached only by a value outside the enum, which then eases linearly.
    return t;
}

}  // namespace

float EaseValue(Ease ease, float t) {
    // The exponential and elastic formulas only approach their ends, and the others may miss by a rounding
    // step; a tween must land exactly on its values.
    if (!(t > 0.0f)) return 0.0f;
    // Together with the test above this clamps t; NaN fails the first comparison and gives 0.
    if (t >= 1.0f) return 1.0f;
    return static_cast<float>(Evaluate(ease, static_cast<double>(t)));
}

// Returns string literals, so the pointer stays valid and must not be freed. A new curve needs a
// case here and in Evaluate, and kEaseCount relies on InOutElastic being the last enumerator.
const char* EaseName(Ease ease) {
    switch (ease) {
        case Ease::Linear: return "Linear";
        case Ease::InQuad: return "InQuad";
        case Ease::OutQuad: return "OutQuad";
        case Ease::InOutQuad: return "InOutQuad";
        case Ease::InCubic: return "InCubic";
        case Ease::OutCubic: return "OutCubic";
        case Ease::InOutCubic: return "InOutCubic";
        case Ease::InQuart: return "InQuart";
        case Ease::OutQuart: return "OutQuart";
        case Ease::InOutQuart: return "InOutQuart";
        case Ease::InSine: return "InSine";
        case Ease::OutSine: return "OutSine";
        case Ease::InOutSine: return "InOutSine";
        case Ease::InExpo: return "InExpo";
        case Ease::OutExpo: return "OutExpo";
        case Ease::InOutExpo: return "InOutExpo";
        case Ease::InBack: return "InBack";
        case Ease::OutBack: return "OutBack";
        case Ease::InOutBack: return "InOutBack";
        case Ease::InBounce: return "InBounce";
        case Ease::OutBounce: return "OutBounce";
        case Ease::InOutBounce: return "InOutBounce";
        case Ease::InElastic: return "InElastic";
        case Ease::OutElastic: return "OutElastic";
        case Ease::InOutElastic: return "InOutElastic";
    }
    return "Unknown";
}

}  // namespace engine
