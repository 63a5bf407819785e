/*
 * Keeps pictures under names in two maps: finished sprites, and makers that have not run yet.
 * Register and RegisterLazy each clear the name from the other map, so a name sits in one map at
 * most. TryGet moves a name from the makers to the sprites on first use, which is why the maps
 * change inside const methods.
 */
#include "platform/ui/Sprite.h"

#include <algorithm>

#include "platform/app/Log.h"

namespace engine {

Color Sprite::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || pixels.size() < static_cast<size_t>(width * height * 4)) return Color::Clear();
    // In a picture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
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
    m_lazy.erase(sprite->name);
    // std::move only casts here, so the name is still readable while the key is looked up.
    m_sprites[sprite->name] = std::move(sprite);
    ++m_version;
}

void SpriteRegistry::RegisterLazy(const std::string& name, std::function<SpritePtr()> make) {
    if (name.empty() || !make) {
        Log::Error("SpriteRegistry: a sprite needs a name and a way to make it");
        return;
    }
    m_sprites.erase(name);
    m_lazy[name] = std::move(make);
    ++m_version;
}

SpritePtr SpriteRegistry::TryGet(std::string_view name) const {
    if (auto it = m_sprites.find(name); it != m_sprites.end()) return it->second;
    auto lazy = m_lazy.find(name);
    if (lazy == m_lazy.end()) return nullptr;
    // Made once; the maker goes with the first use.
    const std::function<SpritePtr()> make = std::move(lazy->second);
    // Erased before the maker runs: a maker that asks for its own name gets null instead of
    // recursing. If it returns null, the name is gone.
    m_lazy.erase(lazy);
    SpritePtr made = make();
    if (!made) return nullptr;
    return m_sprites[std::string(name)] = std::move(made);
}

SpritePtr SpriteRegistry::Get(std::string_view name) const {
    SpritePtr s = TryGet(name);
    if (!s) Log::Error("Sprite not found: " + std::string(name));
    return s;
}

bool SpriteRegistry::Has(std::string_view name) const {
    return m_sprites.find(name) != m_sprites.end() || m_lazy.find(name) != m_lazy.end();
}

std::vector<std::string> SpriteRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [name, s] : m_sprites) out.push_back(name);
    for (auto& [name, make] : m_lazy) out.push_back(name);
    // Each map is sorted by itself, but the joined list is not.
    std::sort(out.begin(), out.end());
    return out;
}

void SpriteRegistry::Clear() {
    m_sprites.clear();
    m_lazy.clear();
    ++m_version;
}

SpritePtr GetSprite(std::string_view name) { return SpriteRegistry::Instance().Get(name); }

}  // namespace engine
