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
    engine::AddDrawnSprite(name, 128, 128, Vector4(44, 52, 44, 40), [&](PixelCanvas& c) {
        c.FillRoundedRect({4, 12, 120, 112}, 36, Hex(lip));
        c.FillRoundedRectGradient({4, 4, 120, 108}, 36, Hex(light), Hex(dark));
        c.StrokeRoundedRect({8, 8, 112, 100}, 32, 3, Color(1, 1, 1, 0.35f));
    });
}

void Cup(const std::string& name, const char* light, const char* dark) {
    engine::AddDrawnSprite(name, 128, 128, Vector4(0.0f), [&](PixelCanvas& c) {
        c.FillRadialGlow({64, 64}, 64, Color(1, 1, 1, 0.35f));
        // Shadow first, then the cup in its metal, then a highlight for the shine.
        c.DrawIcon(0xF091, {66, 68}, 104, Color(0, 0, 0, 0.35f));
        c.DrawIcon(0xF091, {64, 64}, 104, Hex(dark));
        c.DrawIcon(0xF091, {63, 61}, 96, Hex(light));
    });
}

// A white glyph of the icon font, tinted where it is used.
void GameIcon(const std::string& name, char32_t glyph) {
    engine::AddDrawnSprite(name, 128, 128, Vector4(0.0f), [&](PixelCanvas& c) {
        c.DrawIcon(glyph, {64, 64}, 112, Color::White());
    });
}

}  // namespace

void RegisterGameSprites() {
    engine::RegisterGeneratedSprites();
    static bool done = false;
    // The registry is emptied between tests; a fresh one needs the pictures again.
    if (done && engine::SpriteRegistry::Instance().Has("coin")) return;
    done = true;

    ButtonFace("btn_green", "#7BE05A", "#3FB33A", "#2A7D27");
    ButtonFace("btn_yellow", "#FFE066", "#F7B500", "#B37F00");
    ButtonFace("btn_blue", "#6EC6FF", "#2D8CF0", "#1B5DA8");
    ButtonFace("btn_red", "#FF8A80", "#E53935", "#9E2420");
    ButtonFace("btn_grey", "#D5D9DE", "#A3AAB3", "#737A82");

    engine::AddDrawnSprite("coin", 128, 128, Vector4(0.0f), [&](PixelCanvas& c) {
        c.FillCircle({64, 68}, 58, Hex("#B8860B"));
        c.FillCircleGradient({64, 62}, 58, Hex("#FFE680"), Hex("#F2B01E"));
        c.StrokeCircle({64, 62}, 46, 5, Hex("#D99A0B"));
        c.DrawIcon(0xF005, {64, 62}, 52, Hex("#E39B0B"));
    });
    Cup("cup_1", "#FFD54A", "#B8860B");
    Cup("cup_2", "#E6EBF0", "#8C98A4");
    Cup("cup_3", "#F0A868", "#9A5B2A");
    engine::AddDrawnSprite("lock", 128, 128, Vector4(0.0f), [&](PixelCanvas& c) {
        c.DrawIcon(0xF023, {66, 67}, 100, Color(0, 0, 0, 0.35f));
        c.DrawIcon(0xF023, {64, 64}, 100, Hex("#F4F6F8"));
    });
    engine::AddDrawnSprite("hand", 128, 128, Vector4(0.0f), [&](PixelCanvas& c) {
        c.DrawIcon(0xF25A, {64, 64}, 116, Hex("#2B2B2B"));  // outline look: a dark glyph under a light one
        c.DrawIcon(0xF0A6, {64, 64}, 104, Color::White());
    });
    GameIcon("icon_speed", 0xF0E7);   // a bolt
    GameIcon("icon_brake", 0xF256);   // a raised open hand: stop
    GameIcon("icon_income", 0xF0D6);  // a banknote
    GameIcon("icon_minus", 0xF068);
    // A soft rounded shadow that nine-slices under panels and buttons.
    engine::AddDrawnSprite("shadow_soft", 128, 128, Vector4(48.0f), [&](PixelCanvas& c) {
        for (int i = 0; i < 8; ++i) {
            const float inset = static_cast<float>(i) * 2.0f;
            c.FillRoundedRect({inset, inset, 128 - 2 * inset, 128 - 2 * inset}, 44 - inset, Color(0, 0, 0, 0.07f));
        }
    });
}
