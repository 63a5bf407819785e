/*
 * Fills the given store by asking each screen class to register its own template. The pictures go
 * in first, so a template that looks up a sprite by name while being built can find it.
 */
#include "ui/PlayAndResultPrefabs.h"

#include "ui/GameSprites.h"
#include "ui/common/UIGoldBar.h"
#include "ui/map/StageSelectPopup.h"
#include "ui/map/StageUnlockPopup.h"
#include "ui/play/GamePlayPage.h"
#include "ui/play/TipNewStage.h"
#include "ui/result/GameResultPage.h"

void RegisterPlayAndResultPrefabs(engine::ResourceStore& store) {
    RegisterGameSprites();
    UIGoldBar::RegisterTemplate(store);
    GamePlayPage::RegisterTemplate(store);
    TipNewStage::RegisterTemplate(store);
    GameResultPage::RegisterTemplate(store);
    StageUnlockPopup::RegisterTemplate(store);
    StageSelectPopup::RegisterTemplate(store);
    StageSelectPopup_Test::RegisterTemplate(store);
}
