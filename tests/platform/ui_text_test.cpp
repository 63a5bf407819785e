// Text measurement with the real CJK font: line breaking, preferred heights, alignment, the missing-font
// path, and the numbered placeholders of shown texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextFormat.h"
#include "platform/ui/TextLayout.h"
#include "testkit/EngineFixture.h"

using namespace engine;

namespace {

constexpr int kSize = 40;

// The advance of one ideograph at kSize, the unit in which the tests below state their widths. It
// is measured at each call from whatever font is loaded, so Initialise has to come first.
float Em() { return FontLibrary::Instance().Advance(FontStyle::Regular, kSize, U'中'); }

TEST(FontLibraryTest, FindsTheSimplifiedChineseFaceWithRealMetrics) {
    FontLibrary& fonts = FontLibrary::Instance();
    ASSERT_TRUE(fonts.Initialise());
    EXPECT_TRUE(fonts.hasTextFont());
    EXPECT_TRUE(fonts.hasIconFont());
    // Ideographs are one em wide; Latin letters are narrower and differ from each other.
    EXPECT_NEAR(Em(), kSize, 1.0f);
    float i = fonts.Advance(FontStyle::Regular, kSize, U'i'), w = fonts.Advance(FontStyle::Regular, kSize, U'W');
    EXPECT_LT(i, w);
    EXPECT_LT(w, Em());
    EXPECT_GT(fonts.LineHeight(FontStyle::Regular, kSize), kSize);
    // Two ideographs and two digits. Doubling the advance of 1 also asks that 1 and 2 are equally
    // wide, so that numbers do not jitter as they change.
    EXPECT_NEAR(fonts.MeasureWidth("等级12", FontStyle::Regular, kSize),
                2 * Em() + 2 * fonts.Advance(FontStyle::Regular, kSize, U'1'), 0.01f);
}

TEST(FontLibraryTest, AMissingFontIsAnErrorNotACrash) {
    LogCapture log;
    FontLibrary& fonts = FontLibrary::Instance();
    // Asks for a file that does not exist. Failing must return false and log the setting as it was
    // given, face index included.
    EXPECT_FALSE(fonts.Initialise("/nonexistent/font.ttf#2", false));
    bool logged = false;
    for (auto& r : log.records)
        logged = logged || (r.level == LogLevel::Error && r.text.find("UI font not found (tried /nonexistent/font.ttf#2)") == 0);
    EXPECT_TRUE(logged);
    // Texts still measure, roughly.
    EXPECT_GT(fonts.MeasureWidth("开始游戏", FontStyle::Regular, kSize), 0.0f);
    EXPECT_GT(fonts.LineHeight(FontStyle::Regular, kSize), 0.0f);
    // The library is one shared instance, so the real font is loaded again for the tests that
    // follow.
    ASSERT_TRUE(fonts.Initialise());
}

// A face index counts only when digits follow the #. In "/a/#x.ttf" and "c.ttc#" the # therefore
// stays part of the path and the index is 0.
TEST(FontSettingTest, ParsesAPathWithAnOptionalFaceIndex) {
    struct Case {
        const char* setting;
        const char* path;
        long index;
    } cases[] = {{"/a/b.ttc#2", "/a/b.ttc", 2}, {"/a/b.ttf", "/a/b.ttf", 0}, {"/a/#x.ttf", "/a/#x.ttf", 0}, {"c.ttc#", "c.ttc#", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        FontFile f = ParseFontSetting(c.setting);
        EXPECT_EQ(f.path, c.path);
        EXPECT_EQ(f.faceIndex, c.index);
    }
}

// Breaks the text and keeps only the lines' strings. The width is in ems, and zero means no
// wrapping.
std::vector<std::string> Lines(std::string_view text, float widthInEms) {
    std::vector<std::string> out;
    // The extra half unit keeps a line that fits exactly from being broken by rounding.
    float width = widthInEms > 0 ? widthInEms * Em() + 0.5f : 0.0f;
    for (auto& l : BreakLines(text, FontStyle::Regular, kSize, width)) out.push_back(l.text);
    return out;
}

TEST(LineBreakTest, BreaksBetweenIdeographsAndKeepsPunctuationOffLineStarts) {
    struct Case {
        const char* name;
        const char* text;
        float widthEms;
        // The expected lines show the punctuation rule. At three ems "一二三" would fit, but the
        // comma would then begin the next line, so 三 moves down with it. In the bracket row "一二（"
        // would fit too, yet the bracket may not end a line and goes down to join 三.
        std::vector<std::string> lines;
    } cases[] = {
        {"ideographs fill each line", "一二三四五六七八", 3, {"一二三", "四五六", "七八"}},
        {"a comma stays with the character before it", "一二三，四五六", 3, {"一二", "三，四", "五六"}},
        {"an opening bracket stays with what follows", "一二（三）", 3, {"一二", "（三）"}},
        {"explicit breaks", "一\n二三", 5, {"一", "二三"}},
        {"no wrapping without a width", "一二三四五六七八", 0, {"一二三四五六七八"}},
    };
    FontLibrary::Instance().Initialise();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(c.text, c.widthEms), c.lines);
    }
}

