#include "ads/GameAds.h"

#include "core/EngineLocal.h"
#include "platform/app/Log.h"
#include "platform/sdk/PublisherSdk.h"

namespace {

struct AdsState {
    bool inShowAds = false;
    GameEvent<bool> readyEvent;
    GameAds::InterstitialsDisableDelegata interstitialsDisable;
    std::function<bool()> moveGuideQuery;
    std::function<void()> afterAdAction;
    engine::PublisherSdk* wiredSdk = nullptr;
};

AdsState& State() {
    AdsState* s = engine::EngineLocal<AdsState>();
    if (!s) engine::Engine::Current();  // stops with a clear message when no engine runs
    return *s;
}

}  // namespace

void GameAds::Init() {
    AdsState& s = State();
    engine::PublisherSdk& sdk = engine::PublisherSdk::Get();
    if (s.wiredSdk == &sdk) return;
    s.wiredSdk = &sdk;
    sdk.RewardedReadyEvent.Add([](bool ready) {
        GameEvent<bool>& event = State().readyEvent;
        if (event.HasSubscribers()) event.Raise(ready);
    });
    s.interstitialsDisable = [] {
        const auto& query = State().moveGuideQuery;
        return query && query();
    };
}

namespace {

// The SDK may have silenced the game while its ad played.
void RestoreSettings() {
    if (const auto& action = State().afterAdAction) action();
}

}  // namespace

bool GameAds::ShowRewardedAds(const std::string& location, std::function<void(bool)> onResultAction) {
    engine::Log::Event(engine::LogLevel::Info, "ad_requested", "rewarded ad requested: " + location,
                       {{"kind", "rewarded"}, {"location", location}});
    State().inShowAds = true;
    engine::PublisherSdk& sdk = engine::PublisherSdk::Get();
    return sdk.ShowRewardedAd(location, [onResultAction = std::move(onResultAction)](bool success) {
        State().inShowAds = false;
        RestoreSettings();
        if (onResultAction) onResultAction(success);
        GameEvent<bool>& event = State().readyEvent;
        if (event.HasSubscribers()) event.Raise(engine::PublisherSdk::Get().IsRewardedAdReady());
    });
}

bool GameAds::ShowInterstitials(const std::string& location, std::function<void()> onContinueAction) {
    const InterstitialsDisableDelegata& veto = State().interstitialsDisable;
    if (veto && veto()) {
        if (onContinueAction) onContinueAction();
        return false;
    }
    engine::Log::Error("GameAds ShowInterstitials - " + location);
    engine::Log::Event(engine::LogLevel::Info, "ad_requested", "interstitial requested: " + location,
                       {{"kind", "interstitial"}, {"location", location}});
    State().inShowAds = true;
    engine::PublisherSdk& sdk = engine::PublisherSdk::Get();
    return sdk.ShowInterstitial(location, [onContinueAction = std::move(onContinueAction)] {
        State().inShowAds = false;
        RestoreSettings();
        if (onContinueAction) onContinueAction();
    });
}

bool GameAds::IsInitialized() { return State().wiredSdk != nullptr; }
bool GameAds::InShowAds() { return State().inShowAds; }
void GameAds::SetInShowAds(bool inShow) { State().inShowAds = inShow; }
GameEvent<bool>& GameAds::ReadyEvent() { return State().readyEvent; }
const GameAds::InterstitialsDisableDelegata& GameAds::GetInterstitialsDisable() { return State().interstitialsDisable; }
void GameAds::SetMoveGuideQuery(std::function<bool()> query) { State().moveGuideQuery = std::move(query); }
void GameAds::SetAfterAdAction(std::function<void()> action) { State().afterAdAction = std::move(action); }
