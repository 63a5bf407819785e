/*
 * Loads the game's data files in dependency order and tests each one alone, then against those
 * already loaded. The game config comes first because the remote table and the braking rule need
 * it; the stage catalogue leads to the splines and later bounds the stage table. Colours are read
 * before layouts, since a layout's slots are looked up among them, and layouts before the stage
 * table, whose rows name them. The last pass joins catalogue, table, layouts and colours to
 * measure the park area of each looped stage. An empty result means that no rule was broken.
 */
#include "data/ShippedAssets.h"

#include "data/StageParkConfig.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <regex>

#include "data/DataAsset.h"
#include "data/GameConfigData.h"
#include "data/GameGLDTables.h"
#include "data/StageConfigFile.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/spline/SplineLoader.h"

namespace {

constexpr const char* kColorPath = "StagePoint/StageParkColorConfig";
constexpr const char* kStageTablePath = "GLD/GoogleConfigs/GameGLDStageData";
constexpr const char* kRemoteTablePath = "GLD/GoogleConfigs/GameGLDRemoteData";
// Half-length of the finish area at scale 1 (its local scale along the track x 5), and the tutorial's scale.
constexpr float kFinishAreaHalfPerScale = 5.0f;
constexpr float kTutorialFinishAreaScale = 1.5f;
// The finish area's nearest centre lies this far past the brake line plus its half-length.
constexpr float kFinishAreaLead = 5.0f;

// A slot multiplies a payout that must still fit a wallet; a slot longer than this is no longer a slot.
constexpr float kMaxSlotRate = 1000.0f;
constexpr float kMaxSlotScale = 100.0f;

// `n` is the number in the file name, one more than the `EndMultipleType` of a table row: type 0
// leads to StageParkConfigData_1.
std::string LayoutPath(int n) { return "StagePoint/StageParkConfigData_" + std::to_string(n); }

// Tests the colour list on its own; whether it covers the indices the layouts use is tested once
// those are loaded. The isfinite tests are needed because NaN compares false with both bounds and
// would otherwise pass as in range.
AssetCheck CheckColors(const StageParkColorConfig& c, const std::string& file) {
    if (c.colors.empty()) return AssetProblem{file, "colors", "[]", "no slot colours"};
    for (size_t i = 0; i < c.colors.size(); ++i) {
        const StageParkColorItem& e = c.colors[i];
        const std::string at = "colors[" + std::to_string(i) + "].";
        if (e.index < 1) return AssetProblem{file, at + "index", std::to_string(e.index), "colour indices start at 1"};
        if (!std::isfinite(e.scale) || e.scale <= 0.0f || e.scale > kMaxSlotScale)
            return AssetProblem{file, at + "scale", FormatNumber(e.scale),
                                "must be above 0 and at most " + FormatNumber(kMaxSlotScale) + " (the slot's length is scale x 2.728581)"};
        for (auto [name, v] : {std::pair<const char*, float>{"r", e.color.r}, {"g", e.color.g}, {"b", e.color.b}, {"a", e.color.a}}) {
            if (!std::isfinite(v) || v < 0.0f || v > 1.0f)
                return AssetProblem{file, at + "color." + name, FormatNumber(v), "must lie in [0, 1]"};
        }
    }
    return std::nullopt;
}

// Looks at slot rates only. Colour indices are assigned later by SortColorIndex, so they can't be
// judged while the file is being loaded.
AssetCheck CheckLayout(const StageParkConfigData& layout, const std::string& file) {
    if (layout.items.empty()) return AssetProblem{file, "items", "[]", "a park area needs at least one slot"};
    for (size_t i = 0; i < layout.items.size(); ++i) {
        const float rate = layout.items[i].rate;
        if (!std::isfinite(rate) || rate <= 0.0f || rate > kMaxSlotRate)
            return AssetProblem{file, "items[" + std::to_string(i) + "].rate", FormatNumber(rate),
                                "must be above 0 and at most " + FormatNumber(kMaxSlotRate)};
    }
    return std::nullopt;
}

}  // namespace

