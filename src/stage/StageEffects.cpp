/*
 * Builds the celebration's particle systems in code. System makes a silent, one-shot system with
 * shared defaults, and SparkFountain, Shell and Streamers each call it first and then overwrite
 * what their effect needs. BuildParkCelebration hangs seven such systems under one holder and
 * returns them for the caller to play. Their delays are set by burst times inside the systems, so
 * the sequence holds only if all are started together.
 */
#include "stage/StageEffects.h"

#include <string>

#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"

namespace StageEffects {

using engine::Color;
using engine::GameObject;
using engine::ParticleSystem;
using engine::Vector3;

namespace {

// Creates the child object and the settings the three effects share. Emission starts at zero, so a
// system gives off nothing until its builder adds bursts or a rate.
ParticleSystem* System(const std::string& name, engine::Transform& parent, const Vector3& at, const Color& a, const Color& b) {
    GameObject* go = GameObject::Create(name, &parent);
    go->transform().SetLocalPosition(at);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->loop = false;
    ps->rateOverTime = 0.0f;
    // Particles already in the air stay where they are if the parent moves.
    ps->simulationSpace = engine::ParticleSpace::World;
    ps->startColorA = a;
    ps->startColorB = b;
    ps->colorOverLifeStart = Color(1, 1, 1, 1);
    // White multiplies the start colour without tinting it, so this end value only fades the
    // particle out.
    ps->colorOverLifeEnd = Color(1, 1, 1, 0);
    return ps;
}

// Hot sparks thrown up from the slot's edge, glowing as they arc and shrink.
ParticleSystem* SparkFountain(const std::string& name, engine::Transform& parent, float x) {
    ParticleSystem* ps = System(name, parent, {x, 0.3f, 0.0f}, Color(1.0f, 0.92f, 0.45f), Color(1.0f, 0.6f, 0.2f));
    ps->duration = 1.2f;
    // Two bursts of 70 and 45 plus 40 a second for 1.2 seconds make about 163 sparks, well under
    // the cap of 400. The last ones die by about 2.8 seconds.
    ps->bursts = {engine::ParticleBurst{0.0f, 70}, engine::ParticleBurst{0.4f, 45}};
    ps->rateOverTime = 40.0f;
    ps->maxParticles = 400;
    ps->startLifetimeMin = 0.9f;
    ps->startLifetimeMax = 1.6f;
    ps->startSpeedMin = 6.0f;
    ps->startSpeedMax = 11.0f;
    ps->startSizeMin = 0.14f;
    ps->startSizeMax = 0.24f;
    ps->sizeOverLifeEnd = 0.3f;
    ps->spreadAngle = 22.0f;
    ps->gravityModifier = 0.8f;
    ps->drag = 0.6f;
    ps->blend = engine::ParticleBlend::Additive;
    return ps;
}

// A shell bursting high over the slot in every direction.
ParticleSystem* Shell(const std::string& name, engine::Transform& parent, const Vector3& at, float when, const Color& a, const Color& b) {
    ParticleSystem* ps = System(name, parent, at, a, b);
    ps->duration = 1.5f;
    // The burst time is the shell's delay and must stay below the duration of 1.5, as the system
    // does not loop. A shell set to 0.55 is gone by 1.95 seconds at the latest.
    ps->bursts = {engine::ParticleBurst{when, 90}};
    ps->maxParticles = 200;
    ps->startLifetimeMin = 0.8f;
    ps->startLifetimeMax = 1.4f;
    ps->startSpeedMin = 3.0f;
    ps->startSpeedMax = 6.0f;
    ps->startSizeMin = 0.16f;
    ps->startSizeMax = 0.26f;
    ps->sizeOverLifeEnd = 0.4f;
    ps->spreadAngle = 180.0f;
    ps->gravityModifier = 0.25f;
    ps->drag = 1.2f;
    ps->blend = engine::ParticleBlend::Additive;
    return ps;
}

// Paper streamers let go over the whole slot, tumbling down slowly.
ParticleSystem* Streamers(const std::string& name, engine::Transform& parent, const Color& a, const Color& b) {
    ParticleSystem* ps = System(name, parent, {0.0f, kStreamerHeight, 0.0f}, a, b);
    ps->duration = 1.6f;
    // 25 at once and 55 a second for 1.6 seconds give about 113 streamers a system, below the cap
    // of 300. With lifetimes up to 3.5 seconds the last disappear after about 5.1.
    ps->rateOverTime = 55.0f;
    ps->bursts = {engine::ParticleBurst{0.0f, 25}};
    ps->maxParticles = 300;
    ps->startLifetimeMin = 2.5f;
    ps->startLifetimeMax = 3.5f;
    ps->startSpeedMin = 0.3f;
    ps->startSpeedMax = 1.2f;
    ps->startSizeMin = 0.2f;
    ps->startSizeMax = 0.32f;
    ps->spreadAngle = 180.0f;
    ps->shapeRadius = 3.0f;
    // Replaces the shared fade to nothing: streamers stay partly visible to the end of their life.
    ps->colorOverLifeEnd = Color(1, 1, 1, 0.3f);
    ps->gravityModifier = 0.12f;
    // High drag and weak gravity together keep the fall slow.
    ps->drag = 1.5f;
    return ps;
}

}  // namespace

std::vector<ParticleSystem*> BuildParkCelebration(engine::Transform& parent) {
    // Each call makes another holder with its own seven systems, so a park area needs one call.
    GameObject* root = GameObject::Create(kCelebrationName, &parent);
    engine::Transform& t = root->transform();
    // The two shells differ in side, height and delay so that they burst one after the other, at
    // 0.25 and 0.55 seconds. The three streamer systems share one spot and differ only in colour,
    // which mixes their colours over the slot.
    return {
        SparkFountain("SparksL", t, -2.2f),
        SparkFountain("SparksR", t, 2.2f),
        Shell("ShellPink", t, {-2.0f, 4.5f, 0.5f}, 0.25f, Color(1.0f, 0.35f, 0.75f), Color(1.0f, 0.7f, 0.9f)),
        Shell("ShellCyan", t, {2.2f, 5.2f, -0.5f}, 0.55f, Color(0.3f, 0.85f, 1.0f), Color(0.75f, 1.0f, 1.0f)),
        Streamers("StreamersWarm", t, Color(1.0f, 0.25f, 0.25f), Color(1.0f, 0.85f, 0.15f)),
        Streamers("StreamersCool", t, Color(0.2f, 0.5f, 1.0f), Color(0.3f, 0.95f, 0.45f)),
        Streamers("StreamersBright", t, Color(0.95f, 0.35f, 0.95f), Color(1.0f, 1.0f, 1.0f)),
    };
}

}  // namespace StageEffects
