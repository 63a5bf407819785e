#include "data/AssetProblem.h"

#include <cmath>
#include <cstdio>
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
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
        if (static_cast<float>(std::strtod(buffer, nullptr)) == static_cast<float>(value)) return buffer;
    }
    return text;
}
