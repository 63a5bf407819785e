/*
 * Instantiates the upgrade popup, links its cards to the race, and shows the gold counter until
 * the popup is destroyed. Load hands over the host and profile first, because Start passes that
 * profile on to the cards. Closing is latched, so a second press on the home button does nothing.
 */
#include "ui/start/UserProfilePopup.h"

#include <string>

#include "platform/app/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "ui/RaceScreensHost.h"
#include "ui/start/UserProfileLevelUpItem.h"

UserProfilePopup* UserProfilePopup::Load(engine::Transform* parent, RaceScreensHost& host) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    UserProfilePopup* popup = go ? go->GetComponent<UserProfilePopup>() : nullptr;
    if (!popup) {
        engine::Log::Error(std::string("UserProfilePopup: the template ") + kResourcePath + " has no popup");
        return nullptr;
    }
    popup->m_Host = &host;
    popup->m_ProfileData = &host.Profile();
    for (const auto& item : popup->m_Items)
        if (item) item->SetHost(&host);
    host.ShowGoldBar(true);
    return popup;
}

void UserProfilePopup::Start() {
    UIPopupBase::Start();
    engine::Ref<UserProfilePopup> self(this);
    if (m_HomeButton) m_HomeButton->onClick.AddListener([self] {
        if (self) self->ClosePage();
    });
    for (const auto& item : m_Items)
        if (item) item->SetProfileData(m_ProfileData);
}

void UserProfilePopup::ClosePage() {
    if (m_Closing) return;
    m_Closing = true;
    UIPageBase::ClosePage();
}

void UserProfilePopup::OnDestroy() {
    UIPopupBase::OnDestroy();
    // The host is null when the popup was not set up by Load, and then there is no counter to
    // hide.
    if (m_Host) m_Host->ShowGoldBar(false);
}
