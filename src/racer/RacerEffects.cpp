/*
 * Builds the racers' particle effects in code and starts them. Small helpers set up a system on a
 * new object, the Build functions combine them into dust and sparkle effects, and one table pairs
 * those builders with their paths for listing and registration. Nothing built here plays by
 * itself: Replay restarts a one-shot effect with every system below it, and LevelupEffect picks
 * the ring for an upgrade kind and hands it to Replay. Confetti differs, since it reshapes a
 * system that already exists and adds coloured emitters under it.
 */
#include "racer/RacerEffects.h"

#include <cmath>
#include <iterator>
#include <string>

#include "platform/render/ParticleSystem.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"

namespace RacerEffects {

using engine::Color;
using engine::GameObject;
using engine::ParticleSystem;
using engine::Transform;
using engine::Vector3;

namespace {

struct Range {
    float min, max;
};

// The common shape of every effect here: a world-space system that waits to be played.
ParticleSystem* NewSystem(GameObject* go, Range lifetime, Range speed, Range size, const Color& a, const Color& b) {
    auto* ps = go->AddComponent<ParticleSystem>();
    // With no rate and no burst yet, a system emits nothing even when played; each caller adds its
    // own burst or rate after this.
    ps->playOnAwake = false;
    ps->loop = false;
    ps->rateOverTime = 0.0f;
    // Particles already in the air stay where they were emitted while the racer moves on.
    ps->simulationSpace = engine::ParticleSpace::World;
    ps->startLifetimeMin = lifetime.min;
    ps->startLifetimeMax = lifetime.max;
    ps->startSpeedMin = speed.min;
    ps->startSpeedMax = speed.max;
    ps->startSizeMin = size.min;
    ps->startSizeMax = size.max;
    ps->startColorA = a;
    ps->startColorB = b;
    ps->colorOverLifeStart = Color(1, 1, 1, 1);
    // Only the alpha runs down, from 1 to 0, so a particle fades out without shifting its hue.
    ps->colorOverLifeEnd = Color(1, 1, 1, 0);
    return ps;
}

// Appends to the list, so calling it twice on one system gives two bursts.
void Burst(ParticleSystem* ps, int count, float time = 0.0f) { ps->bursts.push_back(engine::ParticleBurst{time, count}); }

GameObject* Child(const std::string& name, Transform* parent, const Vector3& at = Vector3(0.0f)) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform().SetLocalPosition(at);
    return go;
}

// One footfall's puff: a handful of soft clouds that swell and thin out as they drift off the ground,
// gone within a stride or two so a galloping field leaves a short trail rather than a fog bank.
ParticleSystem* Puff(GameObject* go, const Color& a, const Color& b, int count, Range size, float swell) {
    // The settings after this call override the shared ones, so a caller wanting a variation must
    // likewise set it after Puff returns.
    ParticleSystem* ps = NewSystem(go, {0.5f, 0.85f}, {1.0f, 2.2f}, size, a, b);
    ps->duration = 0.3f;
    Burst(ps, count);
    // Mostly upwards, so a puff rises clear of the ground it is kicked from instead of sinking into it.
    ps->spreadAngle = 60.0f;
    ps->shapeRadius = 0.15f;
    ps->sizeOverLifeEnd = swell;
    ps->gravityModifier = -0.08f;
    ps->drag = 3.0f;
    // Room for six bursts of 10, the largest count used for a hoof here.
    ps->maxParticles = 60;
    return ps;
}

GameObject* BuildHoofDirt(Transform* parent) {
    GameObject* go = Child("HoofDust_Dirt", parent);
    Puff(go, Color(0.94f, 0.86f, 0.74f, 0.85f), Color(0.84f, 0.73f, 0.58f, 0.85f), 8, {0.3f, 0.5f}, 1.6f);
    return go;
}

GameObject* BuildHoofGrass(Transform* parent) {
    GameObject* go = Child("HoofDust_Grass", parent);
    // Little soil shows through turf: a thin brownish puff, and torn blades flicked up that fall back.
    Puff(go, Color(0.86f, 0.82f, 0.66f, 0.7f), Color(0.76f, 0.72f, 0.54f, 0.7f), 4, {0.3f, 0.45f}, 1.5f);
    // The blades need their own size, colour and gravity, hence a second system. It hangs below
    // the puff so that replaying the puff also throws the blades.
    GameObject* bits = Child("Bits", &go->transform());
    ParticleSystem* ps = NewSystem(bits, {0.6f, 0.9f}, {2.0f, 3.5f}, {0.12f, 0.18f}, Color(0.35f, 0.7f, 0.2f), Color(0.55f, 0.45f, 0.22f));
    ps->duration = 0.3f;
    Burst(ps, 10);
    ps->spreadAngle = 35.0f;
    ps->shapeRadius = 0.1f;
    // Blades stay half opaque to the end instead of fading away like dust.
    ps->colorOverLifeEnd = Color(1, 1, 1, 0.5f);
    ps->gravityModifier = 1.0f;
    ps->drag = 0.5f;
    ps->maxParticles = 60;
    return go;
}

GameObject* BuildHoofSand(Transform* parent) {
    GameObject* go = Child("HoofDust_Sand", parent);
    ParticleSystem* ps = Puff(go, Color(0.99f, 0.9f, 0.74f, 0.85f), Color(0.95f, 0.8f, 0.6f, 0.85f), 10, {0.35f, 0.5f}, 1.6f);
    // Sand hangs longer than the 0.5 to 0.85 seconds Puff has just set.
    ps->startLifetimeMin = 0.6f;
    ps->startLifetimeMax = 1.0f;
    ps->spreadAngle = 70.0f;
    return go;
}

// The trail of a sliding stop: a steady stream of cloud blown up and back from behind the hind hooves.
GameObject* BrakeDust(const char* name, Transform* parent, const Color& a, const Color& b, float rate, Range size) {
    GameObject* go = Child(name, parent, {0.0f, kBrakeDustHeight, -kBrakeDustBehind});
    go->transform().SetLocalRotation(engine::QuaternionEuler({kBrakeDustTilt, 0.0f, 0.0f}));
    ParticleSystem* ps = NewSystem(go, {0.6f, 1.1f}, {1.5f, 3.0f}, size, a, b);
    // Turns the one-shot setup into a stream: there is no burst, and it keeps emitting until it is
    // stopped.
    ps->loop = true;
    ps->duration = 1.0f;
    ps->rateOverTime = rate;
    ps->spreadAngle = 35.0f;
    ps->shapeRadius = 0.4f;
    ps->sizeOverLifeEnd = 2.0f;
    ps->gravityModifier = -0.05f;
    ps->drag = 2.0f;
    // Well above what can be alive at once: the densest stream, sand, makes 55 a second living at
    // most 1.1 seconds, about 61 particles.
    ps->maxParticles = 150;
    return go;
}

GameObject* BuildBrakeDirt(Transform* parent) {
    return BrakeDust("BrakeDust_Dirt", parent, Color(0.94f, 0.86f, 0.74f, 0.85f), Color(0.84f, 0.73f, 0.58f, 0.85f), 45.0f, {0.45f, 0.65f});
}

GameObject* BuildBrakeGrass(Transform* parent) {
    return BrakeDust("BrakeDust_Grass", parent, Color(0.78f, 0.84f, 0.6f, 0.85f), Color(0.9f, 0.85f, 0.7f, 0.85f), 40.0f, {0.4f, 0.6f});
}

GameObject* BuildBrakeSand(Transform* parent) {
    return BrakeDust("BrakeDust_Sand", parent, Color(0.99f, 0.9f, 0.74f, 0.85f), Color(0.95f, 0.8f, 0.6f, 0.85f), 55.0f, {0.45f, 0.7f});
}

// Confetti: bright bits thrown up over the rider that sink slowly, held back by the air.
void ShapeConfetti(ParticleSystem& ps, const Color& a, const Color& b) {
    // The system may come from elsewhere with other values, so the fields the look depends on are
    // written here rather than through NewSystem, which would add another component.
    ps.playOnAwake = false;
    ps.loop = false;
    ps.duration = 1.0f;
    ps.rateOverTime = 0.0f;
    // Replaces the list instead of appending, so dressing the same system again still gives 30 +
    // 12 = 42 bits a shot, not 84.
    ps.bursts = {engine::ParticleBurst{0.0f, 30}, engine::ParticleBurst{0.35f, 12}};
    ps.maxParticles = 200;
    ps.simulationSpace = engine::ParticleSpace::World;
    ps.startLifetimeMin = 2.2f;
    ps.startLifetimeMax = 3.0f;
    ps.startSpeedMin = 4.0f;
    ps.startSpeedMax = 7.0f;
    ps.startSizeMin = 0.12f;
    ps.startSizeMax = 0.2f;
    ps.startColorA = a;
    ps.startColorB = b;
    ps.spreadAngle = 40.0f;
    ps.shapeRadius = 0.3f;
    ps.colorOverLifeStart = Color(1, 1, 1, 1);
    ps.colorOverLifeEnd = Color(1, 1, 1, 0.2f);
    ps.sizeOverLifeStart = 1.0f;
    ps.sizeOverLifeEnd = 0.8f;
    ps.gravityModifier = 0.35f;
    ps.drag = 1.2f;
    ps.blend = engine::ParticleBlend::Alpha;
}

struct ColourPair {
    Color a, b;
};

// Row 0 dresses the confetti effect itself and row i + 1 its extra emitter i; a new row adds an
// emitter without other changes.
const ColourPair kConfettiColours[] = {
    {Color(1.0f, 0.2f, 0.25f), Color(1.0f, 0.45f, 0.1f)},   // red to orange: the effect itself
    {Color(0.15f, 0.45f, 1.0f), Color(0.2f, 0.85f, 1.0f)},  // blue to cyan
    {Color(0.25f, 0.9f, 0.3f), Color(0.7f, 1.0f, 0.2f)},    // green to lime
    {Color(1.0f, 0.85f, 0.1f), Color(1.0f, 1.0f, 0.55f)},   // yellow
    {Color(0.95f, 0.3f, 0.85f), Color(0.6f, 0.3f, 1.0f)},   // pink to purple
};

// One rising ring of sparkles: emitters around a circle at the horse's feet shooting straight up, and a
// glow rising in the middle. The ring is wide enough to stand clear of a horse's length.
constexpr float kRingRadius = 1.5f;
constexpr int kRingEmitters = 10;

// Returns the glow on the ring's root object. The emitters are children of that object, so
// replaying the glow sets off the whole ring.
ParticleSystem* SparkleRing(const char* name, Transform* parent, const Color& a, const Color& b) {
    GameObject* root = Child(name, parent);
    ParticleSystem* glow = NewSystem(root, {0.6f, 0.9f}, {0.8f, 1.5f}, {0.4f, 0.7f}, Color(a.r, a.g, a.b, 0.5f), Color(b.r, b.g, b.b, 0.5f));
    glow->duration = 0.8f;
    Burst(glow, 12);
    glow->spreadAngle = 15.0f;
    glow->shapeRadius = 0.5f;
    glow->sizeOverLifeEnd = 0.2f;
    glow->blend = engine::ParticleBlend::Additive;
    for (int i = 0; i < kRingEmitters; ++i) {
        // Ten emitters stand 36 degrees apart: number 0 at x = 1.5, number 5 opposite it at x =
        // -1.5.
        float angle = 2.0f * engine::Mathf::PI * static_cast<float>(i) / static_cast<float>(kRingEmitters);
        GameObject* e = Child("Ring_" + std::to_string(i), &root->transform(),
                              {kRingRadius * std::cos(angle), 0.1f, kRingRadius * std::sin(angle)});
        ParticleSystem* ps = NewSystem(e, {0.9f, 1.3f}, {1.6f, 2.6f}, {0.14f, 0.24f}, a, b);
        ps->duration = 0.8f;
        // Over the 0.8 seconds this adds about 10 sparkles to the burst of 3, so some 13 per
        // emitter, well under its cap of 40.
        ps->rateOverTime = 12.0f;
        Burst(ps, 3);
        ps->spreadAngle = 6.0f;
        ps->sizeOverLifeEnd = 0.0f;
        ps->gravityModifier = -0.05f;
        ps->drag = 0.3f;
        ps->blend = engine::ParticleBlend::Additive;
        ps->maxParticles = 40;
    }
    return glow;
}

struct Entry {
    const char* path;
    engine::PrefabBuilder build;
};

// The single table behind Paths and RegisterEffectPrefabs, so an effect added here reaches both.
// It is built afresh on each call, which lets a caller move the builders out.
std::vector<Entry> Entries() {
    return {{kHoofDustDirt, BuildHoofDirt},   {kHoofDustGrass, BuildHoofGrass}, {kHoofDustSand, BuildHoofSand},
            {kBrakeDustDirt, BuildBrakeDirt}, {kBrakeDustGrass, BuildBrakeGrass}, {kBrakeDustSand, BuildBrakeSand},
            {kLevelupEffect, BuildLevelupEffect}};
}

}  // namespace

