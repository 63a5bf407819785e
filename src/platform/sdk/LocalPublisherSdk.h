// The SDK that runs where no publisher's native side exists (desktop, headless, tests). Ads are its own
// full-screen overlays on a canvas above the game's UI: a rewarded placeholder with a countdown, a skip button
// and a close button; an interstitial that closes itself; a banner strip along the bottom. Readiness follows a
// load delay and a fill rate. Analytics are appended as JSON lines to a file in the save folder and logged.
// Every completion runs exactly once: at once when nothing can be shown, otherwise from the engine's frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/Object.h"
#include "platform/sdk/PublisherSdk.h"

namespace engine {

class Engine;
class GameObject;
class Text;

struct LocalSdkSettings {
    // Chance that loading an ad fills (0: never, every ad is unavailable; 1: always).
    float fillRate = 1.0f;
    // Seconds from set-up, or from the end of an ad, until the next ad is ready.
    float loadDelay = 2.0f;
    float rewardedCountdown = 5.0f;
    float interstitialSeconds = 3.0f;
    // Banner height in pixels on a 1080 pixel wide screen; scaled with the screen's width. 0: no banner.
    int bannerHeight = 150;
    // "UA", "NPA", "PA", "NE" or "UNKNOWN": the consent state reported once set up.
    std::string consent = "UNKNOWN";
    std::string privacyPolicyLink = "https://example.com/privacy";
    std::string termsOfUseLink = "https://example.com/terms";
    // File name of the analytics record inside the save folder.
    std::string analyticsFile = "analytics.jsonl";
    int sortingOrder = 30000;
    uint32_t seed = 1;

    template <class V>
    void Reflect(V& v) {
        v("fillRate", fillRate);
        v("loadDelay", loadDelay);
        v("rewardedCountdown", rewardedCountdown);
        v("interstitialSeconds", interstitialSeconds);
        v("bannerHeight", bannerHeight);
        v("consent", consent);
        v("privacyPolicyLink", privacyPolicyLink);
        v("termsOfUseLink", termsOfUseLink);
        v("analyticsFile", analyticsFile);
        v("sortingOrder", sortingOrder);
        v("seed", seed);
    }

    // Empty when sound, else why not (a value out of range, an unknown consent name).
    std::string Problem() const;
};

bool ParseConsentState(const std::string& name, ConsentState& out);

class LocalPublisherSdk : public PublisherSdk {
public:
    static constexpr const char* kSettingsPath = "sdk/local_sdk";
    static constexpr const char* kCanvasName = "SdkOverlayCanvas";
    static constexpr const char* kRewardedName = "SdkRewardedAd";
    static constexpr const char* kInterstitialName = "SdkInterstitial";
    static constexpr const char* kBannerName = "SdkBanner";
    static constexpr const char* kPrivacyName = "SdkPrivacySettings";
    static constexpr const char* kRateUsName = "SdkRateUs";

    LocalPublisherSdk();
    explicit LocalPublisherSdk(LocalSdkSettings settings);
    ~LocalPublisherSdk() override;

    void SetUp() override;
    void ShowBanners() override;
    bool IsRewardedAdReady() override { return m_rewardedReady; }
    bool ShowRewardedAd(const std::string& location, std::function<void(bool)> onComplete) override;
    bool ShowInterstitial(const std::string& location, std::function<void()> onComplete) override;
    void MissionStarted(int32_t missionId, const SdkParameters& parameters) override;
    void MissionFailed(const SdkParameters& parameters) override;
    void MissionComplete(const SdkParameters& parameters) override;
    void TrackEvent(int64_t targetMask, const std::string& name, const SdkParameters& parameters, bool flag1,
                    bool flag2) override;
    ConsentState GetConsent() override;
    void ShowPrivacySettings(std::function<void()> onClosed) override;
    void ShowRateUs() override;
    void RateUsButtonAction() override;

    // What a native side would report. Readiness and pause raise their event only on a change.
    void ReportBannerHeight(int height);
    void ReportRewardedReady(bool ready);
    void ReportAudioPaused(bool paused);

