/*
 * Registers the popup for the back key while it lives, so a press reaches the most derived
 * ClosePage.
 */
#include "ui/framework/UIPopupBase.h"

#include "platform/scene/GameObject.h"
#include "ui/framework/GameBackService.h"

void UIPopupBase::Start() {
    UIPageBase::Start();
    GameBackService::AddListener(this);
}

void UIPopupBase::OnDestroy() { GameBackService::RemoveListener(this); }

bool UIPopupBase::HandleBackButtonPress() {
    if (!gameObject().activeInHierarchy()) return false;
    ClosePage();
    return true;
}
