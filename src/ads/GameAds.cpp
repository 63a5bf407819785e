/*
 * Passes ad requests to the publisher SDK and keeps the state around them: the flag for a running
 * ad, the ready event and the hooks the game sets. Init forwards the SDK's ready reports to
 * ReadyEvent and installs the veto on interstitials. Both Show methods raise the flag before
 * calling the SDK; the callback lowers it, runs the after-ad action and then hands over the
 * result.
 */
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

AdsState& Ads() {
    AdsState* s = engine::EngineLocal<AdsState>();
    if (!s) engine::Engine::Current();  // stops with a clear message when no engine runs
    return *s;
}

}  // namespace

void GameAds::Init() {
    AdsState& s = Ads();
    engine::PublisherSdk& sdk = engine::PublisherSdk::Get();
    // A repeated call with the same SDK must stop here, or a second handler would raise each ready
    // report twice.
    if (s.wiredSdk == &sdk) return;
    s.wiredSdk = &sdk;
    sdk.RewardedReadyEvent.Add([](bool ready) {
        GameEvent<bool>& event = Ads().readyEvent;
        if (event.HasSubscribers()) event.Raise(ready);
    });
    s.interstitialsDisable = [] {
        const auto& query = Ads().moveGuideQuery;
        // The query is looked up at each request, so it may be set after Init; with none set,
        // interstitials are not vetoed.
        return query && query();
    };
}

namespace {

// The SDK may have silenced the game while its ad played.
void RestoreSettings() {
    if (const auto& action = Ads().afterAdAction) action();
}

}  // namespace

bool GameAds::ShowRewardedAds(const std::string& location, std::function<void(bool)> onResultAction) {
    engine::Log::Event(engine::LogLevel::Info, "ad_requested", "rewarded ad requested: " + location,
                       {{"kind", "rewarded"}, {"location", location}});
    // Set before the SDK call, so that a callback run within that call still has the last word on
    // the flag.
    Ads().inShowAds = true;
    engine::PublisherSdk& sdk = engine::PublisherSdk::Get();
    return sdk.ShowRewardedAd(location, [onResultAction = std::move(onResultAction)](bool success) {
        Ads().inShowAds = false;
        RestoreSettings();
        if (onResultAction) onResultAction(success);
        GameEvent<bool>& event = Ads().readyEvent;
        // Readiness is asked anew after the result, since the ad just played may have been the
        // only one loaded.
        if (event.HasSubscribers()) event.Raise(engine::PublisherSdk::Get().IsRewardedAdReady());
    });
}

bool GameAds::ShowInterstitials(const std::string& location, std::function<void()> onContinueAction) {
    const InterstitialsDisableDelegata& veto = Ads().interstitialsDisable;
    if (veto && veto()) {
        // A vetoed ad still continues the caller's flow; the flag and the after-ad action stay
        // untouched.
        if (onContinueAction) onContinueAction();
        return false;
    }
    engine::Log::Error("GameAds ShowInterstitials - " + location);
    engine::Log::Event(engine::LogLevel::Info, "ad_requested", "interstitial requested: " + location,
                       {{"kind", "interstitial"}, {"location", location}});
    Ads().inShowAds = true;
    engine::PublisherSdk& sdk = engine::PublisherSdk::Get();
    return sdk.ShowInterstitial(location, [onContinueAction = std::move(onContinueAction)] {
        Ads().inShowAds = false;
        RestoreSettings();
        if (onContinueAction) onContinueAction();
    });
}

// True once Init has stored an SDK; it says nothing about an ad being ready.
bool GameAds::IsInitialized() { return Ads().wiredSdk != nullptr; }
bool GameAds::InShowAds() { return Ads().inShowAds; }
void GameAds::SetInShowAds(bool inShow) { Ads().inShowAds = inShow; }
GameEvent<bool>& GameAds::ReadyEvent() { return Ads().readyEvent; }
const GameAds::InterstitialsDisableDelegata& GameAds::GetInterstitialsDisable() { return Ads().interstitialsDisable; }
void GameAds::SetMoveGuideQuery(std::function<bool()> query) { Ads().moveGuideQuery = std::move(query); }
void GameAds::SetAfterAdAction(std::function<void()> action) { Ads().afterAdAction = std::move(action); }