TEST(LineBreakTest, WrapsLatinAtSpacesAndCutsOnlyWordsWiderThanTheLine) {
    FontLibrary& fonts = FontLibrary::Instance();
    fonts.Initialise();
    float tap = fonts.MeasureWidth("Tap and", FontStyle::Regular, kSize);
    // One unit more than "Tap and" needs: no room for the next word, so the break falls at the
    // second space.
    auto lines = BreakLines("Tap and Hold", FontStyle::Regular, kSize, tap + 1.0f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Tap and");
    EXPECT_NEAR(lines[0].width, tap, 0.01f) << "the space the break swallowed is not counted";
    EXPECT_EQ(lines[1].text, "Hold");
    float three = fonts.MeasureWidth("WWW", FontStyle::Regular, kSize);
    // Seven letters without a space, and room for three: the word is cut into 3 + 3 + 1.
    auto cut = BreakLines("WWWWWWW", FontStyle::Regular, kSize, three + 0.5f);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].text, "WWW");
    EXPECT_EQ(cut[2].text, "W");
    // Chinese and Latin mixed: the word stays whole.
    auto mixed = BreakLines("点击Start开始", FontStyle::Regular, kSize, 2 * Em() + fonts.MeasureWidth("Sta", FontStyle::Regular, kSize));
    // After the two ideographs there is room for "Sta" only. Start would fit on a line of its own,
    // so it moves down whole instead of being cut. The count is asserted first because the next
    // checks index into the lines.
    ASSERT_GE(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].text, "点击");
    EXPECT_EQ(mixed[1].text.rfind("Start", 0), 0u);
}

class TextComponentTest : public testkit::EngineFixture {
protected:
    void SetUp() override {
        // Comes before any measuring, since both Em() and the text component read the shared font
        // library.
        FontLibrary::Instance().Initialise();
        engine.SetScreenSize(1080, 1920);
        GameObject* c = CreateUIObject("Canvas", nullptr);
        c->AddComponent<Canvas>();
        RectTransform* rt = CreateUIRect("tip", &c->transform());
        text = rt->gameObject().AddComponent<Text>();
        text->fontSize = kSize;
    }
    Text* text = nullptr;
};

TEST_F(TextComponentTest, PreferredHeightOfWrappedChineseTextCountsItsLines) {
    float lh = FontLibrary::Instance().LineHeight(FontStyle::Regular, kSize);
    // 25 ideographs and a full stop: 10 to a line.
    text->text = "比赛开始后按住屏幕加速，松开手指就会减速，到达终点区域停下来。";
    // Counts characters rather than bytes, each of these taking three bytes in UTF-8. The expected
    // line counts below rest on this number.
    const size_t count = DecodeUtf8(text->text).size();
    ASSERT_EQ(count, 31u);
    struct Case {
        // With 31 characters, a width of 10 takes four lines, 16 takes two, and from 31 on a
        // single line is enough.
        float widthEms;
        int lines;
    } cases[] = {{10, 4}, {16, 2}, {31, 1}, {40, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widthEms);
        EXPECT_NEAR(text->PreferredHeight(c.widthEms * Em() + 0.5f), c.lines * lh, 0.01f);
    }
    // Its own rectangle's width is used when none is given; line spacing scales the height.
    text->rectTransform()->SetSizeDelta({10 * Em() + 0.5f, 50});
    // Spacing multiplies the whole height: four lines at 1.5 are as high as six plain ones.
    text->lineSpacing = 1.5f;
    EXPECT_NEAR(text->preferredHeight(), 4 * lh * 1.5f, 0.01f);
    // With overflow the rectangle's width no longer wraps the text, so the height falls to one
    // line and the preferred width is that of the whole string.
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_NEAR(text->preferredHeight(), lh * 1.5f, 0.01f);
    EXPECT_NEAR(text->preferredWidth(), FontLibrary::Instance().MeasureWidth(text->text, FontStyle::Regular, kSize), 0.01f);
    text->text.clear();
    // Empty text has no height at all, not that of one blank line.
    EXPECT_EQ(text->preferredHeight(), 0.0f);
}

