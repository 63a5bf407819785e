/*
 * Runs one racer through a race. Awake ties it to its mover, PlayStart sets the hoof dust and the
 * mover going, Update reads the driver's record and passes it on for the player, and the trigger
 * callbacks turn track markers into braking, jumps and falls. Speed, distance and horse mode live
 * in the mover and are read through MoveControl. WinRecord fills up in stages: the id from
 * SetSceneConfig, the time at the brake line, the result in SetFinish. Awake clears that record,
 * so the scene config has to be set after it.
 */
#include "racer/AvatarScript.h"

#include <string>

#include "data/StageConfigFile.h"
#include "platform/app/Log.h"
#include "platform/app/Random.h"
#include "platform/haptics/Haptics.h"
#include "platform/physics/Collider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "racer/AvatarAnimation.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarSceneConfig.h"
#include "racer/RaceGuides.h"
#include "racer/RaceState.h"
#include "racer/RacerEffects.h"
#include "racer/RacerLog.h"
#include "stage/StageItemControl.h"
#include "stage/StageParkArea.h"
#include "stage/StageRaceContext.h"

void AvatarScript::Awake() {
    WinRecord = PlayerWinRecord{};
    if (!m_MoveControl) m_MoveControl = GetComponent<AvatarMoveBase>();
    if (animationRoot) animationRoot->SetAvatar(this);
    if (AvatarMoveBase* move = MoveControl()) {
        move->SetOwner(this);
        // The callback is stored in the mover, so it holds a Ref and checks it before use instead
        // of relying on a raw pointer to this racer.
        engine::Ref<AvatarScript> self(this);
        move->OnJumpFinishAction = [self] {
            if (AvatarScript* a = self.get()) a->OnJumpFinished();
        };
    }
}

void AvatarScript::OnJumpFinished() {
    // The Out collider is set only when the racer left, in mid-jump, the same box it had entered
    // in mid-jump. A jump over open ground therefore ends here without a success.
    if (m_JumpBoxCollider_Out) {
        RacerLog::Event(gameObject(), IsPlayer(), "racer_jump_success", "cleared an obstacle box");
        if (OnJumpSuccessAction) OnJumpSuccessAction();
    }
    // Both are cleared on every landing, so a box from this jump cannot count for the next.
    m_JumpBoxCollider_Out.reset();
    m_JumpBoxCollider_In.reset();
}

// ---- Properties -------------------------------------------------------------------------------------------

AvatarMoveBase* AvatarScript::MoveControl() const { return m_MoveControl.get(); }

float AvatarScript::EvaluateMoveCurve(MoveCurve curve, float t) const {
    switch (curve) {
        case MoveCurve::Accel: return moveAccelMulCurve.Evaluate(t);
        case MoveCurve::Brake: return moveBreakMulCurve.Evaluate(t);
        case MoveCurve::Speed: return moveSpeedCurve.Evaluate(t);
        case MoveCurve::Jump: return jumpCurve.Evaluate(t);
    }
    // Reached only by a value outside the enumerators, since each of the four returns above.
    return 0.0f;
}

void AvatarScript::SetOffsetX(float offset) {
    if (AvatarMoveBase* m = MoveControl()) m->offset_X = offset;
}

float AvatarScript::_speed_f() const {
    AvatarMoveBase* m = MoveControl();
    return m ? m->_speed_f : 0.0f;
}

float AvatarScript::_speed_f_curve() const {
    AvatarMoveBase* m = MoveControl();
    return m ? m->_speed_f_curve : 0.0f;
}

engine::Vector2 AvatarScript::moveSpeedLimit() const {
    AvatarMoveBase* m = MoveControl();
    return m ? m->moveSpeedLimit : engine::Vector2(0.0f);
}

bool AvatarScript::InJump() const {
    AvatarMoveBase* m = MoveControl();
    return m && m->m_InJump;
}

