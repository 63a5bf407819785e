/*
 * Stands in for a publisher's ad and analytics service inside the process, with sample screens
 * drawn on one shared canvas and analytics appended to a local file. Calls from the game start
 * loads or build screens, and button handlers do no more than open links, log or set flags. Tick,
 * registered as an Update system of the current engine, runs the timers and carries out the
 * closings, so completions of shown ads are called from there. SetUp has to come first, because ad
 * requests are refused and consent reads UNKNOWN until then. InstallLocalPublisherSdk layers the
 * settings file and the command line over the defaults, then registers the service.
 */
#include "platform/sdk/LocalPublisherSdk.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/json/JsonRecord.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace engine {

namespace {

// Screen width at which the bannerHeight setting is taken pixel for pixel; ScaledBannerHeight
// scales from it.
constexpr float kReferenceWidth = 1080.0f;

// Rounds up, so a running countdown shows 0 only when no time is left: 4.2 gives "5" and 0.2 gives
// "1". A negative remainder from the last frame is clamped to "0".
std::string SecondsText(float seconds) { return std::to_string(static_cast<int>(std::ceil(std::max(seconds, 0.0f)))); }

// Both anchors are the same point, so the size given is the rectangle's own size and does not
// stretch with the parent.
RectTransform* Box(const std::string& name, Transform* parent, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform* rt = CreateUIRect(name, parent);
    rt->SetAnchors(anchor, anchor);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
}

Text* Label(const std::string& name, Transform* parent, const std::string& text, int fontSize, Vector2 anchor,
            Vector2 position, Vector2 size) {
    RectTransform* rt = Box(name, parent, anchor, position, size);
    Text* t = rt->gameObject().AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = TextAnchor::MiddleCenter;
    // Keeps the label from taking presses meant for what lies beneath it.
    t->raycastTarget = false;
    return t;
}

// The overlay's own button looks, tints on the engine's plain raised face.
enum class Face { Grey, Green, Blue };

GameObject* MakeButton(const std::string& name, Transform* parent, const std::string& label, Face face,
                       Vector2 anchor, Vector2 position, Vector2 size, std::function<void()> onClick) {
    RectTransform* rt = Box(name, parent, anchor, position, size);
    Image* image = rt->gameObject().AddComponent<Image>();
    image->SetSprite(GetSprite("btn_plain"));
    // Each Face has its own case and there is no default, so a new Face needs a case here or the
    // image keeps the colour it was created with.
    switch (face) {
        case Face::Grey: image->color = Color{0.84f, 0.86f, 0.89f, 1.0f}; break;
        case Face::Green: image->color = Color{0.42f, 0.82f, 0.33f, 1.0f}; break;
        case Face::Blue: image->color = Color{0.33f, 0.64f, 0.98f, 1.0f}; break;
    }
    image->type = ImageType::Sliced;
    Button* button = rt->gameObject().AddComponent<Button>();
    button->onClick.AddListener(std::move(onClick));
    RectTransform* textRect = CreateUIRect("Label", &rt->transform());
    textRect->Stretch();
    Text* text = textRect->gameObject().AddComponent<Text>();
    text->text = label;
    text->fontSize = 44;
    text->alignment = TextAnchor::MiddleCenter;
    // The label is stretched over the whole button, so it must let presses through to the image
    // below.
    text->raycastTarget = false;
    // White reads on the coloured buttons; the light grey one needs dark letters.
    if (face == Face::Grey) text->color = Color{0.16f, 0.18f, 0.22f, 1.0f};
    return &rt->gameObject();
}

// A full-screen panel that swallows every press meant for the game below it.
GameObject* Backdrop(const std::string& name, Transform* parent, float alpha) {
    RectTransform* rt = CreateUIRect(name, parent);
    rt->Stretch();
    Image* image = rt->gameObject().AddComponent<Image>();
    image->SetSprite(GetSprite("white"));
    image->color = Color{0.06f, 0.07f, 0.1f, alpha};
    return &rt->gameObject();
}

nlohmann::json ParametersJson(const SdkParameters& parameters) {
    // An array keeps the order the game added the parameters in.
    nlohmann::json out = nlohmann::json::array();
    // Anything that is not an int32_t is read as a string, so a third type in the variant would
    // need its own branch; std::get would throw on it. A parameter "level" with the value 3
    // becomes {"name":"level","type":"int","value":3}.
    for (const auto& [key, value] : parameters) {
        const bool isInt = std::holds_alternative<int32_t>(value);
        out.push_back({{"name", key},
                       {"type", isInt ? "int" : "string"},
                       {"value", isInt ? nlohmann::json(std::get<int32_t>(value))
                                       : nlohmann::json(std::get<std::string>(value))}});
    }
    return out;
}

// The pointers mark optional values: a null event name or mission id is written as JSON null, so
// the keys built here are the same for every operation.
nlohmann::json AnalyticsLine(const char* operation, const std::string* eventName, const int32_t* missionId,
                             const SdkParameters& parameters) {
    // Wall-clock seconds since the clock's epoch, stored next to the engine's own time so that
    // lines from separate runs can be put in order.
    const double wall =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    nlohmann::json line = {{"time", wall},
                           {"gameTime", Time::realtimeSinceStartup()},
                           {"operation", operation},
                           {"event", eventName ? nlohmann::json(*eventName) : nlohmann::json(nullptr)},
                           {"missionId", missionId ? nlohmann::json(*missionId) : nlohmann::json(nullptr)},
                           {"parameters", ParametersJson(parameters)}};
    return line;
}

// Accepts the text only if strtod consumes all of it and the result is finite: "0.5" passes, while
// "0.5x", "nan", "inf" and an empty string fail. On failure out is left untouched.
bool ParseFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    out = static_cast<float>(v);
    return true;
}

}  // namespace

