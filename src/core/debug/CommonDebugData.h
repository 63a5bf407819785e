// General development switches. Each reads as the debug settings' master switch and its own value; they are
// carried for tools and future use, and nothing in the race or the screens consults them.
#pragma once

#include "core/debug/ModuleDebugData.h"
#include "platform/math/Math.h"

struct CommonDebugSettings : ModuleDebugDataBase::SettingsBase {
    struct Position {
        float x = 0.0f;
        float y = 0.0f;
        template <class V>
        void Reflect(V& v) {
            v("x", x);
            v("y", y);
        }
    };

    bool godMode = false;
    bool skipRewardAd = false;        // rewarded-ad popups grant at once
    bool showFps = false;             // the FPS overlay
    Position fpsStartPosition;        // screen pixels of the overlay's top left corner
    bool notificationTestMode = false;
    bool skipInterstitial = false;
    bool debugStoreMode = false;
    bool logAnalytics = false;
    bool debugLog = false;

    template <class V>
    void Reflect(V& v) {
        v("godMode", godMode);
        v("skipRewardAd", skipRewardAd);
        v("showFps", showFps);
        v("fpsStartPosition", fpsStartPosition);
        v("notificationTestMode", notificationTestMode);
        v("skipInterstitial", skipInterstitial);
        v("debugStoreMode", debugStoreMode);
        v("logAnalytics", logAnalytics);
        v("debugLog", debugLog);
    }
};

class CommonDebugData : public ModuleDebugData<CommonDebugData, CommonDebugSettings> {
public:
    using Settings = CommonDebugSettings;

    static bool GodMode();
    static bool SkipRewardAd();
    static bool ShowFpsOverlay();
    static engine::Vector2 FpsStartPosition();
    static bool NotificationTestMode();
    static bool SkipInterstitial();
    static bool DebugStoreMode();
    static bool LogAnalytics();
    static bool DebugLog();

private:
    // The settings when debugging is on and the module is listed, else null.
    static const Settings* Active();
};