HorseMode AvatarScript::horseMode() const {
    AvatarMoveBase* m = MoveControl();
    // Without a mover the racer reads as IDLE, which matches neither the ACCEL nor the BREAK
    // branches in this class.
    return m ? m->horseMode : HorseMode::IDLE;
}

void AvatarScript::SetHorseMode(HorseMode mode) {
    if (AvatarMoveBase* m = MoveControl()) m->horseMode = mode;
}

bool AvatarScript::GuideEnable_Jump() const { return IsPlayer() && StageRaceContext::Get().guideEnableJump; }

void AvatarScript::SetJumpGuideEnable(bool enable) {
    // For other racers the call changes nothing, because the switch sits in the shared race
    // context; turning it off passes silently, turning it on is logged.
    if (!IsPlayer()) {
        if (enable) engine::Log::Warning(gameObject().name() + ": only the player takes the jump tutorial");
        return;
    }
    StageRaceContext::Get().guideEnableJump = enable;
}

StageItemControl* AvatarScript::CurrentStage() {
    // Looked up again whenever the held reference is empty, so a call made before the stage exists
    // does not fix a null for later ones.
    if (!m_CurrentLevel) m_CurrentLevel = RaceState::Get().CurrentStage();
    return m_CurrentLevel.get();
}

// ---- Set-up -----------------------------------------------------------------------------------------------

void AvatarScript::SetProfileData(const UserProfileData* profile) {
    if (!profile) return;
    if (AvatarMoveBase* m = MoveControl()) m->SetProfileData(this, profile);
}

void AvatarScript::SetSceneConfig(AvatarSceneConfig* config, StageItemControl* stage) {
    if (!stage) return;
    // Set before the config is checked, because the overload without a config relies on this call
    // for the id alone.
    WinRecord.id = std::to_string(stage->m_StageIndex);
    const StageItemConfigData* record = stage->configData();
    if (!config || !record) return;
    int32_t ground = config->GetIndex(*record);
    const std::string& leg = config->LegEffect(ground);
    const std::string& brake = config->BrakeEffect(ground);
    // A config short of entries is a broken scene set-up; the racer keeps the dust it was built with.
    if (leg.empty() || brake.empty()) {
        engine::Log::Error(gameObject().name() + ": the scene config has no dust effects for ground kind " + std::to_string(ground) +
                           " (legs " + std::to_string(config->legEffectArray.size()) + ", brake " +
                           std::to_string(config->brakeEffectArray.size()) + " entries)");
    }
    // The two swaps are independent: a config with a path for the legs but none for the brake
    // still changes the hooves.
    if (!leg.empty()) SwapLegEffects(leg);
    if (!brake.empty()) SwapBrakeEffect(brake);
    RacerLog::Event(gameObject(), IsPlayer(), "racer_scene_config", "stage effects",
                    {{"id", WinRecord.id}, {"ground", ground}, {"legEffect", leg}, {"brakeEffect", brake}});
}

void AvatarScript::SwapLegEffects(const std::string& path) {
    for (auto& slot : horseLegEffect) {
        engine::ParticleSystem* old = slot.get();
        // An empty slot stays empty, since the old effect supplies both the parent and the pose
        // for the copy.
        if (!old) continue;
        engine::Transform& from = old->transform();
        // The hoof keeps its old dust rather than none when the copy cannot be made.
        engine::ParticleSystem* effect = CopyEffect(path, from.parent(), "the hoof keeps its dust");
        if (!effect) continue;
        // The pose is read from the old effect's transform, so the old one may be discarded only
        // after this line.
        effect->transform().SetPositionAndRotation(from.position(), from.rotation());
        DiscardEffect(*old);
        slot = effect;
    }
}

void AvatarScript::SwapBrakeEffect(const std::string& path) {
    AvatarMoveBase* m = MoveControl();
    if (!m) return;
    engine::ParticleSystem* old = m->breakingEffect.get();
    // Without an old brake effect to take the place from, the copy goes directly under the mover.
    engine::Transform* parent = old ? old->transform().parent() : &m->transform();
    engine::ParticleSystem* effect = CopyEffect(path, parent, "the brake keeps its dust");
    if (!effect) return;
    // A racer already sliding keeps its trail.
    if (old && old->isEmitting()) effect->Play();
    // Comes after the emitting check, which still needs the old effect.
    if (old) DiscardEffect(*old);
    m->breakingEffect = effect;
}

