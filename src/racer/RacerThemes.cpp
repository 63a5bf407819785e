/*
 * Dresses racers in numbered themes. A library held per engine builds a material for each themed
 * part of every theme and files it under a name made from the part's pattern and the theme number.
 * The avatar's two setters turn patterns into names, fetch the whole set, and only then hand the
 * materials to the renderers. A theme with a missing material therefore leaves the racer's look
 * untouched.
 */
#include "racer/RacerThemes.h"

#include <initializer_list>
#include <utility>

#include "core/EngineLocal.h"
#include "platform/app/Log.h"
#include "platform/render/MeshRenderer.h"
#include "racer/AvatarScript.h"

namespace RacerThemes {

using engine::Color;

namespace {

// The theme table fills these fields by position, so adding or moving a colour means changing
// every row to match. The glow at the end also applies to the cap and the saddle, not just the
// silks.
struct ThemeColors {
    Color skin, silk, eye, hair, cap, boots, coat, horseEye, mane, saddle;
    // The player's silks glow a little so they read against the rivals even in shade.
    float silkGlow;
};

// Theme 0 dresses the player in gold; the rivals wear blue, red and green on darker horses.
const ThemeColors kThemes[kThemeCount] = {
    {Color(0.93f, 0.76f, 0.62f), Color(1.0f, 0.78f, 0.08f), Color(0.05f, 0.05f, 0.05f), Color(0.25f, 0.15f, 0.08f),
     Color(1.0f, 0.84f, 0.2f), Color(0.12f, 0.08f, 0.05f), Color(0.78f, 0.45f, 0.2f), Color(0.05f, 0.04f, 0.03f),
     Color(0.98f, 0.95f, 0.86f), Color(1.0f, 0.8f, 0.1f), 0.35f},
    {Color(0.88f, 0.7f, 0.56f), Color(0.15f, 0.35f, 0.85f), Color(0.05f, 0.05f, 0.05f), Color(0.1f, 0.08f, 0.06f),
     Color(0.92f, 0.92f, 0.95f), Color(0.08f, 0.08f, 0.1f), Color(0.38f, 0.25f, 0.16f), Color(0.05f, 0.04f, 0.03f),
     Color(0.12f, 0.09f, 0.07f), Color(0.12f, 0.28f, 0.7f), 0.0f},
    {Color(0.8f, 0.6f, 0.45f), Color(0.85f, 0.15f, 0.15f), Color(0.05f, 0.05f, 0.05f), Color(0.45f, 0.2f, 0.08f),
     Color(0.15f, 0.15f, 0.15f), Color(0.1f, 0.07f, 0.06f), Color(0.22f, 0.18f, 0.16f), Color(0.05f, 0.04f, 0.03f),
     Color(0.07f, 0.06f, 0.05f), Color(0.7f, 0.12f, 0.12f), 0.0f},
    {Color(0.62f, 0.45f, 0.33f), Color(0.15f, 0.65f, 0.3f), Color(0.05f, 0.05f, 0.05f), Color(0.08f, 0.06f, 0.05f),
     Color(0.95f, 0.95f, 0.95f), Color(0.1f, 0.1f, 0.1f), Color(0.86f, 0.84f, 0.8f), Color(0.05f, 0.04f, 0.03f),
     Color(0.7f, 0.68f, 0.66f), Color(0.1f, 0.5f, 0.22f), 0.0f},
};

// With a glow of 0 the emission property isn't set at all and keeps the material's default.
engine::MaterialPtr Make(const char* pattern, int theme, const Color& color, float glow = 0.0f) {
    auto m = std::make_shared<engine::Material>(MaterialName(pattern, theme), engine::ShaderKind::Lit);
    m->SetColor(color);
    if (glow > 0.0f) m->SetFloat(engine::MaterialProperty::Emission, glow);
    return m;
}

// Loads every named material first so a theme that is missing any of them changes nothing: a racer half
// in one theme and half without materials would be worse than keeping its old look.
bool LoadAll(const char* who, int theme, std::initializer_list<const char*> patterns, std::vector<engine::MaterialPtr>& out) {
    MaterialLibrary* library = MaterialLibrary::Current();
    // Without a library the call fails quietly; only a missing material is logged.
    if (!library) return false;
    out.clear();
    for (const char* pattern : patterns) {
        engine::MaterialPtr m = library->Load(MaterialName(pattern, theme));
        if (!m) {
            engine::Log::Error(std::string(who) + ": no theme " + std::to_string(theme) + ", the looks stay as they were");
            // The output may already hold the materials found before the missing one, so callers
            // must not use it after a false result.
            return false;
        }
        out.push_back(std::move(m));
    }
    return true;
}

// Skips a renderer the avatar doesn't have. It swaps the renderer's material instead of
// recolouring it, so other racers that share the old material keep their look.
void Put(const engine::Ref<engine::SkinnedMeshRenderer>& part, engine::MaterialPtr material) {
    if (part) part->SetSharedMaterial(std::move(material));
}

}  // namespace

// Replaces every "{0}" with the theme number and copies all other characters: "Coat_{0}" with
// theme 2 gives "Coat_2". Near the end of the pattern the comparison sees fewer than three
// characters and simply fails to match.
std::string MaterialName(std::string_view pattern, int theme) {
    const std::string number = std::to_string(theme);
    std::string out;
    out.reserve(pattern.size() + number.size());
    for (size_t i = 0; i < pattern.size();) {
        if (pattern.compare(i, 3, "{0}") == 0) {
            out += number;
            i += 3;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

std::vector<engine::MaterialPtr> BuildThemeMaterials(int theme) {
    // An unknown theme gives an empty list, so callers that loop over the result do nothing.
    if (theme < 0 || theme >= kThemeCount) return {};
    const ThemeColors& c = kThemes[theme];
    return {Make(kJockeyBody, theme, c.skin),
            Make(kJockeyCloths, theme, c.silk, c.silkGlow),
            Make(kJockeyEye, theme, c.eye),
            Make(kJockeyHair, theme, c.hair),
            Make(kJockeyHat, theme, c.cap, c.silkGlow),
            Make(kJockeyShoes, theme, c.boots),
            Make(kHorseBody, theme, c.coat),
            Make(kHorseEye, theme, c.horseEye),
            Make(kHorseHair, theme, c.mane),
            Make(kHorseSeat, theme, c.saddle, c.silkGlow)};
}

// Builds all themes up front, so a later theme change only looks materials up.
MaterialLibrary::MaterialLibrary() {
    for (int theme = 0; theme < kThemeCount; ++theme) {
        for (engine::MaterialPtr& m : BuildThemeMaterials(theme)) Register(std::move(m));
    }
}

// A null material is ignored. A name that is already taken gets the new material, while renderers
// holding the old one keep it alive and go on showing it.
void MaterialLibrary::Register(engine::MaterialPtr material) {
    if (!material) return;
    // Copied, not moved, because the stored material still needs its name.
    std::string name = material->name;
    m_materials[std::move(name)] = std::move(material);
}

bool MaterialLibrary::Has(std::string_view name) const { return m_materials.find(name) != m_materials.end(); }

engine::MaterialPtr MaterialLibrary::Find(std::string_view name) const {
    auto it = m_materials.find(name);
    return it == m_materials.end() ? nullptr : it->second;
}

// Find stays silent about a missing name, while Load reports it. Has and Find suit callers for
// whom absence is normal.
engine::MaterialPtr MaterialLibrary::Load(std::string_view name) const {
    engine::MaterialPtr m = Find(name);
    if (!m) engine::Log::Error("material not found: " + std::string(name));
    return m;
}

std::vector<std::string> MaterialLibrary::Names() const {
    std::vector<std::string> out;
    out.reserve(m_materials.size());
    for (const auto& entry : m_materials) out.push_back(entry.first);
    return out;
}

MaterialLibrary* MaterialLibrary::Current() { return engine::EngineLocal<MaterialLibrary>(); }

}  // namespace RacerThemes

void AvatarScript::SetJockeyTheme(int32_t index) {
    using namespace RacerThemes;
    std::vector<engine::MaterialPtr> m;
    // The materials come back in the order of this list, and the indices below rely on it. A
    // pattern inserted in the middle would put materials on the wrong parts.
    if (!LoadAll("SetJockeyTheme", index, {kJockeyBody, kJockeyCloths, kJockeyEye, kJockeyHair, kJockeyHat, kJockeyShoes}, m)) return;
    Put(smrJockeyBody, m[0]);
    Put(smrJockeyCloths, m[1]);
    Put(smrJockeyEye, m[2]);
    Put(smrJockeyHair, m[3]);
    Put(smrJockeyHat, m[4]);
    Put(smrJockeyShoes, m[5]);
}

void AvatarScript::SetHorseTheme(int32_t index) {
    using namespace RacerThemes;
    std::vector<engine::MaterialPtr> m;
    if (!LoadAll("SetHorseTheme", index, {kHorseBody, kHorseEye, kHorseHair, kHorseSeat}, m)) return;
    Put(smrHorseBody, m[0]);
    Put(smrHorseEye, m[1]);
    Put(smrHorseHair, m[2]);
    // The saddle and its cloth are separate renderers in this list, and both get the one seat
    // material.
    for (const auto& seat : smrHorseSeats) Put(seat, m[3]);
}