// Compares against ConsentStateName, so the spelling of the states lives in one place. When
// nothing matches, out keeps its value, which GetConsent relies on for its UNKNOWN fallback.
bool ParseConsentState(const std::string& name, ConsentState& out) {
    for (ConsentState s : {ConsentState::UA, ConsentState::NPA, ConsentState::PA, ConsentState::NE,
                           ConsentState::UNKNOWN}) {
        if (name == ConsentStateName(s)) {
            out = s;
            return true;
        }
    }
    return false;
}

// Returns the message for the first setting that breaks its rule, or an empty string when all
// pass. The settings file and the command-line flags both go through this check before they are
// accepted.
std::string LocalSdkSettings::Problem() const {
    // The range is tested as a negated "inside" check because NaN fails both comparisons and is
    // therefore refused; testing for "below 0 or above 1" would let it through. The other float
    // settings follow the same pattern.
    if (!(fillRate >= 0.0f && fillRate <= 1.0f)) return "fillRate must be from 0 to 1";
    if (!(loadDelay >= 0.0f && loadDelay <= 3600.0f)) return "loadDelay must be from 0 to 3600 seconds";
    if (!(rewardedCountdown >= 0.0f && rewardedCountdown <= 3600.0f))
        return "rewardedCountdown must be from 0 to 3600 seconds";
    if (!(interstitialSeconds >= 0.0f && interstitialSeconds <= 3600.0f))
        return "interstitialSeconds must be from 0 to 3600 seconds";
    if (bannerHeight < 0 || bannerHeight > 1920) return "bannerHeight must be from 0 to 1920 pixels";
    ConsentState state;
    if (!ParseConsentState(consent, state)) return "consent must be one of UA, NPA, PA, NE, UNKNOWN";
    if (!Application::IsAllowedUrl(privacyPolicyLink)) return "privacyPolicyLink must be an http(s) address";
    if (!Application::IsAllowedUrl(termsOfUseLink)) return "termsOfUseLink must be an http(s) address";
    // AnalyticsPath joins this name to the folder with a slash, so separators and the dot names
    // are refused to keep the file directly in that folder. The message quotes at most 60
    // characters of the name.
    if (analyticsFile.empty() || analyticsFile.find('/') != std::string::npos ||
        analyticsFile.find('\\') != std::string::npos || analyticsFile == "." || analyticsFile == "..")
        return "analyticsFile \"" + analyticsFile.substr(0, 60) + "\" must be a plain file name";
    return {};
}

LocalPublisherSdk::LocalPublisherSdk() : LocalPublisherSdk(LocalSdkSettings{}) {}

// The seed is read from m_settings because the parameter has already been moved from, so
// m_settings must stay declared before m_random. m_alive holds a pointer to this object, and
// callbacks keep weak references to it instead of capturing the object.
LocalPublisherSdk::LocalPublisherSdk(LocalSdkSettings settings)
    : m_settings(std::move(settings)), m_random(m_settings.seed), m_alive(std::make_shared<LocalPublisherSdk*>(this)) {}

LocalPublisherSdk::~LocalPublisherSdk() {
    // The engine may outlive this SDK (a test swaps the service): its frame system must not call into it.
    *m_alive = nullptr;
    // A replaced SDK takes its screens with it.
    if (m_canvas && Engine::CurrentOrNull() == m_engine) Destroy(m_canvas.get());
}

// Reseeding restarts the sequence of fill results, so the same seed gives the same draws again.
// Timers already running and an ad on screen keep the values they started with; a new loadDelay
// counts from the next load or retry.
void LocalPublisherSdk::SetSettings(LocalSdkSettings settings) {
    m_settings = std::move(settings);
    m_random.seed(m_settings.seed);
}