engine::ParticleSystem* AvatarScript::CopyEffect(const std::string& path, engine::Transform* parent, const char* fallback) {
    // A missing template is logged by the store.
    engine::GameObject* copy = engine::Resources::Instantiate(path, parent);
    if (!copy) return nullptr;
    auto* effect = copy->GetComponent<engine::ParticleSystem>();
    if (!effect) {
        engine::Log::Error(gameObject().name() + ": \"" + path + "\" holds no particle effect; " + fallback);
        // The object was already created under the parent, so it is removed here; otherwise each
        // failed swap would leave a useless child behind.
        engine::Destroy(copy);
    }
    return effect;
}

// Checks whether the effect's object is the racer itself, or whether a hoof point or the animation
// root hangs below it. If so, just the particle component is destroyed; otherwise the whole object
// goes.
void AvatarScript::DiscardEffect(engine::ParticleSystem& effect) {
    engine::GameObject& go = effect.gameObject();
    bool holdsParts = &go == &gameObject();
    for (auto& hoof : horseLegTras)
        if (hoof && hoof->transform().IsChildOf(go.transform())) holdsParts = true;
    if (animationRoot && animationRoot->transform().IsChildOf(go.transform())) holdsParts = true;
    if (holdsParts) {
        engine::Destroy(&effect);
    } else {
        engine::Destroy(&go);
    }
}

void AvatarScript::SetBreakingDistance(bool winEnable) {
    if (AvatarMoveBase* m = MoveControl()) m->SetBreakingDistance(winEnable);
}

void AvatarScript::InitPosition() {
    if (AvatarMoveBase* m = MoveControl()) m->InitPosition();
    // Follows the mover's reset, because the pointer is placed from the mover's distance.
    UpdateProgressPosition();
}

void AvatarScript::PlayStart() {
    // A second start must not double the dust.
    for (auto& h : m_HoofDust) StopCoroutine(h);
    m_HoofDust.clear();
    // The hoof's position in horseLegTras is also its index into horseLegEffect, so both lists
    // must keep the same order.
    for (size_t i = 0; i < horseLegTras.size(); ++i) m_HoofDust.push_back(StartCoroutine(HoofDust(horseLegTras[i], i)));
    if (AvatarMoveBase* m = MoveControl()) m->PlayStart();
}

// ---- Hoof dust --------------------------------------------------------------------------------------------

float AvatarScript::HoofHeight(const engine::GameObject& hoof) const {
    // Measured in the racer's own frame, so the height of the track under the racer does not
    // affect the result.
    return transform().InverseTransformPoint(hoof.transform().position()).y;
}

bool AvatarScript::RaisesDust() const {
    AvatarMoveBase* m = MoveControl();
    return m && m->_speed_f > 0.0f && !m->m_InJump && !m->m_InBreaking;
}

void AvatarScript::PlayHoofDust(size_t index) {
    // The effect list may be shorter than the hoof list or have empty slots; such a hoof raises no
    // dust, yet its footfall still buzzes for the player.
    if (index < horseLegEffect.size() && horseLegEffect[index]) RacerEffects::Replay(*horseLegEffect[index]);
}

engine::Routine AvatarScript::HoofDust(engine::Ref<engine::GameObject> hoof, size_t index) {
    // The wait's condition points at the hoof held in this sequence's own frame: it is only asked while the
    // sequence is suspended, hence alive, and a capture that owns nothing stays cheap to copy.
    const engine::Ref<engine::GameObject>* held = &hoof;
    auto present = [held] { return *held && (*held)->activeInHierarchy(); };
    while (present()) {
        if (RaisesDust() && HoofHeight(*hoof) <= kHoofGroundHeight) {
            PlayHoofDust(index);
            if (IsPlayer() && RaceState::Get().canVib) engine::Haptics::DefaultVibration();
            // One puff per footfall: the hoof has to lift before it can raise dust again.
            co_await engine::WaitUntil([this, held, present] { return !present() || HoofHeight(**held) > kHoofGroundHeight; });
            co_await engine::NextFrame();
        } else {
            co_await engine::NextFrame();
        }
    }
}

