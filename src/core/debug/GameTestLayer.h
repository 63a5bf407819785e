// The game's debug menu groups and the test-mode values they change. The groups reach the race, the stage
// map and the start page through hooks that those screens fill in while they exist (they sit in layers
// above this one); an empty hook is skipped, so a button pressed while its screen is absent only changes
// what it stores.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Text;
}  // namespace engine

class GameTestLayer {
public:
    static constexpr const char* kHideTestButtonKey = "hideTestButtonInStartPage";
    static constexpr const char* kLoadPlayerNewKey = "LoadPlayerNew";

    // One row of the remote tuning table as the "AI Speed" dump prints it.
    struct AiSpeedRow {
        int level = 0;
        int minSpeed = 0;
        int maxSpeed = 0;
    };

    struct Hooks {
        std::function<void(bool show)> ShowStartPageTestAreaAction;  // set while the start page exists
        std::function<void()> OpenStageMapAction;
        std::function<int()> CurrentStageIndexFunc;
        std::function<void(int stageIndex)> SelectStageAction;  // the race controller's stage selection
        std::function<void()> ResetRaceAction;
        std::function<std::vector<AiSpeedRow>()> AiSpeedRowsFunc;
    };

    // Registers the debug groups in the menu model and reads the stored start-page flag. Called once by the
    // game-state initialisation.
    static void Init();

    // Whether the start page's test area and the stage map's test labels are hidden.
    static bool& hideTestButtonInStartPage();
    static Hooks& hooks();

    // Whether test buttons and labels show: test mode is on and the menu has not hidden them.
    static bool TestButtonsShown();
    // A screen's test label (the stage map's stage names): `group` shows `text` in `label` while test
    // buttons show, and is hidden otherwise. Either may be null.
    static void ShowTestLabel(engine::GameObject* group, engine::Text* label, const std::string& text);

    // The "AI Speed" text: one "{level} : {min} - {max}\n" line per row.
    static std::string FormatAiSpeedTable(const std::vector<AiSpeedRow>& rows);
};
