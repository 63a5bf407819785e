// The race controller: one per race scene. It spawns the racers, lays out the chosen stage, starts the race
// from the player's tap through the countdown, collects the finishers and ranks the winners, and after the
// result page leaves the race by reloading the scene through "loading" (an interstitial first when the rules
// say so). A race scene serves exactly one race; nothing is reset for a second one.
//
// Race flow, one phase at a time: Ready (start page) -> CountingDown -> Racing -> Finishing -> Result ->
// Leaving. Each phase is entered once; the next race starts with a freshly loaded scene.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/StageConfigFile.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Object.h"
#include "platform/tween/Tween.h"
#include "racer/RacerControl.h"
#include "ui/RaceScreensHost.h"
#include "ui/framework/BackKeyListenerBase.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

class AvatarScript;
class AvatarSceneConfig;
class GameCameraFollow;
class GameEventLog;
class GameMainControl;
class GameSceneData;
class GameUIControl;
class GameConfigData;
class StageItemControl;
class UserProfileData;

enum class RacePhase { Ready, CountingDown, Racing, Finishing, Result, Leaving };
const char* RacePhaseName(RacePhase phase);

class GameManager : public BackKeyListenerBase, public RaceScreensHost {
public:
    // Lanes: sideways offsets from the track's centre line.
    static constexpr float kLaneNear = 2.5f;      // stages 2 to 7: one rival either side of the player
    static constexpr float kLaneOuter = 3.6f;     // stage 8 on: four abreast
    static constexpr float kLaneInner = 1.2f;
    static constexpr int kThirdRivalStage = 8;
    // Rivals held below the player's top speed: a share drawn in this range for each.
    static constexpr float kRivalCapMin = 0.92f;
    static constexpr float kRivalCapMax = 0.95f;
    // A rival aims to stop inside the finish area when its draw is above this.
    static constexpr float kAimForAreaChance = 0.5f;
    // Losses below this stage reload without an interstitial.
    static constexpr int kFirstRetryInterStage = 5;
    // The finish sequence waits this long (game time) after the player's finish before ranking.
    static constexpr float kFinishWaitSeconds = 2.0f;
    // ...and then at most this long for racers that crossed the brake line before the player to come to rest.
    static constexpr float kFinishHoldMaxSeconds = 5.0f;
    // The player's hoof-step haptics come back this long after someone cleared the gate.
    static constexpr float kVibGateSeconds = 0.067f;
    static constexpr float kSlowMoSeconds = 0.1f;
    static constexpr float kPhysicsStep = 0.02f;

    static constexpr const char* kLogLoadWarning = "LoadScene LogWarning ";
    static constexpr const char* kLogLoadError = "LoadScene LogError";

    // The race controller of the loaded race scene; null when there is none.
    static GameManager* instance();
    // The current stage's play mode (its record's; the stage is fixed from the tap to play on).
    static PlayModeType PlayMode();

    // Scene-set.
    engine::Ref<engine::Camera> gameCam;
    engine::Ref<GameCameraFollow> m_CameraFollow;
    engine::Ref<AvatarSceneConfig> avatarConfig;
    engine::Ref<engine::GameObject> playerRoot;
    engine::Ref<GameUIControl> UIControl;

    // The roster: the player first, then the three rivals in spawn order; fixed for the scene's life.
    engine::Ref<AvatarScript> player;
    std::array<engine::Ref<AvatarScript>, 3> bots;
    std::vector<engine::Ref<AvatarScript>> avatars;

    // Who drives the player: the finger by default (the scene's touch tracker); the autopilot or a replay
    // may take its place before the race starts.
    IRacerDriver* playerDriver = nullptr;

    bool isStart() const;
    bool canVib() const;
    void SetCanVib(bool value);
    bool IsFinished() const { return m_IsFinished; }
    StageItemControl* CurrentStage() const;
    bool IsNewStage() const { return m_IsNewStage; }
    bool InMoveGuide() const override { return m_InMoveGuide; }
    GameEventLog& EventLog() override { return *m_EventLog; }
    int SelectIndex() const;
    int FinishCount() const { return static_cast<int>(m_FinishList.size()); }
    RacePhase phase() const { return m_Phase; }
    bool inloadScene() const { return m_InLoadScene; }

