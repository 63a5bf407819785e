/*
 * Turns the tuning asset and the remote table into prices, payouts, speeds and braking distances,
 * and refuses data that would break those formulas. Load parses the asset and runs Check;
 * LoadRemoteTable needs a config that passed it, because the upgrade caps and the income gain
 * decide which rows and amounts are acceptable. BindRemoteData has to hand over the table before
 * the row-based rules can use it: until then prices and rewards are 0 and rivals run at speedBase.
 * The checks run the config's own formulas over the levels and return the first problem found.
 */
#include "data/GameConfigData.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "data/DataAsset.h"
#include "data/GLDCfgMgr.h"
#include "data/UserProfileData.h"
#include "platform/app/Log.h"
#include "platform/app/Random.h"
#include "platform/engine/Engine.h"

namespace {

// Rivals draw brake levels up to 9 whatever the upgrade cap (GetAIBrakeLevel), so their braking distance
// must stay positive that far too.
constexpr int32_t kHighestRivalBrakeLevel = 9;

// These are the keys that Reflect uses, so a problem text points at the field as it is spelled in
// the asset.
const char* KindField(UserProfileType type) {
    switch (type) {
        case UserProfileType::Accel: return "profileSpeed";
        case UserProfileType::Break: return "profileBreak";
        case UserProfileType::Income: return "profileGold";
    }
    return "?";
}

const char* PriceColumn(UserProfileType type) {
    switch (type) {
        case UserProfileType::Accel: return "Speed";
        case UserProfileType::Break: return "Brake";
        case UserProfileType::Income: return "Cash";
    }
    return "?";
}

// Has to pick the column that PriceColumn names for the same kind, since CheckRemoteTable prints
// that name beside this value.
int32_t PriceOf(const GameGLDRemoteData_Item& row, UserProfileType type) {
    switch (type) {
        case UserProfileType::Accel: return row.Speed;
        case UserProfileType::Break: return row.Brake;
        case UserProfileType::Income: return row.Cash;
    }
    return 0;
}

bool Finite(float v) { return std::isfinite(v); }
bool Within(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

// Bounds that keep every product of the tuning finite and every payout inside a wallet.
constexpr float kMaxGainRate = 10.0f;         // per level
constexpr float kMaxCostRate = 100.0f;
constexpr float kMaxSpeed = 1000.0f;          // track length units per second
constexpr float kMaxSpeedStep = 100.0f;
constexpr float kMaxBrakeMultiplier = 1000.0f;
constexpr float kMaxDistance = 10000.0f;      // track length units
// At this cap GetAIMoveSpeed gives a rival ten times speedBase.
constexpr int32_t kMaxRivalPercent = 1000;    // of speedBase

AssetCheck Problem(const std::string& file, std::string field, double value, std::string message) {
    return AssetProblem{file, std::move(field), FormatNumber(value), std::move(message)};
}

}  // namespace

std::shared_ptr<GameConfigData> GameConfigData::Load() {
    AssetCheck problem;
    auto config = LoadDataAsset<GameConfigData>(engine::Engine::Current().resources(), kResourcePath,
                                                [](const GameConfigData& c, const std::string& file) { return Check(c, file); },
                                                problem);
    // Both refusal paths of LoadDataAsset fill problem before returning null, so it holds a value
    // here.
    if (!config) engine::Log::Error("GameConfigData: refused: " + problem->Text());
    return config;
}

// The order matters: single fields are proven finite and in range first, and the level loops at
// the end rely on that. The cap on maxLevel also bounds how long those loops run.
AssetCheck GameConfigData::Check(const GameConfigData& c, const std::string& file) {
    for (UserProfileType type : {UserProfileType::Accel, UserProfileType::Break, UserProfileType::Income}) {
        // The dereference relies on GetProfileConfigVale having a case for each kind in this list;
        // a new kind needs one there first.
        const ProfileConfigValue& p = *c.GetProfileConfigVale(type);
        const std::string name = KindField(type);
        if (p.maxLevel < 1) return Problem(file, name + ".maxLevel", p.maxLevel, "must be at least 1 (the speed model divides by it)");
        if (p.maxLevel > kMaxUpgradeLevel)
            return Problem(file, name + ".maxLevel", p.maxLevel, "must be at most " + std::to_string(kMaxUpgradeLevel));
        if (!Within(p.gainRate, -kMaxGainRate, kMaxGainRate))
            return Problem(file, name + ".gainRate", p.gainRate, "must lie in [-" + FormatNumber(kMaxGainRate) + ", " + FormatNumber(kMaxGainRate) + "]");
        if (!Within(p.costRate, -kMaxCostRate, kMaxCostRate))
            return Problem(file, name + ".costRate", p.costRate, "must lie in [-" + FormatNumber(kMaxCostRate) + ", " + FormatNumber(kMaxCostRate) + "]");
    }
    const AvatarMoveValue& m = c.playerMoveValue;
    // The finite test is needed beside the comparison, because NaN <= 0 is false and NaN would
    // otherwise pass.
    if (!Finite(m.speedBase) || m.speedBase <= 0.0f)
        return Problem(file, "playerMoveValue.speedBase", m.speedBase, "must be above 0 (a top speed of 0 or less never moves)");
    if (!Finite(m.speedStepRange.x) || m.speedStepRange.x <= 0.0f)
        return Problem(file, "playerMoveValue.speedStepRange.x", m.speedStepRange.x, "must be above 0 (braking divides by the speed step)");
    if (!Finite(m.speedStepRange.y) || m.speedStepRange.y <= 0.0f)
        return Problem(file, "playerMoveValue.speedStepRange.y", m.speedStepRange.y, "must be above 0 (braking divides by the speed step)");
    if (!Finite(m.breakMulRange.x) || m.breakMulRange.x < 0.0f)
        return Problem(file, "playerMoveValue.breakMulRange.x", m.breakMulRange.x, "must be 0 or more");
    if (!Finite(m.breakMulRange.y) || m.breakMulRange.y < 0.0f)
        return Problem(file, "playerMoveValue.breakMulRange.y", m.breakMulRange.y, "must be 0 or more");
    if (!Finite(m.breakDistance) || m.breakDistance <= 0.0f)
        return Problem(file, "playerMoveValue.breakDistance", m.breakDistance, "must be above 0 (braking divides by it)");
    // Only upper limits are left to test here. A plain v > top is enough because the checks above
    // have already turned NaN away.
    for (auto [field, v, top] : {std::tuple<const char*, float, float>{"speedBase", m.speedBase, kMaxSpeed},
                                 {"speedStepRange.x", m.speedStepRange.x, kMaxSpeedStep},
                                 {"speedStepRange.y", m.speedStepRange.y, kMaxSpeedStep},
                                 {"breakMulRange.x", m.breakMulRange.x, kMaxBrakeMultiplier},
                                 {"breakMulRange.y", m.breakMulRange.y, kMaxBrakeMultiplier},
                                 {"breakDistance", m.breakDistance, kMaxDistance}}) {
        if (v > top) return Problem(file, std::string("playerMoveValue.") + field, v, "must be at most " + FormatNumber(top));
    }
    // Covers whichever reaches further, the player's cap or the rivals' draw. With maxLevel 5 and
    // gainRate 0.125 the player's levels are fine, but level 9 gives 1 - 0.125 x 8 = 0, so the
    // asset is refused.
    const int32_t lastBrake = std::max(c.profileBreak.maxLevel, kHighestRivalBrakeLevel);
    // Level 1 can be left out: its factor is 1 and breakDistance itself was checked above.
    for (int32_t level = 2; level <= lastBrake; ++level) {
        const float d = c.GetBreakDistance(level);
        if (!(d > 0.0f)) {
            return Problem(file, "profileBreak.gainRate", c.profileBreak.gainRate,
                           "gives a braking distance of " + FormatNumber(d) + " at brake level " + std::to_string(level) +
                               " (1 - gainRate x (level - 1) must stay above 0 up to level " + std::to_string(lastBrake) + ")");
        }
    }
    // Only a negative gainRate can fail here: with -0.25, level 5 gives 1 - 0.25 x 4 = 0 and is
    // refused.
    for (int32_t level = 2; level <= c.profileSpeed.maxLevel; ++level) {
        const float v = c.GetMoveSpeed(level);
        if (!(v > 0.0f)) {
            return Problem(file, "profileSpeed.gainRate", c.profileSpeed.gainRate,
                           "gives a top speed of " + FormatNumber(v) + " at speed level " + std::to_string(level));
        }
    }
    for (int32_t level = 2; level <= c.profileGold.maxLevel; ++level) {
        const float r = c.GetRewardRate(UserProfileType::Income, level);
        // A factor of exactly 0 is allowed, unlike the speed and braking loops: such a level pays
        // nothing, but never takes money away.
        if (!(r >= 0.0f)) {
            return Problem(file, "profileGold.gainRate", c.profileGold.gainRate,
                           "gives a negative reward factor at income level " + std::to_string(level));
        }
    }
    if (!Within(c.ObstacleOffset, 0.0f, kMaxDistance))
        return Problem(file, "ObstacleOffset", c.ObstacleOffset, "must lie in [0, " + FormatNumber(kMaxDistance) + "]");
    return std::nullopt;
}

// Searches by the Level value and not by position, so rows may be in any order and the first of
// two equal Levels wins. The pointer refers into the bound table and must not outlive it.
const GameGLDRemoteData_Item* GameConfigData::GetGLDItemData(int32_t level) const {
    if (!m_RemoteData) return nullptr;
    for (const auto& row : m_RemoteData->datas)
        if (row.Level == level) return &row;
    return nullptr;
}

// The fallback is the last row in the list, not the one with the highest Level, so the table's
// order matters for stages beyond its end. Null comes back when no table is bound as well as when
// it is empty, and callers must handle it.
const GameGLDRemoteData_Item* GameConfigData::RowOrLast(int32_t level) const {
    if (const GameGLDRemoteData_Item* row = GetGLDItemData(level)) return row;
    if (!m_RemoteData || m_RemoteData->datas.empty()) {
        engine::Log::Error("GameConfigData: the remote table has no rows");
        return nullptr;
    }
    return &m_RemoteData->datas.back();
}

// The row of a level holds the price of the step from that level to the next. There is no fallback
// to the last row here: a level without a row costs 0, so a caller cannot read 0 as a real price.
int32_t GameConfigData::GetLevelupCost(UserProfileType type, int32_t level) const {
    const GameGLDRemoteData_Item* row = GetGLDItemData(level);
    if (!row) return 0;
    return PriceOf(*row, type);
}

float GameConfigData::GetRewardRate(UserProfileType type, int32_t level) const {
    const ProfileConfigValue* p = GetProfileConfigVale(type);
    if (!p) {
        engine::Log::Error("GameConfigData.GetRewardRate: no upgrade of kind " + std::to_string(static_cast<int>(type)));
        // 1 is the neutral factor, so an unknown kind leaves the amount unchanged.
        return 1.0f;
    }
    // With gainRate 0.5, level 3 gives 0.5 x 2 + 1 = 2.
    return p->gainRate * static_cast<float>(level - 1) + 1.0f;
}

// The pointer refers into this config, so it is valid only as long as the config lives. A value
// outside the enum gives null.
const ProfileConfigValue* GameConfigData::GetProfileConfigVale(UserProfileType type) const {
    switch (type) {
        case UserProfileType::Accel: return &profileSpeed;
        case UserProfileType::Break: return &profileBreak;
        case UserProfileType::Income: return &profileGold;
    }
    return nullptr;
}

int32_t GameConfigData::GetMissionReward(int32_t stageLevel, int32_t place, int32_t incomeLevel) const {
    const GameGLDRemoteData_Item* row = RowOrLast(stageLevel);
    if (!row) return 0;
    // Any place other than 1 or 2 is paid CashRest, 0 and negative numbers included.
    const int32_t base = place == 1 ? row->Cash1st : (place == 2 ? row->Cash2nd : row->CashRest);
    const float factor = profileGold.gainRate * static_cast<float>(incomeLevel - 1) + 1.0f;
    const float reward = factor * static_cast<float>(base);
    // The cast drops the fraction: a base of 50 with gainRate 0.25 at income level 2 makes 62.5
    // and pays 62.
    return static_cast<int32_t>(reward);
}

// A level above maxLevel is not clamped, and Check has tested the result only up to maxLevel.
float GameConfigData::GetMoveSpeed(int32_t level) const {
    return playerMoveValue.speedBase * (profileSpeed.gainRate * static_cast<float>(level - 1) + 1.0f);
}

// The gain shortens the distance: 20 units with gainRate 0.25 become 20 x (1 - 0.5) = 10 at level
// 3. Far enough up the result reaches 0 or less, which is why Check walks the levels.
float GameConfigData::GetBreakDistance(int32_t level) const {
    return playerMoveValue.breakDistance * (1.0f - profileBreak.gainRate * static_cast<float>(level - 1));
}

float GameConfigData::GetAIMoveSpeed(int32_t stageLevel) const {
    const GameGLDRemoteData_Item* row = RowOrLast(stageLevel);
    if (!row) return playerMoveValue.speedBase;
    // RivalSpeedMax is a percentage, so 120 with a speedBase of 10 gives 12. The cast comes before
    // the division because integer division would turn 120 / 100 into 1.
    return playerMoveValue.speedBase * (static_cast<float>(row->RivalSpeedMax) / 100.0f);
}

int32_t GameConfigData::GetAIBrakeLevel(int32_t stageLevel) const {
    if (stageLevel < 2) return 1;
    // Cycles through 1 to 5 as stages rise: stage 2 gives 1, stage 6 gives 5 and stage 7 starts
    // again at 1.
    const int32_t m = ((stageLevel - 2) % 5) + 1;
    // The upper bound is exclusive, so stage 4 (m = 3) draws 3 to 7, and the largest m draws 5 to
    // 9. Widening this range means raising kHighestRivalBrakeLevel too, or Check would miss the
    // new levels. Each call makes a new draw, so keep the result if a rival's level must stay the
    // same.
    return engine::Random::Range(m, m + 5);
}

// Works in two passes: every row's own values first, then whether each upgrade step has a price.
// The config must have passed Check, since its maxLevel and gainRate values are used here
// untested.
AssetCheck CheckRemoteTable(const GameGLDRemoteData& table, const GameConfigData& config, const std::string& file) {
    if (table.datas.empty())
        return AssetProblem{file, "datas", "[]", "the table has no rows (rewards and rival speed fall back to its last row)"};
    for (size_t i = 0; i < table.datas.size(); ++i) {
        const auto& row = table.datas[i];
        const std::string at = "datas[" + std::to_string(i) + "].";
        if (row.RivalSpeedMax <= 0)
            return Problem(file, at + "RivalSpeedMax", row.RivalSpeedMax, "must be above 0 (a rival's top speed)");
        if (row.RivalSpeedMax > kMaxRivalPercent)
            return Problem(file, at + "RivalSpeedMax", row.RivalSpeedMax, "must be at most " + std::to_string(kMaxRivalPercent));
        // The largest payout, at the highest income level, must still fit in a wallet.
        const float topRate = config.GetRewardRate(UserProfileType::Income, config.profileGold.maxLevel);
        for (auto [field, cash] : {std::pair<const char*, int32_t>{"Cash1st", row.Cash1st}, {"Cash2nd", row.Cash2nd}, {"CashRest", row.CashRest}}) {
            if (cash < 0) return Problem(file, at + field, cash, "must be 0 or more");
            // With a negative gainRate the factor is highest at level 1, where it is 1, hence the
            // max. The product is formed in double because it could overflow an int32_t.
            if (static_cast<double>(cash) * std::max(1.0f, topRate) > kMaxGold)
                return Problem(file, at + field, cash, "pays more than a wallet holds (" + std::to_string(kMaxGold) + ") at the highest income level");
        }
        for (auto [field, price] : {std::pair<const char*, int32_t>{"Cash", row.Cash}, {"Speed", row.Speed}, {"Brake", row.Brake}}) {
            // A price of 0 passes here, because a row may serve only for rewards and rival speed;
            // the second pass demands more of the rows that sell an upgrade.
            if (price < 0 || price > kMaxGold)
                return Problem(file, at + field, price, "must lie in 0.." + std::to_string(kMaxGold));
        }
    }
    for (UserProfileType type : {UserProfileType::Accel, UserProfileType::Break, UserProfileType::Income}) {
        const ProfileConfigValue& p = *config.GetProfileConfigVale(type);
        // Stops below maxLevel because no step leads up from there: a maxLevel of 5 needs rows 1
        // to 4, and a maxLevel of 1 needs none.
        for (int32_t level = 1; level < p.maxLevel; ++level) {
            const GameGLDRemoteData_Item* row = nullptr;
            size_t index = 0;
            // Takes the first matching row, as GetGLDItemData does, so with duplicate Levels the
            // price checked is the price charged.
            for (size_t i = 0; i < table.datas.size() && !row; ++i) {
                if (table.datas[i].Level == level) {
                    row = &table.datas[i];
                    index = i;
                }
            }
            const std::string what = std::string("the ") + PriceColumn(type) + " price of level " + std::to_string(level) +
                                     " -> " + std::to_string(level + 1) + " (" + KindField(type) + ".maxLevel is " +
                                     std::to_string(p.maxLevel) + ")";
            if (!row) return AssetProblem{file, "datas", "", "no row with Level " + std::to_string(level) + " for " + what};
            if (PriceOf(*row, type) <= 0)
                return Problem(file, "datas[" + std::to_string(index) + "]." + PriceColumn(type), PriceOf(*row, type),
                               what + " must be above 0");
        }
    }
    return std::nullopt;
}

// The table loader caches whatever parsed, before this check runs. A refused table therefore stays
// cached, and a later call checks the same object again instead of reading the text anew.
std::shared_ptr<GameGLDRemoteData> LoadRemoteTable(const GameConfigData& config) {
    auto table = GLDCfgMgr::Instance().GetConfigData<GameGLDRemoteData>("GameGLDRemoteData");
    if (!table) return nullptr;
    if (AssetCheck problem = CheckRemoteTable(*table, config)) {
        engine::Log::Error("GameGLDRemoteData: refused: " + problem->Text());
        return nullptr;
    }
    return table;
}
