// A race on a test track: a straight or a curved loop, the shipped stage markers (with a one-slot park area
// when asked), racers built from the real templates, the tuning asset and the touch tracker seeing a
// ground plane through a camera. Tests start the race, press and release, and step physics.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/GameConfigData.h"
#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "platform/engine/Engine.h"
#include "platform/haptics/Haptics.h"
#include "platform/physics/Collider.h"
#include "platform/spline/SplineComponent.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "racer/RaceGuides.h"
#include "racer/MouseScript.h"
#include "racer/RaceState.h"
#include "stage/StageItemControl.h"
#include "testkit/EngineFixture.h"
#include "testkit/TestTracks.h"

namespace racertest {

// Log lines by part of their text.
inline bool LoggedPart(const engine::LogCapture& log, engine::LogLevel level, std::string_view part) {
    for (const auto& r : log.records)
        if (r.level == level && r.event.empty() && r.text.find(part) != std::string::npos) return true;
    return false;
}
inline int CountPart(const engine::LogCapture& log, std::string_view part) {
    int n = 0;
    for (const auto& r : log.records)
        if (r.event.empty() && r.text.find(part) != std::string::npos) ++n;
    return n;
}

// The racer that owns a movement controller.
inline AvatarScript& RacerOf(const AvatarMoveBase& m) { return static_cast<AvatarScript&>(*m.Owner()); }

inline constexpr const char* kStraight = "Test/Straight";
inline constexpr const char* kCurve = "Test/Circle";
inline constexpr const char* kOneSlotPoint = "Test/StagePoint_OneSlot";
inline constexpr float kCircleLength = 400.0f;
// The touch tracker's ground: on its own layer, seen only by the tracker's casts.
inline constexpr int kGroundLayer = 9;

using testkit::Circle;
using testkit::StraightLoop;

// Guides that keep what they were asked, in order, and wait as the racer would have them wait; they neither
// show tips nor stop time (the screen's own guides do, tested with the screens).
class RecordingGuides : public IRaceGuides {
public:
    RecordingGuides() { RaceGuides::Register(this); }
    ~RecordingGuides() override { RaceGuides::Unregister(this); }
    std::vector<std::string> calls;
    bool accel = false, brk = false, jumpUp = false, jumpAccel = false;

    void PlayAccel() override { Note("PlayAccel", !accel), accel = true; }
    void StopAccel() override { Note("StopAccel", accel), accel = false; }
    void PlayBreak() override { Note("PlayBreak", !brk), brk = true; }
    void StopBreak() override { Note("StopBreak", brk), brk = false; }
    void SetTipMoveDisable() override { Note("SetTipMoveDisable", true); }
    void PlayJumpUp() override { Note("PlayJumpUp", !jumpUp), jumpUp = true; }
    void StopJumpUp() override { Note("StopJumpUp", jumpUp); }
    void PlayJumpAccel() override {
        Note("PlayJumpAccel", jumpUp);
        if (jumpUp) jumpAccel = true;
    }
    void StopJumpAccel() override {
        Note("StopJumpAccel", jumpAccel);
        if (jumpAccel) jumpUp = false;
    }
    bool InAccel() const override { return accel; }
    bool InBreak() const override { return brk; }
    bool InGuideJumpUp() const override { return jumpUp; }
    bool InGuideJumpAccel() const override { return jumpAccel; }

private:
    // Only calls that change something are kept: the racer repeats the idempotent ones every frame.
    void Note(const char* call, bool changes) {
        if (changes) calls.push_back(call);
    }
};

class RaceFixture : public testkit::EngineFixture {
protected:
    RaceFixture();
    ~RaceFixture() override;

    StageItemConfigData Record(const std::string& spline, float startTF, float finishTF,
                               PlayModeType mode = PlayModeType::Normal) const;
    // Lays out the stage and makes it the current one (the record is kept for the stage's life).
    StageItemControl* MakeStage(const StageItemConfigData& record, int index);
    // A straight-track stage whose start line is far from the loop's ends.
    StageItemControl* StraightStage(PlayModeType mode = PlayModeType::Normal, int index = 5);
    // A stage that starts on the loop's back straight, takes its tight bend and past the loop's end
    // finishes on the front straight (the park area needs a straight before the finish line).
    StageItemControl* BendStage(int index = 9);

    // A racer from a template with a profile applied, placed on its lane.
    AvatarScript* Spawn(const std::string& path, float offset = 0.0f, int speedLevel = 1, int breakLevel = 1);
    // The countdown's end: the race starts and every spawned racer is off.
    void StartRace();

    void Press();
    void Release();
    // Runs frames until `pred` holds, at most `seconds`; true when it held.
    template <class Pred>
    bool RunUntil(Pred pred, double seconds) {
        int frames = static_cast<int>(seconds / engine::Engine::kHeadlessFrameTime + 0.5);
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }
    // One track-length of one step at the racer's current speed.
    static float StepTravel(const AvatarMoveBase& m) { return m._speed_f * m.moveSpeedStep * AvatarMoveBase::deltaTime(); }

    // A row of trigger volumes across the track at `distance` along it: the player's jump marker from 10 to
    // 2 before, the rivals' marker 5 before, and a tall "Obstacle_Box" volume holding a low box that
    // stumbles whoever runs into it. Returns the tagged volume.
    engine::GameObject* AddObstacleRow(float distance, bool fallZone = false);
    // The jump tutorial's prompt across the track at `distance` (tag "Obstacle_Guide").
    engine::GameObject* AddJumpGuideMarker(float distance);
    // An object placed across the track at `distance` (from the start line), turned with it.
    engine::GameObject* OnTrack(const std::string& name, float distance, float lateral = 0.0f);


    std::shared_ptr<GameConfigData> config;
    std::shared_ptr<engine::RecordingHaptics> haptics;
    MouseScript* mouse = nullptr;
    StageItemControl* stage = nullptr;
    std::vector<AvatarScript*> racers;
    StageConfigFile catalogue;

private:
    std::deque<StageItemConfigData> m_records;
};

}  // namespace racertest
