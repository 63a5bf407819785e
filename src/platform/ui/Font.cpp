/*
 * Opens the UI's text, fallback and icon faces through SDL_ttf, measures characters and lines with
 * them, and renders strings and icons to RGBA pixels. Initialise picks the files; a deferred face
 * is only opened when At first asks for it. Both measuring and rendering reach a font through At,
 * which resizes the one shared TTF_Font per face. Advances and line metrics are cached by style
 * and size until Shutdown, and fall back to estimates when no font can answer, so layout still
 * gets numbers without fonts.
 */
#include "platform/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/app/Log.h"

namespace engine {

namespace {

// Size a face is opened at; At changes it to whatever size is asked for.
constexpr int kBaseSize = 32;
constexpr const char* kNotoRegular = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kNotoBold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
constexpr long kNotoSimplifiedChinese = 2;  // face 0 is the Japanese one
constexpr const char* kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* kFontAwesome = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";

bool FileExists(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return static_cast<bool>(f);
}

// Used only for the estimate in Advance. U+4E2D falls in the second range and counts as wide; the
// halfwidth forms from U+FF61 on lie just past the FF00 to FF60 range and do not.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Copies an SDL surface into straight-alpha RGBA8.
bool SurfaceToRgba(SDL_Surface* surface, std::vector<uint8_t>& rgba, int& width, int& height) {
    // Takes ownership of the surface and frees it on success and failure alike. Null is accepted,
    // so a failed render call can be passed straight in.
    if (!surface) return false;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!converted) return false;
    width = converted->w;
    height = converted->h;
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    SDL_LockSurface(converted);
    // Copied row by row because SDL may pad a row: pitch can be larger than width * 4, while the
    // output is tightly packed.
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const uint8_t*>(converted->pixels) + static_cast<size_t>(y) * static_cast<size_t>(converted->pitch);
        std::copy(row, row + width * 4, rgba.begin() + static_cast<std::ptrdiff_t>(y) * width * 4);
    }
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}

}  // namespace

// Splits "fonts/a.ttc#2" into the path "fonts/a.ttc" and face 2. The last '#' counts, and only if
// digits alone run to the end; with "a#b.ttf" strtol stops at 'b', so the whole string stays the
// path.
FontFile ParseFontSetting(const std::string& setting) {
    FontFile f;
    f.path = setting;
    auto hash = setting.rfind('#');
    if (hash != std::string::npos && hash + 1 < setting.size()) {
        char* end = nullptr;
        long index = std::strtol(setting.c_str() + hash + 1, &end, 10);
        if (end && *end == '\0' && index >= 0) {
            f.path = setting.substr(0, hash);
            f.faceIndex = index;
        }
    }
    return f;
}

// Turns bytes into code points, replacing what does not decode with U+FFFD. E4 B8 AD gives 4, then
// 0x138, then 0x4E2D as each continuation byte adds six bits.
std::vector<char32_t> DecodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            // Skips one byte, not the presumed length, so decoding picks up again at the next
            // valid lead byte. A text cut off after E4 B8 yields two U+FFFD.
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

// The reverse of DecodeUtf8 for one code point: U+4E2D is appended as E4 B8 AD.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

FontLibrary& FontLibrary::Instance() {
    static FontLibrary library;
    return library;
}

FontLibrary::~FontLibrary() {
    // Fonts have to be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    Shutdown();
    if (m_ttfStarted) TTF_Quit();
}

// Fills the face only on success; after a failure it keeps its earlier contents.
bool FontLibrary::Open(Face& face, const FontFile& file) {
    if (file.path.empty() || !FileExists(file.path)) return false;
    TTF_Font* f = TTF_OpenFontIndex(file.path.c_str(), kBaseSize, file.faceIndex);
    if (!f) return false;
    face.file = file;
    face.font = f;
    face.size = kBaseSize;
    return true;
}

// Records the file without loading it, so a large font costs nothing until a glyph is needed from
// it.
void FontLibrary::Defer(Face& face, const FontFile& file) {
    face.file = file;
    face.deferred = FileExists(file.path);
}

bool FontLibrary::Ready(Face& face) {
    if (face.deferred) {
        // Cleared before the attempt, so a file that fails to open is tried once and not again on
        // every lookup.
        face.deferred = false;
        Open(face, face.file);
    }
    return face.font != nullptr;
}