std::string LocalPublisherSdk::AnalyticsPath() const {
    // An empty path means that no folder was given; AppendAnalyticsLine then writes nothing, while
    // the events still reach the log.
    if (m_analyticsFolder.empty()) return {};
    return m_analyticsFolder + "/" + m_settings.analyticsFile;
}

void LocalPublisherSdk::EnsureTicking() {
    Engine* e = Engine::CurrentOrNull();
    // Registers one system per engine, however many calls lead here. Without an engine nothing is
    // remembered, so the next call from SetUp or a Show method tries again.
    if (!e || e == m_engine) return;
    m_engine = e;
    // The engine keeps this system after the SDK is gone, so the lambda holds a weak token and
    // does nothing once the SDK has been destroyed.
    std::weak_ptr<LocalPublisherSdk*> alive = m_alive;
    e->AddSystem(FramePhase::Update, [alive] {
        auto token = alive.lock();
        // Unscaled time keeps ad countdowns and loads running when the game slows or stops its own
        // clock.
        if (token && *token) (*token)->Tick(Time::unscaledDeltaTime());
    });
}

bool LocalPublisherSdk::Fills() {
    // The two limits are answered without drawing a number, so they do not advance the random
    // sequence. In between, a draw from 0 up to but not including 1 is compared with the rate:
    // 0.25 fills about one load in four.
    if (m_settings.fillRate >= 1.0f) return true;
    if (m_settings.fillRate <= 0.0f) return false;
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(m_random) < m_settings.fillRate;
}

void LocalPublisherSdk::StartLoad(bool rewarded) {
    (rewarded ? m_rewardedLoad : m_interstitialLoad) = m_settings.loadDelay;
}

void LocalPublisherSdk::SetUp() {
    // Counted before the repeat check, so m_setUpCount includes the calls that are refused with a
    // warning.
    ++m_setUpCount;
    if (m_setUp) {
        Log::Warning("PublisherSdk: set up again; the SDK is set up once per process");
        return;
    }
    m_setUp = true;
    EnsureTicking();
    // Both ad kinds begin loading at once; the banner load waits for ShowBanners.
    StartLoad(true);
    StartLoad(false);
    Log::Event(LogLevel::Info, "sdk_setup", "PublisherSdk: set up (local)",
               {{"consent", m_settings.consent},
                {"fillRate", m_settings.fillRate},
                {"loadDelay", m_settings.loadDelay},
                {"analytics", AnalyticsPath()}});
}

ConsentState LocalPublisherSdk::GetConsent() {
    // Stays UNKNOWN before SetUp, and also when the configured name matches no state.
    ConsentState state = ConsentState::UNKNOWN;
    if (m_setUp) ParseConsentState(m_settings.consent, state);
    return state;
}

// ---------------------------------------------------------------- frame

void LocalPublisherSdk::Tick(float deltaTime) {
    // A negative timer means that nothing is loading. When the timer runs out the caller must set
    // it anew, to -1 after a fill or to a retry delay: 0.02 left and a frame of 0.05 gives -0.03,
    // which the next frame would take for idle.
    auto countDown = [deltaTime](float& timer) {
        if (timer < 0.0f) return false;
        timer -= deltaTime;
        return timer <= 0.0f;
    };
    if (countDown(m_rewardedLoad)) {
        if (Fills()) {
            m_rewardedLoad = -1.0f;
            ReportRewardedReady(true);
        } else {
            // The floor of half a second keeps a loadDelay of 0 from drawing a new fill result on
            // each frame.
            m_rewardedLoad = std::max(m_settings.loadDelay, 0.5f);  // no fill: try again later
        }
    }
    if (countDown(m_interstitialLoad)) {
        if (Fills()) {
            m_interstitialLoad = -1.0f;
            m_interstitialReady = true;
        } else {
            m_interstitialLoad = std::max(m_settings.loadDelay, 0.5f);
        }
    }
    if (countDown(m_bannerLoad)) {
        // A bannerHeight of 0 counts as no fill, so the load keeps retrying and a later
        // SetSettings with a positive height can still bring the banner up.
        if (Fills() && m_settings.bannerHeight > 0) {
            m_bannerLoad = -1.0f;
            m_bannerWanted = true;
        } else {
            m_bannerLoad = std::max(m_settings.loadDelay, 0.5f);
        }
    }
    if (m_bannerWanted) {
        // The screen may have changed size: the banner keeps its share of the width.
        const int height = ScaledBannerHeight();
        // Covers the first placement, a change of screen width or setting, and a banner object
        // that was destroyed from outside. In the last case the banner is rebuilt at the same
        // height, so no height event is raised.
        if (!m_banner || height != m_bannerHeight) {
            PlaceBanner();
            if (height != m_bannerHeight) ReportBannerHeight(height);
        }
    }

    if (m_ad) {
        ActiveAd& ad = *m_ad;
        if (!ad.countdownDone) {
            ad.remaining -= deltaTime;
            if (ad.remaining <= 0.0f) {
                ad.countdownDone = true;
                // An interstitial closes itself when its time is up. A rewarded ad stays on screen
                // instead: Skip gives way to Close, and the player has to press it to collect the
                // reward.
                if (ad.kind == AdKind::Interstitial) {
                    ad.closeRequested = true;
                } else {
                    if (ad.skipButton) ad.skipButton->SetActive(false);
                    if (ad.closeButton) ad.closeButton->SetActive(true);
                }
            }
            if (ad.countdownText) {
                ad.countdownText->text = ad.countdownDone ? (ad.kind == AdKind::Rewarded ? "Reward earned" : "")
                                                          : SecondsText(ad.remaining);
            }
        }
        if (!ad.overlay && !ad.closeRequested) {
            // Something removed the overlay: the ad is over, unwatched.
            Log::Warning("PublisherSdk: the ad overlay at " + ad.location + " vanished; the ad ends");
            ad.closeRequested = true;
        }
        // FinishAd empties m_ad and frees the ad, so the reference above must not be used after
        // this call.
        if (ad.closeRequested) FinishAd();
    }

    if (m_closePrivacy) ClosePrivacy();
    if (m_closeRateUs) {
        m_closeRateUs = false;
        if (m_rateUs) Destroy(m_rateUs.get());
        m_rateUs.reset();
    }
}

