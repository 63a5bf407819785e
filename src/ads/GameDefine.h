// Names the ads and analytics code gives the upgrade kinds.
#pragma once

#include <string>

#include "data/GameConfigData.h"

class GameDefine {
public:
    // Rewarded-ad placement of an upgrade kind: "UpgradeSpeed", "UpgradeBreak", "UpgradeCash".
    static std::string GetRVName(UserProfileType type);
    // Analytics name of an upgrade kind: "speed", "break", "income".
    static std::string GetEventName(UserProfileType type);
};