bool FontLibrary::Initialise(const std::string& setting, bool systemFonts) {
    // Closes earlier faces and empties the caches, so this can be called again with another
    // setting. SDL_ttf itself stays started.
    Shutdown();
    m_initialised = true;
    if (!m_ttfStarted) {
        if (TTF_Init() != 0) {
            Log::Error(std::string("UI fonts: SDL_ttf did not start: ") + TTF_GetError());
            return false;
        }
        m_ttfStarted = true;
    }
    std::vector<std::string> tried;
    auto tryOpen = [&](Face& face, const FontFile& file) {
        if (file.path.empty()) return false;
        tried.push_back(file.path + "#" + std::to_string(file.faceIndex));
        return Open(face, file);
    };
    bool explicitFont = false;
    // A setting that fails to open falls through to the environment variable, and then to the
    // system fonts if those are allowed. An empty variable counts as unset.
    if (!setting.empty()) explicitFont = tryOpen(m_regular, ParseFontSetting(setting));
    if (!explicitFont) {
        if (const char* env = std::getenv("GALLOP_FONT"); env && *env) explicitFont = tryOpen(m_regular, ParseFontSetting(env));
    }
    if (explicitFont) {
        m_bold.file = m_regular.file;  // one file serves both weights; bold falls back to regular
    } else if (!systemFonts) {
        // Only what was named.
    } else if (tryOpen(m_regular, {kNotoRegular, kNotoSimplifiedChinese})) {
        Defer(m_bold, {kNotoBold, kNotoSimplifiedChinese});
    } else {
        tryOpen(m_regular, {kWenQuanYi, 0});
    }
    if (systemFonts) {
        // Glyphs the text face lacks come from WenQuanYi when it is there.
        if (m_regular.file.path != kWenQuanYi) Defer(m_fallback, {kWenQuanYi, 0});
        Open(m_icons, {kFontAwesome, 0});
    }

    if (!m_regular.font) {
        std::string list;
        for (auto& t : tried) list += (list.empty() ? "" : ", ") + t;
        if (list.empty()) list = "no font file named";
        Log::Error("UI font not found (tried " + list +
                   "); install fonts-noto-cjk or fonts-wqy-microhei, or name a font file with GALLOP_FONT. "
                   "Texts will be measured roughly and not drawn.");
        return false;
    }
    if (!m_icons.font && systemFonts) Log::Warning(std::string("UI icon font not found: ") + kFontAwesome + "; icon sprites will be blank");
    return true;
}

void FontLibrary::Shutdown() {
    for (Face* face : {&m_regular, &m_bold, &m_fallback, &m_icons}) {
        if (face->font) TTF_CloseFont(face->font);
        *face = Face{};
    }
    // The cache keys hold style and size but not the font file, so entries from the old faces
    // would be wrong for new ones.
    m_advances.clear();
    m_lineMetrics.clear();
    m_initialised = false;
}

// Returns the face's single font set to `size`, with sizes below 1 raised to 1. The next call for
// the same face may resize that font, so use the result before asking again.
TTF_Font* FontLibrary::At(Face& face, int size) {
    if (!Ready(face)) return nullptr;
    size = std::max(1, size);
    if (face.size != size) {
        if (TTF_SetFontSize(face.font, size) != 0) return nullptr;
        face.size = size;
    }
    return face.font;
}

float FontLibrary::Advance(FontStyle style, int size, char32_t cp) {
    EnsureInitialised();
    auto key = std::make_tuple(static_cast<int>(style), size, cp);
    if (auto it = m_advances.find(key); it != m_advances.end()) return it->second;
    float advance = 0.0f;
    bool found = false;
    // The fallback is reached only when the styled face lacks the character, which is also what
    // triggers its deferred opening.
    for (Face* face : {&FaceFor(style), &m_fallback}) {
        TTF_Font* f = At(*face, size);
        if (!f || !TTF_GlyphIsProvided32(f, cp)) continue;
        int minx, maxx, miny, maxy, adv;
        if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv) == 0) {
            advance = static_cast<float>(adv);
            found = true;
            break;
        }
    }
    // Also reached when fonts are open but none has the glyph. At size 40 a wide character gets 40
    // and a Latin letter 22; the estimate is cached like a real advance.
    if (!found) {
        // No font: full-width characters take an em, the rest about half of one.
        advance = static_cast<float>(size) * (IsWide(cp) ? 1.0f : 0.55f);
        if (cp == '\n') advance = 0.0f;
    }
    m_advances[key] = advance;
    return advance;
}

float FontLibrary::LineHeight(FontStyle style, int size) { return LineMetrics(style, size).first; }

float FontLibrary::Ascent(FontStyle style, int size) { return LineMetrics(style, size).second; }

std::pair<float, float> FontLibrary::LineMetrics(FontStyle style, int size) {
    EnsureInitialised();
    const auto key = std::make_pair(static_cast<int>(style), size);
    if (auto it = m_lineMetrics.find(key); it != m_lineMetrics.end()) return it->second;
    // First is the line height, second the ascent. Without a font, size 20 gives 29 and 23.
    std::pair<float, float> metrics{std::round(static_cast<float>(size) * 1.45f), std::round(static_cast<float>(size) * 1.16f)};
    if (TTF_Font* f = At(FaceFor(style), size))
        metrics = {static_cast<float>(TTF_FontLineSkip(f)), static_cast<float>(TTF_FontAscent(f))};
    return m_lineMetrics[key] = metrics;
}

// Adds up single advances without kerning; undecodable bytes are measured as U+FFFD.
float FontLibrary::MeasureWidth(std::string_view utf8, FontStyle style, int size) {
    float w = 0.0f;
    for (char32_t c : DecodeUtf8(utf8)) w += Advance(style, size, c);
    return w;
}

bool FontLibrary::RenderText(std::string_view utf8, FontStyle style, int size, std::vector<uint8_t>& rgba, int& width,
                             int& height) {
    EnsureInitialised();
    TTF_Font* f = At(FaceFor(style), size);
    if (!f || utf8.empty()) return false;
    // A string_view need not end in a null byte, which the SDL_ttf call relies on.
    std::string text(utf8);
    // White text keeps the glyph shape in alpha alone, so multiplying by a colour tints it.
    return SurfaceToRgba(TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255}), rgba, width, height);
}

// Draws from the icon face only. On failure the output arguments are not a usable image, so check
// the result first.
bool FontLibrary::RenderIcon(char32_t cp, int size, std::vector<uint8_t>& rgba, int& width, int& height) {
    EnsureInitialised();
    TTF_Font* f = At(m_icons, size);
    if (!f || !TTF_GlyphIsProvided32(f, cp)) return false;
    return SurfaceToRgba(TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255}), rgba, width, height);
}

}  // namespace engine
