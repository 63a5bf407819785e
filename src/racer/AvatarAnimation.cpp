#include "racer/AvatarAnimation.h"

#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "racer/AvatarScript.h"
#include "stage/ColliderExtention.h"

bool AvatarAnimation::IsInFinishArea(const engine::BoxCollider& box) const {
    float boxHeight = box.transform().position().y;
    for (const auto& leg : LegSizeTrans) {
        if (!leg) continue;
        engine::Vector3 p = leg->transform().position();
        if (ColliderExtention::CheckInBox(box, {p.x, boxHeight, p.z})) return true;
    }
    return false;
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

void AvatarAnimation::StopStandby() {
    StopAllCoroutines();
    if (anim) anim->SetInteger(RacerAnim::kStandby, RacerAnim::kStandbyEnded);
}

void AvatarAnimation::RagdollHorse() {
    if (!anim) return;
    anim->SetInteger(RacerAnim::kRagdollIdx, RacerAnim::kRagdollIdxHorse);
    anim->SetTrigger(RacerAnim::kRagdoll);
}

void AvatarAnimation::RagdollJockey() {
    if (!isHorse) m_JockeyFallen = true;
    if (!anim) return;
    anim->SetInteger(RacerAnim::kRagdollIdx, RacerAnim::kRagdollIdxJockey);
    anim->SetTrigger(RacerAnim::kRagdoll);
}

void AvatarAnimation::RagdollBoth() {
    if (!isHorse) m_JockeyFallen = true;
    if (anim) anim->SetEnabled(false);
}

void AvatarAnimation::Win() {
    if (isHorse || m_JockeyFallen || !anim) return;
    anim->SetTrigger(RacerAnim::kWin);
}

void AvatarAnimation::Lose() {
    if (isHorse || m_JockeyFallen || !anim) return;
    anim->SetTrigger(RacerAnim::kLose);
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

bool AvatarAnimationRoot::IsInFinishArea(const engine::BoxCollider& box) const {
    AvatarAnimation* first = First();
    return first && first->IsInFinishArea(box);
}
