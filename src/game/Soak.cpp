#include "game/Soak.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "game/GameManager.h"
#include "game/GameSetup.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/SqlitePrefs.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/ui/UiInspector.h"

RandomInputPlayer::RandomInputPlayer(engine::Engine& engine, uint64_t seed) : m_Engine(engine), m_Random(seed) {
    m_System = engine.AddSystem(engine::FramePhase::LateUpdate, [this] { Frame(); });
}

RandomInputPlayer::~RandomInputPlayer() { m_Engine.RemoveSystem(m_System); }

bool RandomInputPlayer::Chance(double ratePerSecond, double seconds) {
    // One frame of a Poisson process: the chance of at least one event is about rate x dt for short frames.
    const double u = static_cast<double>(m_Random.NextU32()) / 4294967296.0;
    return u < ratePerSecond * seconds;
}

void RandomInputPlayer::ClickRandomButton() {
    std::vector<std::string> paths;
    std::vector<const nlohmann::json*> stack;
    const nlohmann::json tree = engine::UiTreeJson();
    for (const nlohmann::json& root : tree) stack.push_back(&root);
    while (!stack.empty()) {
        const nlohmann::json& n = *stack.back();
        stack.pop_back();
        if (!n.value("active", false)) continue;
        if (n.value("interactable", false)) paths.push_back(n.value("path", ""));
        if (n.contains("children"))
            for (const nlohmann::json& c : n["children"]) stack.push_back(&c);
    }
    if (paths.empty()) return;
    engine::Vector2 at;
    std::string why;
    const std::string& path = paths[static_cast<size_t>(m_Random.Range(0, static_cast<int>(paths.size())))];
    if (!engine::UiClickPoint(path, at, why)) return;
    m_Engine.QueueInput({engine::InputEvent::Type::PointerDown, at, engine::KeyCode::None});
    m_Engine.QueueInput({engine::InputEvent::Type::PointerUp, at, engine::KeyCode::None});
    m_Down = false;
    ++m_Buttons;
}

void RandomInputPlayer::Frame() {
    const double dt = m_Engine.time().unscaledDeltaTime;
    const float w = static_cast<float>(std::max(1, m_Engine.screenWidth()));
    const float h = static_cast<float>(std::max(1, m_Engine.screenHeight()));
    if (!m_Down && Chance(kPressRate, dt)) {
        m_Engine.QueueInput({engine::InputEvent::Type::PointerDown, {m_Random.Range(0.0f, w), m_Random.Range(0.0f, h)}, engine::KeyCode::None});
        m_Down = true;
        ++m_Presses;
    } else if (m_Down && Chance(kReleaseRate, dt)) {
        m_Engine.QueueInput({engine::InputEvent::Type::PointerUp, {m_Random.Range(0.0f, w), m_Random.Range(0.0f, h)}, engine::KeyCode::None});
        m_Down = false;
    }
    GameManager* race = GameManager::instance();
    const RacePhase phase = race ? race->phase() : RacePhase::Ready;
    const bool riding = phase == RacePhase::CountingDown || phase == RacePhase::Racing || phase == RacePhase::Finishing;
    // While riding, the only buttons and the back key leave the race: a person rarely does that.
    if (Chance(riding ? kLeaveRate : kButtonRate, dt)) ClickRandomButton();
    // Input reaches the game a frame later, so not in the phases next to the start page, where it quits.
    const bool backIsSafe = riding || phase == RacePhase::Result;
    if (race && backIsSafe && Chance(riding ? kLeaveRate : kBackRate, dt)) {
        m_Engine.QueueInput({engine::InputEvent::Type::KeyDown, {0.0f, 0.0f}, engine::KeyCode::Escape});
        m_Engine.QueueInput({engine::InputEvent::Type::KeyUp, {0.0f, 0.0f}, engine::KeyCode::Escape});
        ++m_Backs;
    }
}

