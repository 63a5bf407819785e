/*
 * Drives the animators of a racer's bodies and hands the bodies to physics in a fall.
 * AvatarAnimationRoot passes requests on to its items and reads state back from the first one
 * present. Idle and standby run as coroutines until StopStandby, while the result fade, the
 * horse's slide and the jockey's release run as tweens that outlast the call and check their refs
 * before use. Falls take speed, height and heading from m_Avata, so SetAvatar belongs before them;
 * without it fixed fallbacks apply.
 */
#include "racer/AvatarAnimation.h"

#include <algorithm>
#include <string>

#include "platform/app/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "racer/AvatarScript.h"
#include "racer/RacerRagdoll.h"
#include "racer/Ragdoll.h"
#include "stage/ColliderExtention.h"
#include "stage/StageTemplates.h"

namespace {

// The floor laid under a fallen body: wide and long enough for any tumble, its top at the track's height.
const engine::Vector3 kGroundSize{40.0f, 1.0f, 300.0f};

}  // namespace

bool AvatarAnimation::IsInFinishArea(const engine::BoxCollider& box) const {
    float boxHeight = box.transform().position().y;
    for (const auto& leg : LegSizeTrans) {
        if (!leg) continue;
        engine::Vector3 p = leg->transform().position();
        if (ColliderExtention::CheckInBox(box, {p.x, boxHeight, p.z})) return true;
    }
    return false;
}

// ---- Idle -------------------------------------------------------------------------------------------------

void AvatarAnimation::Start() {
    if (!anim) return;
    // Looks only: the presentation source, so idles never shift a race's draws.
    anim->speed = engine::Random::Presentation().Range(kIdleSpeedMin, kIdleSpeedMax);
    StartCoroutine(IdleRoutine());
}

// The random playback speed set in Start lasts only for this wait of 0 to 3 seconds: StopIdleDelay
// then puts it back to 1. Standby goes on as a coroutine of its own.
engine::Routine AvatarAnimation::IdleRoutine() {
    co_await engine::WaitForSeconds(engine::Random::Presentation().Range(0.0f, kIdleDelayMax));
    StopIdleDelay();
    StartCoroutine(StandbyRoutine());
}

engine::Routine AvatarAnimation::StandbyRoutine() {
    co_await engine::WaitForSeconds(kStandbyFirstWait);
    int previous = -1;
    for (;;) {
        previous = DrawStandby(previous, engine::Random::Presentation());
        ApplyStandby(previous);
        co_await engine::WaitForSeconds(_waitForSeconds);
    }
}

int AvatarAnimation::DrawStandby(int previous, engine::RandomSource& random) {
    // The previous value is left out of the draw, so every value but it is equally likely.
    int draw = random.Range(0, kStandbyDrawMax);
    // Draws at or above the previous value move up by one to close the gap: with 1 before, 0 stays
    // 0, 1 becomes 2 and 2 becomes 3.
    return previous >= 0 && previous <= kStandbyDrawMax && draw >= previous ? draw + 1 : draw;
}

// A draw of 3 changes nothing, so the current variation stays for another pause; as DrawStandby
// never repeats a value, two such draws cannot follow each other.
void AvatarAnimation::ApplyStandby(int draw) {
    if (draw >= 0 && draw < kStandbyVariations && anim) anim->SetInteger(RacerAnim::kStandby, draw);
}

void AvatarAnimation::OnObstacleTrigger() {
    if (!anim) return;
    bool inJump = anim->GetCurrentAnimatorStateInfo(0).IsName(RacerAnim::kJumpState);
    anim->SetLayerWeight(RacerAnim::kStumbleLayer, inJump ? RacerAnim::kStumbleWeightInJump : RacerAnim::kStumbleWeightOnGround);
    anim->SetTrigger(RacerAnim::kObstacle);
}

void AvatarAnimation::StopIdleDelay() {
    if (!anim) return;
    anim->SetBool(RacerAnim::kIdleDelay, false);
    anim->speed = 1.0f;
}

// Ends whichever idle coroutine is running, then writes 10, a value ApplyStandby never sets since
// it stops at 2.
void AvatarAnimation::StopStandby() {
    StopAllCoroutines();
    if (anim) anim->SetInteger(RacerAnim::kStandby, RacerAnim::kStandbyEnded);
}

// ---- Result -----------------------------------------------------------------------------------------------

