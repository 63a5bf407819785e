// The debug menu's templates: the window "DebugLayer2", the group "layer2_ChildPrefabs" with its row
// "layer2_ButtonRow", and the button "layer2_ItemButton".
#pragma once

namespace engine {
class ResourceStore;
}

namespace DebugMenuTemplates {

inline constexpr const char* kButtonRowPath = "layer2_ButtonRow";
// Above the race's screens and popups, below the ads' overlays and the FPS overlay.
inline constexpr int kMenuSortingOrder = 20000;

void Register(engine::ResourceStore& store);

}  // namespace DebugMenuTemplates
