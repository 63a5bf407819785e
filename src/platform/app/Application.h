// Application services: quitting, opening web addresses, build flags, and the screen with its safe area.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Application {
public:
    static void Quit();
    static bool isQuitting();
    // Opens an http(s) address in the device's browser; anything else is refused and logged.
    static bool OpenURL(std::string_view url);
    // How addresses are opened (the desktop backend hands them to the system; tests record them).
    static void SetUrlOpener(std::function<void(const std::string&)> opener);
    static bool isDebugBuild();
    static bool isEditor() { return false; }
    static bool IsAllowedUrl(std::string_view url);
};

// Screen size in pixels (origin bottom left) and the part of it not covered by notches or bars.
class Screen {
public:
    static int width();
    static int height();
    static Rect safeArea();
    static float dpi();
    static void SetSize(int width, int height);
    static void SetSafeArea(const Rect& area);
};

}  // namespace engine
