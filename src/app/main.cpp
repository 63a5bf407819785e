// gallop: command line, backends and start-up.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "app/AppIcon.h"
#include "core/ui/SafeArea.h"
#include "core/debug/DebugSettingsOverride.h"
#include "data/DataAsset.h"
#include "data/ShippedAssets.h"
#include "data/StageConfigFile.h"
#include "game/BalanceSim.h"
#include "game/Replay.h"
#include "game/Soak.h"
#include "game/GameAutopilot.h"
#include "game/GameMainControl.h"
#include "game/GameScenes.h"
#include "game/GameSetup.h"
#include "platform/app/Log.h"
#include "platform/audio/Audio.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/audio/WavFile.h"
#include "platform/app/Paths.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/SqlitePrefs.h"
#include "platform/render/GLRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/window/GameWindow.h"
#include "platform/ui/UiInspector.h"
#include "platform/time/Time.h"
#include "racer/RaceState.h"
#include "stage/StageLayoutCheck.h"

namespace {

const char* kUsage =
    "usage: gallop [options]\n"
    "       gallop sim --stages A..B [...]   the balance simulator (gallop sim --help)\n"
    "       gallop soak --races N [--seed S]  races played by random input, with resident memory\n"
    "\n"
    "Hold the screen to gallop, let go to brake; stop inside the rated park area beyond the brake line.\n"
    "\n"
    "options:\n"
    "  --help                 show this help and exit\n"
    "  --version              print the version and exit\n"
    "  --headless             run without a window, GPU or sound card (fixed 1/60 s frames)\n"
    "  --frames N             with --headless: run N frames, then exit\n"
    "  --screenshot FILE      run the scripted game to a moment, draw that frame to FILE (PNG) and exit\n"
    "  --at SECONDS           with --screenshot: the moment, in seconds of game time (default 0)\n"
    "  --at-event NAME        with --screenshot: the frame in which the game first logs the event NAME\n"
    "  --size WxH             with --screenshot: picture size in pixels (default 540x960)\n"
    "  --safe-area L,T,R,B    screen insets in pixels that the screens keep clear of (a notch, a home strip)\n"
    "  --fullscreen           start the window fullscreen (F11 switches)\n"
    "  --no-vsync             do not wait for the display; keep to the game's frame rate instead\n"
    "  --seed N               seed of the game's random source (default 1)\n"
    "  --stage N              open on stage N instead of the furthest reached (the save is not changed)\n"
    "  --input FILE           play a script of timed input actions (\"<seconds> down <x> <y>\", \"<seconds> up\",\n"
    "                         \"<seconds> back\")\n"
    "  --log-json             also write the log as one JSON object per line on stdout\n"
    "  --until WHEN           with --headless: run until result (the result page opens), reload (the race\n"
    "                         scene is left for the next race), frames:N or seconds:S of game time\n"
    "  --autopilot MODE       play the player's racer and the screens: ideal, human or hold\n"
    "  --races N              with --autopilot: play N races in a row, then exit\n"
    "  --collect HOW          with --autopilot: collect with the plain button (plain) or the rewarded\n"
    "                         multiplier (rv)\n"
    "  --ui-dump FILE         write the UI tree as JSON to FILE when the run ends\n"
    "  --audio-wav FILE       with --headless: mix the game's sound, frame by frame in game time, into FILE\n"
    "                         (16-bit stereo WAV) when the run ends\n"
    "  --record FILE          with --headless: write the seed, the settings, the store and every input and\n"
    "                         control change to FILE, for --replay\n"
    "  --replay FILE          play a recording back headless; the game writes the same log as it did\n"
    "  --data-dir DIR         keep saves in DIR instead of the per-user preference folder\n"
    "  --assets DIR           read game data from DIR\n"
    "  --prefs-dump           print the saved key-value store as one JSON object and exit\n"
    "  --check-assets         check every shipped data file; print the first problem and exit 1, or exit 0\n"
    "  --debug                test mode: the debug settings asset read with test mode and fast level change on\n"
    "  --write-icon FILE      draw the desktop menu icon to FILE (PNG, 256x256) and exit\n"
    "  --sdk-fill RATE        local ads SDK: chance 0..1 that an ad loads (0: every ad unavailable)\n"
    "  --sdk-countdown S      local ads SDK: seconds before a rewarded ad can be closed with its reward\n"
    "  --sdk-interstitial S   local ads SDK: seconds an interstitial stays up\n"
    "  --sdk-load-delay S     local ads SDK: seconds until the next ad is ready\n"
    "  --sdk-banner PX        local ads SDK: banner height in pixels at 1080 width (0: none)\n"
    "  --sdk-consent STATE    local ads SDK: consent state UA, NPA, PA, NE or UNKNOWN\n";

// Stages past the catalogue fold onto its later stages; a larger number is a typing slip.
constexpr int kMaxStageFlag = 1000000;
// Game time a screenshot waits for its event before giving up: five minutes, longer than any race.
constexpr long long kMaxEventWaitFrames = 60LL * 60 * 5;

// Time of a loading frame the race scene's looks may take (one look is built in any case): the seven take
// 35 to 45 ms on the software rasteriser, so they are built in the loading page's second and third frames,
// before its 0.2 s wait ends, the driver's compiler is let go of before the race scene loads, and the race's
// first frame compiles nothing.
constexpr std::chrono::milliseconds kWarmUpShare{40};

// px: the icon goes into the icon theme's 256x256 folder, which menus scale down from.
constexpr int kAppIconSize = 256;

// Set by SIGTERM and SIGINT: headless and screenshot runs stop at the next frame.
volatile std::sig_atomic_t gStopRequested = 0;
void RequestStop(int) { gStopRequested = 1; }

// A fixed threshold for giving memory back: the allocator otherwise raises it after every large block it
// frees (a compiled shader's scratch, a grown vertex stream), then keeps megabytes of freed heap resident.
// One arena, since the driver's and the mixer's threads allocate little and each arena keeps its own
// freed memory.
void KeepHeapCompact() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 1);
#endif
}

