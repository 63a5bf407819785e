// Reads spline control points from JSON: {"closed": true, "points": [{"p": [x, y, z], "up": [x, y, z]}, ...]}.
// "closed" defaults to true and "up" to (0, 1, 0); unknown keys are ignored so tools can store extra data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/spline/Spline.h"

namespace engine {

// Largest coordinate a control point may have, in metres: tracks are a few hundred metres across, and this
// keeps lengths, squared distances and the arc table finite in float.
inline constexpr double kMaxSplineCoordinate = 100000.0;

// On failure returns false, leaves `out` and `closed` untouched and names the offending key and value in
// `error`, e.g. "points[3].p: expected array of 3 numbers, got [1,2]". Refuses coordinates beyond
// kMaxSplineCoordinate and a set of points that all sit at one place. `closed` may be null.
bool LoadSplineJson(std::string_view text, std::vector<SplineControlPoint>& out, std::string& error,
                    bool* closed = nullptr);
// The same from a file; a file that cannot be read is an error naming the path.
bool LoadSplineJsonFile(const std::string& path, std::vector<SplineControlPoint>& out, std::string& error,
                        bool* closed = nullptr);

}  // namespace engine
