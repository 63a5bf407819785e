#include "game/GameSetup.h"

#include "game/DebugMenuTemplates.h"
#include "game/GameMainControl.h"
#include "game/GameScenes.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiInspector.h"
#include "racer/RacerEffects.h"
#include "racer/RacerTemplates.h"
#include "stage/StageTemplates.h"
#include "ui/GameSprites.h"
#include "ui/PlayAndResultPrefabs.h"
#include "ui/settings/GameSettingPopup.h"
#include "ui/start/GameStartPage.h"

namespace GameSetup {

void Install(engine::Engine& engine) {
    engine::ResourceStore& res = engine.resources();
    StageTemplates::RegisterStagePrefabs(res);
    RacerTemplates::RegisterRacerPrefabs(res);
    RacerEffects::RegisterEffectPrefabs(res);
    RegisterStartPagePrefabs(res);
    RegisterPlayAndResultPrefabs(res);
    GameSettingPopup::RegisterTemplate(res);
    DebugMenuTemplates::Register(res);
    // Text needs its font even headless: layout measures with real glyph metrics.
    engine::FontLibrary::Instance().Initialise("");
    RegisterGameSprites();  // the engine's generic shapes and the game's own pictures
    engine::RegisterUiScriptVerbs();  // before a script is parsed: it adds "click <path>"
}

void Launch(engine::Engine& engine, int openingStage) {
    RegisterGameScenes(engine.scenes());
    GameMainControl::Instance().SetOpeningStage(openingStage);
    engine.scenes().LoadSceneNow(kStartSceneIndex);
}

}  // namespace GameSetup