struct Options {
    bool headless = false;
    std::string screenshot;
    double screenshotAt = 0.0;
    std::string screenshotEvent;
    int shotWidth = 540, shotHeight = 960;
    bool fullscreen = false;
    bool vsync = true;
    long long frames = -1;
    unsigned long long seed = 1;
    int stage = 0;  // 0: the furthest stage reached
    bool logJson = false;
    bool prefsDump = false;
    bool checkAssets = false;
    bool debug = false;
    std::string iconFile;
    std::string inputScript;
    std::string dataDir;
    std::string assetsDir;
    std::vector<std::pair<std::string, std::string>> sdkFlags;
    // --until
    enum class Until { None, Result, Reload, Frames, Seconds } until = Until::None;
    double untilValue = 0.0;
    std::string autopilot;  // empty: the finger
    int races = 0;
    bool collectRv = false;
    std::string uiDump;
    bool safeArea = false;
    float safeInsets[4] = {0, 0, 0, 0};  // px: left, top, right, bottom
    std::string audioWav;
    std::string record;
    std::string replay;
};

// Longest --until frames:N, an hour of game time; waiting for a moment gives up as a screenshot does, and a
// run of --races N allows that much for every race.
constexpr long long kMaxWaitFrames = 60LL * 60 * 60;

bool ParseUntil(const char* text, Options& o) {
    std::string t = text;
    auto number = [&](const std::string& digits, double max) {
        char* end = nullptr;
        double v = std::strtod(digits.c_str(), &end);
        if (digits.empty() || !end || *end != '\0' || !(v >= 0.0) || v > max) return false;
        o.untilValue = v;
        return true;
    };
    if (t == "result") {
        o.until = Options::Until::Result;
    } else if (t == "reload") {
        o.until = Options::Until::Reload;
    } else if (t.rfind("frames:", 0) == 0) {
        o.until = Options::Until::Frames;
        if (!number(t.substr(7), static_cast<double>(kMaxWaitFrames)) || o.untilValue != static_cast<long long>(o.untilValue))
            return false;
    } else if (t.rfind("seconds:", 0) == 0) {
        o.until = Options::Until::Seconds;
        if (!number(t.substr(8), 3600.0)) return false;
    } else {
        return false;
    }
    return true;
}

bool ParseNumber(const std::string& flag, const char* text, long long min, long long& out) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < min) {
        std::fprintf(stderr, "gallop: %s needs a whole number of at least %lld, got '%s'\n", flag.c_str(), min, text);
        return false;
    }
    out = v;
    return true;
}

