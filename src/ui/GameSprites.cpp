/*
 * Draws the game's sprites in code and files them under fixed names. RegisterGameSprites is the
 * way in: it hands AddDrawnSprite a name, a size, the slicing borders and a function that paints
 * on a PixelCanvas. Helpers cover pictures that come in families, such as buttons, cups and icons.
 * The map scenes are painted back to front, because later shapes cover earlier ones. Their
 * scattered details are placed by remainders of the loop index, not by a random source, so a page
 * comes out the same on each run.
 */
#include "ui/GameSprites.h"

#include <string>

#include "platform/ui/GeneratedSprites.h"
#include "platform/ui/PixelCanvas.h"
#include "platform/ui/Sprite.h"

namespace {

using engine::Color;
using engine::Hex;
using engine::PixelCanvas;
using engine::Vector4;

// A raised button: a darker lip under a face with a soft top-to-bottom gradient and a light top edge.
void ButtonFace(const std::string& name, const char* light, const char* dark, const char* lip) {
    // The lambda copies the colour pointers, not the letters, so callers should pass string
    // literals, which live as long as the program.
    engine::AddDrawnSprite(name, 128, 128, Vector4(44, 52, 44, 40), [=](PixelCanvas& c) {
        c.DrawSymmetric(true, false, [&](PixelCanvas& half) {
            // Rectangles are x, y, width, height. The lip ends at y = 12 + 112 = 124 and the face
            // at 4 + 108 = 112, which leaves 12 pixels of lip showing below. The shapes are
            // centred on x = 64, as mirroring the left half requires.
            half.FillRoundedRect({4, 12, 120, 112}, 36, Hex(lip));
            half.FillRoundedRectGradient({4, 4, 120, 108}, 36, Hex(light), Hex(dark));
            half.StrokeRoundedRect({8, 8, 112, 100}, 32, 3, Color(1, 1, 1, 0.35f));
        });
    });
}

void Cup(const std::string& name, const char* light, const char* dark) {
    engine::AddDrawnSprite(name, 128, 128, Vector4(0.0f), [=](PixelCanvas& c) {
        c.FillRadialGlow({64, 64}, 64, Color(1, 1, 1, 0.35f));
        // Shadow first, then the cup in its metal, then a highlight for the shine.
        c.DrawIcon(0xF091, {66, 68}, 104, Color(0, 0, 0, 0.35f));
        c.DrawIcon(0xF091, {64, 64}, 104, Hex(dark));
        // Smaller than the dark cup and moved up and left, so a dark rim stays visible, widest at
        // the lower right.
        c.DrawIcon(0xF091, {63, 61}, 96, Hex(light));
    });
}

// A white glyph of the icon font, tinted where it is used.
void GameIcon(const std::string& name, char32_t glyph) {
    engine::AddDrawnSprite(name, 128, 128, Vector4(0.0f), [=](PixelCanvas& c) {
        c.DrawIcon(glyph, {64, 64}, 112, Color::White());
    });
}


// ---- Stage map pages: one scene a track family, drawn from shapes (pixels run right and down) ----------

constexpr int kPageW = 360;
constexpr int kPageH = 540;

void Sky(PixelCanvas& c, const char* top, const char* bottom) { c.FillRoundedRectGradient({0, 0, kPageW, kPageH}, 0, Hex(top), Hex(bottom)); }

void Hill(PixelCanvas& c, float x, float y, float r, const char* colour) { c.FillCircle({x, y}, r, Hex(colour)); }

// Here y is the foot of the tree and h its height. With h = 100 the trunk runs from y - 20 to y +
// 5, and three tiers start at y - 100, y - 78 and y - 56 with half widths 22, 30 and 38. The last
// tier ends at y - 11, so it covers the top of the trunk.
void Pine(PixelCanvas& c, float x, float y, float h, const char* colour) {
    c.FillRoundedRect({x - h * 0.05f, y - h * 0.2f, h * 0.1f, h * 0.25f}, 1, Hex("#6B4226"));
    for (int i = 0; i < 3; ++i) {
        const float top = y - h + static_cast<float>(i) * h * 0.22f;
        const float half = h * (0.22f + 0.08f * static_cast<float>(i));
        c.FillPolygon({{x, top}, {x + half, top + h * 0.45f}, {x - half, top + h * 0.45f}}, Hex(colour));
    }
}

void Meadow(PixelCanvas& c) {
    Sky(c, "#8FD3FF", "#DDF4FF");
    c.FillRadialGlow({290, 70}, 70, Hex("#FFF3B0"));
    c.FillCircle({290, 70}, 30, Hex("#FFE066"));
    // Big circles centred low on the page or below it, so only their tops show as hills. The tops
    // lie at y = 300, 320 and 390, the nearest hill last.
    Hill(c, 60, 560, 260, "#9BE07A");
    Hill(c, 330, 600, 280, "#7ACB5A");
    Hill(c, 180, 720, 330, "#5DB548");
    for (int i = 0; i < 26; ++i) {
        // The step of 53 wraps at the page width: flower 7 lands at x = 371 - 360 = 11 and y = 330
        // + 59 = 389. Flowers whose index divides by 3 are yellow.
        const float x = static_cast<float>((i * 53) % kPageW);
        const float y = 330.0f + static_cast<float>((i * 37) % 200);
        c.FillCircle({x, y}, 4, Hex(i % 3 ? "#FFFFFF" : "#FFD54A"));
    }
}

void Farm(PixelCanvas& c) {
    Sky(c, "#FFD89B", "#FFF4DA");
    for (int i = 0; i < 6; ++i) {
        const float y = 250.0f + static_cast<float>(i) * 50.0f;
        // The strips slope up to the right and meet without gaps: one strip's lower edge, y + 50
        // on the left and y + 20 on the right, is the next one's upper edge.
        c.FillPolygon({{0, y}, {kPageW, y - 30}, {kPageW, y + 20}, {0, y + 50}}, Hex(i % 2 ? "#E8C15A" : "#C9A43F"));
    }
    c.FillRoundedRect({40, 150, 110, 90}, 4, Hex("#C0392B"));
    c.FillPolygon({{30, 155}, {95, 100}, {160, 155}}, Hex("#8E2A20"));
    c.FillRoundedRect({80, 195, 30, 45}, 2, Hex("#F5E6C8"));
    for (int i = 0; i < 4; ++i) {
        // The remainder picks the column and the whole quotient the row, so bale 3 sits at x =
        // 270, y = 470.
        const float x = 210.0f + static_cast<float>(i % 2) * 60.0f;
        const float y = 380.0f + static_cast<float>(i / 2) * 90.0f;
        c.FillCircle({x, y}, 26, Hex("#D9A441"));
        c.StrokeCircle({x, y}, 16, 3, Hex("#B07F2A"));
    }
}

void Forest(PixelCanvas& c) {
    Sky(c, "#A8E6CF", "#3E8E5E");
    // The river is 110 wide at the bottom and 30 at y = 300, which gives depth; the pines come
    // after it and may overlap its banks.
    c.FillPolygon({{150, kPageH}, {200, 300}, {230, 300}, {260, kPageH}}, Hex("#7EC8E3"));
    for (int i = 0; i < 14; ++i) {
        // The range runs from -10 to 389, a little past both sides, so trees can be cut by the
        // page's edge and the forest seems to go on.
        const float x = static_cast<float>((i * 71) % (kPageW + 40)) - 10.0f;
        const float y = 150.0f + static_cast<float>((i * 43) % 380);
        Pine(c, x, y, 90.0f + static_cast<float>(i % 4) * 20.0f, i % 2 ? "#2E7D4F" : "#1F6B3F");
    }
}

void Canyon(PixelCanvas& c) {
    Sky(c, "#FFB26B", "#FFE3B8");
    c.FillCircle({80, 90}, 34, Hex("#FFF1C1"));
    c.FillPolygon({{0, 200}, {90, 200}, {110, kPageH}, {0, kPageH}}, Hex("#C1502E"));
    c.FillPolygon({{250, 160}, {kPageW, 160}, {kPageW, kPageH}, {230, kPageH}}, Hex("#A8432A"));
    c.FillPolygon({{130, 320}, {200, 320}, {215, 400}, {115, 400}}, Hex("#D9693F"));
    // Painted over the cliffs, which reach the bottom of the page, so they appear to stand behind
    // the sand.
    c.FillRoundedRect({0, 420, kPageW, 120}, 0, Hex("#E8A25F"));
    for (float x : {160.0f, 300.0f}) {
        c.FillRoundedRect({x - 7, 430, 14, 60}, 7, Hex("#4F8A3C"));
        c.FillRoundedRect({x - 22, 445, 10, 26}, 5, Hex("#4F8A3C"));
        c.FillRoundedRect({x + 12, 440, 10, 22}, 5, Hex("#4F8A3C"));
    }
}

void Snow(PixelCanvas& c) {
    Sky(c, "#B9D7F0", "#F2F8FF");
    c.FillPolygon({{-40, 380}, {110, 120}, {260, 380}}, Hex("#8FA9C4"));
    // The cap shares the peak's tip, and its outer corners at y = 180, x = 75 and 145, lie on the
    // slopes, so the snow follows the rock's outline.
    c.FillPolygon({{110, 120}, {145, 180}, {115, 170}, {90, 190}, {75, 180}}, Hex("#FFFFFF"));
    c.FillPolygon({{130, 400}, {290, 160}, {420, 400}}, Hex("#7D97B3"));
    c.FillPolygon({{290, 160}, {325, 215}, {295, 205}, {270, 225}, {255, 215}}, Hex("#FFFFFF"));
    Hill(c, 180, 760, 400, "#FFFFFF");
    for (int i = 0; i < 30; ++i)
        c.FillCircle({static_cast<float>((i * 61) % kPageW), static_cast<float>((i * 97) % kPageH)}, 3, Color(1, 1, 1, 0.9f));
}

void Stadium(PixelCanvas& c) {
    Sky(c, "#2B1B5A", "#6A3FA0");
    for (float x : {40.0f, 320.0f}) {
        c.FillRadialGlow({x, 70}, 70, Color(1, 1, 0.8f, 0.8f));
        c.FillRoundedRect({x - 4, 70, 8, 180}, 3, Hex("#B0B4C0"));
    }
    // The light masts reach down to y = 250, but the stand painted here begins at 200 and hides
    // their feet.
    c.FillRoundedRect({0, 200, kPageW, 110}, 0, Hex("#3C2F7A"));
    for (int row = 0; row < 4; ++row)
        for (int i = 0; i < 18; ++i)
            c.FillCircle({10.0f + static_cast<float>(i) * 20.0f + static_cast<float>(row % 2) * 10.0f,
                          215.0f + static_cast<float>(row) * 24.0f},
                         6, Hex((i + row) % 3 ? "#F48FB1" : "#FFE082"));
    c.FillRoundedRect({0, 310, kPageW, 230}, 0, Hex("#3FA34D"));
    // The radius of 80 is half the height of 160, so the short ends of the track become half
    // circles.
    c.StrokeRoundedRect({30, 350, 300, 160}, 80, 6, Color(1, 1, 1, 0.8f));
    for (int i = 0; i < 6; ++i) {
        const float x = 30.0f + static_cast<float>(i) * 60.0f;
        c.FillRoundedRect({x, 170, 3, 40}, 1, Hex("#EEEEEE"));
        c.FillPolygon({{x + 3, 170}, {x + 26, 178}, {x + 3, 186}}, Hex(i % 2 ? "#FF5252" : "#FFD740"));
    }
}

// The frosted cover of a page not reached yet; its image fades it by its alpha.
void MapFog(PixelCanvas& c) {
    c.FillRoundedRectGradient({0, 0, 64, 64}, 0, Hex("#C9D3E3"), Hex("#A9B7CC"));
}

}  // namespace

