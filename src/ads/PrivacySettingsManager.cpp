/*
 * Chooses which privacy buttons to show and connects their clicks once the SDK is ready. Enabling
 * starts a coroutine that checks readiness each frame, then runs PrepareButtons, which reads the
 * consent state. Disabling stops that wait and removes the click listeners, so each enabling
 * starts afresh.
 */
#include "ads/PrivacySettingsManager.h"

#include "ads/GameAds.h"
#include "core/EngineLocal.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/PublisherSdk.h"

namespace {

struct PrivacyState {
    std::function<bool()> plimInitialized;
};

PrivacyState& Privacy() {
    PrivacyState* s = engine::EngineLocal<PrivacyState>();
    if (!s) engine::Engine::Current();  // stops with a clear message when no engine runs
    return *s;
}

// A button reference that is not set is skipped.
void Show(const engine::Ref<engine::Button>& button, bool visible) {
    if (button) button->gameObject().SetActive(visible);
}

}  // namespace

void PrivacySettingsManager::SetPlimInitializedQuery(std::function<bool()> query) {
    Privacy().plimInitialized = std::move(query);
}

bool PrivacySettingsManager::PlimInitialized() {
    const auto& query = Privacy().plimInitialized;
    return query ? query() : GameAds::IsInitialized();
}

void PrivacySettingsManager::OnEnable() { StartCoroutine(ReportToPlim([this] { PrepareButtons(); })); }

void PrivacySettingsManager::OnDisable() {
    // A wait still running from this enabling must not prepare the buttons a second time after the next one.
    StopAllCoroutines();
    OnWindowClosed();
}

// The action is taken by value because the coroutine outlives the call in OnEnable; a reference to
// that temporary would dangle after the first wait. If the SDK is already up, the loop never
// suspends.
engine::Routine PrivacySettingsManager::ReportToPlim(std::function<void()> action) {
    while (!PlimInitialized()) co_await engine::NextFrame();
    if (action) action();
}

void PrivacySettingsManager::PrepareButtons() {
    // Consent is read once per enabling, so a change made while the buttons are showing appears
    // only after the next one.
    const bool settings = ShouldShowPrivacySettings();
    Show(btnPrivacySettings, settings);
    Show(btnTermsOfUse, !settings);
    Show(btnPrivacyPolicy, !settings);
    // All three buttons get listeners, the hidden ones too; visibility alone decides which can be
    // clicked.
    if (btnPrivacyPolicy) btnPrivacyPolicy->onClick.AddListener([this] { OnPrivacyPolicyButtonClick(); });
    if (btnTermsOfUse) btnTermsOfUse->onClick.AddListener([this] { OnTermsOfUseButtonClick(); });
    if (btnPrivacySettings) btnPrivacySettings->onClick.AddListener([this] { OnPrivacySettingsButtonClick(); });
}

bool PrivacySettingsManager::ShouldShowPrivacySettings() {
    const engine::ConsentState consent = engine::PublisherSdk::Get().GetConsent();
    engine::Log::Info(std::string("ShouldShowPrivacySettings -> currentConsent = ") + engine::ConsentStateName(consent));
    // Any other state, such as UA, returns false and leads to the two link buttons.
    if (consent == engine::ConsentState::NPA || consent == engine::ConsentState::PA) {
        engine::Log::Info("ShouldShowPrivacySettings -> return TRUE");
        return true;
    }
    engine::Log::Info("ShouldShowPrivacySettings -> return FALSE");
    return false;
}

void PrivacySettingsManager::OnPrivacyPolicyButtonClick() {
    engine::Log::Info("ShowPrivacyPolicy -> URL = " + PrivacyPolicyLink);
    engine::Application::OpenURL(PrivacyPolicyLink);
}

void PrivacySettingsManager::OnTermsOfUseButtonClick() {
    engine::Log::Info("ShowTermsOfUse -> URL = " + TermsOfUseLink);
    engine::Application::OpenURL(TermsOfUseLink);
}

void PrivacySettingsManager::OnPrivacySettingsButtonClick() {
    engine::Log::Info("ShowPrivacySettings");
    engine::PublisherSdk::Get().ShowPrivacySettings({});
}

// Without this, a second enabling would add a second listener and one click would open the page
// twice. It clears every listener on these buttons, including any added elsewhere in code.
void PrivacySettingsManager::OnWindowClosed() {
    if (btnPrivacyPolicy) btnPrivacyPolicy->onClick.RemoveAllListeners();
    if (btnTermsOfUse) btnTermsOfUse->onClick.RemoveAllListeners();
    if (btnPrivacySettings) btnPrivacySettings->onClick.RemoveAllListeners();
}
