// The fonts behind UI texts: a CJK-capable text face (regular and bold) and the icon font, opened with
// SDL2_ttf, which works without a window, so measurements are the same headless and on screen.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/ui/Text.h"

struct _TTF_Font;

namespace engine {

struct FontFile {
    std::string path;
    long faceIndex = 0;
};

class FontLibrary {
public:
    // The text face is looked for in this order: `setting` ("path" or "path#faceIndex"), the environment
    // variable GALLOP_FONT (same form), then the system's Noto Sans CJK SC (face 2 of the Noto
    // collections) and WenQuanYi Micro Hei. A missing text font is logged once as an error naming what was
    // tried; texts then measure with rough estimates instead of failing. `systemFonts` false looks only at
    // the setting and the environment.
    static FontLibrary& Instance();
    ~FontLibrary();  // closes every font and stops SDL_ttf
    bool Initialise(const std::string& setting = "", bool systemFonts = true);
    bool initialised() const { return m_initialised; }
    bool hasTextFont() const { return m_regular.font != nullptr; }
    bool hasIconFont() const { return m_icons.font != nullptr; }
    const FontFile& regularFile() const { return m_regular.file; }
    const FontFile& boldFile() const { return m_bold.file; }
    const FontFile& iconFile() const { return m_icons.file; }
    // Closes every font (tests that look for fonts again).
    void Shutdown();

    // Metrics in pixels for a font size in pixels.
    float Advance(FontStyle style, int size, char32_t codepoint);
    float LineHeight(FontStyle style, int size);
    float Ascent(FontStyle style, int size);
    float MeasureWidth(std::string_view utf8, FontStyle style, int size);

    // White text with coverage in alpha, RGBA8 rows top first. False when no font can draw it.
    bool RenderText(std::string_view utf8, FontStyle style, int size, std::vector<uint8_t>& rgba, int& width, int& height);
    // One glyph of the icon font.
    bool RenderIcon(char32_t codepoint, int size, std::vector<uint8_t>& rgba, int& width, int& height);

private:
    struct Face {
        FontFile file;
        // One open font a face, set to whichever size is asked for: every open size would hold the whole
        // face's tables (about a megabyte for a CJK font). What sizes tell us (advances, line metrics) is
        // cached below, so sizes change only for letters and sizes seen the first time.
        _TTF_Font* font = nullptr;
        int size = 0;  // the size `font` is set to
        // Named but opened on first use: the bold face and the fallback hold megabytes of tables, and a
        // run that draws no bold letter or no letter missing from the text face never needs them.
        bool deferred = false;
    };
    // Opens a deferred face; whether the face has a font.
    bool Ready(Face& face);
    void Defer(Face& face, const FontFile& file);
    _TTF_Font* At(Face& face, int size);
    std::pair<float, float> LineMetrics(FontStyle style, int size);
    Face& FaceFor(FontStyle style) { return style == FontStyle::Bold && Ready(m_bold) ? m_bold : m_regular; }
    bool Open(Face& face, const FontFile& file);
    void EnsureInitialised() {
        if (!m_initialised) Initialise();
    }

    bool m_initialised = false;
    bool m_ttfStarted = false;
    Face m_regular, m_bold, m_fallback, m_icons;
    std::map<std::tuple<int, int, char32_t>, float> m_advances;
    std::map<std::pair<int, int>, std::pair<float, float>> m_lineMetrics;  // (style, size): line skip, ascent
};

// Parses "path" or "path#index".
FontFile ParseFontSetting(const std::string& setting);
// Code points of UTF-8 text; a malformed byte becomes U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t codepoint);

}  // namespace engine
