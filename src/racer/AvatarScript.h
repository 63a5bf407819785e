// One racer, a horse with its jockey: what the rest of the game talks to. It starts the racer, reacts to
// the track's trigger volumes by their tags (brake line, jump markers, obstacle boxes, fall zones), decides
// when it comes to rest whether it stopped inside the park area, and reports its finish through a callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/audio/Audio.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "racer/AvatarMoveOwner.h"
#include "racer/PlayerWinRecord.h"
#include "racer/RacerControl.h"
#include "racer/RacerTypes.h"
#include "stage/Obstacle.h"

namespace engine {
class Collider;
class GameObject;
class ParticleSystem;
class RectTransform;
class Rigidbody;
class SkinnedMeshRenderer;
}  // namespace engine

class AvatarAnimationRoot;
class AvatarMoveBase;
class AvatarSceneConfig;
class StageItemControl;
class UserProfileData;

class AvatarScript : public engine::Component, public IObstacleHitTarget, public IAvatarMoveOwner {
public:
    // Which body falls when the racer falls.
    enum class RagdollState : int32_t { HORSE = 0, JOCKEY = 1, BOTH = 2 };

    // Trigger tags on the track.
    static constexpr const char* kTagBrakeLine = "Finish";
    static constexpr const char* kTagObstacleBox = "Obstacle_Box";
    static constexpr const char* kTagObstacleGuide = "Obstacle_Guide";
    static constexpr const char* kTagAIJump = "Obstacle_AI_Jump";
    static constexpr const char* kTagPlayerJump = "Obstacle_Player_Jump";
    static constexpr const char* kTagRagdoll = "Ragdoll";

    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Collider> col;
    engine::Ref<engine::GameObject> arrow;
    engine::Ref<AvatarMoveBase> m_MoveControl;
    engine::Ref<AvatarAnimationRoot> animationRoot;
    engine::Ref<engine::GameObject> cameraLookAt;
    engine::Ref<engine::ParticleSystem> confetti;
    std::vector<engine::Ref<engine::GameObject>> horseLegTras;
    std::vector<engine::Ref<engine::ParticleSystem>> horseLegEffect;
    RagdollState ragdollState = RagdollState::BOTH;
    AvatarType type = AvatarType::PLAYER;
    bool isDie = false;
    engine::AnimationCurve moveAccelMulCurve;
    engine::AnimationCurve moveBreakMulCurve;
    engine::AnimationCurve moveSpeedCurve;
    engine::AnimationCurve jumpCurve;
    engine::Ref<engine::SkinnedMeshRenderer> smrJockeyBody;
    engine::Ref<engine::SkinnedMeshRenderer> smrJockeyCloths;
    engine::Ref<engine::SkinnedMeshRenderer> smrJockeyEye;
    engine::Ref<engine::SkinnedMeshRenderer> smrJockeyHair;
    engine::Ref<engine::SkinnedMeshRenderer> smrJockeyHat;
    engine::Ref<engine::SkinnedMeshRenderer> smrJockeyShoes;
    engine::Ref<engine::SkinnedMeshRenderer> smrHorseBody;
    engine::Ref<engine::SkinnedMeshRenderer> smrHorseEye;
    engine::Ref<engine::SkinnedMeshRenderer> smrHorseHair;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> smrHorseSeats;
    engine::Ref<engine::RectTransform> uiProgressPointer;
    bool m_GuideEnable_Move = false;
    std::function<void()> OnJumpSuccessAction;
    PlayerWinRecord WinRecord;
    engine::Ref<StageItemControl> m_CurrentLevel;
    bool m_JumpEnable = false;  // not used: the controller's flag of the same name is
    engine::Ref<engine::Collider> m_JumpBoxCollider_Out;
    engine::Ref<engine::Collider> m_JumpBoxCollider_In;
    std::function<void(AvatarScript*)> OnFinishAction;
    bool m_IsFinish = false;
    engine::Ref<engine::GameObject> m_WinRayTrans;
    bool m_NeighEnable = false;
    // Sounds on the racer, on the effects layer: gallop loop, brake, win, fall and the idle neighing.
    engine::Ref<engine::AudioSource> m_AudioRun;
    engine::Ref<engine::AudioSource> m_AudioBrake;
    engine::Ref<engine::AudioSource> m_AudioWin;
    engine::Ref<engine::AudioSource> m_AudioFail;
    engine::Ref<engine::AudioSource> m_AudioNeigh;
    std::vector<engine::AudioClipPtr> m_NeighArray;

