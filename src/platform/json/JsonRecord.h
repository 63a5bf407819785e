// Records to and from JSON by field name. A record lists its fields once, in order, in a member template
//
//     template <class V> void Reflect(V& v) { v("id", id); v("name", name); v("nested", nested); }
//
// and both directions follow that list, so save files, configs and tool output cannot drift from the struct.
//
// Field types: bool, every integer width, enums (written as their integer), float, double, std::string,
// std::vector<X>, std::map<std::string, X> and nested records, where X is any of these.
//
// Reading rules, chosen so a hand-edited or older file either loads as meant or fails loudly:
// - a missing key keeps the field's current value; unknown keys are ignored;
// - null is a wrong type like any other, not "missing";
// - bool fields take only true/false, never 0/1;
// - integer fields take JSON integers and floats with an exact integral value (3.0 is 3, 3.5 is an error);
//   a value outside the field's range is an error, never wrapped or clamped; enums are range-checked
//   against their underlying type only;
// - float and double fields take any JSON number; a finite value beyond float's range is an error;
// - vectors and maps are replaced as a whole, their elements starting from default-constructed values;
// - on any error the target is left exactly as it was, and the error names the key path and the value,
//   e.g. `"records[2].gold": expected integer, got 3.5`.
//
// Parsing refuses, with the same kind of message, text that is not JSON, invalid UTF-8, a number beyond a
// double's range (`"speedLevel": expected number in double range, got 1e999`) and nesting deeper than
// kMaxJsonDepth; no part of reading recurses in proportion to the input, and no error echoes more than a
// short opening of the value.
//
// Writing: compact by default, keys in field order (map entries in key order), floats as the shortest
// decimal that reads back to the same float. NaN and infinity have no JSON form and are written as null.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

struct JsonResult {
    bool ok = true;
    std::string error;  // empty when ok

    explicit operator bool() const { return ok; }

    static JsonResult Success() { return {}; }
    static JsonResult Failure(std::string error) { return {false, std::move(error)}; }
};

// Deepest nesting of arrays and objects any of our files needs, with a wide margin.
inline constexpr int kMaxJsonDepth = 64;

// Parses a whole document; every failure (syntax, overflow, depth, encoding) is an error, never an exception.
JsonResult ParseJson(std::string_view text, nlohmann::json& out);

// A short, bounded opening of a value's compact text for error messages.
std::string DescribeJsonValue(const nlohmann::json& value);

// The double whose shortest decimal form is the shortest decimal that still reads back (as a double,
// then narrowed) to `value`: 0.1f becomes 0.1 rather than 0.10000000149011612.
double FloatToJsonNumber(float value);

namespace json_detail {

struct FieldProbe {
    template <class F>
    void operator()(std::string_view, F&) {}
};

}  // namespace json_detail

template <class T>
concept JsonReflectable = std::is_class_v<T> && requires(T& record, json_detail::FieldProbe& probe) {
    record.Reflect(probe);
};

namespace json_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
inline constexpr bool kUnsupported = false;

// Doubles from here up round to infinity as floats; anything below rounds to at most FLT_MAX, which matters
// because the shortest text for FLT_MAX (3.4028235e38) is itself a little above it.
inline constexpr double kFloatOverflow = 0x1.ffffffp+127;

// Where a value sits in the document, kept as a chain on the stack so a successful read builds no strings.
struct JsonPath {
    const JsonPath* parent = nullptr;
    std::string_view key;  // field name or map key
    std::size_t index = 0;
    bool isIndex = false;
};

std::string FormatPath(const JsonPath* path);
std::string DescribeValue(const nlohmann::json& value);
std::string DescribeValue(const nlohmann::ordered_json& value);
std::string WrongValue(const JsonPath* path, std::string_view expected, const std::string& got);
JsonResult ParseJsonText(std::string_view text, nlohmann::json& out);
// Parses for a reader that keeps what it can: a number beyond a double's range or a value nested too deep
// becomes null, with its error in `problems` and its key path in `replaced`. Fails only on broken syntax.
JsonResult ParseJsonKeeping(std::string_view text, nlohmann::json& out, std::vector<std::string>& problems,
                            std::vector<std::string>& replaced);

template <class Json>
bool Fail(const JsonPath* path, std::string_view expected, const Json& got, std::string& error) {
    error = WrongValue(path, expected, DescribeValue(got));
    return false;
}

template <class I>
std::string IntegerRangeText() {
    // Unary plus so char-sized types print as numbers. Appended piece by piece: g++ 12 warns falsely about
    // the temporary of a `const char* + std::string&&` chain in some inlining contexts.
    std::string text = "integer in ";
    text += std::to_string(+std::numeric_limits<I>::min());
    text += "..";
    text += std::to_string(+std::numeric_limits<I>::max());
    return text;
}

