/*
 * Checks that records survive the trip to JSON text and back, and that bad input leaves the target
 * record as it was. Each record lists its keys and fields in one Reflect template, which serves
 * both the writer and the readers. The tests write sample records, compare the text or read it
 * back, then feed in broken text and compare exact error messages. FromJson starts from a default
 * record and FromJsonOverwrite from the current one; the tests on missing keys and failed reads
 * rest on that difference.
 */
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/JsonRecord.h"

namespace {

using engine::FromJson;
using engine::FromJsonOverwrite;
using engine::ToJson;

// The defaults are neither zero nor empty, so a missing key that falls back to its default can be
// told from a value that was cleared.
struct Nested {
    int gold = 5;
    std::string label = "lap";

    // The order of the calls is the order of the keys in the written text, and the strings are the
    // keys themselves. A field left out here would be neither written nor read.
    template <class V>
    void Reflect(V& v) {
        v("gold", gold);
        v("label", label);
    }
    // Compares the fields one by one, so a field added later joins the round-trip checks without
    // further work.
    bool operator==(const Nested&) const = default;
};

// SamplePlayer fills this by position, so moving or inserting a field means changing that
// initializer too.
struct PlayerWinRecord {
    int id = 0;
    long long time = 0;
    float distance = 0;
    bool win = false;
    std::string name;
    std::vector<int> list;
    Nested nested;

    template <class V>
    void Reflect(V& v) {
        v("id", id);
        v("time", time);
        v("distance", distance);
        v("win", win);
        v("name", name);
        v("list", list);
        v("nested", nested);
    }
    bool operator==(const PlayerWinRecord&) const = default;
};

// The range check follows the underlying type: 256 is refused as outside 0..255.
enum class Medal : std::uint8_t { None, Bronze, Silver, Gold };

struct ProgressRecord {
    int stageIndex = 0;
    std::vector<Nested> records;
    Medal medal = Medal::None;
    std::map<std::string, int> counts;
    double pace = 0.0;
    std::vector<std::vector<int>> grid;
    // The elements of vector<bool> are packed bits and can't be bound to a `bool&`, so this field
    // exercises a path that other lists don't need.
    std::vector<bool> unlocked;
    PlayerWinRecord best;

    template <class V>
    void Reflect(V& v) {
        v("stageIndex", stageIndex);
        v("records", records);
        v("medal", medal);
        v("counts", counts);
        v("pace", pace);
        v("grid", grid);
        v("unlocked", unlocked);
        v("best", best);
    }
    bool operator==(const ProgressRecord&) const = default;
};

// One field for each width and sign. `f` and `d` must stay last and in this order: the float tests
// look for the comma after `f`, and the non-finite test looks for the closing brace after `d`.
struct NumberRecord {
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    float f = 0.0f;
    double d = 0.0;

