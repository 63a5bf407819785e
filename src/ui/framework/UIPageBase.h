// The base of every page: fades in at its first frame (or shows at once), fades out and destroys itself on
// close, and tells its owner when closing starts and when the page is gone.
#pragma once

#include <functional>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/ui/CanvasGroup.h"

class UIPageBase : public engine::Component {
public:
    static constexpr float kFadeSeconds = 0.2f;

    // The page's opacity and input switches; the page is shown and closed without fades when empty.
    engine::Ref<engine::CanvasGroup> canvas;
    // False: shown at once at the first frame instead of fading in.
    bool needShow = true;

    // Run when closing starts.
    std::function<void()> OnCloseAction;
    // Run after the page's object was asked to be destroyed.
    std::function<void()> OnRemovedAction;

    // First frame: fade in, or show at once. Pages that override it call this first.
    void Start() override;
    // Fades the page in; only the first call does anything.
    void ShowPage();
    // Fades the page out and destroys it; only the first call does anything.
    virtual void ClosePage();
    // Called once the page is fully shown; pages start their content here.
    virtual void OnShowFinish() {}

    bool inShow() const { return m_InShow; }
    bool inClose() const { return m_InClose; }

protected:
    // Runs `routine` to its end, then `then` if set.
    engine::Routine RunThen(engine::Routine routine, std::function<void()> then);

    bool m_InShow = false;
    bool m_InClose = false;

private:
    engine::RoutineHandle m_showFade;
};