// ---- Per frame --------------------------------------------------------------------------------------------

void AvatarScript::Update() {
    // Nothing below runs before the start or after the finish, so the last control record stays in
    // m_Control once the racer is done.
    if (!RaceState::Get().isStart || m_IsFinish) return;
    UpdateProgressPosition();
    // Once per frame, before the movement reads it.
    m_Control = m_Driver ? m_Driver->Drive(*this) : RacerControl{};
    // Only the player's record is pushed into the mover here; for other racers it is just stored
    // and offered through Control().
    if (IsPlayer()) {
        if (AvatarMoveBase* m = MoveControl()) {
            m->PlayerInputUpdate(m_Control);
            // A horse standing still after coasting goes quiet.
            bool braking = m->horseMode == HorseMode::BREAK && m->m_InBreaking;
            // Braking is left out because PlaySoundBrake has already stopped the gallop loop.
            if (!braking && !m->m_InHoldAccel && m->_speed_f <= 0.0f && runSoundOn()) StopSoundRun();
        }
    }
    if (m_GuideEnable_Move) UpdateMoveGuide();
}

// Chooses between the hold hint and the brake hint each frame from the mover's mode; in any mode
// other than ACCEL and BREAK the hints stay as they are.
void AvatarScript::UpdateMoveGuide() {
    IRaceGuides* guide = RaceGuides::Current();
    AvatarMoveBase* m = MoveControl();
    if (!guide || !m) return;
    if (m->horseMode == HorseMode::BREAK) {
        guide->StopAccel();
        StageItemControl* stage = CurrentStage();
        float guidePoint = stage ? stage->GuideDistance() : 0.0f;
        // The brake hint waits for the stage's guide distance and goes away once braking has
        // begun. Without a stage that distance is 0, so the hint may show right after the line.
        if (m->m_InBreaking || m->m_MoveDistance < guidePoint) {
            guide->StopBreak();
        } else {
            StopSoundRun();
            guide->PlayBreak();
        }
    } else if (m->horseMode == HorseMode::ACCEL) {
        if (m->m_InHoldAccel) {
            guide->StopAccel();
        } else {
            // The gallop loop is silenced while the hint asks for a press; the next hold starts it
            // again through PlaySoundRun.
            StopSoundRun();
            guide->PlayAccel();
        }
    }
}

// Places the pointer on one of two stretches: start to brake marker before the line, brake to
// finish marker after it. With the brake line at 80 and the finish at 100, a distance of 90 gives
// 0.5, halfway along the second stretch.
void AvatarScript::UpdateProgressPosition() {
    RaceState& race = RaceState::Get();
    if (!uiProgressPointer || !race.rtProgressStart || !race.rtProgressBreak || !race.rtProgressFinish) return;
    AvatarMoveBase* m = MoveControl();
    StageItemControl* stage = CurrentStage();
    if (!m || !stage) return;
    bool pastLine = m->horseMode == HorseMode::BREAK;
    engine::RectTransform& from = pastLine ? *race.rtProgressBreak : *race.rtProgressStart;
    engine::RectTransform& to = pastLine ? *race.rtProgressFinish : *race.rtProgressBreak;
    float low = pastLine ? stage->BreakLineDistance() : 0.0f;
    float high = pastLine ? stage->FinishLineDistance() : stage->BreakLineDistance();
    // A stretch of zero or negative length counts as complete, which avoids dividing by zero; the
    // clamp holds the pointer at the end marker when the racer overshoots.
    float f = high > low ? engine::Mathf::Clamp01((m->m_MoveDistance - low) / (high - low)) : 1.0f;
    engine::Vector3 a = from.transform().localPosition();
    engine::Vector3 b = to.transform().localPosition();
    uiProgressPointer->transform().SetLocalPosition({a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, 0.0f});
}

