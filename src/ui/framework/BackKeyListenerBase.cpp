/*
 * Joins the back-key list at Start and leaves it at OnDestroy.
 */
#include "ui/framework/BackKeyListenerBase.h"

#include "ui/framework/GameBackService.h"

void BackKeyListenerBase::Start() { GameBackService::AddListener(this); }

void BackKeyListenerBase::OnDestroy() { GameBackService::RemoveListener(this); }
