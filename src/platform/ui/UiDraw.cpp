#include "platform/ui/UiDraw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/render/Material.h"
#include "platform/render/QuadBatch.h"
#include "platform/render/RenderWorld.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace engine {

namespace {

Vector2 ToScreen(const Matrix4& m, float x, float y) { return Vector2(m * Vector4(x, y, 0.0f, 1.0f)); }

// The screen-aligned bounds of a local rectangle.
Rect ScreenBounds(const Matrix4& m, const Rect& r) {
    const Vector2 c[4] = {ToScreen(m, r.x, r.y), ToScreen(m, r.x, r.y + r.height), ToScreen(m, r.x + r.width, r.y + r.height),
                          ToScreen(m, r.x + r.width, r.y)};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vector2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Sharing some area: a rectangle that only touches the clip's edge shows no pixel.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

float Luminance(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

Color Drain(const Color& c, float saturation) {
    const float grey = Luminance(c.r, c.g, c.b);
    return {grey + (c.r - grey) * saturation, grey + (c.g - grey) * saturation, grey + (c.b - grey) * saturation, c.a};
}

bool UsablePixels(const Sprite& s) {
    return s.width > 0 && s.height > 0 && s.pixels.size() >= static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4;
}

// The rectangle a picture of this shape takes inside `r` keeping its proportions, placed by the pivot as
// the spare room falls.
Rect FitAspect(const Rect& r, float pictureAspect, Vector2 pivot) {
    if (pictureAspect <= 0.0f || r.width <= 0.0f || r.height <= 0.0f) return r;
    Rect out = r;
    if (r.width / r.height > pictureAspect) {
        out.width = r.height * pictureAspect;
        out.x += (r.width - out.width) * pivot.x;
    } else {
        out.height = r.width / pictureAspect;
        out.y += (r.height - out.height) * pivot.y;
    }
    return out;
}

// A point on the unit square's edge in the direction `degrees` from its centre.
Vector2 SquareEdgePoint(float degrees) {
    const float a = degrees * Mathf::Deg2Rad;
    const Vector2 d(std::cos(a), std::sin(a));
    const float reach = 0.5f / std::max(std::fabs(d.x), std::fabs(d.y));
    return Vector2(0.5f) + d * reach;
}

// The shown part of a radial fill as triangles in [0, 1] units of the rectangle: a fan about the centre
// whose outer points walk the square's edge and turn at its corners, so each triangle stays on one edge
// and the fan covers exactly what Image::FillCovers accepts.
void RadialFan(const Image& image, std::vector<Vector2>& out) {
    static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
    const float start = kStart[std::clamp(image.fillOrigin, 0, 3)];
    const float direction = image.fillClockwise ? -1.0f : 1.0f;
    const float sweep = image.fill() * 360.0f;
    // Every origin sits mid-edge, so the corners come 45, 135, 225 and 315 degrees into the sweep.
    float steps[6];
    int n = 0;
    steps[n++] = 0.0f;
    for (float corner : {45.0f, 135.0f, 225.0f, 315.0f})
        if (corner < sweep) steps[n++] = corner;
    steps[n++] = sweep;
    out.clear();
    for (int i = 0; i + 1 < n; ++i) {
        out.push_back(Vector2(0.5f));
        out.push_back(SquareEdgePoint(start + direction * steps[i]));
        out.push_back(SquareEdgePoint(start + direction * steps[i + 1]));
    }
}

}  // namespace

int AnimatedTextRasterSize(float coveredPixels, float restPixels) {
    const int rest = std::max(1, static_cast<int>(std::lround(restPixels)));
    if (!(coveredPixels >= 1.0f)) return 1;
    const float r = static_cast<float>(rest);
    const float rung = std::log(kTextRasterRung);
    if (coveredPixels >= r) {
        // Half a pixel of slack, so a pulse peaking at exactly a fifth up stays on the rest size.
        if (coveredPixels <= r * kMaxTextMagnify + 0.5f) return rest;
        const float up = std::ceil(std::log(coveredPixels / r) / rung);
        return std::max(rest, static_cast<int>(std::lround(r * std::pow(kTextRasterRung, up))));
    }
    const float down = std::floor(std::log(r / coveredPixels) / rung);
    return std::max(1, static_cast<int>(std::lround(r / std::pow(kTextRasterRung, down))));
}

// ---- Drawing ----

int UiDrawer::Draw(const std::vector<UiDrawItem>& items, QuadBatch& batch) {
    int drawn = 0;
    for (const UiDrawItem& item : items)
        if (DrawItem(item, batch)) ++drawn;
    // Drained copies of sprites that are gone would otherwise pile up over a long session.
    for (auto it = m_drained.begin(); it != m_drained.end();)
        it = it->second.sprite.expired() ? m_drained.erase(it) : std::next(it);
    return drawn;
}

bool UiDrawer::DrawItem(const UiDrawItem& item, QuadBatch& batch) {
    const Graphic* g = item.graphic;
    if (!g) return false;
    Color color = item.color;
    float saturation = 1.0f;
    if (const Material* m = g->material.get()) {
        color = Multiply(color, m->GetColor(MaterialProperty::Color));
        if (m->HasProperty(kUiSaturationProperty)) saturation = Mathf::Clamp01(m->GetFloat(kUiSaturationProperty));
    }
    if (saturation < 1.0f) color = Drain(color, saturation);
    if (color.a <= 0.0f) return false;

    const Rect screen{0.0f, 0.0f, static_cast<float>(batch.screenWidth()), static_cast<float>(batch.screenHeight())};
    const Rect limit = item.clipped ? IntersectRects(item.clip, screen) : screen;
    if (limit.width <= 0.0f || limit.height <= 0.0f) return false;

    if (item.clipped) batch.PushClip(item.clip);
    bool drawn = false;
    if (const auto* text = dynamic_cast<const Text*>(g)) {
        drawn = DrawText(*text, item, color, limit, batch);
    } else if (const auto* image = dynamic_cast<const Image*>(g)) {
        drawn = DrawImage(*image, item, color, saturation, limit, batch);
    } else if (Overlaps(ScreenBounds(item.localToWorld, item.rect), limit)) {
        batch.AddRect(item.localToWorld, item.rect, color);
        drawn = true;
    }
    if (item.clipped) batch.PopClip();
    return drawn;
}

bool UiDrawer::DrawImage(const Image& image, const UiDrawItem& item, const Color& color, float saturation, const Rect& limit,
                         QuadBatch& batch) {
    const Matrix4& m = item.localToWorld;
    const SpritePtr& sprite = image.sprite;
    const bool picture = sprite && UsablePixels(*sprite);
    Rect r = item.rect;
    if (image.preserveAspect && picture && image.type != ImageType::Sliced) {
        const RectTransform* rt = image.rectTransform();
        r = FitAspect(r, static_cast<float>(sprite->width) / static_cast<float>(sprite->height),
                      rt ? rt->pivot() : Vector2(0.5f));
    }
    if (r.width <= 0.0f || r.height <= 0.0f || !Overlaps(ScreenBounds(m, r), limit)) return false;
    const TextureView tex = picture ? TextureFor(sprite, saturation) : TextureView{};

    if (image.type == ImageType::Filled) {
        const float f = image.fill();
        if (f <= 0.0f) return false;
        if (image.fillMethod != FillMethod::Radial360 || f >= 1.0f) {
            const Rect uv = image.FilledUvRect();
            batch.AddRect(m, {r.x + uv.x * r.width, r.y + uv.y * r.height, uv.width * r.width, uv.height * r.height}, color,
                          tex, uv);
            return true;
        }
        std::vector<Vector2> fan;
        RadialFan(image, fan);
        std::vector<Vector2> positions(fan.size());
        for (size_t i = 0; i < fan.size(); ++i) positions[i] = ToScreen(m, r.x + fan[i].x * r.width, r.y + fan[i].y * r.height);
        batch.AddTriangles(positions, fan, color, tex);
        return true;
    }

    const Vector4 border = picture ? sprite->border : Vector4(0.0f);
    if (image.type != ImageType::Sliced || (border.x <= 0 && border.y <= 0 && border.z <= 0 && border.w <= 0)) {
        batch.AddRect(m, r, color, tex);
        return true;
    }
    // Nine-slice: corners keep their size (sprite pixels are canvas units), edges stretch one way, the
    // middle both. A rectangle narrower than both borders shrinks them alike.
    const float w = static_cast<float>(sprite->width), h = static_cast<float>(sprite->height);
    float left = border.x, bottom = border.y, right = border.z, top = border.w;
    if (left + right > r.width) {
        const float k = r.width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > r.height) {
        const float k = r.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float xs[4] = {r.x, r.x + left, r.x + r.width - right, r.x + r.width};
    const float ys[4] = {r.y, r.y + bottom, r.y + r.height - top, r.y + r.height};
    const float us[4] = {0.0f, border.x / w, 1.0f - border.z / w, 1.0f};
    const float vs[4] = {0.0f, border.y / h, 1.0f - border.w / h, 1.0f};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const Rect cell{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            if (cell.width <= 0.0f || cell.height <= 0.0f) continue;
            batch.AddRect(m, cell, color, tex, {us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]});
        }
    return true;
}

bool UiDrawer::DrawText(const Text& text, const UiDrawItem& item, const Color& color, const Rect& limit, QuadBatch& batch) {
    if (text.text.empty() || text.fontSize <= 0) return false;
    const TextLayout layout = text.Layout();
    FontLibrary& fonts = FontLibrary::Instance();
    const float size = static_cast<float>(text.fontSize);
    // Letters hang from the line's top by the font's own line height, whatever the spacing between lines.
    const float glyphBox = std::max(layout.lineHeight, fonts.LineHeight(text.fontStyle, text.fontSize));
    const Matrix4& m = item.localToWorld;
    // Upright and evenly scaled (nearly every text): letters are drawn at whole screen pixels from the
    // atlas one to one, which keeps them sharp. Turned or squeezed texts go through their matrix.
    const float scale = m[1][1];
    const bool upright = scale > 1e-6f && std::fabs(m[0][0] - scale) < 1e-4f * scale && std::fabs(m[0][1]) < 1e-6f &&
                         std::fabs(m[1][0]) < 1e-6f;
    const float pixelSize = std::round(size * scale);
    // Under a scale tween: letters from a rung near the size they cover, drawn scaled to it.
    const bool animated = item.animatedScale > 1e-6f && item.animatedScale != 1.0f;
    const float covered = size * glm::length(Vector3(m[1]));
    const int raster = animated ? AnimatedTextRasterSize(covered, covered / item.animatedScale) : 0;
    bool drawn = false;
    std::string letter;
    for (const TextLine& line : layout.lines) {
        if (line.text.empty()) continue;
        const Rect box{line.topLeft.x, line.topLeft.y - glyphBox, std::max(line.width, 1.0f), glyphBox};
        if (!Overlaps(ScreenBounds(m, box), limit)) continue;
        // Each letter goes where the font measures it at the text's size, so a line drawn at a scaled
        // size still ends where layout and alignment expect it.
        float pen = 0.0f;
        for (char32_t cp : DecodeUtf8(line.text)) {
            if (cp != ' ') {
                letter.clear();
                AppendUtf8(letter, cp);
                const Vector2 local(line.topLeft.x + pen, line.topLeft.y);
                if (upright && pixelSize >= 1.0f) {
                    const Vector2 at = ToScreen(m, local.x, local.y);
                    const Vector2 snapped(std::round(at.x), std::round(at.y));
                    if (animated)
                        batch.AddText({letter, snapped, covered, text.fontStyle, color, Matrix4(1.0f), raster});
                    else
                        batch.AddText({letter, snapped, pixelSize, text.fontStyle, color});
                } else {
                    batch.AddText({letter, local, size, text.fontStyle, color, m, raster});
                }
            }
            pen += fonts.Advance(text.fontStyle, text.fontSize, cp);
        }
        drawn = true;
    }
    return drawn;
}

TextureView UiDrawer::TextureFor(const std::shared_ptr<const Sprite>& sprite, float saturation) {
    TextureView v;
    if (saturation >= 1.0f) {
        // Sprites never change once made (a new picture is a new sprite), so one version serves.
        v.owner = sprite;
        v.pixels = sprite->pixels.data();
        v.width = sprite->width;
        v.height = sprite->height;
        v.version = 1;
        return v;
    }
    const auto key = std::make_pair(sprite.get(), static_cast<int>(std::lround(saturation * 100.0f)));
    DrainedSprite& d = m_drained[key];
    if (!d.picture || d.sprite.expired() || d.sprite.lock() != sprite) {
        const float s = static_cast<float>(key.second) / 100.0f;
        auto copy = std::make_shared<Texture2D>(sprite->width, sprite->height, sprite->name + " (grey)");
        for (size_t i = 0; i + 3 < copy->pixels.size(); i += 4) {
            const Color c = Drain(Color(sprite->pixels[i] / 255.0f, sprite->pixels[i + 1] / 255.0f,
                                        sprite->pixels[i + 2] / 255.0f, 1.0f),
                                  s);
            copy->pixels[i] = static_cast<uint8_t>(std::lround(Mathf::Clamp01(c.r) * 255.0f));
            copy->pixels[i + 1] = static_cast<uint8_t>(std::lround(Mathf::Clamp01(c.g) * 255.0f));
            copy->pixels[i + 2] = static_cast<uint8_t>(std::lround(Mathf::Clamp01(c.b) * 255.0f));
            copy->pixels[i + 3] = sprite->pixels[i + 3];
        }
        copy->MarkChanged();
        d.sprite = sprite;
        d.picture = std::move(copy);
    }
    return TextureView::Of(d.picture);
}

// ---- The overlay ----

UiDrawing& UiDrawing::Install(Engine& engine) {
    if (UiDrawing* d = engine.GetService<UiDrawing>()) return *d;
    return *engine.SetService(std::make_shared<UiDrawing>(engine));
}

UiDrawing* UiDrawing::Find(Engine& engine) { return engine.GetService<UiDrawing>(); }

UiDrawing::UiDrawing(Engine& engine) : m_engine(engine) {
    // The render world is made first when missing, so it is the older service and outlives this one
    // (services go newest first): the overlay can always be taken off again.
    RenderWorld* world = engine.GetService<RenderWorld>();
    if (!world) world = engine.SetService(std::make_shared<RenderWorld>(engine));
    m_world = world;
    m_overlay = world->AddOverlay(kUiOverlayOrder, [this](QuadBatch& batch) { DrawFrame(batch); });
}

UiDrawing::~UiDrawing() {
    if (m_world) m_world->RemoveOverlay(m_overlay);
}

void UiDrawing::DrawFrame(QuadBatch& batch) {
    m_itemsDrawn = 0;
    UiSystem* ui = m_engine.GetService<UiSystem>();
    if (!ui) return;
    ui->CollectDrawList(m_items);
    m_itemsDrawn = m_drawer.Draw(m_items, batch);
}

}  // namespace engine