// Returns -1 to continue, or the exit code.
int Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "gallop: %s needs a value\n", a.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("gallop %s\n", GALLOP_VERSION);
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--screenshot") {
            if (!value(v)) return 2;
            o.screenshot = v;
        } else if (a == "--at") {
            if (!value(v)) return 2;
            char* end = nullptr;
            double at = std::strtod(v, &end);
            if (!end || *end != '\0' || !(at >= 0.0) || at > 3600.0) {
                std::fprintf(stderr, "gallop: --at needs seconds from 0 to 3600, got '%s'\n", v);
                return 2;
            }
            o.screenshotAt = at;
        } else if (a == "--at-event") {
            if (!value(v)) return 2;
            if (*v == '\0') {
                std::fprintf(stderr, "gallop: --at-event needs an event name, got an empty value\n");
                return 2;
            }
            o.screenshotEvent = v;
        } else if (a == "--size") {
            if (!value(v)) return 2;
            int w = 0, h = 0;
            char tail = 0;
            if (std::sscanf(v, "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
                std::fprintf(stderr, "gallop: --size needs WIDTHxHEIGHT in pixels (16 to 8192), got '%s'\n", v);
                return 2;
            }
            o.shotWidth = w;
            o.shotHeight = h;
        } else if (a == "--safe-area") {
            if (!value(v)) return 2;
            float* in = o.safeInsets;
            char tail = 0;
            if (std::sscanf(v, "%f,%f,%f,%f%c", &in[0], &in[1], &in[2], &in[3], &tail) != 4 || in[0] < 0 || in[1] < 0 ||
                in[2] < 0 || in[3] < 0 || in[0] > 4096 || in[1] > 4096 || in[2] > 4096 || in[3] > 4096) {
                std::fprintf(stderr, "gallop: --safe-area needs LEFT,TOP,RIGHT,BOTTOM insets in pixels (0 to 4096), got '%s'\n", v);
                return 2;
            }
            o.safeArea = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--no-vsync") {
            o.vsync = false;
        } else if (a == "--frames") {
            long long n = 0;
            if (!value(v) || !ParseNumber(a, v, 0, n)) return 2;
            o.frames = n;
        } else if (a == "--seed") {
            long long n = 0;
            if (!value(v) || !ParseNumber(a, v, 0, n)) return 2;
            o.seed = static_cast<unsigned long long>(n);
        } else if (a == "--stage") {
            long long n = 0;
            if (!value(v) || !ParseNumber(a, v, 1, n)) return 2;
            if (n > kMaxStageFlag) {
                std::fprintf(stderr, "gallop: --stage needs a stage number from 1 to %d, got '%s'\n", kMaxStageFlag, v);
                return 2;
            }
            o.stage = static_cast<int>(n);
        } else if (a == "--log-json") {
            o.logJson = true;
        } else if (a == "--until") {
            if (!value(v)) return 2;
            if (!ParseUntil(v, o)) {
                std::fprintf(stderr, "gallop: --until needs result, reload, frames:N or seconds:S (S up to 3600), got '%s'\n", v);
                return 2;
            }
        } else if (a == "--autopilot") {
            if (!value(v)) return 2;
            AutopilotMode mode;
            if (!RacerAutopilot::ParseMode(v, mode)) {
                std::fprintf(stderr, "gallop: --autopilot needs ideal, human or hold, got '%s'\n", v);
                return 2;
            }
            o.autopilot = v;
        } else if (a == "--races") {
            long long n = 0;
            if (!value(v) || !ParseNumber(a, v, 1, n)) return 2;
            if (n > 100000) {
                std::fprintf(stderr, "gallop: --races needs a number from 1 to 100000, got '%s'\n", v);
                return 2;
            }
            o.races = static_cast<int>(n);
        } else if (a == "--collect") {
            if (!value(v)) return 2;
            std::string how = v;
            if (how != "plain" && how != "rv") {
                std::fprintf(stderr, "gallop: --collect needs plain or rv, got '%s'\n", v);
                return 2;
            }
            o.collectRv = how == "rv";
        } else if (a == "--ui-dump") {
            if (!value(v)) return 2;
            o.uiDump = v;
        } else if (a == "--audio-wav") {
            if (!value(v)) return 2;
            o.audioWav = v;
        } else if (a == "--record" || a == "--replay") {
            if (!value(v)) return 2;
            if (*v == '\0') {
                std::fprintf(stderr, "gallop: %s needs a file, got an empty value\n", a.c_str());
                return 2;
            }
            (a == "--record" ? o.record : o.replay) = v;
        } else if (a == "--prefs-dump") {
            o.prefsDump = true;
        } else if (a == "--write-icon") {
            if (!value(v)) return 2;
            o.iconFile = v;
        } else if (a == "--check-assets") {
            o.checkAssets = true;
        } else if (a == "--debug") {
            o.debug = true;
        } else if (a == "--input") {
            if (!value(v)) return 2;
            o.inputScript = v;
        } else if (a == "--data-dir") {
            if (!value(v)) return 2;
            if (*v == '\0') {
                std::fprintf(stderr, "gallop: --data-dir needs a folder, got an empty value\n");
                return 2;
            }
            o.dataDir = v;
        } else if (a == "--assets") {
            if (!value(v)) return 2;
            o.assetsDir = v;
        } else if (engine::IsLocalSdkFlag(a)) {
            if (!value(v)) return 2;
            engine::LocalSdkSettings check;
            std::string error;
            if (!engine::ApplyLocalSdkFlag(a, v, check, error)) {
                std::fprintf(stderr, "gallop: %s\n", error.c_str());
                return 2;
            }
            o.sdkFlags.emplace_back(a, v);
        } else {
            std::fprintf(stderr, "gallop: unknown option '%s' (see --help)\n", a.c_str());
            return 2;
        }
    }
    if ((o.races > 0 || o.collectRv) && o.autopilot.empty()) {
        std::fprintf(stderr, "gallop: --races and --collect need --autopilot\n");
        return 2;
    }
    if (!o.audioWav.empty() && (!o.headless || !o.screenshot.empty())) {
        std::fprintf(stderr, "gallop: --audio-wav needs --headless\n");
        return 2;
    }
    if (!o.record.empty() && !o.headless) {
        std::fprintf(stderr, "gallop: --record needs --headless\n");
        return 2;
    }
    if (!o.replay.empty() && (!o.autopilot.empty() || !o.inputScript.empty() || !o.record.empty() || !o.screenshot.empty())) {
        std::fprintf(stderr, "gallop: --replay plays what was recorded; it takes no --autopilot, --input, --record or --screenshot\n");
        return 2;
    }
    if (o.until != Options::Until::None && !o.headless) {
        std::fprintf(stderr, "gallop: --until needs --headless\n");
        return 2;
    }
    return -1;
}


// File time (100 ns since 1601-01-01 UTC) of the device clock at the engine's real time 0.
int64_t DeviceFileTimeEpoch(double engineRealSeconds) {
    using namespace std::chrono;
    constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
    const int64_t sinceUnix = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return kUnixEpochAsFileTime + sinceUnix -
           static_cast<int64_t>(engineRealSeconds * static_cast<double>(RaceState::kFileTimeTicksPerSecond));
}

bool WriteUiDump(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << engine::UiTreeJson().dump(2) << "\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "gallop: cannot write the UI dump to '%s'\n", path.c_str());
        return false;
    }
    return true;
}

