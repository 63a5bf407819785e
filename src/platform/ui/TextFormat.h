// Numbered placeholders for shown texts ("等级{0}", "{0}%"), and numbers written the way the game shows them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

std::string ToText(long long value);
inline std::string ToText(int value) { return ToText(static_cast<long long>(value)); }
inline std::string ToText(long value) { return ToText(static_cast<long long>(value)); }
inline std::string ToText(unsigned value) { return ToText(static_cast<long long>(value)); }
// Shortest form up to 7 significant digits ("1.5", "22", "0.25"), as a float prints by default.
std::string ToText(double value);
inline std::string ToText(float value) { return ToText(static_cast<double>(value)); }
inline std::string ToText(std::string value) { return value; }
inline std::string ToText(std::string_view value) { return std::string(value); }
inline std::string ToText(const char* value) { return value ? value : ""; }
inline std::string ToText(bool value) { return value ? "True" : "False"; }
// Exactly `decimals` digits after the point, rounded half away from zero ("F2").
std::string ToFixed(double value, int decimals);
// Digits grouped by thousands with commas ("12,345").
std::string GroupThousands(long long value);

// Replaces {0}, {1}, ... with the arguments; "{{" and "}}" stand for braces. A placeholder without an
// argument is left as written.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string> args);

template <class... A>
std::string Format(std::string_view pattern, const A&... args) {
    return FormatText(pattern, {ToText(args)...});
}

}  // namespace engine
