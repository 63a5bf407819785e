// The game's debug menu groups and the test-mode values they change. The groups reach the race, the stage
// map and the start page through hooks that those screens fill in while they exist (they sit in layers
// above this one); an empty hook is skipped, so a button pressed while its screen is absent only changes
// what it stores.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

    // The "AI Speed" text: one "{level} : {min} - {max}\n" line per row.
    static std::string FormatAiSpeedTable(const std::vector<AiSpeedRow>& rows);
};
