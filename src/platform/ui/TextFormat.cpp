/*
 * Turns numbers into label text and fills numbered placeholders. Format in the header converts
 * each argument with ToText and hands the strings to FormatText, so arguments get the default
 * number form unless the caller has already applied ToFixed or GroupThousands. Nothing is kept
 * between calls.
 */
#include "platform/ui/TextFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace engine {

std::string ToText(long long value) { return std::to_string(value); }

std::string ToText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero compares equal too, so it loses its sign.
    if (value == 0.0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", value);
    std::string s = buf;
    // %g may pick an exponent for large or tiny values; plain digits read better on a label.
    if (s.find('e') != std::string::npos && std::fabs(value) >= 1e-5 && std::fabs(value) < 1e15) {
        // 12345678 first prints as 1.234568e+07, then as 12345678.0000000, and is trimmed to
        // 12345678. Values outside the range keep their exponent.
        std::snprintf(buf, sizeof buf, "%.7f", value);
        s = buf;
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0') s.pop_back();
            if (!s.empty() && s.back() == '.') s.pop_back();
        }
    }
    return s;
}

std::string ToFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    double scale = std::pow(10.0, decimals);
    // Rounding first makes ties go away from zero: 0.125 with two decimals becomes 12.5, 13, then
    // 0.13, where printf alone may give 0.12.
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0.0) rounded = 0.0;  // no "-0.00"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
    return buf;
}

std::string GroupThousands(long long value) {
    // Adding 1 before negating avoids overflow on the lowest value, which has no positive
    // counterpart. For -5 this gives 4 + 1 = 5.
    std::string digits = std::to_string(value < 0 ? -(value + 1) + 1ULL : static_cast<unsigned long long>(value));
    std::string out;
    int count = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (count && count % 3 == 0) out.insert(out.begin(), ',');
        out.insert(out.begin(), *it);
        ++count;
    }
    return value < 0 ? "-" + out : out;
}

std::string FormatText(std::string_view pattern, std::initializer_list<std::string> args) {
    std::vector<const std::string*> list;
    for (const std::string& a : args) list.push_back(&a);
    std::string out;
    out.reserve(pattern.size() + 16);
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // Doubled braces are handled before placeholders, so "{{0}}" comes out as "{0}" and takes
        // no argument.
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c == '{') {
            size_t close = pattern.find('}', i);
            if (close != std::string_view::npos && close > i + 1) {
                std::string_view inside = pattern.substr(i + 1, close - i - 1);
                // At most three digits, so atoi cannot overflow.
                bool digits = inside.size() <= 3;
                for (char d : inside) digits = digits && d >= '0' && d <= '9';
                if (digits) {
                    size_t index = static_cast<size_t>(std::atoi(std::string(inside).c_str()));
                    if (index < list.size()) {
                        // The inserted text is not scanned again, so braces inside an argument
                        // stay as they are.
                        out += *list[index];
                        i = close;
                        continue;
                    }
                }
            }
        }
        out += c;
    }
    return out;
}

}  // namespace engine