template <class I>
bool FitsSigned(std::int64_t v) {
    if constexpr (std::is_signed_v<I>) {
        return v >= static_cast<std::int64_t>(std::numeric_limits<I>::min()) &&
               v <= static_cast<std::int64_t>(std::numeric_limits<I>::max());
    } else {
        return v >= 0 && static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(std::numeric_limits<I>::max());
    }
}

template <class I>
bool FitsUnsigned(std::uint64_t v) {
    return v <= static_cast<std::uint64_t>(std::numeric_limits<I>::max());
}

template <class I, class Json>
bool ReadInteger(const Json& j, I& out, const JsonPath* path, std::string& error) {
    constexpr double kTwo63 = 9223372036854775808.0;
    constexpr double kTwo64 = 18446744073709551616.0;
    if (j.is_number_unsigned()) {
        const auto v = j.template get<std::uint64_t>();
        if (!FitsUnsigned<I>(v)) return Fail(path, IntegerRangeText<I>(), j, error);
        out = static_cast<I>(v);
        return true;
    }
    if (j.is_number_integer()) {
        const auto v = j.template get<std::int64_t>();
        if (!FitsSigned<I>(v)) return Fail(path, IntegerRangeText<I>(), j, error);
        out = static_cast<I>(v);
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.template get<double>();
        if (!std::isfinite(d)) return Fail(path, "integer", j, error);
        if (d < 0.0) {
            if (d < -kTwo63) return Fail(path, IntegerRangeText<I>(), j, error);
            const auto v = static_cast<std::int64_t>(d);
            if (static_cast<double>(v) != d) return Fail(path, "integer", j, error);
            if (!FitsSigned<I>(v)) return Fail(path, IntegerRangeText<I>(), j, error);
            out = static_cast<I>(v);
        } else {
            if (d >= kTwo64) return Fail(path, IntegerRangeText<I>(), j, error);
            const auto v = static_cast<std::uint64_t>(d);
            if (static_cast<double>(v) != d) return Fail(path, "integer", j, error);
            if (!FitsUnsigned<I>(v)) return Fail(path, IntegerRangeText<I>(), j, error);
            out = static_cast<I>(v);
        }
        return true;
    }
    return Fail(path, "integer", j, error);
}

template <class Json, class F>
bool ReadValue(const Json& j, F& out, const JsonPath* path, std::string& error);

template <class Json>
struct FieldReader {
    const Json& object;
    const JsonPath* path;
    std::string& error;
    bool ok = true;

    template <class F>
    void operator()(std::string_view name, F& field) {
        if (!ok) return;
        const auto it = object.find(std::string(name));
        if (it == object.end()) return;
        const JsonPath child{path, name};
        ok = ReadValue(*it, field, &child, error);
    }
};

template <class Json, class F>
bool ReadValue(const Json& j, F& out, const JsonPath* path, std::string& error) {
    if constexpr (std::is_same_v<F, bool>) {
        if (!j.is_boolean()) return Fail(path, "boolean", j, error);
        out = j.template get<bool>();
        return true;
    } else if constexpr (std::is_enum_v<F>) {
        std::underlying_type_t<F> raw{};
        if (!ReadInteger(j, raw, path, error)) return false;
        out = static_cast<F>(raw);
        return true;
    } else if constexpr (std::is_integral_v<F>) {
        return ReadInteger(j, out, path, error);
    } else if constexpr (std::is_same_v<F, float>) {
        if (!j.is_number()) return Fail(path, "number", j, error);
        const double d = j.template get<double>();
        // Infinity only arrives from a value built in code, and float can hold it, so only finite
        // values are range errors.
        if (std::isfinite(d) && std::fabs(d) >= kFloatOverflow) return Fail(path, "number in float range", j, error);
        out = static_cast<float>(d);
        return true;
    } else if constexpr (std::is_same_v<F, double>) {
        if (!j.is_number()) return Fail(path, "number", j, error);
        out = j.template get<double>();
        return true;
    } else if constexpr (std::is_same_v<F, std::string>) {
        if (!j.is_string()) return Fail(path, "string", j, error);
        out = j.template get_ref<const std::string&>();
        return true;
    } else if constexpr (IsVector<F>::value) {
        if (!j.is_array()) return Fail(path, "array", j, error);
        F result;
        result.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            typename F::value_type element{};
            const JsonPath child{path, {}, i, true};
            if (!ReadValue(j[i], element, &child, error)) return false;
            result.push_back(std::move(element));
        }
        out = std::move(result);
        return true;
    } else if constexpr (IsStringMap<F>::value) {
        if (!j.is_object()) return Fail(path, "object", j, error);
        F result;
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename F::mapped_type element{};
            const JsonPath child{path, it.key()};
            if (!ReadValue(it.value(), element, &child, error)) return false;
            result.emplace(it.key(), std::move(element));
        }
        out = std::move(result);
        return true;
    } else if constexpr (JsonReflectable<F>) {
        if (!j.is_object()) return Fail(path, "object", j, error);
        FieldReader<Json> reader{j, path, error};
        out.Reflect(reader);
        return reader.ok;
    } else {
        static_assert(kUnsupported<F>, "JSON records support bool, integers, enums, float, double, std::string, "
                                       "std::vector, std::map<std::string, X> and records with Reflect()");
        return false;
    }
}

