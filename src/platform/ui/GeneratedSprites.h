// The game's pictures, drawn by code and registered by name (see the table in GeneratedSprites.cpp):
//   shapes   "white", "circle", "ring", "rounded", "rounded_outline", "panel", "panel_dark", "bar_bg",
//            "bar_fill", "glow", "gradient_v", "triangle_down", "tip_bg", "mask_round"
//   buttons  "btn_green", "btn_yellow", "btn_blue", "btn_red", "btn_grey", "btn_round"
//   things   "coin", "cup_1", "cup_2", "cup_3", "lock", "hand"
//   icons    "icon_gear", "icon_map", "icon_home", "icon_sound_on", "icon_sound_off", "icon_vibrate_on",
//            "icon_vibrate_off", "icon_trophy", "icon_star", "icon_play", "icon_video", "icon_close",
//            "icon_check", "icon_lock", "icon_arrow_up", "icon_arrow_left", "icon_arrow_right",
//            "icon_flag", "icon_refresh", "icon_thumbs_up", "icon_shield"
// Icons come from the icon font; without it they are left blank (and a warning is logged once).
#pragma once

namespace engine {

// Draws and registers every picture above; later calls do nothing. Needs no window.
void RegisterGeneratedSprites();

}  // namespace engine