// ---- Track events -----------------------------------------------------------------------------------------

void AvatarScript::OnTriggerEnter(engine::Collider& other) {
    AvatarMoveBase* m = MoveControl();
    if (!m) return;
    if (other.CompareTag(kTagBrakeLine)) {
        OnBrakeLineCrossed();
    } else if (other.CompareTag(kTagObstacleBox)) {
        // Inside the box it is too late to take off, so the permission given by the player's jump
        // marker ends here.
        m->SetJumpEnable(false);
        // Remembered only in mid-jump; a racer that runs into the box on the ground leaves no
        // entry for the exit to match.
        if (m->m_InJump) m_JumpBoxCollider_In = &other;
    } else if (other.CompareTag(kTagObstacleGuide)) {
        // Once the tutorial jump is done, or for a racer other than the player, this marker has no
        // effect.
        if (!GuideEnable_Jump()) return;
        StopSoundRun();
        if (IRaceGuides* guide = RaceGuides::Current()) guide->PlayJumpUp();
    } else if (other.CompareTag(kTagAIJump)) {
        if (!IsBOT()) return;
        other.gameObject().SetActive(false);
        m->PlayAIJump();
    } else if (other.CompareTag(kTagPlayerJump)) {
        if (!IsPlayer()) return;
        // Opens the jump window that InputPlayJump checks on release; entering the obstacle box
        // closes it.
        m->SetJumpEnable(true);
        other.gameObject().SetActive(false);
    }
}

void AvatarScript::OnTriggerExit(engine::Collider& other) {
    AvatarMoveBase* m = MoveControl();
    if (!m) return;
    if (other.CompareTag(kTagRagdoll)) {
        StageItemControl* stage = CurrentStage();
        const StageItemConfigData* record = stage ? stage->configData() : nullptr;
        // A stage without a record allows falls; only a record with NoRagdoll set turns the fall
        // into a forced stop.
        bool fallsAllowed = !record || !record->NoRagdoll;
        if (fallsAllowed) {
            // Has to be set before the finish is settled, because UpdateWinDistance reads it to
            // make a fallen racer lose wherever it lies.
            isDie = true;
            RacerLog::Event(gameObject(), IsPlayer(), "racer_fall", "fell",
                            {{"ragdollState", static_cast<int>(ragdollState)}, {"speed", m->_speed_f}, {"distance", m->m_MoveDistance}});
            PlayRagdoll();
            if (IsPlayer() && m_AudioFail) m_AudioFail->Play();
            m->SetFinish();
        } else {
            m->SetForceStop();
        }
    } else if (other.CompareTag(kTagObstacleBox)) {
        if (!m->m_InJump) return;
        other.gameObject().SetActive(false);
        // Compares the very collider, so leaving a box other than the last one entered in this
        // jump does not count as clearing it. The success itself is reported on landing.
        if (m_JumpBoxCollider_In == &other) m_JumpBoxCollider_Out = &other;
    }
}

void AvatarScript::OnBrakeLineCrossed() {
    AvatarMoveBase* m = MoveControl();
    // The mode doubles as the marker that the line was crossed, so a second trigger cannot
    // overwrite the recorded time or restart braking.
    if (!m || m->horseMode == HorseMode::BREAK) return;
    SetHorseMode(HorseMode::BREAK);
    StageItemControl* stage = CurrentStage();
    if (stage) stage->StopFinishAreaMove();
    RaceState& race = RaceState::Get();
    WinRecord.time = race.NowFileTime();
    RacerLog::Event(gameObject(), IsPlayer(), "racer_brake_line", "crossed the brake line",
                    {{"time", WinRecord.time}, {"speed", m->_speed_f}, {"distance", m->m_MoveDistance}, {"holding", m->m_InHoldAccel}});
    if (IsBOT()) {
        m->UpdateAIStopPos();
    } else {
        if (IRaceGuides* guide = RaceGuides::Current()) guide->SetTipMoveDisable();
        // A player already coasting has no release left to give, so braking starts at once. One
        // still holding brakes on release, through PlayerInputNormal.
        if (!m->m_InHoldAccel) m->InputPlayBrake();
    }
    // In this play mode the line itself ends the run. The force-stop flag also keeps a later
    // release from starting the brake.
    if (race.PlayMode() == PlayModeType::Jump_Player) m->SetForceStop();
}