// ---------------------------------------------------------------- ads

GameObject* LocalPublisherSdk::OverlayCanvas() {
    // One canvas serves the ads, the banner and the two dialogs. It is built on first use, and
    // again if the old one was destroyed.
    if (m_canvas) return m_canvas.get();
    GameObject* go = CreateUIObject(kCanvasName, nullptr);
    Canvas* canvas = go->AddComponent<Canvas>();
    // Read only when the canvas is built, so a sortingOrder changed later does not reach an
    // existing canvas.
    canvas->sortingOrder = m_settings.sortingOrder;
    // Keeps the canvas and the screens under it alive when the game loads another scene.
    DontDestroyOnLoad(go);
    m_canvas = go;
    return go;
}

// Expects the kind, location, remaining time and countdownDone to be filled in already, and stores
// the overlay, the countdown text and the buttons back in the ad for Tick to update.
void LocalPublisherSdk::BuildAdOverlay(ActiveAd& ad) {
    const bool rewarded = ad.kind == AdKind::Rewarded;
    GameObject* overlay = Backdrop(rewarded ? kRewardedName : kInterstitialName, &OverlayCanvas()->transform(), 0.94f);
    Transform* t = &overlay->transform();
    const Vector2 mid{0.5f, 0.5f};
    Label("Title", t, rewarded ? "Rewarded ad" : "Advertisement", 72, mid, {0, 520}, {960, 120});
    Label("Placement", t, ad.location, 56, mid, {0, 380}, {960, 100});
    Label("Notice", t, "Sample ad of the local SDK", 40, mid, {0, 0}, {960, 80});
    ad.countdownText = Label("Countdown", t, SecondsText(ad.remaining), 96, mid, {0, -220}, {400, 140});
    std::weak_ptr<LocalPublisherSdk*> alive = m_alive;
    // Makes the press handler for Skip or Close. Once a close has been requested, further presses
    // are ignored, so the first one settles the result. Skip leaves the rewarded flag as it was;
    // Close sets it only for a rewarded ad whose countdown has ended.
    auto closer = [alive](bool skip) {
        return [alive, skip] {
            auto token = alive.lock();
            if (!token || !*token) return;
            LocalPublisherSdk& sdk = **token;
            if (!sdk.m_ad || sdk.m_ad->closeRequested) return;
            if (!skip) sdk.m_ad->rewarded = sdk.m_ad->kind == AdKind::Rewarded && sdk.m_ad->countdownDone;
            sdk.m_ad->closeRequested = true;  // the next frame finishes the ad
        };
    };
    const Vector2 topRight{1.0f, 1.0f};
    if (rewarded) {
        ad.skipButton = MakeButton("SkipButton", t, "Skip", Face::Grey, topRight, {-150, -130}, {240, 110}, closer(true));
        ad.closeButton =
            MakeButton("CloseButton", t, "Close", Face::Green, topRight, {-150, -130}, {240, 110}, closer(false));
        // Skip and Close occupy the same spot, so exactly one of them is active at a time. With a
        // countdown of 0 the ad starts out done and Close shows from the beginning.
        ad.closeButton->SetActive(ad.countdownDone);
        ad.skipButton->SetActive(!ad.countdownDone);
    } else {
        ad.closeButton =
            MakeButton("CloseButton", t, "Close", Face::Grey, topRight, {-150, -130}, {240, 110}, closer(false));
    }
    ad.overlay = overlay;
}

