// The stage catalogue "config/LevelConfigFile": every stage in play order with the resources it is built
// from, the stage unlock groups, and the folding of unbounded stage indexes into the catalogue's loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/AssetProblem.h"

// Track family of a stage; also one page of the stage map per family.
enum class StageType : int32_t { StageA = 0, StageB = 1, StageC = 2, StageD = 3, StageE = 4, Derby = 5 };
enum class PlayModeType : int32_t { Normal = 0, Jump_Player = 1, Jump_All = 2 };

const char* StageTypeName(StageType type);

class StageItemConfigData {
public:
    std::string name;         // the asset's name; becomes the name of the stage's scene object
    std::string environment;  // environment template (ground, scenery, fog)
    std::string spline;       // track spline template; empty: the default of the stage type
    std::string obstacle;     // obstacle group template; empty: no obstacles
    StageType stageType = StageType::StageA;
    std::string stagePoint;   // stage markers template; empty: the default of the stage type
    PlayModeType playMode = PlayModeType::Normal;
    bool isReverse = false;   // the default spline is the reversed track of the type
    float startTF = 0.0f;     // start line as a spline parameter
    float finishTF = 0.0f;    // finish line; above 1 adds laps
    float offsetBrake = 0.0f;
    float offsetAreaStart = 0.0f;
    float offsetAreaEnd = 0.0f;
    bool closeToWall = false;
    bool closeToFinishLine = false;
    float finishAreaScale = 1.0f;  // applied only when above 0
    bool useGrass = false;
    bool wallEnable = true;
    bool NoRagdoll = false;
    bool forceShow = false;

    template <class V>
    void Reflect(V& v) {
        v("name", name);
        v("environment", environment);
        v("spline", spline);
        v("obstacle", obstacle);
        v("stageType", stageType);
        v("stagePoint", stagePoint);
        v("playMode", playMode);
        v("isReverse", isReverse);
        v("startTF", startTF);
        v("finishTF", finishTF);
        v("offsetBrake", offsetBrake);
        v("offsetAreaStart", offsetAreaStart);
        v("offsetAreaEnd", offsetAreaEnd);
        v("closeToWall", closeToWall);
        v("closeToFinishLine", closeToFinishLine);
        v("finishAreaScale", finishAreaScale);
        v("useGrass", useGrass);
        v("wallEnable", wallEnable);
        v("NoRagdoll", NoRagdoll);
        v("forceShow", forceShow);
    }

    bool IsJumpPlayer() const { return playMode == PlayModeType::Jump_Player; }
    std::string GetSplinePath() const;
    std::string GetStagePointPath() const;
};

class StageUnlockConfigData {
public:
    std::string id;        // stored in the profile's unlockList once the group is complete
    std::string title;     // heading of the unlock popup
    std::string name;      // what the group unlocks
    std::string iconPath;  // icon picture
    int32_t startLevel = 0;
    int32_t endLevel = 0;  // winning this stage completes the group

    template <class V>
    void Reflect(V& v) {
        v("id", id);
        v("title", title);
        v("name", name);
        v("iconPath", iconPath);
        v("startLevel", startLevel);
        v("endLevel", endLevel);
    }
};

// One unlock step shown after a won race.
struct StageUnlockPopupData {
    const StageUnlockConfigData* configData = nullptr;
    float fromProgress = 0.0f;
    float toProgress = 0.0f;
    bool isComplete = false;
};

class StageConfigFile {
public:
    static constexpr const char* kResourcePath = "config/LevelConfigFile";
    // Loop start of a catalogue made only of StageA stages.
    static constexpr int32_t kAllStageALoopStart = 10;

    std::vector<StageItemConfigData> levels;
    std::vector<StageUnlockConfigData> stageUnlockConfigs;

    template <class V>
    void Reflect(V& v) {
        v("levels", levels);
        v("stageUnlockConfigs", stageUnlockConfigs);
    }

    // Loads and checks the catalogue of the running engine; null (with the problem logged) on refusal.
    static std::shared_ptr<StageConfigFile> Load();
    // Refuses a catalogue the map and the folding cannot number: no stages, fewer than two stage types,
    // types that are not contiguous runs, unknown types or play modes, a stage without a track, and unlock
    // groups whose range is empty or outside 1..
    static AssetCheck Check(const StageConfigFile& config, const std::string& file = kResourcePath);

    int32_t Count() const { return static_cast<int32_t>(levels.size()); }
    // One-based catalogue position of any stage index of 1 or more.
    int32_t GetLoopIndex(int32_t stageIndex) const;
    // Position of the first stage that is not StageA, or kAllStageALoopStart.
    int32_t LoopStart() const;
    // The record of a stage index; null (and an error) for an index below 1 or an empty catalogue.
    const StageItemConfigData* GetStageItemData(int32_t stageIndex) const;
};
