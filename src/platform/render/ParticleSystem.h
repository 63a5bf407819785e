// Particle effects (hoof dust, brake dust, confetti, celebration sparks): one emitter per component with a
// rate, bursts, lifetime, start speed inside a cone, gravity, and colour and size over each particle's life.
// Simulated once per frame after the per-frame updates from the engine's presentation random stream, so
// effects replay exactly and never disturb a race's random numbers; drawn as camera-facing soft discs.
#pragma once

#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class RenderWorld;

enum class ParticleSpace { Local, World };
enum class ParticleBlend { Alpha, Additive };

struct ParticleBurst {
    float time = 0.0f;  // seconds into each cycle, in [0, duration)
    int count = 10;
};

struct Particle {
    Vector3 position{0.0f};  // in the system's space (local: relative to its transform)
    Vector3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float startSize = 0.1f;
    Color startColor;
    float life01() const { return lifetime > 0.0f ? Mathf::Clamp01(age / lifetime) : 1.0f; }
};

class ParticleSystem : public Component {
public:
    ~ParticleSystem() override;

    // Emission.
    float duration = 1.0f;      // seconds of one cycle
    bool loop = true;
    bool playOnAwake = true;    // starts when the component becomes enabled
    float rateOverTime = 10.0f; // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    int maxParticles = 500;

    // Each particle at birth.
    float startLifetimeMin = 1.0f, startLifetimeMax = 1.0f;  // seconds
    float startSpeedMin = 1.0f, startSpeedMax = 1.0f;        // units per second along its direction
    float startSizeMin = 0.2f, startSizeMax = 0.2f;          // world units across
    Color startColorA = Color::White(), startColorB = Color::White();  // drawn between the two
    // Direction: the transform's +y tilted by up to `spreadAngle` degrees (0 a jet, 180 every way).
    float spreadAngle = 25.0f;
    // Particles are born within this radius of the origin.
    float shapeRadius = 0.0f;

    // Over life (t from 0 at birth to 1 at death): colour multiplies from `colorOverLifeStart` to
    // `colorOverLifeEnd` (alpha included), size from `sizeOverLifeStart` to `sizeOverLifeEnd` times start size.
    Color colorOverLifeStart = Color::White();
    Color colorOverLifeEnd = Color(1, 1, 1, 0);
    float sizeOverLifeStart = 1.0f;
    float sizeOverLifeEnd = 1.0f;

    // Forces.
    float gravityModifier = 0.0f;  // times (0, -9.81, 0)
    float drag = 0.0f;             // fraction of velocity lost per second

    ParticleSpace simulationSpace = ParticleSpace::World;
    ParticleBlend blend = ParticleBlend::Alpha;
    bool useUnscaledTime = false;

    // Starts emitting from the beginning of a cycle; no effect while already playing.
    void Play();
    // Stops emitting; particles in the air live out their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear() { m_particles.clear(); }
    // Emitting (a loop until stopped; a single cycle until its last particle has died).
    bool isPlaying() const { return m_playing; }
    bool isEmitting() const { return m_emitting; }
    // Playing or still showing particles.
    bool IsAlive() const { return m_playing || !m_particles.empty(); }
    // Births `count` particles now, playing or not.
    void Emit(int count);
    // Advances by `dt` seconds (the engine calls it once a frame).
    void Simulate(float dt);

    int particleCount() const { return static_cast<int>(m_particles.size()); }
    const std::vector<Particle>& particles() const { return m_particles; }
    // Seconds into the current cycle.
    float time() const { return m_time; }
    // Where a particle is drawn, its colour and size at its age.
    Vector3 WorldPosition(const Particle& p) const;
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    void Spawn();

    std::vector<Particle> m_particles;
    bool m_playing = false;
    bool m_emitting = false;
    float m_time = 0.0f;
    float m_emitDebt = 0.0f;  // fractional particles owed by the rate
    RenderWorld* m_registeredWith = nullptr;
};

}  // namespace engine
