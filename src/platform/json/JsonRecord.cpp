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
// A key in an error is there to be recognised, not reproduced.
constexpr std::size_t kMaxShownKey = 40;

std::string Shorten(std::string text, std::size_t limit = kMaxShownValue) {
    if (text.size() <= limit) return text;
    std::size_t cut = limit - 3;
    // Never end in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
    return text;
}

// The compact text of a value, stopped once it is longer than anyone reads in an error: walks containers with
// its own stack, so a deep or huge value costs neither stack nor megabytes of text.
template <class Json>
std::string DescribeBounded(const Json& value) {
    constexpr std::size_t kStop = kMaxShownValue + 8;
    std::string out;
    const auto scalar = [&](const Json& v) {
        if (v.is_string()) {
            const std::string& s = v.template get_ref<const std::string&>();
            // Only the opening of a long string can be shown anyway.
            const Json head = s.size() > kStop ? Json(s.substr(0, kStop)) : v;
            out += head.dump(-1, ' ', false, Json::error_handler_t::replace);
        } else {
            out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
        }
    };
    struct Frame {
        const Json* container;
        typename Json::const_iterator next;
    };
    std::vector<Frame> stack;
    const auto open = [&](const Json& v) {
        if (!v.is_structured()) return scalar(v);
        out += v.is_object() ? '{' : '[';
        stack.push_back({&v, v.cbegin()});
    };
    open(value);
    while (!stack.empty() && out.size() <= kStop) {
        Frame& top = stack.back();
        if (top.next == top.container->cend()) {
            out += top.container->is_object() ? '}' : ']';
            stack.pop_back();
            continue;
        }
        if (top.next != top.container->cbegin()) out += ',';
        const auto it = top.next++;
        if (top.container->is_object()) {
            out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
            out += ':';
        }
        open(*it);  // may grow the stack: `top` is not used after this
    }
    return Shorten(std::move(out));
}

// Builds the document while keeping count of where it is, so a refusal names the key path and nesting beyond
// kMaxJsonDepth stops the read before anything deep exists to be walked, dumped or destroyed.
//
// When keeping, a value nested too deep is not an error: it becomes null, its path goes to `replaced`, and the
// reader skips over it (counting, not building) so the rest of the document still reads.
class DocumentBuilder {
public:
    DocumentBuilder(nlohmann::json& root, std::vector<std::string>* replaced) : m_root(root), m_replaced(replaced) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(nlohmann::json::number_integer_t v) { return Put(v); }
    bool number_unsigned(nlohmann::json::number_unsigned_t v) { return Put(v); }
    bool number_float(nlohmann::json::number_float_t v, const std::string&) { return Put(v); }
    bool string(std::string& v) { return Put(std::move(v)); }
    bool binary(nlohmann::json::binary_t&) { return Refuse("binary values are not JSON"); }
    bool start_object(std::size_t) { return Open(nlohmann::json::object()); }
    bool key(std::string& k) {
        if (m_skipDepth > 0) return true;
        m_levels.back().key = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(nlohmann::json::array()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::json::exception& e) {
        // what() opens with the library's own "[json.exception.parse_error.101] " tag, which helps nobody.
        std::string_view message = e.what();
        if (const auto tagEnd = message.find("] "); !message.empty() && message.front() == '[' &&
                                                    tagEnd != std::string_view::npos) {
            message.remove_prefix(tagEnd + 2);
        }
        if (e.id == 406) {
            // A number too large for a double: the one failure that is about a value, not the syntax.
            m_error = Where(false) + "expected number in double range, got " + Shorten(token);
            m_overflow = true;
            m_overflowPath = Path(false);
            m_overflowToken = token;
            m_overflowEnd = position;
        } else {
            m_error = "invalid JSON: " + Shorten(std::string(message), 240) + In();
        }
        return false;
    }

    const std::string& Error() const { return m_error; }
    // The last failure was a number beyond a double's range: its token and where it sits.
    bool Overflowed() const { return m_overflow; }
    const std::string& OverflowPath() const { return m_overflowPath; }
    const std::string& OverflowToken() const { return m_overflowToken; }
    std::size_t OverflowEnd() const { return m_overflowEnd; }  // bytes read when it failed

private:
    struct Level {
        nlohmann::json* value;
        std::string key;        // of the member being read, for objects
        std::size_t index = 0;  // of the element being read, for arrays
    };

    nlohmann::json& Slot() {
        if (m_levels.empty()) return m_root;
        Level& top = m_levels.back();
        if (top.value->is_array()) {
            ++top.index;
            top.value->push_back(nullptr);
            return top.value->back();
        }
        return (*top.value)[top.key];
    }
    bool Put(nlohmann::json v) {
        if (m_skipDepth > 0) return true;
        Slot() = std::move(v);
        return true;
    }
    bool Open(nlohmann::json empty) {
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return true;
        }
        if (m_levels.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
            if (m_replaced == nullptr) return Refuse("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
            Slot() = nullptr;
            m_problem = Where() + "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            m_replaced->push_back(Path(true));
            m_skipDepth = 1;
            return true;
        }
        nlohmann::json& slot = Slot();
        slot = std::move(empty);
        m_levels.push_back({&slot, {}, 0});
        return true;
    }
    bool Close() {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        m_levels.pop_back();
        return true;
    }
    bool Refuse(const std::string& why) {
        m_error = "invalid JSON: " + why + In();
        return false;
    }
    std::string Where(bool placed = true) const {
        const std::string path = Path(placed);
        return path.empty() ? std::string() : '"' + path + "\": ";
    }
    std::string In() const {
        const std::string path = Path(false);
        return path.empty() ? std::string() : " (in \"" + path + "\")";
    }
    // `records[2].gold` for the value being read, empty at the top; `placed` when that value already has its
    // slot (an array's count then includes it).
    std::string Path(bool placed) const {
        std::string path;
        for (std::size_t i = 0; i < m_levels.size(); ++i) {
            const Level& level = m_levels[i];
            if (level.value->is_array()) {
                // index counts elements already placed; only the innermost level can still be waiting for its slot.
                const bool inner = i + 1 == m_levels.size();
                const std::size_t at = (inner && !placed) || level.index == 0 ? level.index : level.index - 1;
                path += '[' + std::to_string(at) + ']';
            } else if (!level.key.empty() || i + 1 < m_levels.size()) {
                if (!path.empty()) path += '.';
                path += Shorten(level.key, kMaxShownKey);
            }
        }
        return path;
    }

    nlohmann::json& m_root;
    std::vector<std::string>* m_replaced;
    std::vector<Level> m_levels;
    std::size_t m_skipDepth = 0;  // levels inside a value too deep to keep
    std::string m_error;
    bool m_overflow = false;
    std::string m_overflowPath, m_overflowToken;
    std::size_t m_overflowEnd = 0;

public:
    std::string m_problem;  // the last value replaced while keeping
};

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
            out += Shorten(std::string(node.key), kMaxShownKey);
        }
    }
    return out;
}

