#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Random.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/GameObject.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
}  // namespace

ParticleSystem::~ParticleSystem() {
    if (m_registeredWith) m_registeredWith->Remove(this);
}

void ParticleSystem::OnEnable() {
    if (!m_registeredWith) {
        m_registeredWith = &RenderWorld::Get();
        m_registeredWith->Add(this);
    }
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    // A deactivated effect starts afresh when it comes back, as its playOnAwake says.
    m_playing = false;
    m_emitting = false;
    m_particles.clear();
    if (m_registeredWith) {
        m_registeredWith->Remove(this);
        m_registeredWith = nullptr;
    }
}

void ParticleSystem::Play() {
    if (m_playing) return;
    m_playing = true;
    m_emitting = true;
    m_time = 0.0f;
    m_emitDebt = 0.0f;
}

void ParticleSystem::Stop(bool clear) {
    m_playing = false;
    m_emitting = false;
    if (clear) m_particles.clear();
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Spawn() {
    if (static_cast<int>(m_particles.size()) >= maxParticles) return;
    RandomSource& rng = Random::Presentation();
    Particle p;
    // Direction inside the cone around +y: uniform over the spherical cap, so a wide spread is not bunched.
    float spread = Mathf::Clamp(spreadAngle, 0.0f, 180.0f) * Mathf::Deg2Rad;
    float cosMin = std::cos(spread);
    float cosTheta = Mathf::LerpUnclamped(1.0f, cosMin, rng.Value());
    float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    float phi = rng.Range(0.0f, 2.0f * Mathf::PI);
    Vector3 dir(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
    Vector3 offset(0.0f);
    if (shapeRadius > 0.0f) {
        // A point in the disc across the cone's base, uniform by area.
        float r = shapeRadius * std::sqrt(rng.Value());
        float a = rng.Range(0.0f, 2.0f * Mathf::PI);
        offset = Vector3(r * std::cos(a), 0.0f, r * std::sin(a));
    }
    float speed = rng.Range(startSpeedMin, std::max(startSpeedMin, startSpeedMax));
    p.lifetime = rng.Range(startLifetimeMin, std::max(startLifetimeMin, startLifetimeMax));
    p.startSize = rng.Range(startSizeMin, std::max(startSizeMin, startSizeMax));
    p.startColor = Lerp(startColorA, startColorB, rng.Value());
    if (simulationSpace == ParticleSpace::World) {
        const Transform& t = transform();
        p.position = t.TransformPoint(offset);
        p.velocity = t.TransformDirection(dir) * speed;
    } else {
        p.position = offset;
        p.velocity = dir * speed;
    }
    m_particles.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0.0f) dt = 0.0f;
    // Age and move what is already in the air first, so a particle born this step starts at its birth place.
    Vector3 gravity(0.0f, -kGravity * gravityModifier, 0.0f);
    if (simulationSpace == ParticleSpace::Local) gravity = transform().InverseTransformDirection(gravity);
    float keep = drag > 0.0f ? std::max(0.0f, 1.0f - drag * dt) : 1.0f;
    for (Particle& p : m_particles) {
        p.age += dt;
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
    }
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                      m_particles.end());

    if (m_emitting) {
        const float cycle = std::max(1e-3f, duration);
        float remaining = dt;
        // Walk the step cycle by cycle so bursts and the rate come out the same for any frame length.
        while (m_emitting && remaining > 0.0f) {
            float before = m_time;
            float slice = std::min(remaining, cycle - before);
            float after = before + slice;
            for (const ParticleBurst& b : bursts)
                if (b.time >= before && b.time < after) Emit(b.count);
            m_emitDebt += rateOverTime * slice;
            int whole = static_cast<int>(m_emitDebt);
            if (whole > 0) {
                Emit(whole);
                m_emitDebt -= static_cast<float>(whole);
            }
            m_time = after;
            remaining -= slice;
            if (m_time >= cycle - 1e-6f) {
                if (loop) {
                    m_time = 0.0f;
                } else {
                    m_time = cycle;
                    m_emitting = false;
                }
            }
        }
    }
    // A single cycle counts as playing until its last particle is gone.
    if (m_playing && !m_emitting && m_particles.empty()) m_playing = false;
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    return simulationSpace == ParticleSpace::World ? p.position : transform().TransformPoint(p.position);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    Color over = Lerp(colorOverLifeStart, colorOverLifeEnd, p.life01());
    return {p.startColor.r * over.r, p.startColor.g * over.g, p.startColor.b * over.b, p.startColor.a * over.a};
}

float ParticleSystem::SizeOf(const Particle& p) const {
    return p.startSize * Mathf::LerpUnclamped(sizeOverLifeStart, sizeOverLifeEnd, p.life01());
}

}  // namespace engine
