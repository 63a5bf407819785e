/*
 * Gives the engine a stock of named pictures without image files: each one is a small function
 * that paints shapes or an icon glyph on its own pixel canvas. Registration only stores these
 * functions in the sprite registry; the canvas is made, painted and copied into a sprite when the
 * stored function runs. That happens after the registering call has returned, so the functions
 * hold their colours and glyphs by copy. Most pictures are white or pale, so a colour put on them
 * at draw time shows through.
 */
#include "platform/ui/GeneratedSprites.h"

#include <functional>
#include <string>

#include "platform/ui/PixelCanvas.h"
#include "platform/ui/Sprite.h"

namespace engine {

Color Hex(const char* text) {
    Color c;
    TryParseHtmlColor(text, c);
    return c;
}

void AddDrawnSprite(const std::string& name, int w, int h, Vector4 border, std::function<void(PixelCanvas&)> draw) {
    SpriteRegistry::Instance().RegisterLazy(name, [name, w, h, border, draw = std::move(draw)] {
        PixelCanvas canvas(w, h);
        draw(canvas);
        return canvas.ToSprite(name, border);
    });
}

namespace {

// Each drawn the first time a screen asks for it: most screens show a handful of these.
constexpr auto Add = &AddDrawnSprite;

// The 112-pixel box centred on a 128-pixel canvas leaves 8 pixels clear on each side. DrawIcon's
// result is ignored, so a glyph that cannot be drawn still gives a sprite, only a transparent one.
void Icon(const std::string& name, char32_t glyph) {
    Add(name, 128, 128, Vector4(0.0f), [glyph](PixelCanvas& c) { c.DrawIcon(glyph, {64, 64}, 112, Color::White()); });
}

}  // namespace

void RegisterGeneratedSprites() {
    static bool done = false;
    // The flag alone is not enough: if the registry no longer holds "white", the first picture
    // added below, the whole set is registered again.
    if (done && SpriteRegistry::Instance().Has("white")) return;
    done = true;

    const Color white = Color::White();
    Add("white", 8, 8, Vector4(0.0f), [=](PixelCanvas& c) { c.Clear(white); });
    Add("circle", 128, 128, Vector4(0.0f), [=](PixelCanvas& c) { c.FillCircle({64, 64}, 62, white); });
    Add("ring", 128, 128, Vector4(0.0f), [=](PixelCanvas& c) { c.StrokeCircle({64, 64}, 62, 10, white); });
    // The corners end 30 pixels in, inside the 32-pixel border, so nine-slicing stretches only
    // straight edges and the flat middle. A larger radius needs a larger border.
    Add("rounded", 96, 96, Vector4(32.0f), [=](PixelCanvas& c) { c.FillRoundedRect({0, 0, 96, 96}, 30, white); });
    Add("rounded_outline", 96, 96, Vector4(32.0f), [=](PixelCanvas& c) { c.StrokeRoundedRect({1, 1, 94, 94}, 30, 6, white); });
    Add("mask_round", 96, 96, Vector4(32.0f), [=](PixelCanvas& c) { c.FillRoundedRect({0, 0, 96, 96}, 30, white); });
    // The panels are drawn by halves or quarters (their sides mirror each other).
    Add("panel", 128, 128, Vector4(48.0f), [=](PixelCanvas& c) {
        // Mirrored left to right only, because the shadow offset and the gradient make top and
        // bottom differ. The shapes must stay centred on x = 64 for the halves to meet: 2 + 124 /
        // 2 = 64.
        c.DrawSymmetric(true, false, [](PixelCanvas& half) {
            // Painted back to front: the shadow reaches down to y = 126 and the face to y = 120,
            // so 6 pixels of shadow show below it.
            half.FillRoundedRect({2, 6, 124, 120}, 40, Color(0, 0, 0, 0.25f));
            half.FillRoundedRectGradient({2, 2, 124, 118}, 40, Hex("#FFFFFF"), Hex("#E8EEF6"));
            half.StrokeRoundedRect({2, 2, 124, 118}, 40, 4, Hex("#C9D6E8"));
        });
    });
    Add("panel_dark", 128, 128, Vector4(48.0f), [=](PixelCanvas& c) {
        // Flat colours and shapes centred both ways let one quarter stand for the whole; a
        // vertical gradient here would come out mirrored.
        c.DrawSymmetric(true, true, [](PixelCanvas& quarter) {
            quarter.FillRoundedRect({0, 0, 128, 128}, 40, Color(0.06f, 0.08f, 0.14f, 0.82f));
            quarter.StrokeRoundedRect({1, 1, 126, 126}, 40, 3, Color(1, 1, 1, 0.18f));
        });
    });
    Add("tip_bg", 96, 96, Vector4(32.0f), [=](PixelCanvas& c) { c.FillRoundedRect({0, 0, 96, 96}, 30, Color(0, 0, 0, 0.6f)); });
    // A radius of 16 is half the height of 32, which makes the ends full half circles. The
    // 16-pixel borders keep them whole while the 32 pixels between them stretch.
    Add("bar_bg", 64, 32, Vector4(16, 16, 16, 16), [=](PixelCanvas& c) {
        c.FillRoundedRect({0, 0, 64, 32}, 16, Color(0.1f, 0.1f, 0.15f, 0.7f));
    });
    Add("bar_fill", 64, 32, Vector4(16, 16, 16, 16), [=](PixelCanvas& c) {
        c.FillRoundedRectGradient({0, 0, 64, 32}, 16, Hex("#FFE27A"), Hex("#F5A623"));
    });
    Add("glow", 128, 128, Vector4(0.0f), [=](PixelCanvas& c) { c.FillRadialGlow({64, 64}, 64, white); });
    Add("gradient_v", 4, 64, Vector4(0.0f), [=](PixelCanvas& c) {
        // Dividing by 63 rather than 64 makes the last row fully clear: alpha is 1 at y = 0 and 0
        // at y = 63. Each strip lies exactly on one pixel row, so it covers that row fully and its
        // neighbours not at all.
        for (int y = 0; y < 64; ++y) c.FillRoundedRect({0, static_cast<float>(y), 4, 1}, 0, Color(1, 1, 1, 1.0f - y / 63.0f));
    });
    Add("triangle_down", 64, 64, Vector4(0.0f), [=](PixelCanvas& c) { c.FillPolygon({{4, 10}, {60, 10}, {32, 56}}, white); });

    // A plain raised button face in white: tools tint it; the game draws its own coloured faces.
    Add("btn_plain", 128, 128, Vector4(44, 52, 44, 40), [=](PixelCanvas& c) {
        // The darker base ends at y = 124 and the face at y = 112, which leaves a 12-pixel lip
        // below. The face's lower corners start at y = 76, 52 pixels above the bottom edge, so a
        // change of shape needs a new border too.
        c.FillRoundedRect({4, 12, 120, 112}, 36, Hex("#8A9099"));
        c.FillRoundedRectGradient({4, 4, 120, 108}, 36, Hex("#FFFFFF"), Hex("#D9DEE4"));
    });
    Add("btn_round", 128, 128, Vector4(0.0f), [=](PixelCanvas& c) {
        c.DrawSymmetric(true, false, [](PixelCanvas& half) {
            half.FillCircle({64, 68}, 58, Color(0, 0, 0, 0.3f));
            half.FillCircleGradient({64, 62}, 58, Hex("#FFFFFF"), Hex("#DCE3EC"));
        });
    });

    // These code points lie in Unicode's private use area, so they mean something only in the icon
    // font they were chosen for.
    Icon("icon_gear", 0xF013);
    Icon("icon_map", 0xF279);
    Icon("icon_home", 0xF015);
    Icon("icon_sound_on", 0xF028);
    Icon("icon_sound_off", 0xF026);
    Icon("icon_vibrate_on", 0xF10B);
    Add("icon_vibrate_off", 128, 128, Vector4(0.0f), [=](PixelCanvas& c) {
        // The same glyph as "icon_vibrate_on", so the pair stays alike; the bar is blended over it
        // and is drawn even when the glyph is not.
        c.DrawIcon(0xF10B, {64, 64}, 112, white);
        c.DrawLine({22, 22}, {106, 106}, 12, white);
    });
    Icon("icon_trophy", 0xF091);
    Icon("icon_star", 0xF005);
    Icon("icon_play", 0xF04B);
    Icon("icon_video", 0xF03D);
    Icon("icon_close", 0xF00D);
    Icon("icon_check", 0xF00C);
    Icon("icon_lock", 0xF023);
    Icon("icon_arrow_up", 0xF062);
    Icon("icon_arrow_left", 0xF060);
    Icon("icon_arrow_right", 0xF061);
    Icon("icon_flag", 0xF11E);
    Icon("icon_refresh", 0xF021);
    Icon("icon_thumbs_up", 0xF164);
    Icon("icon_shield", 0xF132);
}

}  // namespace engine
