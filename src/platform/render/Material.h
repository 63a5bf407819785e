// How a surface looks: a shader kind and named colour and float properties ("_Color", "_FromColor",
// "_ToColor", "_AnimStart", "_AnimLen", ...). Materials are shared by reference between renderers; a renderer
// that wants its own copy asks for an instance. Per-renderer overrides go in a MaterialPropertyBlock instead,
// which keeps the shared material (and the batching that comes with it).
//
// What the shaders read:
//   "_Color"                       tint multiplied with the vertex colours (white when missing)
//   "_FromColor", "_ToColor"       when both are set, the base colour runs from one to the other along uv v
//   "_AnimLen", "_AnimStart"       when _AnimLen > 0 the surface bobs up by "_AnimHeight" (default 0.1) once
//                                  every _AnimLen seconds, shifted by _AnimStart seconds
//   "_Emission"                    0..1, how much of the colour ignores the light (lit kinds only)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Texture.h"

namespace engine {

enum class ShaderKind {
    Lit,               // directional light and ambient, opaque
    Unlit,             // colour as it is, opaque
    Transparent,       // lit, alpha blended, drawn after the opaque scene from back to front
    TransparentUnlit,  // unlit, alpha blended, back to front
    Additive,          // unlit, added onto what is behind (glows), back to front
};

bool IsTransparent(ShaderKind kind);
bool IsLit(ShaderKind kind);
const char* ShaderKindName(ShaderKind kind);

namespace MaterialProperty {
inline constexpr const char* Color = "_Color";
inline constexpr const char* FromColor = "_FromColor";
inline constexpr const char* ToColor = "_ToColor";
inline constexpr const char* AnimStart = "_AnimStart";
inline constexpr const char* AnimLen = "_AnimLen";
inline constexpr const char* AnimHeight = "_AnimHeight";
inline constexpr const char* Emission = "_Emission";
}  // namespace MaterialProperty

// Named colours and floats; shared by materials and property blocks.
class PropertySet {
public:
    void SetColor(std::string_view name, const Color& value);
    void SetFloat(std::string_view name, float value);
    bool HasColor(std::string_view name) const { return FindColor(name) != nullptr; }
    bool HasFloat(std::string_view name) const { return FindFloat(name) != nullptr; }
    // The value, or `fallback` when the property is not set.
    Color GetColor(std::string_view name, const Color& fallback = Color::White()) const;
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    const Color* FindColor(std::string_view name) const;
    const float* FindFloat(std::string_view name) const;
    bool empty() const { return m_colors.empty() && m_floats.empty(); }
    void Clear();
    const std::vector<std::pair<std::string, Color>>& colors() const { return m_colors; }
    const std::vector<std::pair<std::string, float>>& floats() const { return m_floats; }
    friend bool operator==(const PropertySet& a, const PropertySet& b);

private:
    // A handful of properties per material: a flat list beats a map.
    std::vector<std::pair<std::string, Color>> m_colors;
    std::vector<std::pair<std::string, float>> m_floats;
};

class Material {
public:
    explicit Material(std::string name = "Material", ShaderKind shader = ShaderKind::Lit);

    std::string name;
    ShaderKind shader = ShaderKind::Lit;
    // Optional picture multiplied with the colour; uv from the mesh.
    TexturePtr mainTexture;
    // Draw both faces (ribbons seen from below, flags, cards).
    bool doubleSided = false;
    // Drawing order between materials: lower first. Within one queue opaque looks go from small objects to
    // large (what stands on the ground before the ground, so hidden pixels are skipped early) and
    // transparent objects from far to near.
    int renderQueue = kQueueGeometry;
    static constexpr int kQueueBackground = 1000;
    static constexpr int kQueueGeometry = 2000;
    static constexpr int kQueueTransparent = 3000;
    static constexpr int kQueueOverlay = 4000;

    void SetColor(std::string_view property, const Color& value);
    void SetFloat(std::string_view property, float value);
    Color GetColor(std::string_view property) const { return m_properties.GetColor(property); }
    float GetFloat(std::string_view property) const { return m_properties.GetFloat(property); }
    bool HasProperty(std::string_view property) const {
        return m_properties.HasColor(property) || m_properties.HasFloat(property);
    }
    // "_Color".
    Color color() const { return GetColor(MaterialProperty::Color); }
    void SetColor(const Color& value) { SetColor(MaterialProperty::Color, value); }

    const PropertySet& properties() const { return m_properties; }

    // A copy with its own properties ("Name (Instance)"), for a renderer that changes its look alone.
    std::shared_ptr<Material> Clone() const;

    // Unique for the life of the process; batches and sort keys use it.
    uint64_t id() const { return m_id; }

private:
    PropertySet m_properties;
    uint64_t m_id;
};

using MaterialPtr = std::shared_ptr<Material>;

// Per-renderer overrides of material properties (a crowd figure's phase and hair colour on a shared
// material). Properties it does not hold come from the material.
class MaterialPropertyBlock {
public:
    void SetColor(std::string_view name, const Color& value) { m_properties.SetColor(name, value); }
    void SetFloat(std::string_view name, float value) { m_properties.SetFloat(name, value); }
    Color GetColor(std::string_view name, const Color& fallback = Color::White()) const {
        return m_properties.GetColor(name, fallback);
    }
    float GetFloat(std::string_view name, float fallback = 0.0f) const { return m_properties.GetFloat(name, fallback); }
    bool HasColor(std::string_view name) const { return m_properties.HasColor(name); }
    bool HasFloat(std::string_view name) const { return m_properties.HasFloat(name); }
    bool isEmpty() const { return m_properties.empty(); }
    void Clear() { m_properties.Clear(); }
    const PropertySet& properties() const { return m_properties; }

private:
    PropertySet m_properties;
};

// A property as a renderer draws it: the block's value if it has one, else the material's, else `fallback`.
Color EffectiveColor(const Material& material, const MaterialPropertyBlock* block, std::string_view name,
                     const Color& fallback = Color::White());
float EffectiveFloat(const Material& material, const MaterialPropertyBlock* block, std::string_view name,
                     float fallback = 0.0f);

}  // namespace engine
