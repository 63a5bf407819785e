#include "app/AppIcon.h"

#include <vector>

#include "platform/ui/GeneratedSprites.h"
#include "platform/ui/PixelCanvas.h"

namespace {

using engine::Color;
using engine::Hex;
using engine::PixelCanvas;
using engine::Vector2;

// The drawing is laid out on a 256-pixel square; `s` scales it to the picture's size.
constexpr float kLayout = 256.0f;

std::vector<Vector2> Scaled(std::vector<Vector2> points, float s) {
    for (Vector2& p : points) p *= s;
    return points;
}

// A horse's head in profile, facing left: muzzle, forehead, ear, crest and the neck down to the frame.
void HorseHead(PixelCanvas& c, float s, Vector2 offset, const Color& coat) {
    std::vector<Vector2> head = {{200, 236}, {124, 236}, {112, 176}, {74, 154}, {44, 146}, {30, 124},
                                 {40, 102}, {92, 62},   {116, 44},  {126, 16}, {142, 42}, {176, 66},
                                 {206, 126}, {218, 236}};
    for (Vector2& p : head) p += offset;
    c.FillPolygon(Scaled(head, s), coat);
}

}  // namespace

engine::RgbaImage DrawAppIcon(int size) {
    PixelCanvas c(size, size);
    const float s = static_cast<float>(c.width()) / kLayout;
    // The gold button face the game's own buttons wear, with its darker lip and light rim.
    c.FillRoundedRect({8 * s, 16 * s, 240 * s, 236 * s}, 52 * s, Hex("#B36B00"));
    c.FillRoundedRectGradient({8 * s, 8 * s, 240 * s, 232 * s}, 52 * s, Hex("#FFE066"), Hex("#F5A623"));
    c.StrokeRoundedRect({16 * s, 16 * s, 224 * s, 216 * s}, 46 * s, 4 * s, Color(1, 1, 1, 0.45f));
    // Speed lines trailing the galloping racer.
    for (int i = 0; i < 3; ++i) {
        const float y = 176.0f + static_cast<float>(i) * 20.0f;
        const float x = 34.0f + static_cast<float>(i % 2) * 16.0f;
        c.DrawLine(Vector2(x, y) * s, Vector2(x + 58, y) * s, 7 * s, Color(1, 1, 1, 0.7f));
    }

    // A soft shadow, the coat, then the mane along the crest, the bridle, the eye and the nostril.
    HorseHead(c, s, {6, 4}, Color(0, 0, 0, 0.25f));
    HorseHead(c, s, {0, 0}, Hex("#8B4A1C"));
    c.FillPolygon(Scaled({{126, 26}, {144, 44}, {180, 66}, {212, 128}, {222, 206}, {200, 140}, {170, 80}, {134, 50}}, s),
                  Hex("#3B1E0C"));
    c.DrawLine(Vector2(54, 104) * s, Vector2(66, 148) * s, 6 * s, Hex("#D93A2B"));
    c.DrawLine(Vector2(62, 128) * s, Vector2(122, 64) * s, 6 * s, Hex("#D93A2B"));
    c.FillCircle(Vector2(92, 86) * s, 7 * s, Hex("#1A0D05"));
    c.FillCircle(Vector2(94, 84) * s, 2.5f * s, Color(1, 1, 1, 0.9f));
    c.FillCircle(Vector2(42, 124) * s, 4.5f * s, Hex("#3B1E0C"));

    // The gold a good stop wins.
    c.FillCircle(Vector2(196, 196) * s, 30 * s, Hex("#B36B00"));
    c.FillCircleGradient(Vector2(196, 192) * s, 28 * s, Hex("#FFF3B0"), Hex("#F2B705"));
    c.StrokeCircle(Vector2(196, 192) * s, 19 * s, 3 * s, Hex("#C98A00"));

    engine::RgbaImage image;
    image.width = c.width();
    image.height = c.height();
    image.pixels = c.pixels();
    return image;
}

bool WriteAppIcon(const std::string& path, int size, std::string& error) {
    return engine::WritePng(path, DrawAppIcon(size), &error);
}
