// The upgrade cards on their own, in a popup over the race scene (the start page hides while it is open).
#pragma once

#include <vector>

#include "platform/scene/Object.h"
#include "platform/ui/Button.h"
#include "ui/framework/UIPopupBase.h"

namespace engine {
class Transform;
}

class RaceScreensHost;
class UserProfileData;
class UserProfileLevelUpItem;

class UserProfilePopup : public UIPopupBase {
public:
    static constexpr const char* kResourcePath = "UI/UserProfilePopup";

    engine::Ref<engine::Button> m_HomeButton;
    std::vector<engine::Ref<UserProfileLevelUpItem>> m_Items;

    // Creates the popup under `parent`; shows the race's gold counter while it is open.
    static UserProfilePopup* Load(engine::Transform* parent, RaceScreensHost& host);

    void Start() override;
    void OnDestroy() override;
    // Closes once: the close action, then the fade out and removal.
    void ClosePage() override;

    bool closing() const { return m_Closing; }

private:
    RaceScreensHost* m_Host = nullptr;
    UserProfileData* m_ProfileData = nullptr;
    bool m_Closing = false;
};