// Headless: frames of a fixed 1/60 s until the asked moment (or --frames, or 600 frames).
int RunHeadless(engine::Engine& e, const Options& options, GameAutopilot* autopilot) {
    bool resultSeen = false;
    bool reloadSeen = false;
    const int sink = engine::Log::AddSink([&](const engine::LogRecord& r) {
        resultSeen |= r.event == "result_opened";
        reloadSeen |= r.event == "scene_reload";
    });
    std::function<bool()> done;
    long long maxFrames = options.frames >= 0 ? options.frames : 600;
    switch (options.until) {
        case Options::Until::Result: done = [&] { return resultSeen; }; break;
        case Options::Until::Reload: done = [&] { return reloadSeen; }; break;
        case Options::Until::Frames: maxFrames = static_cast<long long>(options.untilValue); break;
        case Options::Until::Seconds: done = [&] { return e.time().time + 1e-9 >= options.untilValue; }; break;
        case Options::Until::None: break;
    }
    if (autopilot && options.races > 0) {
        done = [autopilot, races = options.races] { return autopilot->racesDone() >= races; };
    }
    if (done) {
        const long long races = autopilot && options.races > 0 ? options.races : 1;
        maxFrames = options.frames >= 0 ? options.frames : races * kMaxEventWaitFrames;
    }
    bool reached = !done;
    for (long long i = 0; i < maxFrames && !e.hasQuit() && gStopRequested == 0; ++i) {
        e.Frame(engine::Engine::kHeadlessFrameTime);
        if (done && done()) {
            reached = true;
            break;
        }
    }
    engine::Log::RemoveSink(sink);
    e.RequestQuit();
    e.Frame(engine::Engine::kHeadlessFrameTime);
    if (!GameMainControl::Instance().LoadError().empty()) return 1;  // a refused data asset: no game was run
    if (!reached) {
        std::fprintf(stderr, "gallop: the run ended before the moment it was waiting for\n");
        return 1;
    }
    return 0;
}

// `stages` lays out the catalogue's stages (every one, first problem wins, when it is empty).
using StageChecks = std::function<AssetCheck(const StageConfigFile&)>;
AssetCheck CheckGameData(const std::string& assets, ShippedAssetReport* report, int* stageCount, const StageChecks& stages = {});