bool LocalPublisherSdk::ShowRewardedAd(const std::string& location, std::function<void(bool)> onComplete) {
    EnsureTicking();
    // The first reason that applies is the one logged, so a call before SetUp reports "not set up"
    // even though no ad is loaded either.
    const char* why = !m_setUp ? "not set up" : m_ad ? "another ad is on screen" : !m_rewardedReady ? "no fill" : nullptr;
    if (why) {
        Log::Event(LogLevel::Info, "sdk_rewarded", std::string("PublisherSdk: no rewarded ad at ") + location + " (" + why + ")",
                   {{"location", location}, {"shown", false}, {"reason", why}});
        // A refusal still answers the caller, with false and before this method returns. For an ad
        // that is shown, the answer comes later from FinishAd.
        if (onComplete) onComplete(false);
        return false;
    }
    m_ad = std::make_unique<ActiveAd>();
    m_ad->kind = AdKind::Rewarded;
    m_ad->location = location;
    m_ad->remaining = m_settings.rewardedCountdown;
    m_ad->countdownDone = m_settings.rewardedCountdown <= 0.0f;
    m_ad->onRewarded = std::move(onComplete);
    BuildAdOverlay(*m_ad);
    Log::Event(LogLevel::Info, "sdk_rewarded", "PublisherSdk: rewarded ad shown at " + location,
               {{"location", location}, {"shown", true}, {"countdown", m_settings.rewardedCountdown}});
    // The loaded ad is used up now, but the next load starts only when this one closes. m_ad is
    // already set, so a listener that asks for another ad here is refused.
    ReportRewardedReady(false);
    ReportAudioPaused(true);
    return true;
}

bool LocalPublisherSdk::ShowInterstitial(const std::string& location, std::function<void()> onComplete) {
    EnsureTicking();
    const char* why = !m_setUp ? "not set up" : m_ad ? "another ad is on screen" : !m_interstitialReady ? "no fill" : nullptr;
    if (why) {
        Log::Event(LogLevel::Info, "sdk_interstitial",
                   std::string("PublisherSdk: no interstitial at ") + location + " (" + why + ")",
                   {{"location", location}, {"shown", false}, {"reason", why}});
        // The completion carries no result, so it runs on a refusal too and game flow waiting for
        // it continues; the return value tells whether an ad was shown.
        if (onComplete) onComplete();
        return false;
    }
    // Interstitial readiness is a plain flag with no event, unlike the rewarded one.
    m_interstitialReady = false;
    m_ad = std::make_unique<ActiveAd>();
    m_ad->kind = AdKind::Interstitial;
    m_ad->location = location;
    m_ad->remaining = m_settings.interstitialSeconds;
    m_ad->onClosed = std::move(onComplete);
    BuildAdOverlay(*m_ad);
    Log::Event(LogLevel::Info, "sdk_interstitial", "PublisherSdk: interstitial shown at " + location,
               {{"location", location}, {"shown", true}, {"seconds", m_settings.interstitialSeconds}});
    ReportAudioPaused(true);
    return true;
}

void LocalPublisherSdk::FinishAd() {
    // Taken out first: whatever the completion does (even ask for the next ad) sees no ad on screen, and the
    // completion cannot run a second time.
    std::unique_ptr<ActiveAd> ad = std::move(m_ad);
    // The overlay may already be gone, since Tick also ends an ad whose overlay has vanished.
    if (ad->overlay) Destroy(ad->overlay.get());
    const bool rewarded = ad->kind == AdKind::Rewarded;
    StartLoad(rewarded);
    Log::Event(LogLevel::Info, rewarded ? "sdk_rewarded" : "sdk_interstitial",
               std::string("PublisherSdk: ") + (rewarded ? "rewarded ad" : "interstitial") + " closed at " + ad->location,
               {{"location", ad->location}, {"closed", true}, {"rewarded", ad->rewarded}});
    // Audio resumes before the completion runs. If the completion shows another ad, that ad's
    // pause then comes last and holds; in the reverse order this line would unpause the audio
    // under the new ad.
    ReportAudioPaused(false);
    if (rewarded) {
        if (ad->onRewarded) ad->onRewarded(ad->rewarded);
    } else {
        if (ad->onClosed) ad->onClosed();
    }
}

// ---------------------------------------------------------------- banner

int LocalPublisherSdk::ScaledBannerHeight() const {
    // Gives the height in screen pixels: a setting of 150 on a screen 720 wide becomes 150 * 720 /
    // 1080 = 100. Without an engine or a known width, the setting is used unscaled.
    const int width = m_engine ? m_engine->screenWidth() : 0;
    if (width <= 0) return m_settings.bannerHeight;
    return static_cast<int>(std::lround(m_settings.bannerHeight * (static_cast<float>(width) / kReferenceWidth)));
}

