/*
 * Validates the stage catalogue and answers questions about it. Load runs Check on the file and
 * returns null when a rule is broken, so the lookups can rely on what Check established. Stage
 * numbers are one-based and may run past the end of the catalogue: GetStageItemData folds such a
 * number back through GetLoopIndex, which repeats the part of the list starting at LoopStart. The
 * path getters give a stage's own path or, when that is empty, the default of its type.
 */
#include "data/StageConfigFile.h"

#include <cmath>
#include <set>

#include "data/DataAsset.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"

namespace {

// A scoped value can hold a number that names no enumerator, so the range is tested on the
// integer. This relies on the types being numbered from 0 without gaps and on Derby staying the
// last; a type added after it would be refused until this bound moves.
bool KnownType(StageType t) { return static_cast<int32_t>(t) >= 0 && static_cast<int32_t>(t) <= static_cast<int32_t>(StageType::Derby); }
bool KnownMode(PlayModeType m) {
    return static_cast<int32_t>(m) >= 0 && static_cast<int32_t>(m) <= static_cast<int32_t>(PlayModeType::Jump_All);
}

}  // namespace

const char* StageTypeName(StageType type) {
    switch (type) {
        case StageType::StageA: return "StageA";
        case StageType::StageB: return "StageB";
        case StageType::StageC: return "StageC";
        case StageType::StageD: return "StageD";
        case StageType::StageE: return "StageE";
        case StageType::Derby: return "Derby";
    }
    return "unknown";
}

// A path named by the stage is returned as it stands, and `isReverse` then has no effect.
// Otherwise the type picks the track: a reversed StageB gives "Spline/B_Spline_Inv". Derby has no
// default and yields an empty string, which Check turns into a problem.
std::string StageItemConfigData::GetSplinePath() const {
    if (!spline.empty()) return spline;
    const char* base = nullptr;
    switch (stageType) {
        case StageType::StageA: base = "Spline/A_Spline"; break;
        case StageType::StageB: base = "Spline/B_Spline"; break;
        case StageType::StageC: base = "Spline/C_Spline"; break;
        case StageType::StageD: base = "Spline/D_Spline"; break;
        case StageType::StageE: base = "Spline/E_Spline"; break;
        default: return {};
    }
    return isReverse ? std::string(base) + "_Inv" : std::string(base);
}

std::string StageItemConfigData::GetStagePointPath() const {
    if (!stagePoint.empty()) return stagePoint;
    switch (stageType) {
        case StageType::StageA: return "StagePoint/StagePoint_A";
        case StageType::StageB: return "StagePoint/StagePoint_B";
        case StageType::StageC: return "StagePoint/StagePoint_C";
        case StageType::StageD: return "StagePoint/StagePoint_D";
        case StageType::StageE: return "StagePoint/StagePoint_E";
        case StageType::Derby: return "StagePoint/StagePoint_F";
    }
    return {};
}

// Needs a running engine, whose resources it reads. A refused catalogue is logged and comes back
// as null, so callers must test the result.
std::shared_ptr<StageConfigFile> StageConfigFile::Load() {
    AssetCheck problem;
    auto config = LoadDataAsset<StageConfigFile>(engine::Engine::Current().resources(), kResourcePath,
                                                 [](const StageConfigFile& c, const std::string& file) { return Check(c, file); },
                                                 problem);
    if (!config) engine::Log::Error("StageConfigFile: refused: " + problem->Text());
    return config;
}