// Reading that keeps what it can: a field that cannot be read keeps its current value and adds its error to
// `problems`; records and lists are read part by part, so one bad value costs only itself (a list element
// that is not a record and cannot be read is left out).
template <class Json, class F>
void ReadKeeping(const Json& j, F& out, const JsonPath* path, std::vector<std::string>& problems);

template <class Json>
struct KeepingFieldReader {
    const Json& object;
    const JsonPath* path;
    std::vector<std::string>& problems;

    template <class F>
    void operator()(std::string_view name, F& field) {
        const auto it = object.find(std::string(name));
        if (it == object.end()) return;
        const JsonPath child{path, name};
        ReadKeeping(*it, field, &child, problems);
    }
};

// Paths the parser replaced with null (already reported); set by FromJsonKeeping for one read.
inline thread_local const std::vector<std::string>* tReplacedPaths = nullptr;

template <class Json>
bool WasReplaced(const Json& j, const JsonPath* path) {
    if (!j.is_null() || tReplacedPaths == nullptr || tReplacedPaths->empty()) return false;
    const std::string at = FormatPath(path);
    for (const std::string& replaced : *tReplacedPaths)
        if (replaced == at) return true;
    return false;
}

template <class Json, class F>
void ReadKeeping(const Json& j, F& out, const JsonPath* path, std::vector<std::string>& problems) {
    std::string error;
    if (WasReplaced(j, path)) return;
    if constexpr (JsonReflectable<F>) {
        if (!j.is_object()) {
            problems.push_back(WrongValue(path, "object", DescribeValue(j)));
            return;
        }
        KeepingFieldReader<Json> reader{j, path, problems};
        out.Reflect(reader);
    } else if constexpr (IsVector<F>::value) {
        if (!j.is_array()) {
            problems.push_back(WrongValue(path, "array", DescribeValue(j)));
            return;
        }
        F result;
        for (std::size_t i = 0; i < j.size(); ++i) {
            typename F::value_type element{};
            const JsonPath child{path, {}, i, true};
            if (WasReplaced(j[i], &child)) continue;
            if constexpr (JsonReflectable<typename F::value_type>) {
                ReadKeeping(j[i], element, &child, problems);
            } else if (!ReadValue(j[i], element, &child, error)) {
                problems.push_back(std::move(error));
                continue;
            }
            result.push_back(std::move(element));
        }
        out = std::move(result);
    } else if (!ReadValue(j, out, path, error)) {
        problems.push_back(std::move(error));
    }
}

// Text with every byte that is not part of valid UTF-8 replaced by U+FFFD; `firstBad` is the offset of the
// first such byte, or npos when the text was valid (and is returned unchanged).
std::string RepairUtf8(std::string_view text, std::size_t& firstBad);

template <class F>
nlohmann::ordered_json WriteValue(const F& value);

struct FieldWriter {
    nlohmann::ordered_json& object;

    template <class F>
    void operator()(std::string_view name, F& field) {
        object[std::string(name)] = WriteValue(field);
    }
};

template <class F>
nlohmann::ordered_json WriteValue(const F& value) {
    if constexpr (std::is_same_v<F, bool>) {
        return value;
    } else if constexpr (std::is_enum_v<F>) {
        return WriteValue(static_cast<std::underlying_type_t<F>>(value));
    } else if constexpr (std::is_integral_v<F>) {
        if constexpr (std::is_signed_v<F>) {
            return static_cast<std::int64_t>(value);
        } else {
            return static_cast<std::uint64_t>(value);
        }
    } else if constexpr (std::is_same_v<F, float>) {
        return FloatToJsonNumber(value);
    } else if constexpr (std::is_same_v<F, double>) {
        return value;
    } else if constexpr (std::is_same_v<F, std::string>) {
        return value;
    } else if constexpr (IsVector<F>::value) {
        auto array = nlohmann::ordered_json::array();
        for (const auto& element : value) array.push_back(WriteValue<typename F::value_type>(element));
        return array;
    } else if constexpr (IsStringMap<F>::value) {
        auto object = nlohmann::ordered_json::object();
        for (const auto& [key, element] : value) object[key] = WriteValue(element);
        return object;
    } else if constexpr (JsonReflectable<F>) {
        auto object = nlohmann::ordered_json::object();
        FieldWriter writer{object};
        // Reflect is written once for both directions, so it is not const; writing only reads the fields.
        const_cast<F&>(value).Reflect(writer);
        return object;
    } else {
        static_assert(kUnsupported<F>, "JSON records support bool, integers, enums, float, double, std::string, "
                                       "std::vector, std::map<std::string, X> and records with Reflect()");
        return nullptr;
    }
}

