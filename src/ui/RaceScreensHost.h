// What the race scene's screens ask of the race they belong to. The race controller sits above the
// screens, so it implements this and hands itself to every page it opens; tests hand a small host of
// their own.
#pragma once

#include <vector>

#include "platform/scene/Object.h"

namespace engine {
class Transform;
}

class AvatarScript;
class GameEventLog;
class GameConfigData;
class PlayerWinRecord;
class StageConfigFile;
class StageItemConfigData;
class StageMapData;
class UserProfileData;

class RaceScreensHost {
public:
    virtual ~RaceScreensHost() = default;

    // The stage laid out now: its 1-based index and its catalogue record (null while none is laid out).
    virtual int StageIndex() const = 0;
    virtual const StageItemConfigData* StageRecord() const = 0;
    // The process-wide game state's objects.
    virtual UserProfileData& Profile() = 0;
    virtual const GameConfigData& Config() const = 0;
    virtual const StageConfigFile& Catalogue() const = 0;
    // The stage-map model the map shows (null when the game state has none).
    virtual StageMapData* MapData() = 0;
    // The debug test mode of this race scene.
    virtual bool TestMode() const = 0;
    // The touch tutorial runs (stage 1).
    virtual bool InMoveGuide() const = 0;

    // The racers, the player first; a hidden racer's object is inactive.
    virtual AvatarScript* Player() const = 0;
    virtual const std::vector<engine::Ref<AvatarScript>>& Racers() const = 0;

    // Start page: start the race; lay out another stage; finish the player at once (debug win and lose).
    virtual void TapToPlay() = 0;
    virtual void SelectStage(int index) = 0;
    virtual void FinishPlayerNow(bool win) = 0;
    // The stage map, the debug stage list, the profile popup and the settings popup.
    virtual void ShowStageMap() = 0;
    virtual void ShowStageMapTest() = 0;
    virtual void ShowProfilePopup() = 0;
    virtual void ShowSettingsPopup() = 0;
    // The gold counter of the race scene: shown or hidden, and its drawing order among its siblings.
    virtual void ShowGoldBar(bool show) = 0;
    virtual void SetGoldBarSiblingIndex(int index) = 0;
    // Where popups go.
    virtual engine::Transform* PopupRoot() = 0;

    // Play page: leave the race for home (reloads the race scene).
    virtual void LeaveRace() = 0;

    // Result page: the player took the rewarded gold multiplier (no interstitial after this page); the
    // stage advances after a paid win (the next race is on the frontier).
    virtual void SetMultiplierReward() = 0;
    virtual void AdvanceStage() = 0;
    // The race's analytics, loaded when the stage was laid out: the result page reports the mission failed
    // or completed on it, so a first attempt and a retry stay told apart.
    virtual GameEventLog& EventLog() = 0;
};