void AvatarAnimation::FadeInResult(const char* trigger, float delay) {
    if (!anim) return;
    engine::Ref<engine::Animator> a = anim;
    std::string name = trigger;
    // Without a delay the trigger is set at once, so this frame's advance already enters the state.
    if (!(delay > 0.0f)) anim->SetTrigger(name);
    engine::Tweens::Value(0.0f, 1.0f, kResultFadeSeconds,
                          [a](float w) {
                              if (a) a->SetLayerWeight(RacerAnim::kResultLayer, w);
                          })
        .SetDelay(delay)
        .SetTarget(&gameObject())
        .OnStart([a, name, delay] {
            if (a && delay > 0.0f) a->SetTrigger(name);
        })
        .OnComplete([a] {
            if (a) a->SetLayerWeight(RacerAnim::kResultLayer, 1.0f);
        });
}

// Set by RagdollJockey and RagdollBoth and never cleared. RagdollHorse leaves it alone because the
// rider stays on, and fades in its own lose.
bool AvatarAnimation::jockeyFallen() const { return m_JockeyFallen; }

void AvatarAnimation::Win() {
    // The horse rears and the rider celebrates, unless the rider is on the ground.
    if (jockeyFallen()) return;
    FadeInResult(RacerAnim::kWin, 0.0f);
}

void AvatarAnimation::Lose() {
    if (jockeyFallen()) return;
    FadeInResult(RacerAnim::kLose, 0.0f);
}

// ---- Falls ------------------------------------------------------------------------------------------------

float AvatarAnimation::SlideSeconds(float v, engine::Vector2 limit) {
    // Faster racers slide for less time. Over limits of 0 to 20, standstill gives 0.33 s, speed 10
    // gives 0.5 x -0.266 + 0.33 = 0.197 s and top speed 0.064 s. An empty range counts as top
    // speed, which avoids a division by zero.
    float range = limit.y - limit.x;
    float share = range > 0.0f ? (v - limit.x) / range : 1.0f;
    return share * kSlidePerSpeed + kSlideAtRest;
}

engine::Vector3 AvatarAnimation::ReleaseVelocity(const engine::Vector3& direction, float speed, float top, float gain) {
    float len = glm::length(direction);
    if (!(len > 0.0f)) return engine::Vector3(0.0f);
    // The inner max keeps clamp's bounds in order when top is below 0.5, as when a fall without a
    // racer passes 0. With a gain of 10, speed 0.2 is raised to 0.5 and gives a length of 5, while
    // speed 12 under a top of 20 gives 120, cut to 10 below.
    engine::Vector3 v = direction / len * (std::clamp(speed, kReleaseMinSpeed, std::max(kReleaseMinSpeed, top)) * gain);
    float out = glm::length(v);
    return out > gain ? v * (gain / out) : v;
}

float AvatarAnimation::SlideDistance(const engine::Vector3& origin, const engine::Vector3& forward, float racerDepth) {
    engine::RaycastHit hit;
    int mask = engine::LayerMask::GetMask({StageTemplates::kSceneryLayerName});
    // A mask of 0 means there is no such layer to hit, so the slide counts as unobstructed.
    if (mask == 0 || !engine::Physics::Raycast(engine::Ray(origin, forward), hit, kSlideRay, mask))
        return kSlideFree;
    // A hit 8 away with a racer 2.4 deep gives 8 - 0.75 x 2.4 = 6.2.
    return hit.distance - kSlideStopShare * racerDepth;
}

engine::Quaternion AvatarAnimation::FallFrame() const {
    // Tracks run every way: "forward" in a fall is the way the racer was heading, level with the ground.
    engine::Vector3 f = m_Avata ? m_Avata->transform().forward() : transform().forward();
    f.y = 0.0f;
    // A heading straight up or down has no level part to normalise; the identity rotation is used
    // then, so forward is world +z.
    if (glm::length(f) < 1e-4f) return engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    return engine::LookRotation(glm::normalize(f), {0.0f, 1.0f, 0.0f});
}

engine::GameObject* AvatarAnimation::MakeFallParent(const char* name, const engine::Vector3& at) {
    engine::GameObject* go = engine::GameObject::Create(name + gameObject().name());
    go->transform().SetPositionAndRotation({at.x, 0.0f, at.z}, FallFrame());
    m_FallObjects.emplace_back(go);
    return go;
}

