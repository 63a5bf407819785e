// Routes the back key to the newest listener first, unless the veto says to ignore it (while an ad is on
// screen). One per process, made on first use.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/MonoSingleton.h"
#include "ui/framework/IBackButtonListener.h"

using DisableDelegate = std::function<bool()>;

// A listener in the list. When the listener is a scene object the slot reads empty once that object is
// freed, so a listener that never unregistered is skipped instead of called.
struct BackListenerSlot {
    IBackButtonListener* listener = nullptr;
    std::shared_ptr<engine::ObjectLife> life;
    bool tracked = false;

    IBackButtonListener* get() const { return tracked && (!life || !life->object) ? nullptr : listener; }
};

class GameBackService : public MonoSingleton<GameBackService> {
public:
    // Index 0 is the newest. A listener added twice stands in it twice.
    std::vector<BackListenerSlot> list;
    // While it returns true the back key is dropped. Set by the game-state initialisation.
    DisableDelegate disableDelegate;

    static void AddListener(IBackButtonListener* listener);
    static void RemoveListener(IBackButtonListener* listener);

    // Polls the back key once per frame.
    void Update() override;
    // One press: the veto, then the listeners newest first until one answers true.
    void HandleBackKey();
    // The live listeners, newest first.
    std::vector<IBackButtonListener*> Listeners() const;
};
