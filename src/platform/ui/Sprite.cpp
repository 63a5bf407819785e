#include "platform/ui/Sprite.h"

#include "platform/app/Log.h"

namespace engine {

Color Sprite::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || pixels.size() < static_cast<size_t>(width * height * 4)) return Color::Clear();
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f};
}

SpriteRegistry& SpriteRegistry::Instance() {
    static SpriteRegistry registry;
    return registry;
}

void SpriteRegistry::Register(SpritePtr sprite) {
    if (!sprite || sprite->name.empty()) {
        Log::Error("SpriteRegistry: a sprite needs a name");
        return;
    }
    m_sprites[sprite->name] = std::move(sprite);
    ++m_version;
}

SpritePtr SpriteRegistry::TryGet(std::string_view name) const {
    auto it = m_sprites.find(name);
    return it == m_sprites.end() ? nullptr : it->second;
}

SpritePtr SpriteRegistry::Get(std::string_view name) const {
    SpritePtr s = TryGet(name);
    if (!s) Log::Error("Sprite not found: " + std::string(name));
    return s;
}

bool SpriteRegistry::Has(std::string_view name) const { return m_sprites.find(name) != m_sprites.end(); }

std::vector<std::string> SpriteRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [name, s] : m_sprites) out.push_back(name);
    return out;
}

void SpriteRegistry::Clear() {
    m_sprites.clear();
    ++m_version;
}

SpritePtr GetSprite(std::string_view name) { return SpriteRegistry::Instance().Get(name); }

}  // namespace engine