// The data check in a child process: the window opens and the loading screen shows while the stages are laid
// out. The game asks the child for the one stage the race scene will lay out and waits only for that answer
// before building it; the rest of the verdict is read between frames, and waited for before any later scene is
// built and on the way out. The child shares nothing with the game but the files it reads, so the check needs
// no locks.
//
// From the child, in order: "ok N\n" for each stage N the game asked about once it is checked, then the
// verdict, '+' for data that can be used or '-' and the problem, up to the end of the stream (nothing at all
// if the check died). To the child: stage numbers, one a line.
class ForkedDataCheck {
public:
    ForkedDataCheck() = default;
    ForkedDataCheck(const ForkedDataCheck&) = delete;
    ForkedDataCheck& operator=(const ForkedDataCheck&) = delete;
    ~ForkedDataCheck() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);  // the game closed before it needed the verdict
        Wait();
    }

    // False when no child could be started: the caller checks in this process instead.
    bool Start(const std::string& assets) {
#ifdef __EMSCRIPTEN__
        (void)assets;
        return false;
#else
        int verdict[2], asks[2];
        if (pipe(verdict) != 0) return false;
        if (pipe(asks) != 0) {
            close(verdict[0]);
            close(verdict[1]);
            return false;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        // Neither side may die of writing to the other after it closed: the game reads a verdict's end, the
        // child of a game that closed early just stops.
        std::signal(SIGPIPE, SIG_IGN);
        const pid_t pid = fork();
        if (pid < 0) {
            for (int fd : {verdict[0], verdict[1], asks[0], asks[1]}) close(fd);
            return false;
        }
        if (pid == 0) {
            close(verdict[0]);
            close(asks[1]);
            std::signal(SIGTERM, SIG_DFL);  // the game's handler only asks its frame loop to stop
            std::signal(SIGINT, SIG_DFL);
            // The check only has to be done before the race scene is built: it takes the cores only when the
            // loading screen leaves them idle and never slows the window's start. A merely lowest-priority
            // process still keeps a core for its whole time slice when the game's thread wakes up (a few
            // milliseconds, many times a frame); the idle class gives way at once.
#ifdef SCHED_IDLE
            const sched_param idle{};
            if (sched_setscheduler(0, SCHED_IDLE, &idle) != 0)
#endif
                setpriority(PRIO_PROCESS, 0, 19);
            engine::Log::SetJsonLinesEnabled(false);
            engine::Log::SetStderrEnabled(false);
            fcntl(asks[0], F_SETFL, fcntl(asks[0], F_GETFL) | O_NONBLOCK);
            const AssetCheck problem = CheckAsked(assets, asks[0], verdict[1]);
            WriteAll(verdict[1], problem ? "-" + problem->Text() : "+");
            _exit(0);
        }
        close(verdict[1]);
        close(asks[0]);
        m_pid = pid;
        m_read = verdict[0];
        m_ask = asks[1];
        return true;
#endif
    }

    bool Pending() const { return m_pid > 0; }

    // Blocks until stage `index` (1-based, as the catalogue counts) is checked, or the whole verdict is in;
    // empty when the stage (or all the data) can be used, else what is wrong with it.
    std::string WaitForStage(int index) {
        const std::string ok = "ok " + std::to_string(index) + "\n";
        if (m_asked != index && !Ask(index)) return Wait();
        for (;;) {
            const size_t answers = AnswersEnd();
            if (m_received.substr(0, answers).find(ok) != std::string::npos) return {};
            if (answers < m_received.size() || !ReadSome()) return Wait();  // the verdict came first
        }
    }

    // Tells the child which stage the race will wait for, ahead of time: it answers between two stages, so a
    // question first put as the race scene is built would wait for the stage the child is on.
    bool Ask(int index) {
        if (m_pid <= 0 || !WriteAll(m_ask, std::to_string(index) + "\n")) return false;
        m_asked = index;
        return true;
    }

    // Without blocking: true (and the problem, empty when there is none) once the whole verdict is in.
    bool Poll(std::string& problem) {
        if (m_pid <= 0) return false;
        pollfd p{m_read, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            if (!ReadSome()) {
                problem = Wait();
                return true;
            }
        }
        return false;
    }

    // Blocks until the child has finished; empty when the data can be used, else what is wrong with it.
    std::string Wait() {
        while (ReadSome()) {
        }
        close(m_read);
        close(m_ask);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        m_read = m_ask = -1;
        const std::string verdict = m_received.substr(AnswersEnd());
        m_received.clear();
        if (!verdict.empty() && verdict[0] == '+') return {};
        if (!verdict.empty()) return verdict.substr(1);
        return "the data check stopped before it finished (status " + std::to_string(status) + ")";
    }

private:
    static bool WriteAll(int fd, const std::string& text) {
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // The child's side: the data files, then every stage, a stage the game asks about before the others.
    static AssetCheck CheckAsked(const std::string& assets, int asks, int answers) {
        return CheckGameData(assets, nullptr, nullptr, [&](const StageConfigFile& catalogue) -> AssetCheck {
            std::vector<bool> checked(static_cast<size_t>(catalogue.Count()) + 1, false);
            std::string pending;
            auto check = [&](int index) -> AssetCheck {
                const bool known = index >= 1 && index < static_cast<int>(checked.size());
                if (known && checked[static_cast<size_t>(index)]) return {};
                if (known) checked[static_cast<size_t>(index)] = true;
                return StageLayoutCheck::CheckStage(assets, catalogue, index);
            };
            auto answerAsks = [&]() -> AssetCheck {
                char buffer[64];
                for (ssize_t n; (n = read(asks, buffer, sizeof buffer)) > 0;) pending.append(buffer, static_cast<size_t>(n));
                for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                    const int index = std::atoi(pending.substr(0, end).c_str());
                    if (AssetCheck p = check(index)) return p;
                    WriteAll(answers, "ok " + std::to_string(index) + "\n");
                }
                return {};
            };
            for (int index = 1; index <= catalogue.Count(); ++index) {
                if (AssetCheck p = answerAsks()) return p;
                if (AssetCheck p = check(index)) return p;
            }
            return answerAsks();
        });
    }

    // False at the end of the stream.
    bool ReadSome() {
        char buffer[512];
        for (;;) {
            const ssize_t n = read(m_read, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            m_received.append(buffer, static_cast<size_t>(n));
            return true;
        }
    }
    // Where the stage answers received so far end and the verdict begins.
    size_t AnswersEnd() const {
        size_t at = 0;
        while (m_received.compare(at, 3, "ok ") == 0) {
            const size_t end = m_received.find('\n', at);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return at;
    }

    pid_t m_pid = -1;
    int m_read = -1, m_ask = -1;
    int m_asked = 0;  // the stage last asked about (1-based; 0 for none)
    std::string m_received;
};

// Wall-clock milliseconds since the process was started (its start time as the kernel keeps it, to the
// clock tick), so a launch can be timed from the log alone.
double MsSinceProcessStart() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 22 (start time in ticks since boot) counts from after the command name's closing bracket.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const double ticks = std::strtod(field.c_str(), nullptr);
    return nowMs - ticks * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The window's start-up moments: "first_frame" once the first frame has been shown, "scene_interactive" once
// the first frame of the race scene has been shown (input reaches it from the next frame on).
class StartupTimer {
public:
    explicit StartupTimer(engine::Engine& e) : m_engine(e) {
        m_sink = engine::Log::AddSink([this](const engine::LogRecord& r) {
            if (r.event == "scene_activated" && r.text == std::string("scene ") + kRaceSceneName + " activated") m_raceShown = true;
        });
        // A frame's first phase runs after the previous frame was presented. A stop signal ends the window
        // too, so a script can close a launch it timed.
        m_system = e.AddSystem(engine::FramePhase::Input, [this] {
            if (gStopRequested != 0) m_engine.RequestQuit();
            if (m_frames++ == 1) Report("first_frame", "first frame shown");
            if (m_raceShown && ++m_raceFrames == 2) Report("scene_interactive", "race scene interactive");
        });
    }
    ~StartupTimer() {
        m_engine.RemoveSystem(m_system);
        engine::Log::RemoveSink(m_sink);
    }

private:
    static void Report(const char* event, const char* text) {
        const double ms = MsSinceProcessStart();
        engine::Log::Event(engine::LogLevel::Info, event, std::string(text) + " at " + std::to_string(static_cast<long>(ms)) + " ms",
                           {{"ms", ms}});
    }
    engine::Engine& m_engine;
    int m_sink = -1, m_system = -1;
    long long m_frames = 0;
    int m_raceFrames = 0;
    bool m_raceShown = false;
};

int Run(engine::Engine& e, engine::GameWindow* window, const Options& options, GameAutopilot* autopilot) {
    if (!options.screenshot.empty()) {
        engine::ScreenshotPlan plan;
        plan.path = options.screenshot;
        plan.atSeconds = options.screenshotAt;
        // The moment can also be the first time the game logs a named event.
        bool eventSeen = false;
        int sink = -1;
        if (!options.screenshotEvent.empty()) {
            sink = engine::Log::AddSink([&](const engine::LogRecord& r) { eventSeen |= r.event == options.screenshotEvent; });
            plan.until = [&] { return eventSeen || gStopRequested != 0; };
            plan.maxFrames = kMaxEventWaitFrames;
        }
        std::string error;
        bool ok = engine::RunToScreenshot(e, window->renderer(), plan, &error);
        if (sink >= 0) engine::Log::RemoveSink(sink);
        e.RequestQuit();
        e.Frame(engine::Engine::kHeadlessFrameTime);
        if (ok && !options.screenshotEvent.empty() && !eventSeen) {
            // Stopped by a signal: the picture is not of the moment that was asked for.
            std::remove(options.screenshot.c_str());
            ok = false;
            error = "stopped before the event " + options.screenshotEvent + " came";
        }
        if (!ok) {
            std::fprintf(stderr, "gallop: screenshot failed: %s\n", error.c_str());
            return 1;
        }
        return GameMainControl::Instance().LoadError().empty() ? 0 : 1;
    }
    if (window) {
        // The race scene's looks, built while the start scene's bar waits: the lit scenery and the crowd's
        // hop, blob shadows, name labels, the screens' pictures, the glowing particles and the plain unlit
        // pieces of the jump stages. A look first built after the driver let its shader compiler go would
        // load the compiler again and keep it.
        using Look = engine::GLRenderer::WarmUpLook;
        window->renderer().WarmUp({
            Look{engine::ShaderKind::Lit, engine::RenderPass::Opaque, false, true, 0, false},
            Look{engine::ShaderKind::Lit, engine::RenderPass::Opaque, true, true, 0, false},
            Look{engine::ShaderKind::TransparentUnlit, engine::RenderPass::Shadow, false, true, 4, false},
            Look{engine::ShaderKind::TransparentUnlit, engine::RenderPass::Labels, false, true, 1, false},
            Look{engine::ShaderKind::Unlit, engine::RenderPass::Opaque, false, false, 4, true},
            Look{engine::ShaderKind::Additive, engine::RenderPass::Particles, false, true, 4, false},
            Look{engine::ShaderKind::Unlit, engine::RenderPass::Opaque, false, true, 0, false},
        }, kWarmUpShare);
        {
            StartupTimer timer(e);
            // An autopilot told to play N races closes the window after them, as a headless run ends.
            int racesSystem = -1;
            if (autopilot && options.races > 0)
                racesSystem = e.AddSystem(engine::FramePhase::Input, [&e, autopilot, races = options.races] {
                    if (autopilot->racesDone() >= races) e.RequestQuit();
                });
            window->Run(e);
            if (racesSystem >= 0) e.RemoveSystem(racesSystem);
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        engine::Log::Event(engine::LogLevel::Info, "peak_rss_kb", "peak resident memory " + std::to_string(usage.ru_maxrss) + " kB",
                           {{"kb", static_cast<long long>(usage.ru_maxrss)}});
        return GameMainControl::Instance().LoadError().empty() ? 0 : 1;
    }
    return RunHeadless(e, options, autopilot);
}

// Every data file the game reads, checked the way the game reads it, then every stage laid out on its track.
// --check-assets and start-up both run this, so the game refuses exactly what the check refuses.
AssetCheck CheckGameData(const std::string& assets, ShippedAssetReport* report, int* stageCount, const StageChecks& stages) {
    engine::ResourceStore store;
    store.SetAssetRoot(assets);
    AssetCheck problem = CheckShippedAssets(store, report);
    std::shared_ptr<StageConfigFile> catalogue;
    if (!problem) catalogue = LoadDataAsset<StageConfigFile>(store, StageConfigFile::kResourcePath, StageConfigFile::Check, problem);
    if (!problem) problem = stages ? stages(*catalogue) : StageLayoutCheck::CheckAllStages(assets, *catalogue);
    if (!problem && stageCount) *stageCount = catalogue->Count();
    return problem;
}

}  // namespace

int main(int argc, char** argv) {
    KeepHeapCompact();
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "sim" || command == "soak") {
        const std::string assets = engine::FindAssetRoot("", engine::ExecutablePath(argv[0]), GALLOP_SOURCE_ASSETS);
        if (assets.empty()) {
            std::fprintf(stderr, "gallop: cannot find the assets folder\n");
            return 1;
        }
        if (AssetCheck problem = CheckGameData(assets, nullptr, nullptr)) {
            std::fprintf(stderr, "gallop: the game data cannot be used: %s\n", problem->Text().c_str());
            return 1;
        }
        return command == "sim" ? BalanceSim::Main(argc - 1, argv + 1, assets) : Soak::Main(argc - 1, argv + 1, assets);
    }
    Options options;
    if (int code = Parse(argc, argv, options); code >= 0) return code;
    // The assets are looked up beside the real executable, so an installed or unpacked tree finds its own.
    const std::string executable = engine::ExecutablePath(argv[0]);

    if (!options.iconFile.empty()) {
        std::string error;
        if (!WriteAppIcon(options.iconFile, kAppIconSize, error)) {
            std::fprintf(stderr, "gallop: cannot write the icon: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (options.checkAssets) {
        std::string assets = engine::FindAssetRoot(options.assetsDir, executable, GALLOP_SOURCE_ASSETS);
        if (assets.empty()) {
            std::fprintf(stderr, "gallop: cannot find the assets folder%s%s\n", options.assetsDir.empty() ? "" : " ",
                         options.assetsDir.c_str());
            return 1;
        }
        ShippedAssetReport report;
        int stages = 0;
        if (AssetCheck problem = CheckGameData(assets, &report, &stages)) {
            std::fprintf(stderr, "gallop: asset check failed: %s\n", problem->Text().c_str());
            return 1;
        }
        std::printf("gallop: %zu data files in %s are valid and all %d stages lay out\n", report.files.size(),
                    assets.c_str(), stages);
        return 0;
    }

    std::string saveFolder = options.dataDir.empty() ? engine::DefaultSaveFolder() : options.dataDir;
    ReplayData replay;
    if (!options.replay.empty()) {
        // A replay brings its own seed, stage, ads settings and store, and runs as many frames as were recorded.
        std::string error;
        if (!ReplayData::Load(options.replay, GALLOP_VERSION, replay, error)) {
            std::fprintf(stderr, "gallop: %s\n", error.c_str());
            return 2;
        }
        options.headless = true;
        options.seed = replay.seed;
        options.stage = replay.stage;
        options.sdkFlags = replay.sdkFlags;
        options.frames = replay.frames;
        options.until = Options::Until::None;
        saveFolder = replay.saveFolder;
        std::error_code ignored;
        std::filesystem::create_directories(saveFolder, ignored);
    }
    if (saveFolder.empty()) {
        std::fprintf(stderr, "gallop: no save folder on this system; pass --data-dir DIR\n");
        return 1;
    }

    if (options.prefsDump) {
        engine::Log::SetStderrEnabled(true);
        // Only reads: a dump never makes, moves or changes a file.
        engine::SqlitePrefs store(saveFolder, {engine::SqlitePrefs::Access::ReadOnly, {}});
        std::printf("%s\n", engine::PrefsToJson(store, true).c_str());
        return 0;
    }

    // What opening the window needs goes ahead on its own while the saves and data are opened.
    if (!options.headless || !options.screenshot.empty()) engine::GameWindow::PrepareOpen();
    engine::Log::SetJsonLinesEnabled(options.logJson);
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);

    engine::EngineConfig config;
    config.seed = options.seed;
    engine::Engine e(config);
    if (options.replay.empty()) {
        e.SetPrefs(std::make_unique<engine::SqlitePrefs>(saveFolder));
    } else {
        e.SetPrefs(std::make_unique<engine::MemoryPrefs>());
        replay.FillStore(e.prefs());
    }

    std::string assets = engine::FindAssetRoot(options.assetsDir, executable, GALLOP_SOURCE_ASSETS);
    if (assets.empty()) {
        std::fprintf(stderr, "gallop: cannot find the assets folder%s%s\n", options.assetsDir.empty() ? "" : " ",
                     options.assetsDir.c_str());
        return 1;
    }
    e.resources().SetAssetRoot(assets);
    // A played game checks its data beside its start-up; runs without a player check it first, so their
    // logs and pictures never depend on how the two interleave.
    ForkedDataCheck forkedCheck;
    auto refuseData = [](const std::string& problem) {
        if (problem.empty()) return;
        std::fprintf(stderr, "gallop: the game data cannot be used: %s\n", problem.c_str());
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(1);  // saves are written as they happen; the window and the sound go with the process
    };
    int verdictPoll = -1;
    if (!options.headless && options.screenshot.empty() && forkedCheck.Start(assets)) {
        // The first race scene waits for its own stage only; a later scene waits for the whole verdict.
        // The stage the race will lay out, as its loop index in the catalogue (0 while the game state has none).
        auto raceStage = [] {
            const StageConfigFile* catalogue = GameMainControl::Instance().StageConfig();
            const int stage = GameMainControl::Instance().SceneData.stageIndex;
            return catalogue && stage >= 1 ? catalogue->GetLoopIndex(stage) : 0;
        };
        e.scenes().beforeActivation = [&e, &forkedCheck, refuseData, raceStage] {
            const int stage = raceStage();
            if (stage < 1) return refuseData(forkedCheck.Wait());
            refuseData(forkedCheck.WaitForStage(stage));
            if (forkedCheck.Pending()) e.scenes().beforeActivation = [&forkedCheck, refuseData] { refuseData(forkedCheck.Wait()); };
        };
        verdictPoll = e.AddSystem(engine::FramePhase::Input, [&e, &forkedCheck, refuseData, raceStage, asked = false]() mutable {
            // Asked once, as soon as the game state knows the stage (the start scene's first frame).
            if (!asked) {
                if (const int stage = raceStage(); stage >= 1) asked = forkedCheck.Ask(stage) || !forkedCheck.Pending();
            }
            if (std::string problem; forkedCheck.Poll(problem)) {
                e.scenes().beforeActivation = nullptr;
                refuseData(problem);
            }
        });
    } else if (AssetCheck problem = CheckGameData(assets, nullptr, nullptr)) {
        std::fprintf(stderr, "gallop: the game data cannot be used: %s\n", problem->Text().c_str());
        return 1;
    }
    // Before anything asks for the SDK: the game state would otherwise get one with the default settings.
    if (std::string error; !engine::InstallLocalPublisherSdk(e, saveFolder, options.sdkFlags, error)) {
        std::fprintf(stderr, "gallop: %s\n", error.c_str());
        return 2;
    }
    GameSetup::Install(e);
    if (options.safeArea)
        SafeAreaBinding::SetTestInsets(options.safeInsets[0], options.safeInsets[1], options.safeInsets[2], options.safeInsets[3]);
    if (options.debug) OverrideDebugSettings(kTestModeDebugSettings);

    std::unique_ptr<engine::ScriptedInput> script;
    if (!options.inputScript.empty()) {
        std::string error;
        script = engine::ScriptedInput::LoadFile(options.inputScript, error);
        if (!script) {
            std::fprintf(stderr, "gallop: %s\n", error.c_str());
            return 2;
        }
        e.SetInputSource(script.get());
    }

    std::unique_ptr<engine::GameWindow> window;
    const bool screenshot = !options.screenshot.empty();
    if (screenshot || !options.headless) {
        engine::WindowSettings ws;
        if (screenshot) {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);  // no display needed; an explicit choice (Xvfb's x11) is kept
            ws.width = options.shotWidth;
            ws.height = options.shotHeight;
            ws.hidden = true;
            ws.resizable = false;
            ws.vsync = false;
            ws.aspect = 0.0f;
        } else {
            ws.fullscreen = options.fullscreen;
            ws.vsync = options.vsync;
        }
        std::string error;
        window = engine::GameWindow::Open(ws, &error);
        if (!window) {
            std::fprintf(stderr, "gallop: %s%s\n", error.c_str(), screenshot ? "" : "; or run with --headless");
            return 1;
        }
        window->Attach(e);  // before the first scene, so screens are laid out for the real screen size
    } else {
        engine::InstallRenderer(e, std::make_shared<engine::NullRenderer>(engine::NullRenderer::kHeadlessGatherEvery));
    }

    std::unique_ptr<GameAutopilot> autopilot;
    if (!options.autopilot.empty()) {
        AutopilotMode mode = AutopilotMode::Ideal;
        RacerAutopilot::ParseMode(options.autopilot, mode);
        autopilot = std::make_unique<GameAutopilot>(e, mode, options.seed,
                                                    options.collectRv ? GameAutopilot::Collect::Rewarded
                                                                      : GameAutopilot::Collect::Plain);
    }
    std::unique_ptr<ReplayRecorder> recorder;
    if (!options.record.empty()) {
        ReplayData settings;
        settings.version = GALLOP_VERSION;
        settings.seed = options.seed;
        settings.stage = options.stage;
        settings.sdkFlags = options.sdkFlags;
        settings.saveFolder = saveFolder;
        recorder = std::make_unique<ReplayRecorder>(e, std::move(settings));
    }
    std::unique_ptr<ReplayPlayer> player;
    if (!options.replay.empty()) player = std::make_unique<ReplayPlayer>(e, replay);
    if (window && !screenshot) {
        // A played game stamps its race records with the device clock; headless runs and pictures keep the
        // fixed epoch, so a replayed race stamps the same times.
        RaceState::Get().fileTimeEpoch = DeviceFileTimeEpoch(engine::Time::realtimeSinceStartup());
    }
    // Sound: the device in the window, the offline mix for --audio-wav, silence for other headless runs.
    std::shared_ptr<engine::RecordingAudioBackend> audioRecord;
    if (!options.audioWav.empty()) {
        audioRecord = std::make_shared<engine::RecordingAudioBackend>();
        engine::AudioSystem::Get().SetBackend(audioRecord);
    } else if (window && !screenshot) {
        std::string error;
        if (auto device = engine::OpenSdlAudio(error)) {
            engine::AudioSystem::Get().SetBackend(device);
        } else {
            engine::Log::Warning("sound is off for this run: " + error);
        }
    }
    GameSetup::Launch(e, options.stage);
    const int exitCode = Run(e, window.get(), options, autopilot.get());
    if (verdictPoll >= 0) e.RemoveSystem(verdictPoll);
    // A game closed before its race scene, by the player or over data it refused, still hears the verdict.
    e.scenes().beforeActivation = nullptr;
    if (forkedCheck.Pending()) {
        if (const std::string problem = forkedCheck.Wait(); !problem.empty()) {
            std::fprintf(stderr, "gallop: the game data cannot be used: %s\n", problem.c_str());
            return 1;
        }
    }
    if (audioRecord) {
        std::string error;
        engine::WavData wav{engine::AudioSystem::kSampleRate, 2, std::move(audioRecord->samples)};
        if (!engine::WriteWav(options.audioWav, wav, error)) {
            std::fprintf(stderr, "gallop: %s\n", error.c_str());
            return 1;
        }
    }
    if (recorder) {
        if (std::string error; !recorder->Save(options.record, error)) {
            std::fprintf(stderr, "gallop: %s\n", error.c_str());
            return 1;
        }
    }
    if (!options.uiDump.empty() && !WriteUiDump(options.uiDump)) return 1;
    return exitCode;
}