std::string DescribeValue(const nlohmann::json& value) { return DescribeBounded(value); }

std::string DescribeValue(const nlohmann::ordered_json& value) { return DescribeBounded(value); }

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

namespace {

bool RunParse(std::string_view text, DocumentBuilder& builder, std::string& error) {
    try {
        if (nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) return true;
        error = builder.Error().empty() ? "invalid JSON" : builder.Error();
    } catch (const std::exception& e) {
        // Anything the reader throws past the handler (it reports through parse_error) is still bad input.
        error = "invalid JSON: " + Shorten(e.what(), 240);
    }
    return false;
}

}  // namespace

JsonResult ParseJsonText(std::string_view text, nlohmann::json& out) {
    nlohmann::json document;
    DocumentBuilder builder(document, nullptr);
    std::string error;
    if (!RunParse(text, builder, error)) return JsonResult::Failure(std::move(error));
    out = std::move(document);
    return JsonResult::Success();
}

JsonResult ParseJsonKeeping(std::string_view text, nlohmann::json& out, std::vector<std::string>& problems,
                            std::vector<std::string>& replaced) {
    // Each number too large for a double is read again as null; a text made of thousands of them is not a
    // save worth the time.
    constexpr int kMaxOverflows = 32;
    std::string patched(text);
    std::vector<std::string> found;
    for (int attempt = 0;; ++attempt) {
        nlohmann::json document;
        std::vector<std::string> deep;
        DocumentBuilder builder(document, &deep);
        std::string error;
        if (RunParse(patched, builder, error)) {
            for (std::string& path : deep) replaced.push_back(std::move(path));
            if (!deep.empty()) found.push_back(builder.m_problem);
            for (std::string& problem : found) problems.push_back(std::move(problem));
            out = std::move(document);
            return JsonResult::Success();
        }
        if (!builder.Overflowed() || attempt >= kMaxOverflows) return JsonResult::Failure(std::move(error));
        // The token is the last thing read before the failure, so it starts at or before that offset.
        const std::string& token = builder.OverflowToken();
        const std::size_t pos = token.empty() ? std::string::npos : patched.rfind(token, builder.OverflowEnd());
        if (pos == std::string::npos) return JsonResult::Failure(std::move(error));
        patched.replace(pos, token.size(), "null");
        replaced.push_back(builder.OverflowPath());
        found.push_back(std::move(error));
    }
}

}  // namespace json_detail

JsonResult ParseJson(std::string_view text, nlohmann::json& out) { return json_detail::ParseJsonText(text, out); }

std::string DescribeJsonValue(const nlohmann::json& value) { return json_detail::DescribeValue(value); }

namespace json_detail {

std::string RepairUtf8(std::string_view text, std::size_t& firstBad) {
    firstBad = std::string_view::npos;
    std::string out;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    std::size_t copied = 0;  // text[copied, i) is valid and not yet in out
    while (i < text.size()) {
        const unsigned char c = byte(i);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (c < 0x80) length = 1;
        else if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;        // no overlong forms
            if (c == 0xED) high = 0x9F;       // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;       // nothing above U+10FFFF
        }
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char b = byte(i + k);
            valid = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        }
        if (valid) {
            i += length;
            continue;
        }
        if (firstBad == std::string_view::npos) firstBad = i;
        out.append(text.substr(copied, i - copied));
        out += "\xEF\xBF\xBD";
        ++i;
        copied = i;
    }
    if (firstBad == std::string_view::npos) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

std::string DumpJson(const nlohmann::ordered_json& value, bool pretty) {
    // Strings are passed through as bytes; a stray invalid sequence must not throw from a save.
    return value.dump(pretty ? 2 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace json_detail

}  // namespace engine
