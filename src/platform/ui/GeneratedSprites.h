// The engine's generic pictures, drawn by code and registered by name (see the table in GeneratedSprites.cpp):
//   shapes   "white", "circle", "ring", "rounded", "rounded_outline", "panel", "panel_dark", "bar_bg",
//            "bar_fill", "glow", "gradient_v", "triangle_down", "tip_bg", "mask_round"
//   buttons  "btn_plain" (a white raised face to tint), "btn_round"
//   icons    "icon_gear", "icon_map", "icon_home", "icon_sound_on", "icon_sound_off", "icon_vibrate_on",
//            "icon_vibrate_off", "icon_trophy", "icon_star", "icon_play", "icon_video", "icon_close",
//            "icon_check", "icon_lock", "icon_arrow_up", "icon_arrow_left", "icon_arrow_right",
//            "icon_flag", "icon_refresh", "icon_thumbs_up", "icon_shield"
// Icons come from the icon font; without it they are left blank (and a warning is logged once).
// A game draws its own pictures with AddDrawnSprite.
#pragma once
#include <functional>
#include <string>

#include "platform/math/Math.h"

namespace engine {

class PixelCanvas;

// Registers every picture above, each drawn the first time it is asked for; later calls do nothing. Needs
// no window.
void RegisterGeneratedSprites();

// Registers sprite `name` with nine-slice `border` (pixels), drawn by `draw` on a w x h canvas the first time
// it is asked for: start-up draws none of a game's pictures, and a screen pays only for those it shows. `draw`
// is kept until then, so it must hold copies of what it uses.
void AddDrawnSprite(const std::string& name, int w, int h, Vector4 border, std::function<void(PixelCanvas&)> draw);

// "#RRGGBB" or "#RRGGBBAA" as a colour; white for text that does not parse.
Color Hex(const char* text);

}  // namespace engine