    const LocalSdkSettings& settings() const { return m_settings; }
    // Takes effect for the next load, ad and banner report.
    void SetSettings(LocalSdkSettings settings);
    // Folder of the analytics file; empty: analytics are only logged.
    void SetAnalyticsFolder(std::string folder) { m_analyticsFolder = std::move(folder); }
    std::string AnalyticsPath() const;

    bool isSetUp() const { return m_setUp; }
    int setUpCount() const { return m_setUpCount; }
    int bannerRequests() const { return m_bannerRequests; }
    int rateUsPrompts() const { return m_rateUsPrompts; }
    bool audioPaused() const { return m_audioPaused; }
    bool interstitialReady() const { return m_interstitialReady; }
    // True while an ad overlay is on screen (until its completion has run).
    bool adShowing() const { return m_ad != nullptr; }
    int bannerHeightReported() const { return m_bannerHeight; }

    // One frame of the SDK's own work; the engine runs it in the update phase.
    void Tick(float deltaTime);

private:
    enum class AdKind { Rewarded, Interstitial };
    struct ActiveAd {
        AdKind kind = AdKind::Rewarded;
        std::string location;
        float remaining = 0.0f;
        bool countdownDone = false;
        bool closeRequested = false;
        bool rewarded = false;
        std::function<void(bool)> onRewarded;
        std::function<void()> onClosed;
        Ref<GameObject> overlay;
        Ref<Text> countdownText;
        Ref<GameObject> skipButton;
        Ref<GameObject> closeButton;
    };

    void EnsureTicking();
    bool Fills();
    void StartLoad(bool rewarded);
    void FinishAd();
    GameObject* OverlayCanvas();
    void BuildAdOverlay(ActiveAd& ad);
    void PlaceBanner();
    void ClosePrivacy();
    int ScaledBannerHeight() const;
    void AppendAnalyticsLine(const std::string& line);

    LocalSdkSettings m_settings;
    std::mt19937 m_random;
    std::string m_analyticsFolder;
    Engine* m_engine = nullptr;
    std::shared_ptr<LocalPublisherSdk*> m_alive;
    bool m_analyticsWarned = false;
    bool m_setUp = false;
    int m_setUpCount = 0;
    int m_bannerRequests = 0;
    int m_rateUsPrompts = 0;
    int m_bannerHeight = 0;
    bool m_bannerWanted = false;
    bool m_rewardedReady = false;
    bool m_interstitialReady = false;
    bool m_audioPaused = false;
    // Seconds until the next load attempt; below 0: no load running.
    float m_rewardedLoad = -1.0f;
    float m_interstitialLoad = -1.0f;
    std::unique_ptr<ActiveAd> m_ad;
    float m_bannerLoad = -1.0f;
    Ref<GameObject> m_canvas;
    Ref<GameObject> m_banner;
    Ref<GameObject> m_privacy;
    Ref<GameObject> m_rateUs;
    std::vector<std::function<void()>> m_privacyClosed;
    bool m_closePrivacy = false;
    bool m_closeRateUs = false;
};

// The command-line names that override a setting: "--sdk-fill" (0..1), "--sdk-countdown" (seconds),
// "--sdk-interstitial" (seconds), "--sdk-load-delay" (seconds), "--sdk-banner" (pixels at 1080 width),
// "--sdk-consent" (UA, NPA, PA, NE, UNKNOWN). Each takes one value.
bool IsLocalSdkFlag(const std::string& flag);
// Applies one flag to the settings; false with a reason when the value is not valid for it.
bool ApplyLocalSdkFlag(const std::string& flag, const std::string& value, LocalSdkSettings& settings,
                       std::string& error);
// Reads assets/sdk/local_sdk.json onto `settings` (unchanged when the file is absent) and checks the result;
// false with `error` naming the file, key and value. The game and the asset check both read it this way.
class ResourceStore;
bool ReadLocalSdkSettings(ResourceStore& store, LocalSdkSettings& settings, std::string& error);
// Reads assets/sdk/local_sdk.json (defaults when absent), applies the flags in order, and installs a local SDK
// that records analytics in `saveFolder`. False with a reason (and nothing installed) on a bad file or flag.
bool InstallLocalPublisherSdk(Engine& engine, const std::string& saveFolder,
                              const std::vector<std::pair<std::string, std::string>>& flags, std::string& error);

}  // namespace engine