void LocalPublisherSdk::PlaceBanner() {
    GameObject* canvasObject = OverlayCanvas();
    // Builds the banner only when it is missing; the layout below is applied on each call, which
    // is how a new screen size reaches an existing banner.
    if (!m_banner) {
        RectTransform* rt = CreateUIRect(kBannerName, &canvasObject->transform());
        Image* image = rt->gameObject().AddComponent<Image>();
        image->SetSprite(GetSprite("white"));
        image->color = Color{0.93f, 0.93f, 0.9f, 1.0f};
        Label("Label", &rt->transform(), "Banner ad (local SDK)", 36, {0.5f, 0.5f}, {0, 0}, {900, 100});
        m_banner = &rt->gameObject();
    }
    RectTransform* rt = m_banner->GetComponent<RectTransform>();
    Canvas* canvas = canvasObject->GetComponent<Canvas>();
    // The banner height is in screen pixels while the rectangle is measured in canvas units, hence
    // the division: 100 pixels at a scale factor of 2 are 50 units. A missing canvas or a factor
    // of 0 falls back to 1, which avoids dividing by zero.
    const float scale = canvas && canvas->scaleFactor() > 0.0f ? canvas->scaleFactor() : 1.0f;
    // The anchors span the bottom edge, so a width delta of 0 means full width, and the pivot at
    // the bottom makes the banner grow upwards.
    rt->SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    rt->SetPivot({0.5f, 0.0f});
    rt->SetSizeDelta({0.0f, static_cast<float>(ScaledBannerHeight()) / scale});
    rt->SetAnchoredPosition({0.0f, 0.0f});
}

void LocalPublisherSdk::ShowBanners() {
    EnsureTicking();
    ++m_bannerRequests;
    Log::Event(LogLevel::Info, "sdk_banner", "PublisherSdk: show banners", {{"height", m_bannerHeight}});
    if (m_bannerWanted || m_bannerLoad >= 0.0f) return;  // already showing or loading: the banner stays
    // Zero counts as a running timer, since idle is negative. The first attempt therefore skips
    // loadDelay, which applies only to retries.
    m_bannerLoad = 0.0f;  // loads on the next frame
}

void LocalPublisherSdk::ReportBannerHeight(int height) {
    // Stored before the event goes out, so the SDK already holds the new height while listeners
    // run; the two reports below keep the same order.
    m_bannerHeight = height;
    BannerStatusEvent.Raise(height);
}

void LocalPublisherSdk::ReportRewardedReady(bool ready) {
    // Raises the event on a change only, so listeners do not hear the same state twice in a row.
    if (ready == m_rewardedReady) return;
    m_rewardedReady = ready;
    RewardedReadyEvent.Raise(ready);
}

void LocalPublisherSdk::ReportAudioPaused(bool paused) {
    // Repeated requests for the same state are dropped, so pause and resume events strictly
    // alternate.
    if (paused == m_audioPaused) return;
    m_audioPaused = paused;
    PauseAudioEvent.Raise(paused);
}

// ---------------------------------------------------------------- analytics

void LocalPublisherSdk::AppendAnalyticsLine(const std::string& line) {
    const std::string path = AnalyticsPath();
    if (path.empty()) return;
    // The file is opened and closed for each line, so no handle stays open between events. Binary
    // mode keeps the line end a single '\n' on every platform. A missing folder is not created
    // here and shows up as a failed open.
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (out) out << line << '\n';
    // Covers a failed open as well as a failed write. The warning is given once per SDK object,
    // but later lines are still attempted.
    if (!out && !m_analyticsWarned) {
        m_analyticsWarned = true;
        Log::Warning("PublisherSdk: cannot append analytics to " + path);
    }
}

void LocalPublisherSdk::MissionStarted(int32_t missionId, const SdkParameters& parameters) {
    // The same JSON object goes to the file as one line and to the log as the event's fields, so
    // the two records agree.
    nlohmann::json line = AnalyticsLine("MissionStarted", nullptr, &missionId, parameters);
    AppendAnalyticsLine(line.dump());
    Log::Event(LogLevel::Info, "sdk_analytics", "PublisherSdk analytics: MissionStarted " + std::to_string(missionId), line);
}

void LocalPublisherSdk::MissionFailed(const SdkParameters& parameters) {
    // This call receives no mission id, so the line carries null for it, as does MissionComplete.
    nlohmann::json line = AnalyticsLine("MissionFailed", nullptr, nullptr, parameters);
    AppendAnalyticsLine(line.dump());
    Log::Event(LogLevel::Info, "sdk_analytics", "PublisherSdk analytics: MissionFailed", line);
}

