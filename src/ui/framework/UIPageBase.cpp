#include "ui/framework/UIPageBase.h"

#include "core/util/Extension.h"
#include "platform/scene/GameObject.h"

engine::Routine UIPageBase::RunThen(engine::Routine routine, std::function<void()> then) {
    co_await std::move(routine);
    if (then) then();
}

void UIPageBase::Start() {
    if (needShow) {
        ShowPage();
        return;
    }
    engine::CanvasGroup* cg = canvas.get();
    if (!cg) return;
    cg->gameObject().SetActive(true);
    cg->alpha = 1.0f;
    cg->interactable = true;
    cg->blocksRaycasts = true;
    OnShowFinish();
}

void UIPageBase::ShowPage() {
    if (m_InShow) return;
    m_InShow = true;
    engine::CanvasGroup* cg = canvas.get();
    if (!cg) {
        OnShowFinish();
        return;
    }
    cg->gameObject().SetActive(true);
    cg->alpha = 0.0f;
    cg->interactable = true;
    cg->blocksRaycasts = false;
    m_showFade = StartCoroutine(RunThen(Extension::IAlpha(cg, 1.0f, kFadeSeconds, 0.0f), [this] {
        if (canvas) canvas->blocksRaycasts = true;
        OnShowFinish();
    }));
}

void UIPageBase::ClosePage() {
    if (m_InClose) return;
    m_InClose = true;
    if (OnCloseAction) OnCloseAction();
    engine::CanvasGroup* cg = canvas.get();
    if (!cg) {
        engine::Destroy(&gameObject());
        if (OnRemovedAction) OnRemovedAction();
        return;
    }
    // A page closed while it is still fading in stops that fade, or it would fight the fade out and turn
    // pointer input back on for a page on its way out.
    if (m_showFade.IsRunning()) StopCoroutine(m_showFade);
    cg->blocksRaycasts = false;
    StartCoroutine(RunThen(Extension::IAlpha(cg, 0.0f, kFadeSeconds, 0.0f), [this] {
        engine::Destroy(&gameObject());
        if (OnRemovedAction) OnRemovedAction();
    }));
}