GameObject* BuildLevelupEffect(Transform* parent) {
    GameObject* go = Child("LevelupEffect", parent);
    auto* fx = go->AddComponent<LevelupEffect>();
    // All three rings share one spot; they stay apart only because Play starts just the one asked
    // for.
    fx->m_SpeedEffect = SparkleRing("Speed", &go->transform(), Color(0.3f, 0.85f, 1.0f), Color(0.65f, 0.95f, 1.0f));
    fx->m_BrakeEffect = SparkleRing("Brake", &go->transform(), Color(1.0f, 0.45f, 0.2f), Color(1.0f, 0.75f, 0.3f));
    fx->m_MoneyEffect = SparkleRing("Money", &go->transform(), Color(1.0f, 0.82f, 0.15f), Color(1.0f, 0.95f, 0.6f));
    return go;
}

// The order must match GroundKind (dirt 0, grass 1, sand 2), because its value is used as the
// index.
std::vector<std::string> HoofDustPaths() { return {kHoofDustDirt, kHoofDustGrass, kHoofDustSand}; }

std::vector<std::string> BrakeDustPaths() { return {kBrakeDustDirt, kBrakeDustGrass, kBrakeDustSand}; }

std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for (const Entry& e : Entries()) out.emplace_back(e.path);
    return out;
}