void AvatarScript::PlayObstacleTrigger() {
    if (animationRoot) animationRoot->OnObstacleTrigger();
    if (AvatarMoveBase* m = MoveControl()) m->OnObstacleTrigger();
    // Hitting an obstacle drops both boxes, so the landing that may follow is not reported as a
    // success.
    m_JumpBoxCollider_Out.reset();
    m_JumpBoxCollider_In.reset();
}

void AvatarScript::PlayRagdoll() {
    if (!animationRoot) return;
    switch (ragdollState) {
        case RagdollState::BOTH:
            animationRoot->RagdollBoth();
            // The arrow is hidden when the horse falls, here and in the HORSE case; with only the
            // jockey down it stays.
            if (arrow) arrow->SetActive(false);
            break;
        case RagdollState::JOCKEY:
            animationRoot->RagdollJockey();
            break;
        case RagdollState::HORSE:
            animationRoot->RagdollHorse();
            if (arrow) arrow->SetActive(false);
            break;
    }
}

// ---- Finish -----------------------------------------------------------------------------------------------

void AvatarScript::Win() {
    if (animationRoot) animationRoot->Win();
    // The animation above plays for any winner, while confetti and sound belong to the player.
    if (IsPlayer() && confetti) {
        RacerEffects::DressConfetti(*confetti);
        confetti->gameObject().SetActive(true);
        RacerEffects::Replay(*confetti);
    }
    if (IsPlayer() && m_AudioWin) StartCoroutine(PlayWinSoundLater());
}

engine::Routine AvatarScript::PlayWinSoundLater() {
    co_await engine::WaitForSeconds(kWinSoundDelay);
    // Checked again because the source may have gone during the wait.
    if (m_AudioWin) m_AudioWin->Play();
}

void AvatarScript::OnDestroy() {
    // A racer torn down mid-brake must not leave the device buzzing.
    engine::Haptics::StopContinuous();
}

void AvatarScript::Lose() {
    if (animationRoot) animationRoot->Lose();
}

void AvatarScript::SetFinish() {
    // Makes the finish happen once: later calls neither recompute the result nor call
    // OnFinishAction again.
    if (m_IsFinish) return;
    m_IsFinish = true;
    // With its collider off, the resting racer should meet no more track triggers.
    if (col) col->SetEnabled(false);
    UpdateProgressPosition();
    // Must precede the log entry and the callback, which both depend on a settled WinRecord.
    UpdateWinDistance();
    if (IsPlayer()) {
        engine::Haptics::StopContinuous();
        StopSoundRun();
    }
    AvatarMoveBase* m = MoveControl();
    RacerLog::Event(gameObject(), IsPlayer(), "racer_finish", WinRecord.win ? "came to rest: won" : "came to rest: lost",
                    {{"id", WinRecord.id},
                     {"time", WinRecord.time},
                     {"distance", WinRecord.distance},
                     {"win", WinRecord.win},
                     {"goldRate", WinRecord.goldRate},
                     {"isDie", isDie},
                     {"moveDistance", m ? m->m_MoveDistance : 0.0f}});
    // Called last, when the record, the pointer and the sounds are settled, so the listener may
    // read the racer's final state.
    if (OnFinishAction) OnFinishAction(this);
}

