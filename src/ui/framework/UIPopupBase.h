// A page that also closes itself on the back key, from its first frame until it is destroyed, while its
// object is active.
#pragma once

#include "ui/framework/IBackButtonListener.h"
#include "ui/framework/UIPageBase.h"

class UIPopupBase : public UIPageBase, public IBackButtonListener {
public:
    // The page's first frame, then registers with the back-key service.
    void Start() override;
    // Unregisters; a subclass that overrides it calls this too.
    void OnDestroy() override;
    // Inactive: passes the key on. Active: closes (through the virtual slot) and keeps the key.
    bool HandleBackButtonPress() override;
};
