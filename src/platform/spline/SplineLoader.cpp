/*
 * Turns JSON text into checked control points, stopping at the first problem with a message that
 * starts with the key at fault. The file variant reads the whole file, hands the text to the text
 * variant and puts the path in front of its message. Points and the closed flag are gathered in
 * locals and handed over after the last check, so a failed load leaves the caller's values as they
 * were.
 */
#include "platform/spline/SplineLoader.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/json/JsonRecord.h"

namespace engine {

namespace {

// Enough of the offending value to recognise it in a hand-edited file without flooding the log.
std::string Describe(const nlohmann::json& value) { return DescribeJsonValue(value); }

bool ReadVector(const nlohmann::json& value, const std::string& key, double limit, Vector3& out, std::string& error) {
    bool ok = value.is_array() && value.size() == 3;
    // Elements are indexed only once the value is known to be an array of three, since indexing
    // another JSON type would throw.
    for (size_t i = 0; ok && i < 3; ++i) ok = value[i].is_number();
    if (!ok) {
        error = key + ": expected array of 3 numbers, got " + Describe(value);
        return false;
    }
    double d[3];
    for (size_t i = 0; i < 3; ++i) {
        d[i] = value[i].get<double>();
        // Tested as double, before narrowing to float. The negated form also refuses NaN, and a
        // value exactly at the limit passes.
        if (!(std::fabs(d[i]) <= limit)) {
            error = key + ": numbers out of range (-" + std::to_string(static_cast<long long>(limit)) + ".." +
                    std::to_string(static_cast<long long>(limit)) + "), got " + Describe(value);
            return false;
        }
    }
    Vector3 v(static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2]));
    out = v;
    return true;
}

}  // namespace

bool LoadSplineJson(std::string_view text, std::vector<SplineControlPoint>& out, std::string& error, bool* closed) {
    nlohmann::json root;
    if (JsonResult parsed = ParseJson(text, root); !parsed) {
        error = parsed.error;
        return false;
    }
    if (!root.is_object()) {
        error = "root: expected object, got " + Describe(root);
        return false;
    }

    bool isClosed = true;
    if (auto it = root.find("closed"); it != root.end()) {
        if (!it->is_boolean()) {
            error = "closed: expected true or false, got " + Describe(*it);
            return false;
        }
        isClosed = it->get<bool>();
    }

    auto pointsIt = root.find("points");
    if (pointsIt == root.end()) {
        error = "points: missing";
        return false;
    }
    if (!pointsIt->is_array()) {
        error = "points: expected array, got " + Describe(*pointsIt);
        return false;
    }
    // One point makes no segment, so the curve built from it would be empty.
    if (pointsIt->size() < 2) {
        error = "points: need at least 2 points, got " + std::to_string(pointsIt->size());
        return false;
    }

    std::vector<SplineControlPoint> points;
    points.reserve(pointsIt->size());
    for (size_t i = 0; i < pointsIt->size(); ++i) {
        const nlohmann::json& entry = (*pointsIt)[i];
        // ReadVector gets this key with a suffix, so a bad position in the fourth entry is
        // reported as "points[3].p".
        const std::string key = "points[" + std::to_string(i) + "]";
        if (!entry.is_object()) {
            error = key + ": expected object, got " + Describe(entry);
            return false;
        }
        SplineControlPoint point;
        auto p = entry.find("p");
        if (p == entry.end()) {
            error = key + ".p: missing";
            return false;
        }
        if (!ReadVector(*p, key + ".p", kMaxSplineCoordinate, point.position, error)) return false;
        // Without this key the point keeps its default up of +y.
        if (auto up = entry.find("up"); up != entry.end()) {
            if (!ReadVector(*up, key + ".up", kMaxSplineCoordinate, point.up, error)) return false;
            float len = glm::length(point.up);
            // Checked before the division below, which would give infinities or NaN for a zero
            // vector. [0, 2, 0] has length 2 and is stored as (0, 1, 0).
            if (!(len > 1e-6f)) {
                error = key + ".up: must not be zero length, got " + Describe(*up);
                return false;
            }
            point.up /= len;
        }
        points.push_back(point);
    }

    // Every point in one place leaves nothing to follow: no length, no direction.
    bool spread = false;
    // The comparison is exact and one differing point is enough: A, A, B passes although its first
    // two points coincide.
    for (const SplineControlPoint& point : points) spread |= point.position != points.front().position;
    if (!spread) {
        error = "points: all " + std::to_string(points.size()) + " points are at the same place";
        return false;
    }

    out = std::move(points);
    if (closed) *closed = isClosed;
    return true;
}

bool LoadSplineJsonFile(const std::string& path, std::vector<SplineControlPoint>& out, std::string& error,
                        bool* closed) {
    // Binary mode hands the parser the bytes as stored, with no newline translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    // The temporary string lives until this call returns, which is as long as the string_view
    // parameter needs it.
    if (!LoadSplineJson(text.str(), out, error, closed)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace engine