namespace Soak {

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0.0;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

namespace {

// Set by SIGTERM and SIGINT: a soak cut short still ends its frame, reports what it has and exits normally,
// so the leak check at exit runs over the races done.
volatile std::sig_atomic_t gStopRequested = 0;
void RequestStop(int) { gStopRequested = 1; }

// A race that has not ended after this much game time is stuck: a finding, not a slow race.
constexpr long long kMaxRaceFrames = 60LL * 60 * 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// Error lines of one group: how many, and the first one in full.
struct ErrorLines {
    long long count = 0;
    std::string example;
};

bool ParseCount(const char* text, long long min, long long max, long long& out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || !end || *end != '\0' || end == text || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

std::string ErrorGroup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    auto digitAt = [&](size_t k) { return k < n && IsDigit(text[k]); };
    while (i < n) {
        // A sign belongs to the number only where it cannot be a hyphen or a minus between two words.
        const bool sign = (text[i] == '-' || text[i] == '+') && digitAt(i + 1) && (i == 0 || !IsWordChar(text[i - 1]));
        if (!sign && !IsDigit(text[i])) {
            out += text[i++];
            continue;
        }
        i += sign ? 1 : 0;
        while (digitAt(i)) ++i;
        if (i < n && text[i] == '.' && digitAt(i + 1))
            for (++i; digitAt(i);) ++i;
        if (i < n && (text[i] == 'e' || text[i] == 'E')) {
            const size_t digits = i + 1 < n && (text[i + 1] == '-' || text[i + 1] == '+') ? i + 2 : i + 1;
            if (digitAt(digits))
                for (i = digits; digitAt(i);) ++i;
        }
        out += 'N';
    }
    return out;
}

int Main(int argc, char** argv, const std::string& assets) {
    long long races = 50, seed = 1, early = 100;
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        long long* target = a == "--races" ? &races : a == "--seed" ? &seed : a == "--early" ? &early : nullptr;
        if (!target) {
            std::fprintf(stderr, "gallop soak: unknown option '%s' (usage: gallop soak --races N [--seed S] [--early K])\n", a.c_str());
            return 2;
        }
        if (i + 1 >= argc || !ParseCount(argv[i + 1], a == "--seed" ? 0 : 1, a == "--seed" ? (1LL << 62) : 1000000, *target)) {
            std::fprintf(stderr, "gallop soak: %s needs a whole number%s\n", a.c_str(), a == "--seed" ? "" : " of at least 1");
            return 2;
        }
    }
    namespace fs = std::filesystem;
    std::string folderPattern = (fs::temp_directory_path() / "gallop-soak-XXXXXX").string();
    if (!::mkdtemp(folderPattern.data())) {
        std::fprintf(stderr, "gallop soak: cannot make a scratch folder\n");
        return 1;
    }
    const fs::path folder = folderPattern;
    engine::Log::SetStderrEnabled(false);
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);
    int racesDone = 0;
    int results = 0;  // races ridden to their result page
    long long errors = 0;
    // Error lines by their text with the numbers taken out (ErrorGroup), so one that the game writes on
    // purpose (an interstitial asked for) does not hide another behind it, and one line that carries a
    // distance or an index counts once, not once per value; a soak that finds hundreds of distinct ones
    // shows the first few.
    constexpr size_t kMaxErrorTexts = 12;
    std::map<std::string, ErrorLines> errorTexts;
    double earlyMiB = 0.0;
    int code = 0;
    int launches = 0;
    long long presses = 0, buttons = 0, backs = 0, frames = 0;
    // The back key on the start page quits, as it should: the player launches the game again on the same
    // saves, and the soak goes on.
    while (code == 0 && racesDone < races && !gStopRequested) {
        ++launches;
        engine::EngineConfig config;
        config.seed = static_cast<uint64_t>(seed) + static_cast<uint64_t>(launches - 1);
        engine::Engine e(config);
        e.SetPrefs(std::make_unique<engine::SqlitePrefs>(folder.string()));
        e.resources().SetAssetRoot(assets);
        std::string error;
        if (!engine::InstallLocalPublisherSdk(e, folder.string(), {{"--sdk-load-delay", "0.5"}, {"--sdk-countdown", "1"},
                                                                   {"--sdk-interstitial", "0.5"}}, error)) {
            std::fprintf(stderr, "gallop soak: %s\n", error.c_str());
            return 1;
        }
        engine::InstallRenderer(e, std::make_shared<engine::NullRenderer>(engine::NullRenderer::kHeadlessGatherEvery));
        GameSetup::Install(e);
        RandomInputPlayer player(e, config.seed);
        long long raceStart = 0;
        const int sink = engine::Log::AddSink([&](const engine::LogRecord& r) {
            if (r.event == "scene_reload") ++racesDone;
            if (r.event == "result_opened") ++results;
            if (r.level == engine::LogLevel::Error && r.event.empty()) {
                ++errors;
                const std::string group = ErrorGroup(r.text);
                auto it = errorTexts.find(group);
                if (it != errorTexts.end()) ++it->second.count;
                else if (errorTexts.size() < kMaxErrorTexts) errorTexts.emplace(group, ErrorLines{1, r.text});
            }
        });
        GameSetup::Launch(e);
        int reported = racesDone;
        while (racesDone < races && !e.hasQuit() && !gStopRequested) {
            e.Frame(engine::Engine::kHeadlessFrameTime);
            if (racesDone != reported) {
                reported = racesDone;
                raceStart = e.time().frameCount;
                if (racesDone == early) earlyMiB = ResidentMiB();
                // Every `early` races from then on, so a slow climb shows where it flattens.
                if (racesDone % early == 0) {
                    std::printf("gallop soak: resident memory %.1f MiB after race %d\n", ResidentMiB(), racesDone);
                    std::fflush(stdout);
                }
            }
            if (e.time().frameCount - raceStart > kMaxRaceFrames) {
                std::fprintf(stderr, "gallop soak: race %d has not ended after ten minutes of game time\n", racesDone + 1);
                code = 1;
                break;
            }
        }
        presses += player.presses();
        buttons += player.buttons();
        backs += player.backs();
        frames += e.time().frameCount;
        engine::Log::RemoveSink(sink);
        e.RequestQuit();
        e.Frame(engine::Engine::kHeadlessFrameTime);
    }
    if (gStopRequested) std::printf("gallop soak: stopped by a signal after %d of %lld races\n", racesDone, races);
    std::printf("gallop soak: %d race scenes, %d ridden to the result, %d launches, %lld presses, %lld buttons, "
                "%lld back keys, %lld frames\n", racesDone, results, launches, presses, buttons, backs, frames);
    const double endMiB = ResidentMiB();
    if (earlyMiB > 0.0) std::printf("gallop soak: resident memory %.1f MiB after race %lld, %.1f MiB after race %d\n", earlyMiB, early, endMiB, racesDone);
    else std::printf("gallop soak: resident memory %.1f MiB after race %d\n", endMiB, racesDone);
    std::printf("gallop soak: %lld error lines in the log%s\n", errors, errors ? ", by text (numbers as N):" : "");
    for (const auto& [group, lines] : errorTexts) {
        std::printf("gallop soak:   %lld x %s\n", lines.count, group.c_str());
        if (group != lines.example) std::printf("gallop soak:        first: %s\n", lines.example.c_str());
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return code;
}

}  // namespace Soak
