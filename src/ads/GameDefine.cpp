#include "ads/GameDefine.h"

namespace {

// A value outside the enum has no name of its own; like the enum's text form, it is written as its number.
std::string LowerCaseName(UserProfileType type) { return std::to_string(static_cast<int32_t>(type)); }

}  // namespace

std::string GameDefine::GetRVName(UserProfileType type) {
    switch (type) {
        case UserProfileType::Accel: return "UpgradeSpeed";
        case UserProfileType::Break: return "UpgradeBreak";
        case UserProfileType::Income: return "UpgradeCash";
    }
    return LowerCaseName(type);
}

std::string GameDefine::GetEventName(UserProfileType type) {
    switch (type) {
        case UserProfileType::Accel: return "speed";
        case UserProfileType::Break: return "break";
        case UserProfileType::Income: return "income";
    }
    return LowerCaseName(type);
}