std::string DumpJson(const nlohmann::ordered_json& value, bool pretty);

template <class Json, JsonReflectable T>
JsonResult ReadRecord(const Json& value, T& record) {
    T copy = record;
    std::string error;
    if (!ReadValue(value, copy, nullptr, error)) return JsonResult::Failure(std::move(error));
    record = std::move(copy);
    return JsonResult::Success();
}

}  // namespace json_detail

template <JsonReflectable T>
nlohmann::ordered_json ToJsonValue(const T& record) {
    return json_detail::WriteValue(record);
}

// Compact (`{"id":1,"time":2}`) unless pretty, which indents by two spaces.
template <JsonReflectable T>
std::string ToJson(const T& record, bool pretty = false) {
    return json_detail::DumpJson(ToJsonValue(record), pretty);
}

// Reads onto the record as it is: keys the text does not mention keep their current values.
template <JsonReflectable T>
JsonResult FromJsonValueOverwrite(const nlohmann::json& value, T& record) {
    return json_detail::ReadRecord(value, record);
}
template <JsonReflectable T>
JsonResult FromJsonValueOverwrite(const nlohmann::ordered_json& value, T& record) {
    return json_detail::ReadRecord(value, record);
}

// Reads a fresh record: keys the text does not mention get the record's defaults.
template <JsonReflectable T>
JsonResult FromJsonValue(const nlohmann::json& value, T& out) {
    T fresh{};
    JsonResult result = json_detail::ReadRecord(value, fresh);
    if (result) out = std::move(fresh);
    return result;
}
template <JsonReflectable T>
JsonResult FromJsonValue(const nlohmann::ordered_json& value, T& out) {
    T fresh{};
    JsonResult result = json_detail::ReadRecord(value, fresh);
    if (result) out = std::move(fresh);
    return result;
}

template <JsonReflectable T>
JsonResult FromJsonOverwrite(std::string_view text, T& record) {
    nlohmann::json value;
    JsonResult parsed = json_detail::ParseJsonText(text, value);
    if (!parsed) return parsed;
    return FromJsonValueOverwrite(value, record);
}

template <JsonReflectable T>
JsonResult FromJson(std::string_view text, T& out) {
    nlohmann::json value;
    JsonResult parsed = json_detail::ParseJsonText(text, value);
    if (!parsed) return parsed;
    return FromJsonValue(value, out);
}

// Reads a saved record keeping every field that can be read: only text that is not JSON, or not an object,
// fails. Every field that could not be read keeps the record's default and its error (key path and value)
// goes to `problems`; so does invalid UTF-8, which is replaced by U+FFFD so the rest still reads.
template <JsonReflectable T>
JsonResult FromJsonKeeping(std::string_view text, T& out, std::vector<std::string>& problems) {
    nlohmann::json value;
    std::vector<std::string> parseProblems, replaced;
    JsonResult parsed = json_detail::ParseJsonKeeping(text, value, parseProblems, replaced);
    if (!parsed) {
        std::size_t firstBad = std::string_view::npos;
        const std::string repaired = json_detail::RepairUtf8(text, firstBad);
        if (firstBad == std::string_view::npos) return parsed;
        parseProblems.clear();
        replaced.clear();
        if (!json_detail::ParseJsonKeeping(repaired, value, parseProblems, replaced)) return parsed;
        problems.push_back("invalid UTF-8 at byte " + std::to_string(firstBad) + ", read as U+FFFD");
    }
    for (std::string& problem : parseProblems) problems.push_back(std::move(problem));
    if (!value.is_object()) return JsonResult::Failure(json_detail::WrongValue(nullptr, "object", json_detail::DescribeValue(value)));
    T fresh{};
    json_detail::tReplacedPaths = &replaced;
    json_detail::ReadKeeping(value, fresh, nullptr, problems);
    json_detail::tReplacedPaths = nullptr;
    out = std::move(fresh);
    return JsonResult::Success();
}

}  // namespace engine