void AvatarAnimation::MakeGround(const engine::Vector3& at) {
    float height = m_Avata ? m_Avata->transform().position().y : 0.0f;
    engine::GameObject* go = engine::GameObject::Create("_Ground_" + gameObject().name());
    go->SetLayer(RacerRagdoll::kFloorLayer);
    // The centre sits half the thickness below the track: at height 2 it is 1.5, which puts the
    // top at 2. The 300-long side reaches 150 ahead, past the longest slide SlideDistance can
    // return.
    go->transform().SetPositionAndRotation({at.x, height - kGroundSize.y * 0.5f, at.z}, FallFrame());
    go->AddComponent<engine::BoxCollider>()->SetSize(kGroundSize);
    m_FallObjects.emplace_back(go);
}

// Moves the holder to the stop point while the ragdoll's nodes blend towards savedStatesBreak,
// then frees the bodies. The ragdoll must already hang under the holder and have its pose saved,
// as RagdollHorse arranges.
void AvatarAnimation::HorseSlide(Ragdoll& ragdoll, engine::GameObject& holder, float v, engine::Vector2 limit) {
    float depth = m_Avata && m_Avata->col ? m_Avata->col->bounds().size.z : 0.0f;
    const engine::Quaternion frame = holder.transform().rotation();
    engine::Vector3 start = holder.transform().position();
    engine::Vector3 forward = frame * engine::Vector3(0.0f, 0.0f, 1.0f);
    engine::Vector3 end = start + forward * SlideDistance(ragdoll.transform().position(), forward, depth);
    // The body's own node hangs under the slide's holder now: it keeps its place there and takes the pose's
    // change on top, while the nodes below it blend their local poses.
    std::vector<SavedState> from = ragdoll.savedStateEnd;
    if (!from.empty()) from.front().Set(ragdoll.transform().localPosition(), ragdoll.transform().localRotation());
    engine::Ref<Ragdoll> r = &ragdoll;
    engine::Ref<engine::GameObject> h = &holder;
    float top = limit.y;
    engine::Tweens::Value(0.0f, 1.0f, SlideSeconds(v, limit),
                          [r, h, start, end, from](float x) {
                              if (!r || !h) return;
                              h->transform().SetPosition(start + (end - start) * x);
                              std::vector<engine::Transform*> nodes = r->ChildrenTra();
                              float k = std::clamp(x, 0.0f, 1.0f);
                              for (size_t i = 0; i < nodes.size() && i < from.size() && i < r->savedStatesBreak.size(); ++i) {
                                  if (!nodes[i]) continue;
                                  const SavedState& rec = r->savedStateEnd[i];
                                  const SavedState& brk = r->savedStatesBreak[i];
                                  // Adds only the change between the two saved poses. A node whose
                                  // from equals rec ends at brk: 1 + (1.4 - 1) = 1.4. The first
                                  // node, placed anew under the holder, keeps its offset: from 5,
                                  // rec 2 and brk 2.5 end at 5.5. The rotation below follows the
                                  // same idea.
                                  nodes[i]->SetLocalPosition(from[i].pos + (brk.pos - rec.pos) * k);
                                  nodes[i]->SetLocalRotation(glm::slerp(from[i].rot, from[i].rot * glm::inverse(rec.rot) * brk.rot, x));
                              }
                          })
        .SetTarget(&holder)
        .OnComplete([r, v, top, frame] {
            if (!r) return;
            // The bodies turn dynamic and solid before they get the velocity. Speed and heading
            // are those captured when the fall began, not the racer's at this moment.
            r->SetRB_isKinematic(false);
            r->SetCOL_isTrigger(false);
            r->SetRB_velocity(ReleaseVelocity(frame * engine::Vector3(0.0f, 0.5f, 1.0f), v, top, kHorseReleaseGain));
        });
}

void AvatarAnimation::TakeOver(Ragdoll& ragdoll) {
    // The pose is saved before Rebind and restored after it, so resetting the animator does not
    // show on the bones. Saving later could record the reset pose instead.
    ragdoll.SaveAnimStateEnd();
    ragdoll.SetIsRagdoll(true);
    if (anim) anim->Rebind();
    ragdoll.RestoreAnimStateEnd();
    if (!anim) return;
    anim->SetEnabled(true);
    // The slide and the bodies pose the figure from here; the animator only keeps its states.
    anim->writesPose = false;
}

