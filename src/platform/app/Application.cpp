/*
 * Forwards quit requests, screen queries and address opening to the engine returned by
 * Engine::Current(), so these static methods keep no state of their own. An address first has to
 * pass IsAllowedUrl, is then logged as an "open_url" event, and last goes to the opener stored on
 * the engine.
 */
#include "platform/app/Application.h"

#include <algorithm>
#include <cctype>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"

namespace engine {

void Application::Quit() { Engine::Current().RequestQuit(); }
bool Application::isQuitting() { return Engine::Current().quitRequested(); }

bool Application::IsAllowedUrl(std::string_view url) {
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    bool scheme = lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
    if (!scheme) return false;
    // Control characters and spaces never belong in an address handed to the system.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

bool Application::OpenURL(std::string_view url) {
    if (!IsAllowedUrl(url)) {
        Log::Error("Application.OpenURL refused \"" + std::string(url) + "\": only http and https addresses are opened");
        return false;
    }
    Engine& e = Engine::Current();
    Log::Event(LogLevel::Info, "open_url", "Application.OpenURL " + std::string(url), {{"url", std::string(url)}});
    // Without an opener nothing is opened and the call still returns true: the result says that
    // the address was accepted.
    if (e.urlOpener) e.urlOpener(std::string(url));
    return true;
}

void Application::SetUrlOpener(std::function<void(const std::string&)> opener) {
    Engine::Current().urlOpener = std::move(opener);
}

bool Application::isDebugBuild() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

int Screen::width() { return Engine::Current().screenWidth(); }
int Screen::height() { return Engine::Current().screenHeight(); }
Rect Screen::safeArea() { return Engine::Current().safeArea(); }
float Screen::dpi() { return 160.0f; }
void Screen::SetSize(int width, int height) { Engine::Current().SetScreenSize(width, height); }
void Screen::SetSafeArea(const Rect& area) { Engine::Current().SetSafeArea(area); }

}  // namespace engine