TEST_F(TextComponentTest, LayoutAlignsLinesInTheRectangleAndTruncatesWhatDoesNotFit) {
    float lh = FontLibrary::Instance().LineHeight(FontStyle::Regular, kSize);
    // Four ideographs wide and two and a half lines high, so the ten characters make three lines
    // of which only two fit.
    text->rectTransform()->SetSizeDelta({4 * Em() + 0.5f, 2.5f * lh});
    text->text = "一二三四五六七八九十";  // 4 + 4 + 2
    text->alignment = TextAnchor::MiddleCenter;
    TextLayout l = text->Layout();
    ASSERT_EQ(l.lines.size(), 3u);
    Rect r = text->rectTransform()->rect();
    // y rises upwards. The block of three lines is centred in 2.5, so its top is at (2.5 + 3) / 2
    // = 2.75 line heights, a quarter line above the rectangle; nothing is cut while truncation is
    // off.
    EXPECT_NEAR(l.lines[0].topLeft.y, r.y + (r.height + 3 * lh) / 2, 0.01f);
    // The last line holds two ideographs in a width of four, which leaves about one em free on
    // either side.
    EXPECT_NEAR(l.lines[2].topLeft.x, r.x + (r.width - 2 * Em()) / 2, 0.01f);
    text->alignment = TextAnchor::LowerRight;
    text->verticalOverflow = VerticalWrapMode::Truncate;
    l = text->Layout();
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_NEAR(l.height, 3 * lh, 0.01f) << "the full height is still reported";
    // Aligned to the bottom, the last line kept rests on the lower edge, so its top is one line
    // height above it.
    EXPECT_NEAR(l.lines[1].topLeft.y, r.y + lh, 0.01f);
    EXPECT_NEAR(l.lines[0].topLeft.x + l.lines[0].width, r.x + r.width, 0.01f);
}

TEST(TextFormatTest, FillsNumberedPlaceholders) {
    struct Case {
        // Each result is computed while the table is built, so the loop only compares strings. The
        // rows set the rules: arguments may repeat or come in any order, doubled braces give plain
        // ones, and a placeholder without an argument stays as written. A float prints in its
        // short form, so 0.1f is "0.1", not the longer value it has as a double.
        std::string got, want;
    } cases[] = {
        {Format("等级{0}", 12), "等级12"},
        {Format("{0}%", 35), "35%"},
        {Format("{1}/{0}", 3, "x"), "x/3"},
        {Format("{0}{0}", "ab"), "abab"},
        {Format("{{0}} {0}", 1), "{0} 1"},
        {Format("{1} missing", 1), "{1} missing"},
        {Format("{0} x", 1.5f), "1.5 x"},
        {Format("{0}", 22.0), "22"},
        {Format("{0}", 0.1f), "0.1"},
        {Format("{0}", -3), "-3"},
        {Format("GameStartPage Banner Height::1 {0}", 168), "GameStartPage Banner Height::1 168"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TextFormatTest, WritesNumbersTheWayLabelsShowThem) {
    struct Case {
        // Edge cases among the rows: a negative number that rounds to zero loses its minus sign,
        // and large whole doubles are written without an exponent. The smallest long long has no
        // positive counterpart in its own type, so grouping cannot simply negate it.
        std::string got, want;
    } cases[] = {
        {ToFixed(2.345, 2), "2.35"}, {ToFixed(-0.001, 2), "0.00"}, {ToFixed(7, 0), "7"}, {ToFixed(1.5, 1), "1.5"},
        {GroupThousands(0), "0"}, {GroupThousands(999), "999"}, {GroupThousands(1000), "1,000"},
        {GroupThousands(-1234567), "-1,234,567"},
        {GroupThousands(std::numeric_limits<long long>::min()), "-9,223,372,036,854,775,808"},
        {ToText(1234567.0), "1234567"}, {ToText(0.25), "0.25"}, {ToText(std::nan("")), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
