// The privacy buttons: players whose consent state calls for it get the SDK's privacy-settings screen, all
// others the privacy-policy and terms-of-use pages in the browser.
#pragma once

#include <functional>
#include <string>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Button.h"

class PrivacySettingsManager : public engine::Component {
public:
    static constexpr const char* kDefaultPrivacyPolicyLink = "https://example.com/privacy";
    static constexpr const char* kDefaultTermsOfUseLink = "https://example.com/terms";

    engine::Ref<engine::Button> btnTermsOfUse;
    engine::Ref<engine::Button> btnPrivacyPolicy;
    engine::Ref<engine::Button> btnPrivacySettings;
    std::string PrivacyPolicyLink = kDefaultPrivacyPolicyLink;
    std::string TermsOfUseLink = kDefaultTermsOfUseLink;

    // How the buttons learn that the game state has set the SDK up. The game state sits above this layer,
    // so it installs the question; until it does, the ads gateway's wiring (made in the same start-up step,
    // just before the SDK set-up) stands for it.
    static void SetPlimInitializedQuery(std::function<bool()> query);
    static bool PlimInitialized();

    void PrepareButtons();
    bool ShouldShowPrivacySettings();
    void OnPrivacyPolicyButtonClick();
    void OnTermsOfUseButtonClick();
    void OnPrivacySettingsButtonClick();
    void OnWindowClosed();
    engine::Routine ReportToPlim(std::function<void()> action);

    void OnEnable() override;
    void OnDisable() override;
};
