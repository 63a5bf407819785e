/*
 * Builds the debug menu's groups and keeps, per running engine, the start-page flag and the hooks
 * that the menu's buttons call. Init registers the groups and then loads the stored flag. The
 * callbacks look up their hooks at the moment of the press, so screens may fill or clear them long
 * after Init. The same flag, combined with test mode, decides whether screens show their test
 * labels.
 */
#include "core/debug/GameTestLayer.h"

#include <algorithm>

#include "core/EngineLocal.h"
#include "core/debug/DebugLayer2.h"
#include "core/debug/GameSettingDebugData.h"
#include "core/debug/ShowFPS.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"

namespace {

struct TestLayerState {
    bool hideTestButtonInStartPage = false;
    GameTestLayer::Hooks hooks;
};

TestLayerState& TestLayer() {
    engine::Engine::Current();  // aborts with a clear message when no engine runs
    // The pointer is dereferenced directly, which relies on the engine check above having run
    // first.
    return *engine::EngineLocal<TestLayerState>();
}

// Needs both hooks, one to read the index and one to select. The result is held at 1 or above, so
// stepping back from stage 1 selects stage 1 again; no upper limit is applied here.
void StepStage(int delta) {
    const GameTestLayer::Hooks& h = GameTestLayer::hooks();
    if (!h.CurrentStageIndexFunc || !h.SelectStageAction) return;
    h.SelectStageAction(std::max(1, h.CurrentStageIndexFunc() + delta));
}

}  // namespace

bool& GameTestLayer::hideTestButtonInStartPage() { return TestLayer().hideTestButtonInStartPage; }

GameTestLayer::Hooks& GameTestLayer::hooks() { return TestLayer().hooks; }

bool GameTestLayer::TestButtonsShown() { return GameSettingDebugData::TestMode() && !hideTestButtonInStartPage(); }

// A hidden label keeps its old text. The group is switched on every call, so calling again after
// the flag changes brings it up to date.
void GameTestLayer::ShowTestLabel(engine::GameObject* group, engine::Text* label, const std::string& text) {
    const bool shown = TestButtonsShown();
    if (label && shown) label->text = text;
    if (group) group->SetActive(shown);
}

std::string GameTestLayer::FormatAiSpeedTable(const std::vector<AiSpeedRow>& rows) {
    std::string text;
    for (const AiSpeedRow& row : rows) {
        text += std::to_string(row.level) + " : " + std::to_string(row.minSpeed) + " - " +
                std::to_string(row.maxSpeed) + "\n";
    }
    return text;
}

void GameTestLayer::Init() {
    DebugLayer2Config& config = DebugLayer2::Config();

    config.AddDefaultTemplates("Debug")
        .AddButton("Reset",
                   [] {
                       // This also removes the two keys this class stores, so both read as 0 on
                       // the next start.
                       engine::PlayerPrefs::DeleteAll();
                       engine::Application::Quit();
                   })
        .AddButton("Test StartPage",
                   [] {
                       // A reference to the live flag, so the flip takes effect at once in
                       // TestButtonsShown; the hook receives the opposite value because it expects
                       // "show".
                       bool& hidden = hideTestButtonInStartPage();
                       hidden = !hidden;
                       engine::PlayerPrefs::SetInt(kHideTestButtonKey, hidden ? 1 : 0);
                       if (auto& show = hooks().ShowStartPageTestAreaAction) show(!hidden);
                   })
        .AddButton("FPS", [] {
            ShowFPS* overlay = ShowFPS::Instance();
            // A hidden overlay still exists, so its active state has to be checked as well.
            if (!overlay || !overlay->gameObject().activeSelf()) {
                ShowFPS::Show();
            } else {
                ShowFPS::Hide();
            }
        });

    config.AddDefaultTemplates("Stage Test")
        .AddButton("StageMap",
                   [] {
                       DebugLayer2::Close();
                       if (auto& open = hooks().OpenStageMapAction) open();
                   })
        .AddButton("Stage Pre", [] { StepStage(-1); })
        .AddButton("Stage Next", [] { StepStage(+1); });

    config.AddDefaultTemplates("Avatar Test").AddButton("Replace", [] {
        const int loadNew = engine::PlayerPrefs::GetInt(kLoadPlayerNewKey, 0);
        // Stored before the reset hook runs, so a reset that reads the key gets the new value. A
        // stored 1 becomes 0; a missing key counts as 0 and becomes 1.
        engine::PlayerPrefs::SetInt(kLoadPlayerNewKey, loadNew == 1 ? 0 : 1);
        DebugLayer2::Close();
        if (auto& reset = hooks().ResetRaceAction) reset();
    });

    config.AddDefaultTemplates("GLD Test").AddButton("AI Speed", [] {
        if (auto& rows = hooks().AiSpeedRowsFunc) engine::Log::Error(FormatAiSpeedTable(rows()));
    });

    hideTestButtonInStartPage() = engine::PlayerPrefs::GetInt(kHideTestButtonKey, 0) == 1;
}
