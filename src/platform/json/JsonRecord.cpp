#include "platform/json/JsonRecord.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

double FloatToJsonNumber(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    // Readers parse numbers as doubles and narrow, so the test is "narrows back", not strtof: the two can
    // disagree by double rounding.
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        const double candidate = std::strtod(text, nullptr);
        if (std::fabs(candidate) < json_detail::kFloatOverflow && static_cast<float>(candidate) == value) {
            return candidate;
        }
    }
    return static_cast<double>(value);
}

namespace json_detail {

namespace {

constexpr std::size_t kMaxShownValue = 60;

std::string Shorten(std::string text) {
    if (text.size() <= kMaxShownValue) return text;
    std::size_t cut = kMaxShownValue - 3;
    // Never end in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
    return text;
}

}  // namespace

std::string FormatPath(const JsonPath* path) {
    std::vector<const JsonPath*> chain;
    for (const JsonPath* p = path; p != nullptr; p = p->parent) chain.push_back(p);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const JsonPath& node = **it;
        if (node.isIndex) {
            out += '[';
            out += std::to_string(node.index);
            out += ']';
        } else {
            if (!out.empty()) out += '.';
            out += node.key;
        }
    }
    return out;
}

std::string DescribeValue(const nlohmann::json& value) {
    return Shorten(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string DescribeValue(const nlohmann::ordered_json& value) {
    return Shorten(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::string WrongValue(const JsonPath* path, std::string_view expected, const std::string& got) {
    std::string out;
    if (path != nullptr) {
        out += '"';
        out += FormatPath(path);
        out += "\": ";
    }
    out += "expected ";
    out += expected;
    out += ", got ";
    out += got;
    return out;
}

JsonResult ParseJsonText(std::string_view text, nlohmann::json& out) {
    try {
        out = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // what() opens with the library's own "[json.exception.parse_error.101] " tag, which helps nobody.
        std::string_view message = e.what();
        if (const auto tagEnd = message.find("] "); !message.empty() && message.front() == '[' &&
                                                    tagEnd != std::string_view::npos) {
            message.remove_prefix(tagEnd + 2);
        }
        return JsonResult::Failure("invalid JSON: " + std::string(message));
    }
    return JsonResult::Success();
}

std::string DumpJson(const nlohmann::ordered_json& value, bool pretty) {
    // Strings are passed through as bytes; a stray invalid sequence must not throw from a save.
    return value.dump(pretty ? 2 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace json_detail

}  // namespace engine
