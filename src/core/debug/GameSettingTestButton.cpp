/*
 * Puts the component on a target button's object and, once it starts in test mode, makes a click
 * open the debug menu.
 */
#include "core/debug/GameSettingTestButton.h"

#include "core/debug/DebugLayer2.h"
#include "core/debug/GameSettingDebugData.h"
#include "platform/scene/GameObject.h"

GameSettingTestButton* GameSettingTestButton::Attach(engine::Button* target) {
    if (!target) return nullptr;
    auto* test = target->gameObject().AddComponent<GameSettingTestButton>();
    // Start reads this field and looks for the object's own Button only when it is empty.
    test->button = target;
    return test;
}

void GameSettingTestButton::Start() {
    if (!GameSettingDebugData::TestMode()) {
        gameObject().SetActive(false);
        return;
    }
    engine::Button* b = button ? button.get() : gameObject().GetComponent<engine::Button>();
    if (b) b->onClick.AddListener([] { DebugLayer2::Create(); });
}