void RegisterEffectPrefabs(engine::ResourceStore& store) {
    for (Entry& e : Entries()) store.RegisterPrefab(e.path, std::move(e.build));
}

void Replay(ParticleSystem& effect) {
    GameObject& go = effect.gameObject();
    // Wakes only the effect's own object; a parent that is switched off stays off.
    if (!go.activeSelf()) go.SetActive(true);
    for (ParticleSystem* ps : go.GetComponentsInChildren<ParticleSystem>()) {
        // Stopping first makes a system that is still running begin its bursts again from the
        // start.
        ps->Stop();
        ps->Play();
    }
}

void DressConfetti(ParticleSystem& confetti) {
    ShapeConfetti(confetti, kConfettiColours[0].a, kConfettiColours[0].b);
    Transform& host = confetti.transform();
    // Five colour pairs, less the one the effect itself wears, leave four extra emitters, numbered
    // 0 to 3.
    constexpr int kExtra = static_cast<int>(std::size(kConfettiColours)) - 1;
    for (int i = 0; i < kExtra; ++i) {
        std::string name = kConfettiColourName + std::to_string(i);
        // Looking the emitter up by name first is what makes a repeated call reshape the existing
        // ones rather than pile up new ones.
        Transform* t = host.Find(name);
        GameObject* go = t ? &t->gameObject() : Child(name, &host);
        auto* ps = go->GetComponent<ParticleSystem>();
        if (!ps) ps = go->AddComponent<ParticleSystem>();
        ShapeConfetti(*ps, kConfettiColours[i + 1].a, kConfettiColours[i + 1].b);
    }
}

}  // namespace RacerEffects

engine::ParticleSystem* LevelupEffect::EffectFor(UserProfileType kind) const {
    switch (kind) {
        case UserProfileType::Accel: return m_SpeedEffect.get();
        case UserProfileType::Break: return m_BrakeEffect.get();
        case UserProfileType::Income: return m_MoneyEffect.get();
    }
    // Reached when the value matches none of the cases, such as a number cast to the enum; Play
    // then starts no ring.
    return nullptr;
}

void LevelupEffect::Play(UserProfileType kind) {
    // Replay activates the ring's object, not this parent, so the parent has to be switched on
    // here first.
    if (!gameObject().activeSelf()) gameObject().SetActive(true);
    if (engine::ParticleSystem* ps = EffectFor(kind)) RacerEffects::Replay(*ps);
}
