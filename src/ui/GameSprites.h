// The game's own pictures, drawn by code and registered by name next to the engine's generic shapes:
//   buttons  "btn_green", "btn_yellow", "btn_blue", "btn_red", "btn_grey"
//   things   "coin", "cup_1", "cup_2", "cup_3", "lock", "hand", "shadow_soft"
//   icons    "icon_speed", "icon_brake", "icon_income", "icon_minus" (white, to tint)
//   map      "map_page_meadow", "map_page_farm", "map_page_forest", "map_page_canyon", "map_page_snow",
//            "map_page_stadium" (one scene a track family), "map_fog" (the frost over a page not reached)
#pragma once

// Registers the engine's generic pictures (if not yet) and every picture above; later calls do nothing.
void RegisterGameSprites();
