// Control points of the test tracks shared by the stage and racer tests.
#pragma once

#include <cmath>
#include <vector>

#include "platform/spline/Spline.h"

namespace testkit {

// A circle of the given length through n points in the x/z plane, centred at the origin, running
// clockwise seen from above (from +z towards +x).
inline std::vector<engine::SplineControlPoint> Circle(float length, int n = 48) {
    constexpr float kPi = 3.14159265f;
    float r = length / (2 * kPi);
    std::vector<engine::SplineControlPoint> pts;
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({{r * std::sin(a), 0, r * std::cos(a)}, {0, 1, 0}});
    }
    return pts;
}

// A long straight loop: two 300-unit straights along z (x = 0 and x = 40) joined by tight ends.
inline std::vector<engine::SplineControlPoint> StraightLoop() {
    constexpr float kPi = 3.14159265f;
    std::vector<engine::SplineControlPoint> pts;
    for (int i = 0; i <= 30; ++i) pts.push_back({{0, 0, -150.0f + 10.0f * i}, {0, 1, 0}});
    for (int i = 1; i < 8; ++i) {
        float a = kPi * i / 8;
        pts.push_back({{20 - 20 * std::cos(a), 0, 150 + 20 * std::sin(a)}, {0, 1, 0}});
    }
    for (int i = 0; i <= 30; ++i) pts.push_back({{40, 0, 150.0f - 10.0f * i}, {0, 1, 0}});
    for (int i = 1; i < 8; ++i) {
        float a = kPi * i / 8;
        pts.push_back({{20 + 20 * std::cos(a), 0, -150 - 20 * std::sin(a)}, {0, 1, 0}});
    }
    return pts;
}

}  // namespace testkit