// The horse item slides its ragdoll along the track, while the jockey item keeps its bodies
// kinematic. Both then fire the fall trigger and fade in lose after one second.
void AvatarAnimation::RagdollHorse() {
    if (isHorse && horseRagdoll) {
        Ragdoll& r = *horseRagdoll;
        TakeOver(r);
        engine::Vector3 origin = r.transform().position();
        engine::GameObject* holder = MakeFallParent("_Horse_Parent_", origin);
        r.transform().SetParent(&holder->transform(), true);
        r.transform().SetPosition(origin);
        // Until HorseSlide completes, the tween moves the bodies: kinematic keeps forces off them,
        // and as triggers they pass through colliders without being pushed.
        r.SetRB_isKinematic(true);
        r.SetCOL_isTrigger(true);
        float v = m_Avata ? m_Avata->_speed_f_curve() : 0.0f;
        engine::Vector2 limit = m_Avata ? m_Avata->moveSpeedLimit() : engine::Vector2(0.0f, 1.0f);
        HorseSlide(r, *holder, v, limit);
        MakeGround(origin);
    } else if (!isHorse && jockeyRagdoll) {
        // The rider stays with its animation on the falling horse.
        jockeyRagdoll->SetIsRagdoll(true);
        jockeyRagdoll->SetRB_isKinematic(true);
    }
    if (!anim) return;
    anim->SetInteger(RacerAnim::kRagdollIdx, RacerAnim::kRagdollIdxHorse);
    anim->SetTrigger(RacerAnim::kRagdoll);
    FadeInResult(RacerAnim::kLose, kFallLoseDelay);
}

// Every item marks the jockey as fallen, the horse's too, so later Win and Lose calls do nothing
// on either. An item with a horse ragdoll keeps running under its animator; one with a jockey
// ragdoll gets a new parent and is thrown.
void AvatarAnimation::RagdollJockey() {
    m_JockeyFallen = true;
    if (horseRagdoll) {
        // The horse runs on under its animation with its bodies following.
        horseRagdoll->deParentRagdoll = false;
        horseRagdoll->SetIsRagdoll(true);
        horseRagdoll->SetRB_isKinematic(true);
        if (anim) {
            anim->SetInteger(RacerAnim::kRagdollIdx, RacerAnim::kRagdollIdxJockey);
            anim->SetTrigger(RacerAnim::kRagdoll);
        }
    }
    if (!jockeyRagdoll) return;
    Ragdoll& r = *jockeyRagdoll;
    r.deParentRagdoll = true;
    TakeOver(r);
    // Taken now because the velocity is only set 0.1 s later, when the racer's own speed may have
    // changed.
    float s = m_Avata ? m_Avata->_speed_f() : 0.0f;
    float top = m_Avata ? m_Avata->moveSpeedLimit().y : 0.0f;
    engine::Vector3 at = r.transform().position();
    engine::GameObject* holder = MakeFallParent("_Jockey_Parent_", at);
    r.transform().SetParent(&holder->transform(), true);
    MakeGround(at);
    engine::Ref<Ragdoll> ref = &r;
    engine::Ref<engine::GameObject> self = &gameObject();
    engine::Tweens::DelayedCall(&r.gameObject(), kJockeyReleaseDelay, [ref, self, s, top] {
        if (!ref) return;
        // The direction follows this item's rotation at the moment of release, half as much up as
        // forward; if the item is gone, world axes are used.
        engine::Vector3 dir = self ? self->transform().TransformDirection({0.0f, 0.5f, 1.0f}) : engine::Vector3(0.0f, 0.5f, 1.0f);
        ref->SetRB_velocity(ReleaseVelocity(dir, s, top, kFallGain));
    });
}

// The animator is switched off altogether, and later Win and Lose calls are ignored. There is no
// holder and no delay: each item throws the ragdoll of its own kind at once.
void AvatarAnimation::RagdollBoth() {
    m_JockeyFallen = true;
    if (anim) anim->SetEnabled(false);
    engine::Ref<Ragdoll> r = isHorse ? horseRagdoll : jockeyRagdoll;
    if (!r) return;
    r->deParentRagdoll = false;
    r->SetIsRagdoll(true);
    float s = m_Avata ? m_Avata->_speed_f() : 0.0f;
    float top = m_Avata ? m_Avata->moveSpeedLimit().y : 0.0f;
    engine::Vector3 dir = isHorse ? engine::Vector3(0.0f, 0.3f, 1.0f) : engine::Vector3(0.0f, 0.5f, 1.0f);
    r->SetRB_velocity(ReleaseVelocity(FallFrame() * dir, s, top, kFallGain));
    MakeGround(r->transform().position());
}

