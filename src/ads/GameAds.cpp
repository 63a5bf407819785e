#include "ads/GameAds.h"

#include "core/EngineLocal.h"
#include "platform/sdk/PublisherSdk.h"

namespace {

struct AdsState {
    bool inShowAds = false;
    GameEvent<bool> readyEvent;
    GameAds::InterstitialsDisableDelegata interstitialsDisable;
    std::function<bool()> moveGuideQuery;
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

bool GameAds::InShowAds() { return State().inShowAds; }
void GameAds::SetInShowAds(bool inShow) { State().inShowAds = inShow; }
GameEvent<bool>& GameAds::ReadyEvent() { return State().readyEvent; }
const GameAds::InterstitialsDisableDelegata& GameAds::GetInterstitialsDisable() { return State().interstitialsDisable; }
void GameAds::SetMoveGuideQuery(std::function<bool()> query) { State().moveGuideQuery = std::move(query); }
