// The button that opens the debug menu. Outside test mode it switches its own object off before the first
// frame, so screens can carry it unconditionally.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"

class GameSettingTestButton : public engine::Component {
public:
    // The button that opens the menu; the object's own button when left empty.
    engine::Ref<engine::Button> button;

    // Puts a test button on `target`'s object: the way a screen turns one of its buttons into the menu's.
    static GameSettingTestButton* Attach(engine::Button* target);

    void Start() override;
};