void LocalPublisherSdk::MissionComplete(const SdkParameters& parameters) {
    nlohmann::json line = AnalyticsLine("MissionComplete", nullptr, nullptr, parameters);
    AppendAnalyticsLine(line.dump());
    Log::Event(LogLevel::Info, "sdk_analytics", "PublisherSdk analytics: MissionComplete", line);
}

void LocalPublisherSdk::TrackEvent(int64_t targetMask, const std::string& name, const SdkParameters& parameters,
                                   bool flag1, bool flag2) {
    nlohmann::json line = AnalyticsLine("TrackEvent", &name, nullptr, parameters);
    // The mask and the two flags are recorded as received, without being acted on, and these keys
    // appear only on TrackEvent lines.
    line["targetMask"] = targetMask;
    line["flags"] = {flag1, flag2};
    AppendAnalyticsLine(line.dump());
    Log::Event(LogLevel::Info, "sdk_analytics", "PublisherSdk analytics: TrackEvent " + name, line);
}

// ---------------------------------------------------------------- privacy and rating

void LocalPublisherSdk::ShowPrivacySettings(std::function<void()> onClosed) {
    EnsureTicking();
    Log::Event(LogLevel::Info, "sdk_privacy_settings", "PublisherSdk: privacy settings",
               {{"consent", ConsentStateName(GetConsent())}});
    // Queued before the check for an open screen; the other way round, a second caller would never
    // be told that the screen closed.
    if (onClosed) m_privacyClosed.push_back(std::move(onClosed));
    if (m_privacy) return;  // already open: one screen, every caller hears it close
    GameObject* overlay = Backdrop(kPrivacyName, &OverlayCanvas()->transform(), 0.9f);
    Transform* t = &overlay->transform();
    const Vector2 mid{0.5f, 0.5f};
    Label("Title", t, "Privacy settings", 72, mid, {0, 420}, {960, 120});
    Label("Consent", t, std::string("Consent: ") + ConsentStateName(GetConsent()), 48, mid, {0, 260}, {960, 90});
    std::weak_ptr<LocalPublisherSdk*> alive = m_alive;
    auto open = [alive](bool policy) {
        return [alive, policy] {
            auto token = alive.lock();
            if (!token || !*token) return;
            // The links are read when the button is pressed, so settings changed while the screen
            // is open take effect.
            const LocalSdkSettings& s = (*token)->m_settings;
            Application::OpenURL(policy ? s.privacyPolicyLink : s.termsOfUseLink);
        };
    };
    MakeButton("PrivacyPolicyButton", t, "Privacy policy", Face::Blue, mid, {0, 60}, {600, 130}, open(true));
    MakeButton("TermsOfUseButton", t, "Terms of use", Face::Blue, mid, {0, -110}, {600, 130}, open(false));
    MakeButton("CloseButton", t, "Close", Face::Grey, mid, {0, -320}, {400, 130}, [alive] {
        auto token = alive.lock();
        // Only sets a flag; Tick closes the screen, so the button's own handler does not destroy
        // the screen it belongs to.
        if (token && *token) (*token)->m_closePrivacy = true;
    });
    m_privacy = overlay;
}

void LocalPublisherSdk::ClosePrivacy() {
    m_closePrivacy = false;
    if (m_privacy) Destroy(m_privacy.get());
    m_privacy.reset();
    // The list is moved out and m_privacy is already cleared, so a callback may open the settings
    // again: it gets a new screen and joins a new list, not the one being walked. The clear() is
    // there because a moved-from vector has no guaranteed content.
    std::vector<std::function<void()>> callbacks = std::move(m_privacyClosed);
    m_privacyClosed.clear();
    for (auto& cb : callbacks) cb();
}

void LocalPublisherSdk::ShowRateUs() {
    EnsureTicking();
    // Counts each request, including those that find the prompt already open.
    ++m_rateUsPrompts;
    Log::Event(LogLevel::Info, "sdk_rate_us", "PublisherSdk: rate-us prompt");
    if (m_rateUs) return;
    GameObject* overlay = Backdrop(kRateUsName, &OverlayCanvas()->transform(), 0.85f);
    Transform* t = &overlay->transform();
    const Vector2 mid{0.5f, 0.5f};
    Label("Title", t, "Enjoying the game?", 72, mid, {0, 300}, {960, 120});
    Label("Question", t, "Would you rate it in the store?", 48, mid, {0, 160}, {960, 90});
    std::weak_ptr<LocalPublisherSdk*> alive = m_alive;
    // Both buttons close the prompt through the same flag; Rate differs only in the event it logs.
    MakeButton("RateButton", t, "Rate", Face::Green, mid, {0, -40}, {500, 130}, [alive] {
        auto token = alive.lock();
        if (!token || !*token) return;
        Log::Event(LogLevel::Info, "sdk_rate_us", "PublisherSdk: rated (the local SDK has no store page)",
                   {{"rated", true}});
        (*token)->m_closeRateUs = true;
    });
    MakeButton("CloseButton", t, "Not now", Face::Grey, mid, {0, -220}, {500, 130}, [alive] {
        auto token = alive.lock();
        if (token && *token) (*token)->m_closeRateUs = true;
    });
    m_rateUs = overlay;
}

