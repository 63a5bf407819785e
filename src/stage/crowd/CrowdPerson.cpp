/*
 * Hands a spectator's mood to its animator and its shirt to the body renderer. The parameter
 * accessors fetch the animator through LiveAnimator on each call and keep no copy, so the animator
 * holds the only value. Changing the look bypasses that check and needs just a body renderer.
 */
#include "stage/crowd/CrowdPerson.h"

#include "platform/app/Application.h"
#include "platform/engine/Engine.h"

bool CrowdPerson::IsGameRunning() {
    return engine::Engine::CurrentOrNull() != nullptr && !engine::Application::isQuitting();
}

engine::Animator* CrowdPerson::LiveAnimator() const {
    // Tested before the reference is read, so a call during shutdown ends here.
    if (!IsGameRunning()) return nullptr;
    return anim.get();
}

float CrowdPerson::GetFloatOr(const char* name) const {
    engine::Animator* a = LiveAnimator();
    // -1 stays distinct from ExpIdx 0, which means keeping still, and as an excitement it lies
    // below kClapFrom.
    return a ? a->GetFloat(name) : -1.0f;
}

bool CrowdPerson::IsSitting() const {
    engine::Animator* a = LiveAnimator();
    return a ? a->GetBool(kIsSitting) : false;
}

void CrowdPerson::SetIsSitting(bool value) {
    if (engine::Animator* a = LiveAnimator()) a->SetBool(kIsSitting, value);
}

float CrowdPerson::Speed() const { return GetFloatOr(kSpeed); }

void CrowdPerson::SetSpeed(float value) {
    if (engine::Animator* a = LiveAnimator()) a->SetFloat(kSpeed, value);
}

float CrowdPerson::ExpIdx() const { return GetFloatOr(kExpIdx); }

void CrowdPerson::SetExpIdx(float value) {
    if (engine::Animator* a = LiveAnimator()) a->SetFloat(kExpIdx, value);
}

float CrowdPerson::Excitement() const { return GetFloatOr(kExcitement); }

void CrowdPerson::SetExcitement(float value) {
    if (engine::Animator* a = LiveAnimator()) a->SetFloat(kExcitement, value);
}

void CrowdPerson::ChangeLook(const engine::MaterialPtr& body, const engine::MaterialPtr& hair, bool isGirl) {
    SetAvatarLook(body, hair, isGirl);
}

void CrowdPerson::SetAvatarLook(const engine::MaterialPtr& body, const engine::MaterialPtr& /*hair*/,
                                bool /*isGirl*/) {
    if (engine::Renderer* r = meshRendererBody.get()) r->SetSharedMaterial(body);
}