void RegisterGameSprites() {
    // Runs ahead of the check below, so the generic shapes are asked for on each call, even when
    // the game's own pictures are still there.
    engine::RegisterGeneratedSprites();
    // The flag alone would outlast an emptied registry, so "coin" stands in for the whole set: if
    // it is gone, everything is registered again.
    static bool done = false;
    // The registry is emptied between tests; a fresh one needs the pictures again.
    if (done && engine::SpriteRegistry::Instance().Has("coin")) return;
    done = true;

    ButtonFace("btn_green", "#7BE05A", "#3FB33A", "#2A7D27");
    ButtonFace("btn_yellow", "#FFE066", "#F7B500", "#B37F00");
    ButtonFace("btn_blue", "#6EC6FF", "#2D8CF0", "#1B5DA8");
    ButtonFace("btn_red", "#FF8A80", "#E53935", "#9E2420");
    ButtonFace("btn_grey", "#D5D9DE", "#A3AAB3", "#737A82");

    engine::AddDrawnSprite("coin", 128, 128, Vector4(0.0f), [](PixelCanvas& c) {
        // The dark disc sits 6 pixels lower than the bright one of the same size, and the strip
        // left over at the bottom reads as the coin's edge.
        c.FillCircle({64, 68}, 58, Hex("#B8860B"));
        c.FillCircleGradient({64, 62}, 58, Hex("#FFE680"), Hex("#F2B01E"));
        c.StrokeCircle({64, 62}, 46, 5, Hex("#D99A0B"));
        c.DrawIcon(0xF005, {64, 62}, 52, Hex("#E39B0B"));
    });
    Cup("cup_1", "#FFD54A", "#B8860B");
    Cup("cup_2", "#E6EBF0", "#8C98A4");
    Cup("cup_3", "#F0A868", "#9A5B2A");
    engine::AddDrawnSprite("lock", 128, 128, Vector4(0.0f), [](PixelCanvas& c) {
        c.DrawIcon(0xF023, {66, 67}, 100, Color(0, 0, 0, 0.35f));
        c.DrawIcon(0xF023, {64, 64}, 100, Hex("#F4F6F8"));
    });
    engine::AddDrawnSprite("hand", 128, 128, Vector4(0.0f), [](PixelCanvas& c) {
        c.DrawIcon(0xF25A, {64, 64}, 116, Hex("#2B2B2B"));  // outline look: a dark glyph under a light one
        c.DrawIcon(0xF0A6, {64, 64}, 104, Color::White());
    });
    GameIcon("icon_speed", 0xF0E7);   // a bolt
    GameIcon("icon_brake", 0xF256);   // a raised open hand: stop
    GameIcon("icon_income", 0xF0D6);  // a banknote
    GameIcon("icon_minus", 0xF068);
    // A soft rounded shadow that nine-slices under panels and buttons.
    // Eight passes over the picture, so only its top-left quarter is shaded.
    engine::AddDrawnSprite("shadow_soft", 128, 128, Vector4(48.0f), [](PixelCanvas& c) {
        c.DrawSymmetric(true, true, [](PixelCanvas& quarter) {
            for (int i = 0; i < 8; ++i) {
                // The outermost ring is painted once and anything 14 or more pixels inside up to
                // eight times, so the shadow deepens inwards. The radius shrinks with the inset,
                // 44 down to 30, and the rounding ends 44 pixels from the edge, within the
                // 48-pixel border that slicing leaves unstretched.
                const float inset = static_cast<float>(i) * 2.0f;
                quarter.FillRoundedRect({inset, inset, 128 - 2 * inset, 128 - 2 * inset}, 44 - inset, Color(0, 0, 0, 0.07f));
            }
        });
    });

    engine::AddDrawnSprite("map_page_meadow", kPageW, kPageH, Vector4(0.0f), Meadow);
    engine::AddDrawnSprite("map_page_farm", kPageW, kPageH, Vector4(0.0f), Farm);
    engine::AddDrawnSprite("map_page_forest", kPageW, kPageH, Vector4(0.0f), Forest);
    engine::AddDrawnSprite("map_page_canyon", kPageW, kPageH, Vector4(0.0f), Canyon);
    engine::AddDrawnSprite("map_page_snow", kPageW, kPageH, Vector4(0.0f), Snow);
    engine::AddDrawnSprite("map_page_stadium", kPageW, kPageH, Vector4(0.0f), Stadium);
    engine::AddDrawnSprite("map_fog", 64, 64, Vector4(0.0f), MapFog);
}