void LocalPublisherSdk::RateUsButtonAction() {
    // Logged in addition to the prompt's own event, so an opening by button leaves two entries.
    Log::Event(LogLevel::Info, "sdk_rate_us", "PublisherSdk: rate-us button", {{"button", true}});
    ShowRateUs();
}

// ---------------------------------------------------------------- settings from the command line

bool IsLocalSdkFlag(const std::string& flag) {
    // Keep this list in step with the branches of ApplyLocalSdkFlag: a flag named here without a
    // branch there would be accepted and change nothing.
    return flag == "--sdk-fill" || flag == "--sdk-countdown" || flag == "--sdk-interstitial" ||
           flag == "--sdk-load-delay" || flag == "--sdk-banner" || flag == "--sdk-consent";
}

bool ApplyLocalSdkFlag(const std::string& flag, const std::string& value, LocalSdkSettings& settings,
                       std::string& error) {
    // Changes go to a copy that replaces settings only at the end, so a refused flag leaves them
    // as they were.
    LocalSdkSettings next = settings;
    float number = 0.0f;
    const bool numeric = ParseFloat(value, number);
    // Consent comes first because its value is text and must skip the number check. The
    // unknown-flag test precedes that check so that a mistyped option is reported as unknown, not
    // as a bad number.
    if (flag == "--sdk-consent") {
        next.consent = value;
    } else if (!IsLocalSdkFlag(flag)) {
        error = "unknown SDK option '" + flag + "'";
        return false;
    } else if (!numeric) {
        error = flag + " needs a number, got '" + value + "'";
        return false;
    } else if (flag == "--sdk-fill") {
        next.fillRate = number;
    } else if (flag == "--sdk-countdown") {
        next.rewardedCountdown = number;
    } else if (flag == "--sdk-interstitial") {
        next.interstitialSeconds = number;
    } else if (flag == "--sdk-load-delay") {
        next.loadDelay = number;
    } else if (flag == "--sdk-banner") {
        // Whole pixels, and in range before the cast: a huge number must be refused, not overflow an int.
        if (number != std::floor(number) || !(number >= 0.0 && number <= 1920.0)) {
            error = "--sdk-banner needs whole pixels from 0 to 1920, got '" + value + "'";
            return false;
        }
        next.bannerHeight = static_cast<int>(number);
    }
    // Range checks are left to Problem(), which looks at the whole copy: "--sdk-fill 1.5" parses
    // as a number and is refused here with "fillRate must be from 0 to 1".
    if (std::string problem = next.Problem(); !problem.empty()) {
        error = flag + " " + value + ": " + problem;
        return false;
    }
    settings = next;
    return true;
}

bool ReadLocalSdkSettings(ResourceStore& store, LocalSdkSettings& settings, std::string& error) {
    std::optional<std::string> text = store.TryLoadText(LocalPublisherSdk::kSettingsPath);
    // The settings file is optional; without it the call succeeds and settings keep their values.
    if (!text) return true;
    // Parsed into a copy, so neither malformed JSON nor a value out of range leaves settings half
    // changed.
    LocalSdkSettings read = settings;
    JsonResult r = FromJsonOverwrite(*text, read);
    if (!r.ok) {
        error = std::string("assets/") + LocalPublisherSdk::kSettingsPath + ".json: " + r.error;
        return false;
    }
    if (std::string problem = read.Problem(); !problem.empty()) {
        error = std::string("assets/") + LocalPublisherSdk::kSettingsPath + ".json: " + problem;
        return false;
    }
    settings = std::move(read);
    return true;
}

bool InstallLocalPublisherSdk(Engine& engine, const std::string& saveFolder,
                              const std::vector<std::pair<std::string, std::string>>& flags, std::string& error) {
    // Defaults come first, then the file, then the flags in the order given, so the command line
    // beats the file and the last of two equal flags wins. An error at any step returns before a
    // service is registered.
    LocalSdkSettings settings;
    if (!ReadLocalSdkSettings(engine.resources(), settings, error)) return false;
    for (const auto& [flag, value] : flags) {
        if (!ApplyLocalSdkFlag(flag, value, settings, error)) return false;
    }
    auto sdk = std::make_shared<LocalPublisherSdk>(std::move(settings));
    sdk->SetAnalyticsFolder(saveFolder);
    // The service is registered with its analytics folder already set. Calling SetUp is left to
    // the user of the service; until then it refuses ads.
    engine.SetService<PublisherSdk>(sdk);
    return true;
}

}  // namespace engine
