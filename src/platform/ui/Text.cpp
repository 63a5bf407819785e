/*
 * Measures and places text in two stages. Tokenise cuts decoded characters into words that carry
 * their trailing spaces and line break, and BreakLines packs those words greedily into lines using
 * the font's advances. The Text methods all measure through BreakLines, so preferred sizes and the
 * final Layout agree on where lines break. Layout then drops lines that do not fit, if asked to,
 * and positions the rest inside the rectangle.
 */
#include <cmath>
#include <limits>

#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextLayout.h"

namespace engine {

namespace {

// Tokenise asks this before IsBreakable, whose first range also contains 0x3000, so the
// ideographic space is handled as a space and not as a character.
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// A character that may break on either side (ideographs, kana, hangul, full-width forms).
bool IsBreakable(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Must not start a line.
bool IsClosing(char32_t c) {
    switch (c) {
        case 0xFF0C: case 0x3002: case 0xFF01: case 0xFF1F: case 0x3001: case 0xFF1B: case 0xFF1A: case 0xFF09:
        case 0x300D: case 0x300F: case 0x201D: case 0x2019: case 0x3011: case 0x300B: case 0xFF05: case 0x2026:
        case ',': case '.': case '!': case '?': case ';': case ':': case ')': case ']': case '}': case '%':
            return true;
        default:
            return false;
    }
}

// Must not end a line.
bool IsOpening(char32_t c) {
    switch (c) {
        case 0xFF08: case 0x300C: case 0x300E: case 0x201C: case 0x2018: case 0x3010: case 0x300A:
        case '(': case '[': case '{':
            return true;
        default:
            return false;
    }
}

// Text "ab  " followed by a line feed is a single token: two chars, two spaces, newline set. The
// chars are empty for leading spaces or a blank line.
struct Token {
    std::vector<char32_t> chars;  // the word itself
    int spaces = 0;               // spaces after it
    bool newline = false;         // an explicit break after it
};

std::vector<Token> Tokenise(const std::vector<char32_t>& cps) {
    std::vector<Token> out;
    Token cur;
    auto flush = [&] {
        if (!cur.chars.empty() || cur.spaces || cur.newline) out.push_back(std::move(cur));
        cur = Token{};
    };
    for (size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        if (c == '\r') continue;
        if (c == '\n') {
            cur.newline = true;
            flush();
            continue;
        }
        if (IsSpace(c)) {
            ++cur.spaces;
            continue;
        }
        // The first character after a run of spaces starts a new token, which leaves the spaces
        // with the word before them.
        if (cur.spaces) flush();
        if (!cur.chars.empty()) {
            char32_t prev = cur.chars.back();
            // Between "a" and an ideograph a break is allowed; between an ideograph and a full
            // stop it is not, so the stop stays in the same token and moves to the next line
            // together with it.
            bool canBreak = !IsClosing(c) && !IsOpening(prev) && (IsBreakable(prev) || IsBreakable(c));
            if (canBreak) flush();
        }
        cur.chars.push_back(c);
    }
    flush();
    return out;
}

}  // namespace

std::vector<BrokenLine> BreakLines(std::string_view text, FontStyle style, int size, float maxWidth) {
    FontLibrary& fonts = FontLibrary::Instance();
    bool wrap = maxWidth > 0.0f && std::isfinite(maxWidth);
    std::vector<BrokenLine> lines;
    std::vector<char32_t> line;
    float lineWidth = 0.0f;    // without trailing spaces
    float pendingSpace = 0.0f; // spaces after the last word, counted only if another word follows
    int pendingSpaces = 0;
    auto advance = [&](char32_t c) { return fonts.Advance(style, size, c); };
    auto endLine = [&] {
        BrokenLine l;
        for (char32_t c : line) AppendUtf8(l.text, c);
        l.width = lineWidth;
        lines.push_back(std::move(l));
        line.clear();
        lineWidth = 0.0f;
        pendingSpace = 0.0f;
        pendingSpaces = 0;
    };
    auto tokens = Tokenise(DecodeUtf8(text));
    for (const Token& t : tokens) {
        float w = 0.0f;
        for (char32_t c : t.chars) w += advance(c);
        if (!t.chars.empty()) {
            // The spaces between the words count in this test but vanish if the line ends here.
            // With words 40 wide, a space of 10 and a limit of 85, 40 + 10 + 40 = 90 is too much,
            // so the line closes at width 40.
            if (wrap && !line.empty() && lineWidth + pendingSpace + w > maxWidth) endLine();
            // A separate test, not an else, because endLine above may just have emptied the line.
            // In the cut below, the first character goes onto an empty line even if it is too
            // wide, so each line makes progress.
            if (wrap && line.empty() && w > maxWidth) {
                // Wider than a whole line: cut it where it overflows.
                for (char32_t c : t.chars) {
                    float cw = advance(c);
                    if (!line.empty() && lineWidth + cw > maxWidth) endLine();
                    line.push_back(c);
                    lineWidth += cw;
                }
            } else {
                for (int s = 0; s < pendingSpaces; ++s) line.push_back(' ');
                lineWidth += pendingSpace;
                line.insert(line.end(), t.chars.begin(), t.chars.end());
                lineWidth += w;
            }
            pendingSpace = 0.0f;
            pendingSpaces = 0;
        }
        if (t.spaces) {
            // Tabs and ideographic spaces come out as ordinary spaces, in width and in text.
            pendingSpaces += t.spaces;
            pendingSpace += advance(' ') * static_cast<float>(t.spaces);
            if (!wrap || line.empty()) {
                // Spaces count where nothing wraps, and lead a line only at its very start.
                for (int s = 0; s < pendingSpaces; ++s) line.push_back(' ');
                lineWidth += pendingSpace;
                pendingSpace = 0.0f;
                pendingSpaces = 0;
            }
        }
        if (t.newline) endLine();
    }
    // Closes the unfinished line. Empty text still gives one empty line, and "a" followed by a
    // line feed gives two, the second empty.
    if (!line.empty() || lines.empty() || (!tokens.empty() && tokens.back().newline)) endLine();
    return lines;
}

float Text::preferredWidth() const {
    float w = 0.0f;
    for (auto& l : BreakLines(text, fontStyle, fontSize, 0.0f)) w = std::max(w, l.width);
    return w;
}

float Text::PreferredHeight(float width) const {
    if (text.empty()) return 0.0f;
    float maxWidth = horizontalOverflow == HorizontalWrapMode::Wrap ? width : 0.0f;
    // Zero would switch wrapping off in BreakLines. The smallest positive float keeps it on, so a
    // rectangle without width puts each visible character on its own line.
    if (horizontalOverflow == HorizontalWrapMode::Wrap && width <= 0.0f) maxWidth = std::numeric_limits<float>::min();
    auto lines = BreakLines(text, fontStyle, fontSize, maxWidth);
    float lh = FontLibrary::Instance().LineHeight(fontStyle, fontSize) * lineSpacing;
    return lh * static_cast<float>(lines.size());
}

float Text::preferredHeight() const {
    RectTransform* rt = rectTransform();
    return PreferredHeight(rt ? rt->rect().width : 0.0f);
}

TextLayout Text::Layout() const {
    TextLayout out;
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    FontLibrary& fonts = FontLibrary::Instance();
    out.lineHeight = fonts.LineHeight(fontStyle, fontSize) * lineSpacing;
    out.ascent = fonts.Ascent(fontStyle, fontSize);
    // The line height and ascent are already set, so an empty text still reports its font metrics,
    // with no lines and zero height.
    if (text.empty()) return out;
    float maxWidth = horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(r.width, std::numeric_limits<float>::min()) : 0.0f;
    auto lines = BreakLines(text, fontStyle, fontSize, maxWidth);
    out.height = out.lineHeight * static_cast<float>(lines.size());
    size_t keep = lines.size();
    if (verticalOverflow == VerticalWrapMode::Truncate) {
        // The 0.01 absorbs rounding: a height of 99.999 with lines of 50 still keeps two.
        keep = static_cast<size_t>(std::floor((r.height + 0.01f) / out.lineHeight));
        keep = std::min(keep, lines.size());
    }
    float block = out.lineHeight * static_cast<float>(keep);
    // Relies on the declaration order of TextAnchor: MiddleRight is 5, so column 2 and row 1.
    int column = static_cast<int>(alignment) % 3;  // left, centre, right
    int row = static_cast<int>(alignment) / 3;     // upper, middle, lower
    // Upper edge of the kept block, with y growing upwards. For a rectangle from -50 to 50 and a
    // block of 40, it is 50 for upper, 20 for middle and -10 for lower.
    float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + block) * 0.5f : r.y + block;
    for (size_t i = 0; i < keep; ++i) {
        TextLine line;
        line.text = std::move(lines[i].text);
        line.width = lines[i].width;
        float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - line.width) * 0.5f : r.x + r.width - line.width;
        line.topLeft = {x, top - out.lineHeight * static_cast<float>(i)};
        // Covers the kept lines only, unlike the height.
        out.width = std::max(out.width, line.width);
        out.lines.push_back(std::move(line));
    }
    return out;
}

}  // namespace engine
