// The tuning asset: whatever the check accepts gives finite, positive speeds and braking distances and a
// finite reward factor at every level up to each upgrade's maximum.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/DataAsset.h"
#include "data/GameConfigData.h"
#include "fuzz/FuzzKit.h"

// Parses the bytes as the tuning asset and splits on the outcome: a refusal must carry a readable
// reason, while an accepted config is walked level by level through the speed, braking and gold
// upgrades.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AssetCheck problem;
    auto config = ParseDataAsset<GameConfigData>(
        GameConfigData::kResourcePath, std::string(reinterpret_cast<const char*>(data), size),
        [](const GameConfigData& c, const std::string& f) { return GameConfigData::Check(c, f); }, problem);
    if (!config) {
        fuzzkit::Require(problem.has_value() && !problem->Text().empty(), "a refusal without a reason");
        return 0;
    }
    // The upper bound comes from the fuzzed config itself, so an accepted maxLevel sets how many
    // levels are tried.
    for (int32_t level = 1; level <= config->profileSpeed.maxLevel; ++level) {
        const float v = config->GetMoveSpeed(level);
        // Both tests are needed, since infinity is also greater than zero.
        fuzzkit::Require(std::isfinite(v) && v > 0.0f, "a top speed that is not finite and positive");
    }
    for (int32_t level = 1; level <= config->profileBreak.maxLevel; ++level) {
        const float d = config->GetBreakDistance(level);
        fuzzkit::Require(std::isfinite(d) && d > 0.0f, "a braking distance that is not finite and positive");
    }
    // Only finiteness is required here, so a factor of zero or below passes.
    for (int32_t level = 1; level <= config->profileGold.maxLevel; ++level)
        fuzzkit::Require(std::isfinite(config->GetRewardRate(UserProfileType::Income, level)), "a reward factor that is not finite");
    return 0;
}