// Decides the result in order: a fall loses; in Jump_Player mode a recorded brake-line time wins;
// otherwise the body must rest inside the park area's box. A loss is stored as distance -1, a win
// as the distance travelled.
void AvatarScript::UpdateWinDistance() {
    if (isDie) {
        WinRecord.win = false;
        WinRecord.distance = -1.0f;
        return;
    }
    StageItemControl* stage = CurrentStage();
    const StageItemConfigData* record = stage ? stage->configData() : nullptr;
    bool jumpPlayer = record && record->playMode == PlayModeType::Jump_Player;
    StageParkArea* park = stage && stage->stagePoint ? stage->stagePoint->parkArea.get() : nullptr;
    bool win = false;
    // A time above zero shows that the brake line was crossed. In this mode that is enough, but
    // without it the park-area test below still applies.
    if (jumpPlayer && WinRecord.time > 0) {
        win = true;
    } else if (park && park->boxCollider && animationRoot) {
        win = animationRoot->IsInFinishArea(*park->boxCollider);
    }
    if (!win) {
        WinRecord.win = false;
        WinRecord.distance = -1.0f;
        return;
    }
    WinRecord.win = true;
    AvatarMoveBase* m = MoveControl();
    WinRecord.distance = m ? m->m_MoveDistance : 0.0f;
    // Parking is rated only for the player and outside the jump mode, so bots never set the park
    // item.
    if (IsPlayer() && !jumpPlayer && park) {
        park->SetParkItem(transform().position());
        WinRecord.goldRate = park->GoldRate();
    }
}

// ---- Sounds -----------------------------------------------------------------------------------------------

void AvatarScript::PlaySoundRun(float time) {
    // Repeated calls leave a playing loop alone, so the gallop does not jump back to its
    // beginning.
    if (m_AudioRun && !m_AudioRun->isPlaying()) m_AudioRun->PlayScheduled(time);
}

void AvatarScript::StopSoundRun() {
    if (m_AudioRun) m_AudioRun->Stop();
}

void AvatarScript::PlaySoundBrake() {
    if (m_AudioBrake) m_AudioBrake->Play();
    StopSoundRun();
}

void AvatarScript::PlayNeigh() {
    // Guards against two sequences at once, which would whinny twice as often and leave one
    // without a handle to stop it.
    if (!m_NeighRoutine.IsRunning()) m_NeighRoutine = StartCoroutine(NeighSequence());
}

engine::Routine AvatarScript::NeighSequence() {
    // Looks, not rules: the presentation stream, so a whinny never changes a race.
    engine::RandomSource& random = engine::Random::Presentation();
    co_await engine::WaitForSeconds(random.Range(kNeighMinWait, kNeighMaxWait));
    while (true) {
        // With neighing off, the loop keeps waiting and drawing instead of ending, so switching it
        // on takes effect at the next turn. The empty check comes before the draw because there
        // would be no clip to pick.
        if (m_NeighEnable && m_AudioNeigh && !m_NeighArray.empty()) {
            m_AudioNeigh->clip = m_NeighArray[static_cast<size_t>(random.Range(0, static_cast<int>(m_NeighArray.size())))];
            m_AudioNeigh->Play();
        }
        co_await engine::WaitForSeconds(random.Range(kNeighMinWait, kNeighMaxWait));
    }
}

// Cuts off a whinny in progress as well as the sequence, then clears the handle so PlayNeigh can
// start afresh.
void AvatarScript::EndNeighSequence() {
    if (m_AudioNeigh) m_AudioNeigh->Stop();
    if (m_NeighRoutine.IsRunning()) StopCoroutine(m_NeighRoutine);
    m_NeighRoutine = {};
}

void AvatarScript::StopNeigh() {
    // The flag stays off after this, so a sequence restarted by OnEnable runs without a sound
    // until SetNeighEnable turns it on.
    m_NeighEnable = false;
    EndNeighSequence();
}

void AvatarScript::OnEnable() {
    if (IsPlayer() && m_AudioNeigh) PlayNeigh();
}

// Leaves m_NeighEnable as it was, so a player's horse that is enabled again carries on whinnying
// if it was allowed to before.
void AvatarScript::OnDisable() { EndNeighSequence(); }
