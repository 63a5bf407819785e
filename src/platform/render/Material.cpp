/*
 * Stores material properties as flat name and value lists and resolves what a renderer draws.
 * Materials and property blocks both forward to a PropertySet, whose setters overwrite an existing
 * name and append a new one, so a name occurs once per list. EffectiveColor and EffectiveFloat
 * look in the block first, then the material, then use the fallback.
 */
#include "platform/render/Material.h"

#include <atomic>

namespace engine {

namespace {
// Counts from 1, and the atomic increment keeps ids distinct when materials are made on several
// threads.
std::atomic<uint64_t> g_nextMaterialId{1};

// Linear search returning a pointer into the list, or null. Adding a property can move the
// elements, so do not keep the pointer across a Set call.
template <class T>
T* FindIn(std::vector<std::pair<std::string, T>>& list, std::string_view name) {
    for (auto& [key, value] : list)
        if (key == name) return &value;
    return nullptr;
}
template <class T>
const T* FindIn(const std::vector<std::pair<std::string, T>>& list, std::string_view name) {
    for (const auto& [key, value] : list)
        if (key == name) return &value;
    return nullptr;
}
}  // namespace

bool IsTransparent(ShaderKind kind) {
    return kind == ShaderKind::Transparent || kind == ShaderKind::TransparentUnlit || kind == ShaderKind::Additive;
}

bool IsLit(ShaderKind kind) { return kind == ShaderKind::Lit || kind == ShaderKind::Transparent; }

const char* ShaderKindName(ShaderKind kind) {
    switch (kind) {
        case ShaderKind::Lit: return "Lit";
        case ShaderKind::Unlit: return "Unlit";
        case ShaderKind::Transparent: return "Transparent";
        case ShaderKind::TransparentUnlit: return "TransparentUnlit";
        case ShaderKind::Additive: return "Additive";
    }
    return "?";
}

void PropertySet::SetColor(std::string_view name, const Color& value) {
    if (Color* c = FindIn(m_colors, name))
        *c = value;
    else
        m_colors.emplace_back(std::string(name), value);
}

void PropertySet::SetFloat(std::string_view name, float value) {
    if (float* f = FindIn(m_floats, name))
        *f = value;
    else
        m_floats.emplace_back(std::string(name), value);
}

const Color* PropertySet::FindColor(std::string_view name) const { return FindIn(m_colors, name); }
const float* PropertySet::FindFloat(std::string_view name) const { return FindIn(m_floats, name); }

Color PropertySet::GetColor(std::string_view name, const Color& fallback) const {
    const Color* c = FindColor(name);
    return c ? *c : fallback;
}

float PropertySet::GetFloat(std::string_view name, float fallback) const {
    const float* f = FindFloat(name);
    return f ? *f : fallback;
}

void PropertySet::Clear() {
    m_colors.clear();
    m_floats.clear();
}

// Order does not matter: sets filled as A, B and B, A are equal. Since names are unique and the
// counts match, finding each of a's entries in b is enough. A NaN float makes a set unequal even
// to itself.
bool operator==(const PropertySet& a, const PropertySet& b) {
    if (a.m_colors.size() != b.m_colors.size() || a.m_floats.size() != b.m_floats.size()) return false;
    for (const auto& [name, value] : a.m_colors) {
        const Color* other = b.FindColor(name);
        if (!other || !(*other == value)) return false;
    }
    for (const auto& [name, value] : a.m_floats) {
        const float* other = b.FindFloat(name);
        if (!other || *other != value) return false;
    }
    return true;
}

Material::Material(std::string n, ShaderKind kind) : name(std::move(n)), shader(kind), m_id(g_nextMaterialId.fetch_add(1)) {}

void Material::SetColor(std::string_view property, const Color& value) { m_properties.SetColor(property, value); }
void Material::SetFloat(std::string_view property, float value) { m_properties.SetFloat(property, value); }

// The constructor gives the copy a fresh id, so it does not pass for the original in batching. The
// texture is shared, while the properties are copied and can change independently. A field added
// to Material has to be copied here too.
std::shared_ptr<Material> Material::Clone() const {
    auto copy = std::make_shared<Material>(name + " (Instance)", shader);
    copy->mainTexture = mainTexture;
    copy->doubleSided = doubleSided;
    copy->renderQueue = renderQueue;
    copy->m_properties = m_properties;
    return copy;
}

// The block may be null. FindColor is used on it rather than GetColor because a fallback there
// would hide the material's own value.
Color EffectiveColor(const Material& material, const MaterialPropertyBlock* block, std::string_view name,
                     const Color& fallback) {
    if (block)
        if (const Color* c = block->properties().FindColor(name)) return *c;
    return material.properties().GetColor(name, fallback);
}

float EffectiveFloat(const Material& material, const MaterialPropertyBlock* block, std::string_view name,
                     float fallback) {
    if (block)
        if (const float* f = block->properties().FindFloat(name)) return *f;
    return material.properties().GetFloat(name, fallback);
}

}  // namespace engine