AssetCheck StageConfigFile::Check(const StageConfigFile& c, const std::string& file) {
    if (c.levels.empty()) return AssetProblem{file, "levels", "[]", "the catalogue has no stages"};
    std::set<int32_t> typesSeen;
    for (size_t i = 0; i < c.levels.size(); ++i) {
        const StageItemConfigData& s = c.levels[i];
        const std::string at = "levels[" + std::to_string(i) + "].";
        const int32_t type = static_cast<int32_t>(s.stageType);
        if (!KnownType(s.stageType)) return AssetProblem{file, at + "stageType", std::to_string(type), "is not a stage type (0..5)"};
        if (!KnownMode(s.playMode))
            return AssetProblem{file, at + "playMode", std::to_string(static_cast<int32_t>(s.playMode)), "is not a play mode (0..2)"};
        // Refuses a type that was seen before but isn't the type of the previous stage. For the
        // order A, A, B, A the fourth stage fails: its neighbour is B and A is already in the set.
        // The type is inserted only after this test, so a type's first stage passes.
        if (i > 0 && c.levels[i - 1].stageType != s.stageType && typesSeen.count(type)) {
            return AssetProblem{file, at + "stageType", std::to_string(type),
                                std::string(StageTypeName(s.stageType)) +
                                    " appears again after another type: the stages of one type must form one contiguous run (one map page)"};
        }
        typesSeen.insert(type);
        if (s.environment.empty()) return AssetProblem{file, at + "environment", "\"\"", "every stage needs an environment"};
        if (s.GetSplinePath().empty())
            return AssetProblem{file, at + "spline", "\"\"", std::string(StageTypeName(s.stageType)) + " stages have no default track: name a spline"};
        // The paths tested are the resolved ones, defaults included. An empty stage point or
        // obstacle is skipped, while an empty environment or spline has been refused above.
        for (const auto& [field, path] : {std::pair<const char*, std::string>{"environment", s.environment},
                                          {"spline", s.GetSplinePath()},
                                          {"stagePoint", s.GetStagePointPath()},
                                          {"obstacle", s.obstacle}}) {
            if (!path.empty() && !engine::ResourceStore::IsSafePath(path))
                return AssetProblem{file, at + field, "\"" + path + "\"", "is not a resource path inside the assets folder"};
        }
        if (!std::isfinite(s.startTF) || s.startTF < 0.0f || s.startTF >= 1.0f)
            return AssetProblem{file, at + "startTF", FormatNumber(s.startTF), "must lie in [0, 1)"};
        // A finish may lie past TF 1 on the loop, but less than one lap after the start.
        if (!std::isfinite(s.finishTF) || s.finishTF <= s.startTF || s.finishTF >= s.startTF + 1.0f)
            return AssetProblem{file, at + "finishTF", FormatNumber(s.finishTF),
                                "must lie beyond startTF " + FormatNumber(s.startTF) + " and less than one lap after it"};
        // Stage-scale numbers: a few hundred track units at most in any shipped stage.
        constexpr float kMaxOffset = 1000.0f;
        constexpr float kMaxScale = 100.0f;
        for (auto [field, v] : {std::pair<const char*, float>{"offsetBrake", s.offsetBrake}, {"offsetAreaStart", s.offsetAreaStart},
                                {"offsetAreaEnd", s.offsetAreaEnd}}) {
            // Written as "not within the limit" so that NaN fails as well: it compares false, and
            // the negation makes that a problem. The scale test below works the same way, and it
            // lets 0 and negative scales through.
            if (!(std::fabs(v) <= kMaxOffset))
                return AssetProblem{file, at + field, FormatNumber(v), "must lie in [-" + FormatNumber(kMaxOffset) + ", " + FormatNumber(kMaxOffset) + "]"};
        }
        if (!(std::fabs(s.finishAreaScale) <= kMaxScale))
            return AssetProblem{file, at + "finishAreaScale", FormatNumber(s.finishAreaScale),
                                "must be a finite number of at most " + FormatNumber(kMaxScale)};
    }
    // Two types also guarantee a stage that isn't StageA, so LoopStart finds a position inside the
    // catalogue and GetLoopIndex has at least one stage to repeat.
    if (typesSeen.size() < 2) {
        return AssetProblem{file, "levels", std::to_string(c.levels.size()) + " stages",
                            "all stages are " + std::string(StageTypeName(c.levels.front().stageType)) +
                                ": the stage map needs at least two stage types to page on past the catalogue"};
    }
    std::set<std::string> ids;
    for (size_t i = 0; i < c.stageUnlockConfigs.size(); ++i) {
        const StageUnlockConfigData& g = c.stageUnlockConfigs[i];
        const std::string at = "stageUnlockConfigs[" + std::to_string(i) + "].";
        if (g.id.empty()) return AssetProblem{file, at + "id", "\"\"", "every unlock group needs an id"};
        // insert reports false in `second` when the id is already in the set, so one call both
        // tests and records it.
        if (!ids.insert(g.id).second) return AssetProblem{file, at + "id", "\"" + g.id + "\"", "is used by an earlier group"};
        if (g.startLevel < 1) return AssetProblem{file, at + "startLevel", std::to_string(g.startLevel), "must be at least 1"};
        // Equal levels pass and make a group of one stage.
        if (g.endLevel < g.startLevel)
            return AssetProblem{file, at + "endLevel", std::to_string(g.endLevel),
                                "must not lie before startLevel " + std::to_string(g.startLevel) + " (the progress divides by the group's size)"};
        if (!g.iconPath.empty() && !engine::ResourceStore::IsSafePath(g.iconPath))
            return AssetProblem{file, at + "iconPath", "\"" + g.iconPath + "\"", "is not a resource path inside the assets folder"};
    }
    return std::nullopt;
}

// One-based number of the first stage that isn't StageA: for A, A, A, B it is 4. Opening StageA
// stages are thus left out of the repeat.
int32_t StageConfigFile::LoopStart() const {
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].stageType != StageType::StageA) return static_cast<int32_t>(i) + 1;
    return kAllStageALoopStart;
}

// Numbers up to the catalogue's size are returned unchanged, including those below 1, which
// GetStageItemData has already refused. Beyond it the last `a` stages repeat. With 10 stages and a
// loop start of 4, a is 7: stage 11 gives 4 + 7 % 7 = 4, stage 17 gives 4 + 13 % 7 = 10, and stage
// 18 is back at 4.
int32_t StageConfigFile::GetLoopIndex(int32_t s) const {
    const int32_t n = Count();
    if (s <= n) return s;
    const int32_t i = LoopStart();
    const int32_t a = n - i + 1;
    // Only a catalogue of fewer than ten StageA stages has no loop; Check refuses it before it gets here.
    if (a <= 0) {
        engine::Log::Error("StageConfigFile: " + std::to_string(n) + " stages leave no loop to fold stage " + std::to_string(s) + " into");
        return n;
    }
    return i + ((s - i) % a);
}

const StageItemConfigData* StageConfigFile::GetStageItemData(int32_t stageIndex) const {
    if (stageIndex < 1 || levels.empty()) {
        engine::Log::Error("StageConfigFile.GetStageItemData: stage index " + std::to_string(stageIndex) + " is out of range");
        return nullptr;
    }
    // The fold gives a one-based number, hence the - 1. The pointer refers into `levels`, so it
    // holds only while this catalogue lives and its list is unchanged.
    return &levels[static_cast<size_t>(GetLoopIndex(stageIndex) - 1)];
}