    // Properties over the controller.
    void SetOffsetX(float offset);
    bool IsPlayer() const override { return type == AvatarType::PLAYER; }
    bool IsBOT() const { return type == AvatarType::AI; }
    float _speed_f() const;
    float _speed_f_curve() const;
    engine::Vector2 moveSpeedLimit() const;
    bool InJump() const;
    // The jump tutorial waits for this racer's first guided jump. Only the player takes it; the race keeps
    // the switch in the stage's race context, where the obstacles read it to stand their hint up.
    bool GuideEnable_Jump() const override;
    bool GuideEnable_Move() const { return m_GuideEnable_Move; }
    AvatarMoveBase* MoveControl() const;
    // What the mover reads of its owner.
    engine::Component& OwnerComponent() override { return *this; }
    float EvaluateMoveCurve(MoveCurve curve, float t) const override;
    AvatarAnimationRoot* AnimationRoot() const override { return animationRoot.get(); }
    bool IsFinish() const { return m_IsFinish; }
    // The laid-out stage, taken on first use and kept while it lives.
    StageItemControl* CurrentStage();

    // Set up by the race controller and the roster.
    void SetMoveGuideEnable(bool enable) { m_GuideEnable_Move = enable; }
    void SetJumpGuideEnable(bool enable) override;
    void SetProfileData(const UserProfileData* profile);
    // Put the numbered colour theme's materials on the jockey's or the horse's body parts.
    void SetJockeyTheme(int32_t index);
    void SetHorseTheme(int32_t index);
    // The stage's index becomes the record's id, and with a config every hoof dust and the brake dust are
    // swapped for copies of the effects that suit the stage's ground.
    void SetSceneConfig(AvatarSceneConfig* config, StageItemControl* stage);
    // The record's id only: the template's own effects stay.
    void SetSceneConfig(StageItemControl* stage) { SetSceneConfig(nullptr, stage); }
    void SetBreakingDistance(bool winEnable);
    // Who writes this racer's controls (the finger, the autopilot, a replay); not owned, and it must stay
    // alive while set. Without one the racer reads an empty record: nobody presses.
    void SetDriver(IRacerDriver* driver) { m_Driver = driver; }
    IRacerDriver* Driver() const { return m_Driver; }
    // The record read this frame.
    const RacerControl& Control() const { return m_Control; }
    void InitPosition();
    void PlayStart();

    // Track events.
    void OnBrakeLineCrossed();
    void PlayObstacleTrigger() override;
    void PlayRagdoll();

    // Finish and result.
    void Win();
    void Lose();
    void SetFinish() override;
    void UpdateWinDistance();
    void UpdateProgressPosition();

    // The gallop loop starts at `time` on the audio clock (at once when that has passed) unless it plays.
    void PlaySoundRun(float time) override;
    void StopSoundRun() override;
    void PlaySoundBrake() override;
    void SetNeighEnable(bool enable) { m_NeighEnable = enable; }
    // The player's horse whinnies now and then while it waits: a random clip every 3 to 6 seconds.
    void PlayNeigh();
    // Stops neighing for good: the race is on.
    void StopNeigh();
    bool runSoundOn() const { return m_AudioRun && m_AudioRun->isPlaying(); }
    bool neighRunning() const { return m_NeighRoutine.IsRunning(); }

    // A hoof point at most this high above the racer's base, in the racer's own frame, is on the ground.
    static constexpr float kHoofGroundHeight = 0.1f;
    float HoofHeight(const engine::GameObject& hoof) const;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Seconds between two whinnies, drawn anew each time.
    static constexpr float kNeighMinWait = 3.0f;
    static constexpr float kNeighMaxWait = 6.0f;
    // The win sound follows the confetti by this much.
    static constexpr float kWinSoundDelay = 0.3f;
    engine::Routine NeighSequence();
    engine::Routine PlayWinSoundLater();
    void EndNeighSequence();
    // One hoof's footfalls: dust (and the player's buzz) once each time the hoof comes down at a gallop.
    engine::Routine HoofDust(engine::Ref<engine::GameObject> hoof, size_t index);
    bool RaisesDust() const;
    void PlayHoofDust(size_t index);
    void SwapLegEffects(const std::string& path);
    void SwapBrakeEffect(const std::string& path);
    // A copy of the effect template at `path` under `parent`, or null (logged, saying what stays instead).
    engine::ParticleSystem* CopyEffect(const std::string& path, engine::Transform* parent, const char* fallback);
    // Gets rid of a replaced effect without taking a hoof point or the racer's body along with it.
    void DiscardEffect(engine::ParticleSystem& effect);
    void UpdateMoveGuide();
    void OnJumpFinished();
    HorseMode horseMode() const;
    void SetHorseMode(HorseMode mode);

    engine::RoutineHandle m_NeighRoutine;
    IRacerDriver* m_Driver = nullptr;
    RacerControl m_Control;
    std::vector<engine::RoutineHandle> m_HoofDust;
};
