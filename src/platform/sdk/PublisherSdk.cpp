#include "platform/sdk/PublisherSdk.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/LocalPublisherSdk.h"

namespace engine {

namespace {

nlohmann::json ParametersJson(const SdkParameters& parameters) {
    // An array of pairs keeps the order the game added them in.
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [key, value] : parameters) {
        nlohmann::json v = std::holds_alternative<int32_t>(value) ? nlohmann::json(std::get<int32_t>(value))
                                                                  : nlohmann::json(std::get<std::string>(value));
        out.push_back(nlohmann::json::array({key, v}));
    }
    return out;
}

void Analytics(const std::string& kind, nlohmann::json fields) {
    fields["kind"] = kind;
    Log::Event(LogLevel::Info, "sdk_analytics", "PublisherSdk analytics: " + kind, std::move(fields));
}

}  // namespace

const char* ConsentStateName(ConsentState state) {
    switch (state) {
        case ConsentState::UA: return "UA";
        case ConsentState::NPA: return "NPA";
        case ConsentState::PA: return "PA";
        case ConsentState::NE: return "NE";
        case ConsentState::UNKNOWN: return "UNKNOWN";
    }
    return "UNKNOWN";
}

PublisherSdk& PublisherSdk::Get() {
    Engine& e = Engine::Current();
    if (PublisherSdk* sdk = e.GetService<PublisherSdk>()) return *sdk;
    return *e.SetService<PublisherSdk>(std::make_shared<LocalPublisherSdk>());
}

void LocalPublisherSdk::SetUp() {
    ++m_setUpCount;
    if (m_setUp) {
        Log::Warning("PublisherSdk: set up again; the SDK is set up once per process");
        return;
    }
    m_setUp = true;
    Log::Event(LogLevel::Info, "sdk_setup", "PublisherSdk: set up (local)", {{"consent", ConsentStateName(consentAfterSetUp)}});
}

void LocalPublisherSdk::ShowBanners() {
    ++m_bannerRequests;
    Log::Event(LogLevel::Info, "sdk_banner", "PublisherSdk: show banners", {{"height", m_bannerHeight}});
    BannerStatusEvent.Raise(m_bannerHeight);
}

bool LocalPublisherSdk::ShowRewardedAd(const std::string& location, std::function<void(bool)> onComplete) {
    Log::Event(LogLevel::Info, "sdk_rewarded", "PublisherSdk: no rewarded ad to show at " + location,
               {{"location", location}, {"shown", false}});
    if (onComplete) onComplete(false);
    return false;
}

bool LocalPublisherSdk::ShowInterstitial(const std::string& location, std::function<void()> onComplete) {
    Log::Event(LogLevel::Info, "sdk_interstitial", "PublisherSdk: no interstitial to show at " + location,
               {{"location", location}, {"shown", false}});
    if (onComplete) onComplete();
    return false;
}

void LocalPublisherSdk::MissionStarted(int32_t missionId, const SdkParameters& parameters) {
    Analytics("mission_started", {{"missionId", missionId}, {"parameters", ParametersJson(parameters)}});
}

void LocalPublisherSdk::MissionFailed(const SdkParameters& parameters) {
    Analytics("mission_failed", {{"parameters", ParametersJson(parameters)}});
}

void LocalPublisherSdk::MissionComplete(const SdkParameters& parameters) {
    Analytics("mission_complete", {{"parameters", ParametersJson(parameters)}});
}

void LocalPublisherSdk::TrackEvent(int64_t targetMask, const std::string& name, const SdkParameters& parameters,
                                   bool flag1, bool flag2) {
    Analytics("event", {{"name", name},
                        {"targetMask", targetMask},
                        {"parameters", ParametersJson(parameters)},
                        {"flag1", flag1},
                        {"flag2", flag2}});
}

void LocalPublisherSdk::ShowPrivacySettings(std::function<void()> onClosed) {
    Log::Event(LogLevel::Info, "sdk_privacy_settings", "PublisherSdk: privacy settings");
    // There is no screen to wait for here, so it closes at once.
    if (onClosed) onClosed();
}

void LocalPublisherSdk::ShowRateUs() {
    ++m_rateUsPrompts;
    Log::Event(LogLevel::Info, "sdk_rate_us", "PublisherSdk: rate-us prompt");
}

void LocalPublisherSdk::RateUsButtonAction() {
    ++m_rateUsPrompts;
    Log::Event(LogLevel::Info, "sdk_rate_us", "PublisherSdk: rate-us button", {{"button", true}});
}

void LocalPublisherSdk::ReportBannerHeight(int height) {
    m_bannerHeight = height;
    BannerStatusEvent.Raise(height);
}

void LocalPublisherSdk::ReportRewardedReady(bool ready) {
    if (ready == m_rewardedReady) return;
    m_rewardedReady = ready;
    RewardedReadyEvent.Raise(ready);
}

void LocalPublisherSdk::ReportAudioPaused(bool paused) {
    if (paused == m_audioPaused) return;
    m_audioPaused = paused;
    PauseAudioEvent.Raise(paused);
}

}  // namespace engine
