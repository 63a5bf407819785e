// The racers' colour themes: one set of named materials per theme number ("Jockey_body 0", "Horse_seat 3",
// ...), kept per engine, and the names of the body parts' materials for a theme.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Material.h"

namespace RacerThemes {

// The body-part material names; {0} stands for the theme number.
inline constexpr const char* kJockeyBody = "Jockey_body {0}";
inline constexpr const char* kJockeyCloths = "Jockey_cloths {0}";
inline constexpr const char* kJockeyEye = "Jockey_eye {0}";
inline constexpr const char* kJockeyHair = "Jockey_hair {0}";
inline constexpr const char* kJockeyHat = "Jockey_hat {0}";
inline constexpr const char* kJockeyShoes = "Jockey_shoes {0}";
inline constexpr const char* kHorseBody = "Horse_body {0}";
inline constexpr const char* kHorseEye = "Horse_eye {0}";
inline constexpr const char* kHorseHair = "Horse_hair {0}";
inline constexpr const char* kHorseSeat = "Horse_seat {0}";

// Theme 0 is the player's; the roster draws the rivals' numbers from the others.
inline constexpr int kPlayerTheme = 0;
inline constexpr int kThemeCount = 4;

// The pattern with every "{0}" replaced by the theme number in decimal.
std::string MaterialName(std::string_view pattern, int theme);

// Named materials for the current engine. Registering a name again replaces its material.
class MaterialLibrary {
public:
    // The library holds the theme materials from the start.
    MaterialLibrary();

    void Register(engine::MaterialPtr material);
    bool Has(std::string_view name) const;
    // Null when the name is unknown, without a log.
    engine::MaterialPtr Find(std::string_view name) const;
    // Null and an error log when the name is unknown, like every missing resource.
    engine::MaterialPtr Load(std::string_view name) const;
    std::vector<std::string> Names() const;

    // The current engine's library, made on first use. Null when no engine runs.
    static MaterialLibrary* Current();

private:
    std::map<std::string, engine::MaterialPtr, std::less<>> m_materials;
};

// The ten materials of a theme, built from its colours.
std::vector<engine::MaterialPtr> BuildThemeMaterials(int theme);

}  // namespace RacerThemes