    template <class V>
    void Reflect(V& v) {
        v("i8", i8);
        v("u8", u8);
        v("i16", i16);
        v("u16", u16);
        v("i32", i32);
        v("u32", u32);
        v("i64", i64);
        v("u64", u64);
        v("f", f);
        v("d", d);
    }
    bool operator==(const NumberRecord&) const = default;
};

PlayerWinRecord SamplePlayer() {
    // The nested values 7 and "x" differ from Nested's defaults, which lets the merge and reset
    // tests tell old values from defaults. 0.1f has no exact binary form, so it also tests the
    // shortest-text output.
    return {1, 2, 0.1f, true, "Ada", {3, 4}, {7, "x"}};
}

ProgressRecord SampleProgress() {
    ProgressRecord r;
    r.stageIndex = 4;
    r.records = {{1, "a"}, {2, "b"}, {3, "c"}};
    r.medal = Medal::Silver;
    r.counts = {{"coins", 12}, {"gems", 3}};
    r.pace = 0.1;
    // The empty middle row must survive as a row of its own rather than vanish.
    r.grid = {{1, 2}, {}, {3}};
    r.unlocked = {true, false, true};
    r.best = SamplePlayer();
    return r;
}

// Compares floats by representation, since `==` treats -0.0f and 0.0f as equal. memcpy is the
// well-defined way to reach the bits.
std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(JsonRecordWrite, KeysFollowFieldOrderCompactByDefault) {
    EXPECT_EQ(ToJson(SamplePlayer()),
              R"({"id":1,"time":2,"distance":0.1,"win":true,"name":"Ada","list":[3,4],"nested":{"gold":7,"label":"x"}})");
    // Pretty output indents by two spaces and puts one space after the colon.
    EXPECT_EQ(ToJson(Nested{}, true), "{\n  \"gold\": 5,\n  \"label\": \"lap\"\n}");
}

TEST(JsonRecordWrite, EnumsAsIntegersAndMapsInKeyOrder) {
    ProgressRecord r;
    r.medal = Medal::Gold;
    // Given out of order on purpose: std::map sorts its keys, so the text doesn't depend on the
    // order of insertion. Record keys, by contrast, keep the order of Reflect.
    r.counts = {{"zeta", 1}, {"alpha", 2}};
    const auto value = engine::ToJsonValue(r);
    EXPECT_EQ(value["medal"].dump(), "3");
    EXPECT_EQ(value["counts"].dump(), R"({"alpha":2,"zeta":1})");
}

struct FloatCase {
    float value;
    const char* text;
};

TEST(JsonRecordWrite, FloatsAsShortestTextThatReadsBack) {
    // The text has just enough digits to read back as the same float: a third needs eight, while
    // 0.1f needs one. Whole values keep a `.0`, negative zero keeps its sign, and the smallest
    // denormal is written as 1e-45.
    const FloatCase cases[] = {
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {16777216.0f, "16777216.0"},
        {-2.5f, "-2.5"},
        {-0.0f, "-0.0"},
        {FLT_MAX, "3.4028235e+38"},
        {-FLT_MAX, "-3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {FLT_MIN, "1.1754944e-38"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text);
        NumberRecord r;
        r.f = c.value;
        const std::string json = ToJson(r);
        // The trailing comma makes the match cover the whole number; without it, "0.1" would also
        // be found in 0.10000000149.
        EXPECT_NE(json.find(std::string("\"f\":") + c.text + ","), std::string::npos) << json;
        NumberRecord back;
        ASSERT_TRUE(FromJson(json, back)) << json;
        EXPECT_EQ(Bits(back.f), Bits(c.value));
    }
}

TEST(JsonRecordWrite, RandomFloatsReadBackBitExact) {
    // The fixed seed, with a generator whose output the C++ standard defines, makes a failure
    // repeat on the next run.
    std::mt19937 rng(1234);
    for (int i = 0; i < 20000; ++i) {
        float value;
        // Random bit patterns rather than random values, so tiny, huge and denormal floats come up
        // as well as everyday ones.
        const std::uint32_t bits = static_cast<std::uint32_t>(rng());
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaNs are written as null and can't come back, so they are left out here.
        if (!std::isfinite(value)) continue;
        NumberRecord r;
        r.f = value;
        NumberRecord back;
        const std::string json = ToJson(r);
        ASSERT_TRUE(FromJson(json, back)) << json;
        ASSERT_EQ(Bits(back.f), bits) << json;
    }
}

TEST(JsonRecordWrite, NonFiniteNumbersBecomeNull) {
    NumberRecord r;
    r.f = std::numeric_limits<float>::infinity();
    r.d = std::nan("");
    const std::string json = ToJson(r);
    // JSON has no notation for infinity or NaN. The key stays in place with null, and the text
    // remains valid.
    EXPECT_NE(json.find(R"("f":null,"d":null)"), std::string::npos) << json;
}

TEST(JsonRecordRoundTrip, EveryFieldKindSurvives) {
    ProgressRecord r = SampleProgress();
    // Quotes, backslashes and control characters need escaping, while the two characters at the
    // end are multi-byte UTF-8.
    r.records[1].label = "quote \" backslash \\ newline \n tab \t unicode \xC3\xA9\xE2\x9C\x93";
    // An empty string is a legal JSON key, so a map must be able to carry it.
    r.counts[""] = -1;
    r.counts["with space"] = std::numeric_limits<int>::min();
    r.pace = -1234.5678e-200;
    r.best.time = std::numeric_limits<long long>::min();
    for (bool pretty : {false, true}) {
        SCOPED_TRACE(pretty ? "pretty" : "compact");
        ProgressRecord back;
        const engine::JsonResult result = FromJson(ToJson(r, pretty), back);
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(back, r);
    }

    // The lowest or highest value each type can hold, in field order. The largest 64-bit unsigned
    // value doesn't fit a signed one, so a reader that went through int64 would lose it.
    NumberRecord extremes{-128, 255, -32768, 65535, std::numeric_limits<std::int32_t>::min(), 4294967295u,
                          std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(),
                          FLT_MAX, DBL_MAX};
    NumberRecord back;
    ASSERT_TRUE(FromJson(ToJson(extremes), back));
    EXPECT_EQ(back, extremes);
}

TEST(JsonRecordRead, MissingKeysKeepCurrentOrDefaultValues) {
    PlayerWinRecord current = SamplePlayer();
    // Only `id` and the nested label are named, so the other fields keep the sample's values, such
    // as the name "Ada".
    ASSERT_TRUE(FromJsonOverwrite(R"({"id":9,"nested":{"label":"y"}})", current));
    PlayerWinRecord expected = SamplePlayer();
    expected.id = 9;
    expected.nested.label = "y";  // nested records merge too: gold stays 7
    EXPECT_EQ(current, expected);

    PlayerWinRecord fresh = SamplePlayer();
    // The same text through FromJson: the sample values are dropped, and fields the text doesn't
    // name end at their defaults, with gold 5 instead of 7.
    ASSERT_TRUE(FromJson(R"({"id":9,"nested":{"label":"y"}})", fresh));
    PlayerWinRecord defaults;
    defaults.id = 9;
    defaults.nested.label = "y";
    EXPECT_EQ(fresh, defaults);

    PlayerWinRecord empty = SamplePlayer();
    ASSERT_TRUE(FromJsonOverwrite("{}", empty));
    EXPECT_EQ(empty, SamplePlayer());
}

TEST(JsonRecordRead, ListsAreReplacedWholeWithDefaultElements) {
    ProgressRecord r = SampleProgress();
    ASSERT_TRUE(FromJsonOverwrite(R"({"records":[{"gold":40},{}],"counts":{"keys":1}})", r));
    // New elements start from Nested's defaults, not from the old element in the same place: the
    // first gets "lap", not the former "a". The old list had three elements and the new one has
    // two, so nothing is merged by index.
    EXPECT_EQ(r.records, (std::vector<Nested>{{40, "lap"}, {5, "lap"}}));
    // Maps are replaced as well: "coins" and "gems" are gone.
    EXPECT_EQ(r.counts, (std::map<std::string, int>{{"keys", 1}}));
}

TEST(JsonRecordRead, UnknownKeysAreIgnored) {
    PlayerWinRecord r;
    // Unknown keys are skipped whatever they hold, at the top and in nested records. A save that
    // still has a retired field therefore loads.
    const engine::JsonResult result =
        FromJson(R"({"id":3,"retired":{"deep":[1,"x",null]},"nested":{"gold":9,"extra":true},"zzz":null})", r);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(r.id, 3);
    EXPECT_EQ(r.nested.gold, 9);
    EXPECT_EQ(r.nested.label, "lap");
}

struct ErrorCase {
    const char* text;
    const char* error;
};

TEST(JsonRecordRead, WrongTypesNameTheKeyPathAndValueAndChangeNothing) {
    const std::string longText(80, 'z');
    // The value's text is 84 characters: two brackets, two quotes and 80 letters. The error keeps
    // the first 57, the bracket, the quote and 55 letters, and adds three dots, which makes 60.
    const std::string longError = "\"best.name\": expected string, got [\"" + std::string(55, 'z') + "...";
    const std::string longJson = R"({"best":{"name":[")" + longText + R"("]}})";
    // Paths join keys with dots and list places with brackets, counted from 0. A wrong type at the
    // top has no key, so its error starts straight at "expected". A map entry is named by its key,
    // as in `counts.coins`.
    const ErrorCase cases[] = {
        {R"({"stageIndex":"abc"})", R"("stageIndex": expected integer, got "abc")"},
        {R"({"records":[{},{},{"gold":3.5}]})", R"("records[2].gold": expected integer, got 3.5)"},
        {R"({"records":[{},{"label":7}]})", R"("records[1].label": expected string, got 7)"},
        {R"({"records":{"gold":1}})", R"("records": expected array, got {"gold":1})"},
        {R"({"records":[5]})", R"("records[0]": expected object, got 5)"},
        {R"({"stageIndex":null})", R"("stageIndex": expected integer, got null)"},
        {R"({"stageIndex":true})", R"("stageIndex": expected integer, got true)"},
        {R"({"medal":256})", R"("medal": expected integer in 0..255, got 256)"},
        {R"({"medal":"Gold"})", R"("medal": expected integer, got "Gold")"},
        {R"({"counts":{"coins":true}})", R"("counts.coins": expected integer, got true)"},
        {R"({"counts":[1]})", R"("counts": expected object, got [1])"},
        {R"({"pace":"fast"})", R"("pace": expected number, got "fast")"},
        {R"({"grid":[[1],[2,"x"]]})", R"("grid[1][1]": expected integer, got "x")"},
        {R"({"unlocked":[true,1]})", R"("unlocked[1]": expected boolean, got 1)"},
        {R"({"best":{"win":"yes"}})", R"("best.win": expected boolean, got "yes")"},
        {R"({"best":{"distance":"far"}})", R"("best.distance": expected number, got "far")"},
        {R"({"best":{"list":[1,2.5]}})", R"("best.list[1]": expected integer, got 2.5)"},
        {R"({"best":{"nested":[]}})", R"("best.nested": expected object, got [])"},
        // Valid keys before the bad one must not leak into the record.
        {R"({"stageIndex":99,"records":[],"best":{"id":5,"name":"changed","list":"oops"}})",
         R"("best.list": expected array, got "oops")"},
        {"[1,2]", "expected object, got [1,2]"},
        {"\"text\"", "expected object, got \"text\""},
        {longJson.c_str(), longError.c_str()},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for each case, so a change that slipped through in one case can't hide in the
        // next.
        ProgressRecord overwritten = SampleProgress();
        engine::JsonResult result = FromJsonOverwrite(c.text, overwritten);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(overwritten, SampleProgress());

        ProgressRecord fresh = SampleProgress();
        // FromJson resets the record on success, so its failure must be checked apart: the sample
        // has to be left neither reset nor half filled.
        result = FromJson(c.text, fresh);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(fresh, SampleProgress());
    }
}

TEST(JsonRecordRead, InvalidJsonTextIsReportedAndChangesNothing) {
    // In order: no text, a cut-off object, a trailing comma, text after the end, a cut-off word, a
    // byte that isn't UTF-8 and a key without quotes.
    const char* texts[] = {"", "{", R"({"stageIndex":1,})", R"({"stageIndex":1} trailing)", "nul",
                           "{\"best\":{\"name\":\"\xFF\"}}", R"({stageIndex:1})"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ProgressRecord r = SampleProgress();
        const engine::JsonResult result = FromJsonOverwrite(text, r);
        EXPECT_FALSE(result);
        // rfind with start 0 can match at the beginning alone, so this tests the prefix.
        EXPECT_EQ(result.error.rfind("invalid JSON: ", 0), 0u) << result.error;
        EXPECT_NE(result.error.find("line 1, column"), std::string::npos) << result.error;
        EXPECT_EQ(r, SampleProgress());
    }
}

struct NumberCase {
    const char* text;
    const char* error;  // empty when the read succeeds
    // Null in the cases that expect an error, where it isn't called. The lambdas in the table
    // capture nothing, which is what lets them convert to a plain function pointer.
    bool (*check)(const NumberRecord&);
};

TEST(JsonRecordRead, NumbersAreRangeCheckedNeverWrapped) {
    // The pairs sit on both sides of a limit: 127 fits an int8 and 128 doesn't. 1e10 is a whole
    // number but above the int32 limit of 2147483647, so its error is about range, while 3.5 fails
    // as no integer at all. For floats, 1e-50 is too small and rounds to 0, which is accepted, but
    // 1e39 would become infinity and is refused.
    const NumberCase cases[] = {
        {R"({"i8":127})", "", [](const NumberRecord& r) { return r.i8 == 127; }},
        {R"({"i8":-128})", "", [](const NumberRecord& r) { return r.i8 == -128; }},
        {R"({"i8":128})", R"("i8": expected integer in -128..127, got 128)", nullptr},
        {R"({"i8":-129})", R"("i8": expected integer in -128..127, got -129)", nullptr},
        {R"({"u8":255})", "", [](const NumberRecord& r) { return r.u8 == 255; }},
        {R"({"u8":-1})", R"("u8": expected integer in 0..255, got -1)", nullptr},
        {R"({"i16":-32769})", R"("i16": expected integer in -32768..32767, got -32769)", nullptr},
        {R"({"u16":65536})", R"("u16": expected integer in 0..65535, got 65536)", nullptr},
        {R"({"i32":2147483648})", R"("i32": expected integer in -2147483648..2147483647, got 2147483648)", nullptr},
        {R"({"u32":4294967295})", "", [](const NumberRecord& r) { return r.u32 == 4294967295u; }},
        {R"({"u32":4294967296})", R"("u32": expected integer in 0..4294967295, got 4294967296)", nullptr},
        {R"({"i64":-9223372036854775808})", "",
         [](const NumberRecord& r) { return r.i64 == std::numeric_limits<std::int64_t>::min(); }},
        {R"({"i64":9223372036854775808})",
         R"("i64": expected integer in -9223372036854775808..9223372036854775807, got 9223372036854775808)", nullptr},
        {R"({"u64":18446744073709551615})", "",
         [](const NumberRecord& r) { return r.u64 == std::numeric_limits<std::uint64_t>::max(); }},
        {R"({"u64":-1})", R"("u64": expected integer in 0..18446744073709551615, got -1)", nullptr},
        // Integral floats are taken exactly; anything with a fraction is not an integer.
        {R"({"i32":3.0})", "", [](const NumberRecord& r) { return r.i32 == 3; }},
        {R"({"i32":-3e2})", "", [](const NumberRecord& r) { return r.i32 == -300; }},
        {R"({"u8":-0.0})", "", [](const NumberRecord& r) { return r.u8 == 0; }},
        {R"({"i32":3.5})", R"("i32": expected integer, got 3.5)", nullptr},
        {R"({"i32":1e-300})", R"("i32": expected integer, got 1e-300)", nullptr},
        {R"({"i32":1e10})", R"("i32": expected integer in -2147483648..2147483647, got 10000000000.0)", nullptr},
        {R"({"i64":1e19})",
         R"("i64": expected integer in -9223372036854775808..9223372036854775807, got 1e+19)", nullptr},
        {R"({"u64":1e20})", R"("u64": expected integer in 0..18446744073709551615, got 1e+20)", nullptr},
        {R"({"i64":-1e19})",
         R"("i64": expected integer in -9223372036854775808..9223372036854775807, got -1e+19)", nullptr},
        {R"({"u8":"1"})", R"("u8": expected integer, got "1")", nullptr},
        // Float fields take integers, and anything that rounds to a finite float.
        {R"({"f":3})", "", [](const NumberRecord& r) { return r.f == 3.0f; }},
        {R"({"f":-18446744073709551615})", "", [](const NumberRecord& r) { return r.f == -18446744073709551615.0f; }},
        {R"({"f":3.4028235e38})", "", [](const NumberRecord& r) { return r.f == FLT_MAX; }},
        {R"({"f":1e-50})", "", [](const NumberRecord& r) { return r.f == 0.0f; }},
        {R"({"f":1e39})", R"("f": expected number in float range, got 1e+39)", nullptr},
        {R"({"f":-3.5e38})", R"("f": expected number in float range, got -3.5e+38)", nullptr},
        {R"({"d":1e308})", "", [](const NumberRecord& r) { return r.d == 1e308; }},
        {R"({"d":7})", "", [](const NumberRecord& r) { return r.d == 7.0; }},
        {R"({"d":false})", R"("d": expected number, got false)", nullptr},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        NumberRecord r;
        const engine::JsonResult result = FromJson(c.text, r);
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(result) << result.error;
            EXPECT_TRUE(c.check(r));
        } else {
            EXPECT_FALSE(result);
            EXPECT_EQ(result.error, c.error);
            // `r` started at its defaults, so a wrapped or clamped number stored before the error
            // would show here.
            EXPECT_EQ(r, NumberRecord{});
        }
    }
}

TEST(JsonRecordCompose, ValuesNestInsideLargerDocuments) {
    nlohmann::json document;
    document["version"] = 3;
    document["player"] = engine::ToJsonValue(SamplePlayer());
    // The inner braces are a key and a value, so the library builds the object {"id":"seven"} from
    // them rather than an array.
    document["broken"] = {{"id", "seven"}};

    PlayerWinRecord player;
    engine::JsonResult result = engine::FromJsonValue(document["player"], player);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(player, SamplePlayer());

    // Paths are relative to the value handed in.
    result = engine::FromJsonValue(document["broken"], player);
    // The path is "id", not "broken.id": the reader doesn't know where in the larger document the
    // value sat. A caller that wants the full path has to add the front part.
    EXPECT_EQ(result.error, R"("id": expected integer, got "seven")");
    EXPECT_EQ(player, SamplePlayer());

    PlayerWinRecord overlaid = SamplePlayer();
    // ordered_json is a different type from json, so this checks that the readers take either
    // kind.
    const nlohmann::ordered_json patch = {{"name", "Bo"}};
    ASSERT_TRUE(engine::FromJsonValueOverwrite(patch, overlaid));
    EXPECT_EQ(overlaid.name, "Bo");
    EXPECT_EQ(overlaid.id, 1);

    PlayerWinRecord fromOrdered = SamplePlayer();
    ASSERT_TRUE(engine::FromJsonValue(patch, fromOrdered));
    EXPECT_EQ(fromOrdered.name, "Bo");
    // FromJsonValue resets what the patch doesn't name, so `id` is 0 here, while the overwriting
    // read above kept the sample's 1.
    EXPECT_EQ(fromOrdered.id, 0);
}

}  // namespace
