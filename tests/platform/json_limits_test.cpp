// The JSON reading path on hostile text: numbers beyond a double, nesting past the limit, long values in
// errors, and the keeping reader that saves use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"

namespace {

// The default level is 1, not 0, so a test can tell a field left at its default from one that was
// zeroed.
struct Inner {
    int level = 1;
    template <class V>
    void Reflect(V& v) {
        v("level", level);
    }
};

struct Outer {
    int gold = 0;
    double pace = 0.0;
    std::vector<int> list;
    Inner inner;
    template <class V>
    void Reflect(V& v) {
        v("gold", gold);
        v("pace", pace);
        v("list", list);
        v("inner", inner);
    }
};

// Depth 2 gives `[[]]`. Wrapped in an object, the text is one level deeper than `depth`.
std::string NestedArrays(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

struct StrictCase {
    const char* name;
    std::string text;
    const char* error;  // part of the error
};

TEST(JsonLimits, StrictReadRefusesWithTheKeyPathAndNeverThrows) {
    // 64 arrays inside the object make 65 levels, one too many. 1e309 is just beyond the largest
    // double, about 1.8e308. In the bad UTF-8 case, C3 opens a two-byte character but 28 can't
    // continue it. The last value is a million characters long, to show that the error cuts it
    // short.
    const StrictCase cases[] = {
        {"overflowing number", R"({"pace":1e999})", "\"pace\": expected number in double range, got 1e999"},
        {"negative overflow in a list", R"({"list":[1,-1e400]})", "\"list[1]\": expected number in double range, got -1e400"},
        {"overflow in a nested record", R"({"inner":{"level":1e309}})", "\"inner.level\": expected number in double range"},
        {"nesting one past the limit", R"({"list":)" + NestedArrays(64) + "}", "nesting deeper than 64 levels (in \"list"},
        {"very deep nesting", R"({"gold":)" + NestedArrays(90000) + "}", "nesting deeper than 64 levels"},
        {"bad UTF-8", "{\"gold\":1,\"x\":\"\xC3\x28\"}", "invalid JSON"},
        {"huge wrong-typed value", R"({"gold":[")" + std::string(1 << 20, 'z') + "\"]}", "\"gold\": expected integer, got [\"zzz"},
    };
    for (const StrictCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outer out;
        // A value other than the default, so that both a partial read and a reset to defaults
        // would show up below.
        out.gold = 42;
        const engine::JsonResult result = engine::FromJson(c.text, out);
        EXPECT_FALSE(result);
        // The failure message is cut to 300 characters, so that an error that did echo a huge
        // value wouldn't flood the test log.
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error.substr(0, 300);
        EXPECT_LT(result.error.size(), 400u) << "no value is echoed back in full";
        EXPECT_EQ(out.gold, 42);
    }
    // 63 levels inside the document's own object are still fine.
    nlohmann::json value;
    // The object itself takes one level, so 63 arrays reach the limit of 64 exactly.
    EXPECT_TRUE(engine::ParseJson(R"({"list":)" + NestedArrays(63) + "}", value));
}

struct KeepingCase {
    const char* name;
    std::string text;
    // The values expected after the read; a field whose value was refused is expected at its
    // default, gold 0 or level 1.
    int gold, level;
    std::vector<int> list;
    std::vector<std::string> problems;  // a part of each, in order
};

TEST(JsonLimits, KeepingReadLosesOnlyTheBadValues) {
    // A bad list element is dropped and the rest close up: `[1,2e400,3]` reads as `{1, 3}`, while
    // the problem still names it by its place in the text, `list[1]`. Offsets count from 0: in the
    // bad UTF-8 case the FF byte follows 19 good ones.
    const KeepingCase cases[] = {
        {"all good", R"({"gold":5,"list":[1,2],"inner":{"level":3}})", 5, 3, {1, 2}, {}},
        {"one overflow", R"({"gold":5,"pace":1e999,"inner":{"level":3}})", 5, 3, {}, {"\"pace\": expected number in double range"}},
        {"two overflows", R"({"gold":1e999,"list":[1,2e400,3],"inner":{"level":3}})", 0, 3, {1, 3},
         {"\"gold\": expected number in double range", "\"list[1]\": expected number in double range"}},
        {"too deep", R"({"gold":5,"list":)" + NestedArrays(70) + R"(,"inner":{"level":3}})", 5, 3, {},
         {"nesting deeper than 64 levels", "\"list[0]\": expected integer"}},
        {"wrong types", R"({"gold":"x","list":[1,"y",3],"inner":{"level":2.5}})", 0, 1, {1, 3},
         {"\"gold\": expected integer", "\"list[1]\": expected integer", "\"inner.level\": expected integer"}},
        {"bad UTF-8", "{\"gold\":9,\"note\":\"a\xFF\"}", 9, 1, {}, {"invalid UTF-8 at byte 19"}},
    };
    for (const KeepingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outer out;
        std::vector<std::string> problems;
        // The read succeeds even when values were lost, so a caller learns of the losses from
        // `problems` alone.
        ASSERT_TRUE(engine::FromJsonKeeping(c.text, out, problems));
        EXPECT_EQ(out.gold, c.gold);
        EXPECT_EQ(out.inner.level, c.level);
        EXPECT_EQ(out.list, c.list);
        // Must stop the test on a mismatch, as the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(problems.size(), c.problems.size()) << testing::PrintToString(problems);
        for (size_t i = 0; i < problems.size(); ++i) EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << problems[i];
    }
    // With no complete object at the top there is nothing to keep, so these fail outright: empty
    // text, an array, an object cut short and a bare number.
    const char* notObjects[] = {"", "[1]", "{\"gold\":", "7"};
    for (const char* text : notObjects) {
        Outer out;
        std::vector<std::string> problems;
        EXPECT_FALSE(engine::FromJsonKeeping(text, out, problems)) << text;
    }
}

TEST(JsonLimits, Utf8RepairReplacesOnlyInvalidBytes) {
    // Each byte that can't be part of a valid character becomes its own replacement character, EF
    // BF BD, so the three bytes of a surrogate give three of them. Some literals are split because
    // `\xFFb` would read the `b` as another hex digit.
    const struct {
        std::string in, out;
        size_t firstBad;
    } cases[] = {
        {"plain", "plain", std::string::npos},
        {"caf\xC3\xA9", "caf\xC3\xA9", std::string::npos},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b", 1},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", 0},               // overlong slash
        {"x\xED\xA0\x80", "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 1},  // a surrogate
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD", 0},               // cut short
        {"\xF0\x9F\x90\x8E", "\xF0\x9F\x90\x8E", std::string::npos},  // a horse
    };
    for (const auto& c : cases) {
        // Starts at 0 so that clean text passes only if the function itself sets it to npos.
        size_t firstBad = 0;
        EXPECT_EQ(engine::json_detail::RepairUtf8(c.in, firstBad), c.out);
        EXPECT_EQ(firstBad, c.firstBad);
    }
}

}  // namespace
