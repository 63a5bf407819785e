// A component that listens for the back key for as long as it exists.
#pragma once

#include "platform/scene/Component.h"
#include "ui/framework/IBackButtonListener.h"

class BackKeyListenerBase : public engine::Component, public IBackButtonListener {
public:
    // Registers with the back-key service; a subclass that overrides it calls this too.
    void Start() override;
    // Unregisters; a subclass that overrides it calls this too.
    void OnDestroy() override;
    bool HandleBackButtonPress() override = 0;
};
