// Replays: a recorded run is its seed, its settings, the store it opened with, every input event of every
// frame and every change of the player's control record with its frame. Played back headless, the same
// frames see the same events and the player's racer the same controls, so the game writes the same log.
// A file that is damaged (its checksum does not match) or was written by another version is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "racer/RacerControl.h"

namespace engine {
class Engine;
}

struct ReplayInput {
    long long frame = 0;
    engine::InputEvent event;
};

struct ReplayControl {
    long long frame = 0;  // the first frame the player's racer was driven with `control`
    RacerControl control;
};

struct ReplayData {
    static constexpr const char* kFormat = "gallop replay";

    std::string version;  // of the build that recorded it
    uint64_t seed = 1;
    int stage = 0;  // 0: the saved frontier
    std::vector<std::pair<std::string, std::string>> sdkFlags;
    // Where the recorded run kept its saves: a replay appends its analytics there too, as the run did, and
    // keeps its store in memory.
    std::string saveFolder;
    std::vector<engine::PrefEntry> store;  // the store as the recorded run opened it
    long long frames = 0;                  // frames the recorded run ran before it quit
    std::vector<ReplayInput> inputs;
    std::vector<ReplayControl> controls;

    // The file's text: the data and a checksum over it.
    std::string ToText() const;
    // Reads a file's text; false with a message naming the file and what is wrong. `version` is this build's.
    static bool FromText(const std::string& text, const std::string& file, const std::string& version, ReplayData& out,
                         std::string& error);
    static bool Load(const std::string& path, const std::string& version, ReplayData& out, std::string& error);
    // The checksum a file gives its body's compact text.
    static std::string Checksum(const std::string& bodyText);
    // Writes the recorded store's values into `store`.
    void FillStore(engine::IPrefsStore& store) const;
};

// Records a run: wraps the engine's input source (the script, or none) to see every frame's events, and
// reads the player's control record after every frame.
class ReplayRecorder {
public:
    ReplayRecorder(engine::Engine& engine, ReplayData settings);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Writes the file; false with a message when it cannot.
    bool Save(const std::string& path, std::string& error);
    const ReplayData& data() const { return m_Data; }

private:
    class Source;
    engine::Engine& m_Engine;
    ReplayData m_Data;
    std::unique_ptr<Source> m_Source;
    int m_System = -1;
    RacerControl m_Last;
};

// Plays a recording back: its input events at their frames, and its control records on the player's racer
// of every race scene in place of the finger.
class ReplayPlayer {
public:
    ReplayPlayer(engine::Engine& engine, const ReplayData& data);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

private:
    class Source;
    class Driver;
    engine::Engine& m_Engine;
    std::unique_ptr<Source> m_Source;
    std::unique_ptr<Driver> m_Driver;
    int m_System = -1;
};
