// Pictures for UI images: RGBA8 pixel buffers drawn by code, registered under a name so templates can ask for
// "coin" or "btn_green" without holding the picture themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace engine {

struct Sprite {
    std::string name;
    int width = 0;
    int height = 0;
    // Row-major RGBA8, straight (not premultiplied) alpha, first row at the top.
    std::vector<uint8_t> pixels;
    // Nine-slice borders in pixels (left, bottom, right, top); zero for a picture that only stretches.
    Vector4 border{0.0f};

    Color PixelAt(int x, int y) const;
};

using SpritePtr = std::shared_ptr<const Sprite>;

// Process-wide, like the pictures it holds: generated once, shared by every scene. The renderer reads
// `version` to know when to upload again.
class SpriteRegistry {
public:
    static SpriteRegistry& Instance();

    // Replaces a sprite of the same name.
    void Register(SpritePtr sprite);
    // A sprite made by `make` the first time it is asked for (pictures drawn by code cost nothing until a
    // screen shows them). Replaces a sprite of the same name.
    void RegisterLazy(const std::string& name, std::function<SpritePtr()> make);
    // Null and an error in the log for an unknown name.
    SpritePtr Get(std::string_view name) const;
    SpritePtr TryGet(std::string_view name) const;
    bool Has(std::string_view name) const;
    std::vector<std::string> Names() const;
    uint64_t version() const { return m_version; }
    void Clear();

private:
    mutable std::map<std::string, SpritePtr, std::less<>> m_sprites;
    mutable std::map<std::string, std::function<SpritePtr()>, std::less<>> m_lazy;
    uint64_t m_version = 0;
};

// Shorthand for SpriteRegistry::Instance().Get(name).
SpritePtr GetSprite(std::string_view name);

}  // namespace engine
