// The templates of the race's play and result screens and of the stage popups, registered under their
// resource paths: "UI/UI_PlayPage", "UI/UI_TipNewStage", "UI/UI_ResultPage", "UI/UIGoldBar" (with the coin
// flight "UI/UI_FlyCoin"), "UI/UI_UnlockedPopup", the stage map
// "UI/StageSelectPopup" with its pages and "UI/guide_hand", and the debug list "UI/StageSelectPopup_Test".
#pragma once

namespace engine {
class ResourceStore;
}

// Registers the game's pictures too, which the templates are drawn with.
void RegisterPlayAndResultPrefabs(engine::ResourceStore& store);
