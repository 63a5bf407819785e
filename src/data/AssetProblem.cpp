#include "data/AssetProblem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>

std::string AssetProblem::Text() const {
    std::string out = file;
    if (!field.empty()) {
        out += ": " + field;
        if (!value.empty()) out += " = " + value;
    }
    out += ": " + message;
    return out;
}

std::string FormatNumber(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Nine significant digits read back to the same float, and short values stay short.
    std::snprintf(buffer, sizeof(buffer), "%.9g", value);
    std::string text = buffer;
    // "%.9g" writes 0.05f as 0.0500000007; trim to the shortest text that still means the same float.
    // Numbers a person reads in an error stay out of exponent form ("10", not "1e+01") unless huge or tiny.
    const bool plain = value == 0.0 || (std::fabs(value) >= 1e-4 && std::fabs(value) < 1e9);
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
        if (plain && std::strchr(buffer, 'e')) continue;
        if (static_cast<float>(std::strtod(buffer, nullptr)) == static_cast<float>(value)) return buffer;
    }
    if (plain) {
        std::snprintf(buffer, sizeof(buffer), "%.0f", value);
        if (static_cast<float>(std::strtod(buffer, nullptr)) == static_cast<float>(value)) return buffer;
    }
    return text;
}
