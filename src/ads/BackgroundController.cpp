/*
 * Sizes the backdrop image to the banner height that the publisher SDK reports, from one component
 * that survives scene loads. Awake claims the instance and runs Setup, which subscribes to the
 * banner status. Each report then goes through ShowBannersBackground, which saves the height,
 * stores it in the shared state, tells the subscribers and resizes the image. The static accessors
 * use the same state, so other code can read the height without holding the component.
 */
#include "ads/BackgroundController.h"

#include <string>

#include "core/ui/SafeArea.h"

#include "core/EngineLocal.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/PublisherSdk.h"

namespace {

struct BackgroundState {
    int32_t lastHeight = 0;
    GameEvent<int32_t> heightChanged;
    engine::Ref<BackgroundController> instance;
};

BackgroundState& State() {
    BackgroundState* s = engine::EngineLocal<BackgroundState>();
    if (!s) engine::Engine::Current();  // stops with a clear message when no engine runs
    return *s;
}

}  // namespace

int32_t BackgroundController::backgroundLastHeight() { return State().lastHeight; }
// Changes only the number in memory: nothing is saved, raised or resized.
void BackgroundController::SetBackgroundLastHeight(int32_t height) { State().lastHeight = height; }
GameEvent<int32_t>& BackgroundController::OnAdsHeightChangedAction() { return State().heightChanged; }
BackgroundController* BackgroundController::Instance() { return State().instance.get(); }

void BackgroundController::Awake() {
    BackgroundState& s = State();
    if (s.instance) {
        // A copy that came with a newly loaded scene; the first one stays in charge.
        engine::Destroy(&gameObject());
    } else {
        s.instance = this;
        engine::DontDestroyOnLoad(&gameObject());
        Setup();
    }
    s.lastHeight = engine::PlayerPrefs::GetInt(kBannerHeightKey, 0);
    if (bottomSpace) {
        // The strip gets half of the height outside the safe area plus 5: a 1920 screen with a
        // safe area of 1800 leaves 120, so the strip is 65 high.
        const float uncovered = static_cast<float>(engine::Screen::height()) - SafeAreaBinding::SafeArea().height;
        const engine::Vector2 size = bottomSpace->sizeDelta();
        bottomSpace->SetSizeDelta({size.x, uncovered * 0.5f + 5.0f});
    }
}

void BackgroundController::Setup() {
    engine::Log::Info("BackgroundController Setup begin");
    backgroundRect = backgroundImage ? backgroundImage->GetComponent<engine::RectTransform>() : nullptr;
    // The handler captures this, so the handle must be kept for OnDestroy to remove it before the
    // component goes away.
    m_BannerHandle = engine::PublisherSdk::Get().BannerStatusEvent.Add(
        [this](int height) { ShowBannersBackground(static_cast<int32_t>(height)); });
    engine::Log::Info("BackgroundController subscribed to the banner status");
    const int32_t last = State().lastHeight;
    if (last > 0) {
        engine::Log::Info("BackgroundController last banner height " + std::to_string(last));
        ShowBannersBackground(last);
    }
    if (engine::Application::isEditor()) {
        engine::Log::Info("BackgroundController runs in the editor");
        ShowBannersBackground(0);
    }
    engine::Log::Info("BackgroundController Setup end");
}

void BackgroundController::ShowBannersBackground(int32_t adHeight) {
    engine::PlayerPrefs::SetInt(kBannerHeightKey, adHeight);
    BackgroundState& s = State();
    s.lastHeight = adHeight;
    if (s.heightChanged.HasSubscribers()) s.heightChanged.Raise(adHeight);
    engine::Log::Info("ShowBannersBackground:: Banner Height:: " + std::to_string(adHeight));
    // Subscribers and prefs get the raw height; only the image gets the extra 20. A banner of 150
    // gives a height of 170 and a y of 75, which with a centred pivot puts the lower edge 10 below
    // the anchor. Zero or less collapses the image.
    const int32_t h = adHeight > 0 ? adHeight + 20 : 0;
    if (backgroundRect) {
        const engine::Vector2 size = backgroundRect->sizeDelta();
        backgroundRect->SetSizeDelta({size.x, static_cast<float>(h)});
        const engine::Vector2 position = backgroundRect->anchoredPosition();
        backgroundRect->SetAnchoredPosition({position.x, h > 0 ? h * 0.5f - 10.0f : 0.0f});
    }
    engine::Log::Info("ShowBannersBackground:: Banner Height:: " + std::to_string(h));
    if (backgroundImage) backgroundImage->SetActive(true);
    if (bottomSpace) bottomSpace->gameObject().SetActive(true);
}

void BackgroundController::OnDestroy() {
    // At shutdown the engine or the SDK service may already be gone, so both are looked up in ways
    // that allow for null.
    if (engine::Engine* e = engine::Engine::CurrentOrNull()) {
        if (engine::PublisherSdk* sdk = e->GetService<engine::PublisherSdk>()) sdk->BannerStatusEvent.Remove(m_BannerHandle);
    }
    m_BannerHandle = 0;
    engine::Log::Info("BackgroundController unsubscribed from the banner status");
}
