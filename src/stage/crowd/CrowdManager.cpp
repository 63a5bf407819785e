/*
 * Spreads one excitement value over a list of spectators and gives each a random look at start.
 * Reads come from the first person while writes go to each non-null one, so the setters keep the
 * group in step. A clap or a cheer becomes a short tween that feeds SetExcitement frame by frame
 * and ends by writing 0.
 */
#include "stage/crowd/CrowdManager.h"

#include "platform/app/Random.h"
#include "platform/tween/Tween.h"

CrowdPerson* CrowdManager::FirstPerson() const {
    if (people.empty() || !CrowdPerson::IsGameRunning()) return nullptr;
    return people.front().get();
}

float CrowdManager::ExpIdx() const {
    CrowdPerson* p = FirstPerson();
    return p ? p->ExpIdx() : -1.0f;
}

void CrowdManager::SetExpIdx(float value) {
    for (auto& p : people)
        if (p) p->SetExpIdx(value);
}

float CrowdManager::Excitement() const {
    CrowdPerson* p = FirstPerson();
    return p ? p->Excitement() : -1.0f;
}

void CrowdManager::SetExcitement(float value) {
    for (auto& p : people)
        if (p) p->SetExcitement(value);
}

void CrowdManager::Start() {
    // Looks come from the presentation stream: a crowd must never shift the race's random draws.
    engine::RandomSource& rng = engine::Random::Presentation();
    for (auto& p : people) {
        bool isGirl = rng.Range(0, 2) == 1;
        const auto& bodies = isGirl ? matGirlBody : matBoyBody;
        engine::MaterialPtr body = bodies.empty() ? nullptr : bodies[rng.Range(0, static_cast<int>(bodies.size()))];
        engine::MaterialPtr hair =
            matHairs.empty() ? nullptr : matHairs[rng.Range(0, static_cast<int>(matHairs.size()))];
        // An empty set would clear the body's look; keep what the template gave it instead.
        if (p && body) p->SetAvatarLook(body, hair, isGirl);
    }
}

void CrowdManager::EaseExcitement(float target) {
    // Drops a swell still under way, which would otherwise keep writing its own values against the
    // new one. SetTarget below is what lets this call find it.
    engine::Tweens::KillAll(&gameObject());
    engine::Ref<CrowdManager> self(this);
    // Starts from the current level, so a cheer during a clap rises on without a jump.
    engine::Tweens::Value(Excitement(), target, kExcitementSeconds,
                          [self](float v) {
                              if (self) self->SetExcitement(v);
                          })
        .SetEase(engine::Ease::InOutCubic)
        .SetTarget(&gameObject())
        .OnComplete([self] {
            if (self) self->SetExcitement(0.0f);
        });
}