AssetCheck CheckShippedAssets(engine::ResourceStore& store, ShippedAssetReport* report) {
    // Called before the file is opened, so when a load fails the report already ends with the path
    // that failed. A null `report` turns it into a no-op.
    auto note = [&](const std::string& path) {
        if (report) report->files.push_back(path);
    };
    // Shared by the loads below: a null result means the reason is in here, which is why each load
    // is followed by a return of it.
    AssetCheck problem;

    note(GameConfigData::kResourcePath);
    auto config = LoadDataAsset<GameConfigData>(store, GameConfigData::kResourcePath,
                                                [](const GameConfigData& c, const std::string& f) { return GameConfigData::Check(c, f); },
                                                problem);
    if (!config) return problem;

    // The check of this table takes the game config as well, so the config has to be loaded before
    // it.
    note(kRemoteTablePath);
    auto remote = LoadDataAsset<GameGLDRemoteData>(
        store, kRemoteTablePath, [&](const GameGLDRemoteData& t, const std::string& f) { return CheckRemoteTable(t, *config, f); }, problem);
    if (!remote) return problem;

    note(StageConfigFile::kResourcePath);
    auto catalogue = LoadDataAsset<StageConfigFile>(store, StageConfigFile::kResourcePath,
                                                    [](const StageConfigFile& c, const std::string& f) { return StageConfigFile::Check(c, f); },
                                                    problem);
    if (!catalogue) return problem;

    // Track splines are shipped as data files; the other templates the catalogue names are built in code.
    std::vector<std::string> splines;
    for (size_t i = 0; i < catalogue->levels.size(); ++i) {
        const std::string spline = catalogue->levels[i].GetSplinePath();
        // Several stages may share a track. Its path is listed once in the report, while the load
        // below still runs for each stage, so that a missing file is reported with the index of
        // the first stage that needs it.
        if (std::find(splines.begin(), splines.end(), spline) == splines.end()) {
            splines.push_back(spline);
            note(spline);
        }
        const std::optional<std::string> text = store.TryLoadText(spline);
        if (!text) {
            return AssetProblem{StageConfigFile::kResourcePath, "levels[" + std::to_string(i) + "].spline", "\"" + spline + "\"",
                                "no track spline " + spline + ".json under " + store.assetRoot()};
        }
        std::vector<engine::SplineControlPoint> points;
        if (std::string error; !engine::LoadSplineJson(*text, points, error)) return AssetProblem{spline, "", "", error};
    }

    // The ads SDK settings, read exactly as the game reads them at start-up.
    note(engine::LocalPublisherSdk::kSettingsPath);
    {
        engine::LocalSdkSettings settings;
        if (std::string error; !engine::ReadLocalSdkSettings(store, settings, error))
            return AssetProblem{engine::LocalPublisherSdk::kSettingsPath, "", "", error};
    }

    note(kColorPath);
    auto colors = LoadDataAsset<StageParkColorConfig>(store, kColorPath, CheckColors, problem);
    if (!colors) return problem;

    // Every layout file shipped, whether or not a stage uses it, plus the fallback layout 1.
    std::map<int, std::shared_ptr<StageParkConfigData>> layouts;
    // Layout 1 is put in by hand so that it is required even when the folder scan finds nothing.
    // If the folder can't be opened, `ec` takes the error, the loop body doesn't run and the load
    // of layout 1 decides the outcome.
    std::vector<int> numbers{1};
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(store.assetRoot()) / "StagePoint";
    const std::regex pattern("StageParkConfigData_([0-9]+)\\.json");
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, m, pattern)) numbers.push_back(std::stoi(m[1].str()));
    }
    // std::unique removes only neighbouring duplicates, so the sort must come first. Files 3 and 1
    // give {1, 3, 1} or {1, 1, 3}, and both end as {1, 3}. Sorting also makes the order of the
    // checks independent of the order in which the folder lists its files.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (int n : numbers) {
        const std::string path = LayoutPath(n);
        note(path);
        auto layout = LoadDataAsset<StageParkConfigData>(store, path, CheckLayout, problem);
        if (!layout) return problem;
        // Colour indices as the park area assigns them when it lays the layout out.
        layout->SortColorIndex();
        for (size_t i = 0; i < layout->items.size(); ++i) {
            const StageParkConfigItem& item = layout->items[i];
            // areaSize below dereferences the result of the same lookup without a test, so a
            // layout may enter `layouts` only after each of its slots has found a colour.
            if (!colors->Find(item.colorIndex)) {
                return AssetProblem{path, "items[" + std::to_string(i) + "].rate", FormatNumber(item.rate),
                                    "gets colour index " + std::to_string(item.colorIndex) + ", which " + kColorPath + " does not list"};
            }
        }
        layouts[n] = layout;
    }
    // Length of a park area: the colour of a slot, not its rate, sets how long it is. Two slots
    // whose colours have scale 1 and 2 give 3 x kParkItemSize. Call it only with a number present
    // in `layouts`, because operator[] would add a null entry for an unknown one.
    auto areaSize = [&](int n) {
        float sum = 0.0f;
        for (const auto& item : layouts[n]->items) sum += colors->Find(item.colorIndex)->scale * kParkItemSize;
        return sum;
    };

    note(kStageTablePath);
    auto stageTable = LoadDataAsset<GameGLDStageData>(
        store, kStageTablePath,
        [&](const GameGLDStageData& t, const std::string& f) -> AssetCheck {
            if (t.datas.empty()) return AssetProblem{f, "datas", "[]", "the table has no rows"};
            for (size_t i = 0; i < t.datas.size(); ++i) {
                const auto& row = t.datas[i];
                const std::string at = "datas[" + std::to_string(i) + "].";
                if (row.Level < 1 || row.Level > catalogue->Count())
                    return AssetProblem{f, at + "Level", std::to_string(row.Level),
                                        "is not a looped stage index (1.." + std::to_string(catalogue->Count()) + ")"};
                // This lookup is what allows areaSize to be called with `EndMultipleType` + 1
                // further down. Negative types are refused first.
                if (row.EndMultipleType < 0 || !layouts.count(row.EndMultipleType + 1))
                    return AssetProblem{f, at + "EndMultipleType", std::to_string(row.EndMultipleType),
                                        "names layout " + LayoutPath(row.EndMultipleType + 1) + ", which is not shipped"};
            }
            return std::nullopt;
        },
        problem);
    if (!stageTable) return problem;

    // A looped stage without a row silently plays layout 1, which is never what a designer meant.
    const float newPlayerBraking = config->GetBreakDistance(1);
    for (int32_t stage = 1; stage <= catalogue->Count(); ++stage) {
        // The first row with a matching Level wins; a later duplicate is ignored here.
        const GameGLDStageData_Item* row = nullptr;
        for (const auto& r : stageTable->datas)
            if (r.Level == stage && !row) row = &r;
        if (!row)
            return AssetProblem{kStageTablePath, "datas", "", "no row with Level " + std::to_string(stage) + " (stage " +
                                                               catalogue->levels[static_cast<size_t>(stage - 1)].name + ")"};
        const StageItemConfigData& s = catalogue->levels[static_cast<size_t>(stage - 1)];
        // The skip comes after the row test, so a jump stage still needs a row in the table even
        // though its park area isn't measured.
        if (s.IsJumpPlayer()) continue;  // the park area is hidden on these stages
        const int n = row->EndMultipleType + 1;
        const float size = areaSize(n);
        const std::string at = "levels[" + std::to_string(stage - 1) + "]";
        // Equal lengths are refused too: the area has to be strictly longer than the braking
        // distance.
        if (size <= newPlayerBraking) {
            return AssetProblem{StageConfigFile::kResourcePath, at, s.name,
                                "its park area (" + LayoutPath(n) + ", " + FormatNumber(size) +
                                    " long) is not longer than the braking distance at brake level 1 (" +
                                    FormatNumber(newPlayerBraking) + "): a new player could never stop inside"};
        }
        // Stage 1 takes the tutorial scale whatever the catalogue says. For the others a scale of
        // 0 or less counts as 1.
        const float scale = stage == 1 ? kTutorialFinishAreaScale : (s.finishAreaScale > 0.0f ? s.finishAreaScale : 1.0f);
        const float half = scale * kFinishAreaHalfPerScale;
        // The nearest centre lies half + 5 past the brake line and the finish area reaches another
        // half beyond it, hence 2 x half + 5. Stage 1 has half = 1.5 x 5 = 7.5 and needs 20; a
        // stage at scale 1 has half = 5 and needs 15. An area of exactly that length passes.
        if (size < 2.0f * half + kFinishAreaLead) {
            return AssetProblem{StageConfigFile::kResourcePath, at + ".finishAreaScale", FormatNumber(s.finishAreaScale),
                                "the finish area (half-length " + FormatNumber(half) + ") does not fit in the park area of " +
                                    LayoutPath(n) + " (" + FormatNumber(size) + " long, needs " +
                                    FormatNumber(2.0f * half + kFinishAreaLead) + ")"};
        }
    }
    return std::nullopt;
}
