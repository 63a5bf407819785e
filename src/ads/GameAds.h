// The game's gateway to advertisements: whether an ad is on screen, the interstitial veto of the touch
// tutorial, and rewarded-ad readiness re-broadcast to the screens.
#pragma once

#include <functional>
#include <string>

#include "data/GameEvent.h"

class GameAds {
public:
    using InterstitialsDisableDelegata = std::function<bool()>;

    // Wires the gateway to the SDK once per process: the readiness forwarder and the interstitial veto.
    static void Init();

    // Asks for a rewarded ad; `onResultAction` (may be empty) hears whether the reward was earned. Returns
    // the SDK's answer.
    static bool ShowRewardedAds(const std::string& location, std::function<void(bool)> onResultAction);
    // Asks for an interstitial; `onContinueAction` runs once it is over, or at once when vetoed (then false).
    static bool ShowInterstitials(const std::string& location, std::function<void()> onContinueAction);

    // True once Init has wired the gateway to the running SDK.
    static bool IsInitialized();

    // True from the moment an ad is requested until its completion callback arrives.
    static bool InShowAds();
    static void SetInShowAds(bool inShow);

    // Rewarded-ad readiness, raised for every report of the SDK.
    static GameEvent<bool>& ReadyEvent();

    // The interstitial veto; empty until Init.
    static const InterstitialsDisableDelegata& GetInterstitialsDisable();

    // How the veto learns whether the race controller exists and runs the first stage's move guide. The
    // race controller sits above this gateway, so it installs the question when it is made; without one
    // there is no race controller and nothing is vetoed.
    static void SetMoveGuideQuery(std::function<bool()> query);

    // Run after every ad, once its result is known: the SDK may have silenced the game while the ad played,
    // so the settings (a screen above this gateway) install how the player's switches are put back.
    static void SetAfterAdAction(std::function<void()> action);
};