    GameMainControl& Game() const;
    GameSceneData& SceneData() const;
    UserProfileData& ProfileData() const;
    const StageConfigFile& StageConfig() const;
    const GameConfigData& ConfigData() const;

    // Lays out a stage; nothing when the record is missing or the stage is already laid out.
    void OnStageSelect(const StageItemConfigData* stageItemData, int index);
    // Starts the race: profiles and plans for every racer, then the play page's countdown.
    void OnTapToPlay();
    // Leaves the race: an interstitial by the rules, then the reload.
    void OnReset();
    // Reloads the race scene through "loading".
    void JumpScene();
    // Tweens the time scale (and the physics step with it) to `slowMoTime` over 0.1 s.
    engine::Tween SlowMo(float slowMoTime);
    // The back key nobody above took: quit.
    bool HandleBackButtonPress() override;
    // Every racer's finish.
    void OnAvatarFinish(AvatarScript* racer);

    // What the screens ask of their race.
    int StageIndex() const override { return SelectIndex(); }
    const StageItemConfigData* StageRecord() const override;
    UserProfileData& Profile() override { return ProfileData(); }
    const GameConfigData& Config() const override { return ConfigData(); }
    const StageConfigFile& Catalogue() const override { return StageConfig(); }
    // The debug test mode, copied when the controller is made; screens show their test buttons by it.
    bool TestMode() const override { return s_TestMode; }
    AvatarScript* Player() const override;
    const std::vector<engine::Ref<AvatarScript>>& Racers() const override { return avatars; }
    void TapToPlay() override { OnTapToPlay(); }
    void SelectStage(int index) override;
    void FinishPlayerNow(bool win) override;
    void ShowStageMap() override;
    void ShowStageMapTest() override;
    void ShowProfilePopup() override;
    void ShowSettingsPopup() override;
    StageMapData* MapData() override;
    void ShowGoldBar(bool show) override;
    void SetGoldBarSiblingIndex(int index) override;
    engine::Transform* PopupRoot() override;
    void LeaveRace() override { JumpScene(); }
    void SetMultiplierReward() override;
    void AdvanceStage() override;

    GameManager();
    ~GameManager() override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

private:
    // Roster.
    void InitPlayer();
    void LoadPlayerOld();
    void SetRandomTheme();
    AvatarScript* SpawnRacer(const char* path, int rival);
    void UpdatePlayerOffset();
    void InitPlayerProfile();

    // Race context the racers and the stage read.
    void FillRaceContext();
    void StartAction();
    engine::Routine StartSequence();
    engine::Routine FinishSequence();
    // Ready to rank: every active racer that crossed the brake line before the player has come to rest.
    bool FinishConditionMet() const;
    void CheckPlayerRank();
    engine::Routine VibGate();
    void SetPhase(RacePhase phase);

    static inline bool s_TestMode = false;

    bool m_IsFinished = false;
    bool m_IsNewStage = false;
    bool m_InMoveGuide = false;
    bool m_InReset = false;
    bool m_InLoadScene = false;
    // The time scale the game had when it was paused; empty while it runs.
    std::optional<float> m_TimeScaleBeforePause;
    RacePhase m_Phase = RacePhase::Ready;
    std::unique_ptr<GameEventLog> m_EventLog;
    const StageItemConfigData* m_SelectStageData = nullptr;
    engine::Ref<StageItemControl> m_CurrentStage;
    engine::Tween _slowmoTween;
    std::vector<engine::Ref<AvatarScript>> m_FinishList;
};

// Ranks winners by their brake-line moment: the i-th earliest gets winIndex i (from 1). Racers whose record
// does not say win are left out and keep their rank.
void RankWinnersByBrakeLine(std::vector<AvatarScript*>& winners);