void AvatarAnimation::OnDestroy() {
    // Fallen bodies hang under objects of their own outside the racer: they go with it.
    for (const auto& go : m_FallObjects)
        if (go) engine::Destroy(go.get());
    m_FallObjects.clear();
}

AvatarAnimation* AvatarAnimationRoot::First() const {
    for (const auto& item : items)
        if (item) return item.get();
    return nullptr;
}

float AvatarAnimationRoot::Speed() const {
    AvatarAnimation* first = First();
    return first && first->anim ? first->anim->GetFloat(RacerAnim::kSpeed) : 0.0f;
}

void AvatarAnimationRoot::SetSpeed(float value) {
    for (const auto& item : items)
        if (item && item->anim) item->anim->SetFloat(RacerAnim::kSpeed, value);
}

void AvatarAnimationRoot::SetGroundSpeed(float metresPerSecond) {
    for (const auto& item : items)
        if (item && item->anim) item->anim->SetFloat(RacerAnim::kGroundSpeed, metresPerSecond);
}

void AvatarAnimationRoot::AddGroundTravel(float metres) {
    m_Travel += metres;
    m_Travelling = true;
}

void AvatarAnimationRoot::Update() {
    // A frame without a physics step moves neither the body nor the legs.
    float dt = engine::Time::deltaTime();
    // With a zero deltaTime the travel is kept and counts towards the next frame that has time.
    if (!m_Travelling || !(dt > 0.0f)) return;
    // 0.3 m covered in a 1/60 s frame gives 18 m/s; the next frame, if no step came, gives 0.
    SetGroundSpeed(m_Travel / dt);
    m_Travel = 0.0f;
}

void AvatarAnimationRoot::SetBreaking(bool breaking) {
    for (const auto& item : items)
        if (item && item->anim) item->anim->SetBool(RacerAnim::kIsBreaking, breaking);
}

void AvatarAnimationRoot::PlayJump() {
    for (const auto& item : items)
        if (item && item->anim) item->anim->SetTrigger(RacerAnim::kJump);
}

engine::AnimatorStateInfo AvatarAnimationRoot::GetCurrentAnimatorStateInfo(int /*layer*/) const {
    AvatarAnimation* first = First();
    return first && first->anim ? first->anim->GetCurrentAnimatorStateInfo(0) : engine::AnimatorStateInfo{};
}

void AvatarAnimationRoot::StopIdleDelay() {
    for (const auto& item : items) {
        if (!item) continue;
        // StopStandby may cut IdleRoutine off during its first wait, before it has reset the
        // playback speed, so StopIdleDelay is called here too.
        item->StopIdleDelay();
        item->StopStandby();
    }
}

void AvatarAnimationRoot::SetAvatar(AvatarScript* avatar) {
    for (const auto& item : items)
        if (item) item->m_Avata = avatar;
}

void AvatarAnimationRoot::PlayLeg() {
    for (const auto& item : items)
        if (item && item->anim) item->anim->SetTrigger(RacerAnim::kLeg);
}

void AvatarAnimationRoot::PlayTail() {
    for (const auto& item : items)
        if (item && item->anim) item->anim->SetTrigger(RacerAnim::kTail);
}

void AvatarAnimationRoot::OnObstacleTrigger() {
    for (const auto& item : items)
        if (item) item->OnObstacleTrigger();
}

void AvatarAnimationRoot::RagdollHorse() {
    for (const auto& item : items)
        if (item) item->RagdollHorse();
}

void AvatarAnimationRoot::RagdollJockey() {
    for (const auto& item : items)
        if (item) item->RagdollJockey();
}

void AvatarAnimationRoot::RagdollBoth() {
    for (const auto& item : items)
        if (item) item->RagdollBoth();
}

void AvatarAnimationRoot::Win() {
    for (const auto& item : items)
        if (item) item->Win();
}

void AvatarAnimationRoot::Lose() {
    for (const auto& item : items)
        if (item) item->Lose();
}

// Only the first item's legs count; with no item the answer is false.
bool AvatarAnimationRoot::IsInFinishArea(const engine::BoxCollider& box) const {
    AvatarAnimation* first = First();
    return first && first->IsInFinishArea(box);
}
