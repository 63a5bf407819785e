// The publisher's SDK as the game sees it: advertisements (banner, rewarded, interstitial), analytics,
// consent and the rate-us prompt, plus the events its native side raises. The game calls nothing else.
// One implementation is an engine service; `PublisherSdk::Get()` installs the local one when none is set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// Callbacks raised together; a subscriber leaves with the handle it got when joining (its identity).
template <class... Args>
class SdkEvent {
public:
    using Handler = std::function<void(Args...)>;

    int Add(Handler handler) {
        if (!handler) return 0;
        int id = ++m_nextId;
        m_handlers.emplace_back(id, std::move(handler));
        return id;
    }
    bool Remove(int id) {
        for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
            if (it->first == id) {
                m_handlers.erase(it);
                return true;
            }
        }
        return false;
    }
    bool HasSubscribers() const { return !m_handlers.empty(); }
    size_t Count() const { return m_handlers.size(); }
    // Subscribers present when the raise began, in joining order, skipping those that left meanwhile.
    void Raise(Args... args) const {
        std::vector<int> ids;
        for (const auto& h : m_handlers) ids.push_back(h.first);
        for (int id : ids) {
            for (const auto& h : m_handlers) {
                if (h.first != id) continue;
                Handler copy = h.second;
                copy(args...);
                break;
            }
        }
    }

private:
    std::vector<std::pair<int, Handler>> m_handlers;
    int m_nextId = 0;
};

// The player's consent state as the SDK reports it.
enum class ConsentState : int32_t { UA = 0, NPA = 1, PA = 2, NE = 3, UNKNOWN = 4 };
const char* ConsentStateName(ConsentState state);

// Analytics parameter values are strings or 32-bit integers; parameters keep the order they were added in.
using SdkValue = std::variant<std::string, int32_t>;
using SdkParameters = std::vector<std::pair<std::string, SdkValue>>;

class PublisherSdk {
public:
    virtual ~PublisherSdk() = default;

    // The running engine's SDK; installs a LocalPublisherSdk when none is set.
    static PublisherSdk& Get();

    // Starts the SDK's services; called once per process, no result awaited.
    virtual void SetUp() = 0;

    // --- advertisements ---
    // A banner is shown and stays.
    virtual void ShowBanners() = 0;
    virtual bool IsRewardedAdReady() = 0;
    // Returns true when the ad is shown. `onComplete` runs exactly once: true when the reward was earned,
    // false when the ad was not completed or cannot be shown (then at once, before this returns).
    virtual bool ShowRewardedAd(const std::string& location, std::function<void(bool)> onComplete) = 0;
    // Returns true when the ad is shown. `onComplete` runs exactly once, when the ad closes or at once when
    // none can be shown.
    virtual bool ShowInterstitial(const std::string& location, std::function<void()> onComplete) = 0;

    // --- analytics ---
    virtual void MissionStarted(int32_t missionId, const SdkParameters& parameters) = 0;
    virtual void MissionFailed(const SdkParameters& parameters) = 0;
    virtual void MissionComplete(const SdkParameters& parameters) = 0;
    // A named event for the services in `targetMask`; the game passes false for both further flags.
    virtual void TrackEvent(int64_t targetMask, const std::string& name, const SdkParameters& parameters, bool flag1,
                            bool flag2) = 0;

    // --- consent and rating ---
    virtual ConsentState GetConsent() = 0;
    // The SDK's own privacy-settings screen; the game passes no completion callback.
    virtual void ShowPrivacySettings(std::function<void()> onClosed) = 0;
    virtual void ShowRateUs() = 0;
    // The click handler of a rate-us button.
    virtual void RateUsButtonAction() = 0;

    // --- events raised by the SDK's side, on the main thread ---
    // Banner height in screen pixels whenever the banner changes; 0 or less: no banner.
    SdkEvent<int> BannerStatusEvent;
    // Rewarded-ad readiness whenever it changes.
    SdkEvent<bool> RewardedReadyEvent;
    // True while the game must be silent (the SDK's own content plays), false when it may restore audio.
    SdkEvent<bool> PauseAudioEvent;
};

}  // namespace engine
