// The SDK that runs where no publisher's native side exists (desktop, headless, tests): set-up, consent and
// the rate-us prompt answer at once, analytics go to the structured log as "sdk_analytics" events, and the
// native side's reports (banner height, rewarded readiness, audio pause) are raised through the Report*
// calls. It has no ad content of its own, so every ad request ends at once as "not shown".
#pragma once

#include <string>

#include "platform/sdk/PublisherSdk.h"

namespace engine {

class LocalPublisherSdk : public PublisherSdk {
public:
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
    ConsentState GetConsent() override { return m_setUp ? consentAfterSetUp : ConsentState::UNKNOWN; }
    void ShowPrivacySettings(std::function<void()> onClosed) override;
    void ShowRateUs() override;
    void RateUsButtonAction() override;

    // What the native side would report. Readiness and pause raise their event only on a change.
    void ReportBannerHeight(int height);
    void ReportRewardedReady(bool ready);
    void ReportAudioPaused(bool paused);

    // The consent state reported once set up (before: UNKNOWN).
    ConsentState consentAfterSetUp = ConsentState::NE;

    bool isSetUp() const { return m_setUp; }
    int setUpCount() const { return m_setUpCount; }
    int bannerRequests() const { return m_bannerRequests; }
    int rateUsPrompts() const { return m_rateUsPrompts; }
    bool audioPaused() const { return m_audioPaused; }

private:
    bool m_setUp = false;
    int m_setUpCount = 0;
    int m_bannerRequests = 0;
    int m_rateUsPrompts = 0;
    int m_bannerHeight = 0;
    bool m_rewardedReady = false;
    bool m_audioPaused = false;
};

}  // namespace engine
