// Particle systems simulated headless: counts over time for rates and bursts, play and stop, single cycles,
// spaces, forces, and the presentation random stream.
#include <gtest/gtest.h>

#include "platform/app/Random.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Vector3;

// Runs particle systems through engine frames without drawing anything and checks what they
// report: live counts, playing flags, positions, sizes and colours. Make builds a system emitting
// 20 particles per second that live 0.5 s, and each test then changes only the settings it
// studies. Tests that need exact control start it silent with Make(false) and add particles
// through Emit or Play. The fixture's Simulate advances the whole engine, while the system's own
// Simulate takes one step of exactly the given length.
class Particles : public testkit::EngineFixture {
protected:
    engine::ParticleSystem* Make(bool playOnAwake = true) {
        engine::GameObject* go = engine::GameObject::Create("Effect");
        // Set before the component wakes so the first frame already follows the settings.
        engine.world().BeginConstruction();
        auto* ps = go->AddComponent<engine::ParticleSystem>();
        ps->playOnAwake = playOnAwake;
        // Equal minimum and maximum take chance out of the lifetime, so expected counts can be
        // worked out by hand.
        ps->startLifetimeMin = ps->startLifetimeMax = 0.5f;
        ps->rateOverTime = 20.0f;
        engine.world().EndConstruction();
        return ps;
    }
};

TEST_F(Particles, CountsOverTimeFollowRateAndLifetime) {
    engine::ParticleSystem* ps = Make();
    // Table of (seconds since start, particles alive): 20 per second living 0.5 s settles at 10.
    struct Mark {
        double seconds;
        int alive;
    };
    const Mark marks[] = {{0.25, 5}, {0.5, 10}, {1.0, 10}, {3.0, 10}};
    double now = 0.0;
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.seconds);
        // Marks are absolute times, so only the difference is simulated: 0.25, 0.25, 0.5 and then
        // 2 s. The marks must stay in ascending order.
        Simulate(m.seconds - now);
        now = m.seconds;
        // One particle either way is allowed, since a birth or a death can fall on either side of
        // a frame boundary.
        EXPECT_NEAR(ps->particleCount(), m.alive, 1);
    }
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(Particles, BurstsFireOncePerCycle) {
    engine::ParticleSystem* ps = Make();
    ps->rateOverTime = 0.0f;
    ps->duration = 1.0f;
    // Living 10 s, no particle dies during the test, so the count is the running total of the
    // bursts.
    ps->startLifetimeMin = ps->startLifetimeMax = 10.0f;
    ps->bursts = {{0.0f, 5}, {0.5f, 3}};
    Simulate(0.25);
    EXPECT_EQ(ps->particleCount(), 5);
    Simulate(0.5);
    EXPECT_EQ(ps->particleCount(), 8);
    Simulate(0.5);  // past 1 s: the loop starts again with its first burst
    // At 1.25 s the total is 5 + 3 + 5. The second cycle's burst of 3 is due at 1.5 s and has not
    // fired yet.
    EXPECT_EQ(ps->particleCount(), 13);
}

TEST_F(Particles, AFrameLongerThanACycleStillFiresEveryBurst) {
    engine::ParticleSystem* ps = Make(false);
    ps->rateOverTime = 0.0f;
    ps->duration = 0.1f;
    ps->startLifetimeMin = ps->startLifetimeMax = 10.0f;
    ps->bursts = {{0.05f, 2}};
    ps->Play();
    // A single step has to fire the bursts due at 0.05, 0.15 and 0.25 s, two particles each. The
    // next is due at 0.35 s, just beyond the step.
    ps->Simulate(0.33f);  // three whole cycles and a bit
    EXPECT_EQ(ps->particleCount(), 6);
}

TEST_F(Particles, StopLetsParticlesLiveOutOrClearsThem) {
    engine::ParticleSystem* ps = Make();
    Simulate(0.5);
    int before = ps->particleCount();
    ASSERT_GT(before, 0);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    // Stop ends emission at once, but the system counts as alive until its last particle has died.
    EXPECT_TRUE(ps->IsAlive());
    Simulate(0.25);
    EXPECT_LT(ps->particleCount(), before);
    Simulate(0.5);
    // By now 0.75 s have passed since Stop, longer than the 0.5 s lifetime, so even the youngest
    // particle is gone.
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());

    ps->Play();
    Simulate(0.5);
    ps->Stop(true);
    // No frame runs between Stop(true) and this check, so the clearing has to happen inside the
    // call.
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Particles, ASingleCyclePlaysUntilItsLastParticleDies) {
    engine::ParticleSystem* ps = Make(false);
    ps->loop = false;
    ps->duration = 0.2f;
    ps->startLifetimeMin = ps->startLifetimeMax = 0.5f;
    ps->Play();
    Simulate(0.3);
    // The cycle ended at 0.2 s, but its particles live until about 0.7 s. In between the system no
    // longer emits yet still counts as playing.
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    int emitted = ps->particleCount();
    EXPECT_NEAR(emitted, 4, 1);  // 20 per second for 0.2 s
    Simulate(0.5);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    // Play again starts a new cycle.
    ps->Play();
    Simulate(0.1);
    EXPECT_GT(ps->particleCount(), 0);
}

TEST_F(Particles, PlayWhilePlayingChangesNothingAndNotPlayingEmitsNothing) {
    engine::ParticleSystem* idle = Make(false);
    Simulate(0.5);
    EXPECT_EQ(idle->particleCount(), 0);
    idle->Emit(3);  // by hand, while stopped
    EXPECT_EQ(idle->particleCount(), 3);

    engine::ParticleSystem* ps = Make();
    Simulate(0.3);
    float t = ps->time();
    ps->Play();
    // No frame runs between the two readings, so the times must match exactly; a Play that
    // restarted the cycle would set the clock back.
    EXPECT_EQ(ps->time(), t);
}

TEST_F(Particles, DeactivatingClearsAndReactivatingReplays) {
    engine::ParticleSystem* ps = Make();
    Simulate(0.3);
    ps->gameObject().SetActive(false);
    // Checked before another frame runs: deactivation itself drops the particles.
    EXPECT_EQ(ps->particleCount(), 0);
    Simulate(0.3);
    EXPECT_EQ(ps->particleCount(), 0);  // not simulated while inactive
    ps->gameObject().SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    Simulate(0.3);
    EXPECT_GT(ps->particleCount(), 0);
}

TEST_F(Particles, WorldSpaceStaysBehindLocalSpaceFollows) {
    engine::ParticleSystem* world = Make(false);
    engine::ParticleSystem* local = Make(false);
    local->simulationSpace = engine::ParticleSpace::Local;
    for (auto* ps : {world, local}) {
        ps->startSpeedMin = ps->startSpeedMax = 0.0f;
        ps->startLifetimeMin = ps->startLifetimeMax = 5.0f;
        ps->Emit(1);
        // Moved after the particle is born. With zero speed the particle has no motion of its own,
        // so any change in its world position comes from the transform.
        ps->transform().SetPosition({5, 0, 0});
    }
    // A world-space particle keeps its birthplace at x = 0, while the local one is carried along
    // to x = 5.
    EXPECT_NEAR(world->WorldPosition(world->particles()[0]).x, 0.0f, 1e-5f);
    EXPECT_NEAR(local->WorldPosition(local->particles()[0]).x, 5.0f, 1e-5f);
}

TEST_F(Particles, GravityAndSpreadShapeTheFlight) {
    engine::ParticleSystem* ps = Make(false);
    ps->startSpeedMin = ps->startSpeedMax = 2.0f;
    ps->spreadAngle = 0.0f;  // straight up
    ps->gravityModifier = 1.0f;
    ps->startLifetimeMin = ps->startLifetimeMax = 5.0f;
    ps->Emit(1);
    ps->Simulate(0.1f);
    const engine::Particle& p = ps->particles()[0];
    // Gravity takes 9.81 * 0.1 = 0.981 off the upward speed in one step, leaving 1.019.
    EXPECT_NEAR(p.velocity.y, 2.0f - 0.981f, 1e-4f);
    EXPECT_NEAR(p.position.x, 0.0f, 1e-5f);

    engine::ParticleSystem* cone = Make(false);
    cone->spreadAngle = 30.0f;
    cone->Emit(200);
    for (const engine::Particle& q : cone->particles()) {
        // The angle from straight up is the arc cosine of the unit velocity's y. It is read right
        // after Emit, before a step could bend the flight, and shows that spreadAngle is measured
        // from the axis, not across the whole cone.
        float angle = std::acos(engine::Normalized(q.velocity).y) * engine::Mathf::Rad2Deg;
        ASSERT_LE(angle, 30.0f + 1e-3f);
    }
}

TEST_F(Particles, ColourAndSizeChangeOverLife) {
    engine::ParticleSystem* ps = Make(false);
    ps->startSizeMin = ps->startSizeMax = 2.0f;
    ps->sizeOverLifeStart = 1.0f;
    ps->sizeOverLifeEnd = 0.0f;
    ps->colorOverLifeStart = engine::Color(1, 1, 1, 1);
    ps->colorOverLifeEnd = engine::Color(1, 0, 0, 0);
    ps->startLifetimeMin = ps->startLifetimeMax = 1.0f;
    ps->Emit(1);
    ps->Simulate(0.5f);
    const engine::Particle& p = ps->particles()[0];
    // Halfway through a 1 s life the size factor has fallen from 1 to 0.5, and it multiplies the
    // start size: 2 * 0.5 = 1.
    EXPECT_NEAR(ps->SizeOf(p), 1.0f, 1e-5f);
    EXPECT_NEAR(ps->ColorOf(p).g, 0.5f, 1e-5f);
    EXPECT_NEAR(ps->ColorOf(p).a, 0.5f, 1e-5f);
}

TEST_F(Particles, UseThePresentationStreamAndReplayExactly) {
    // Builds a fresh engine for the seed, plays an effect for 30 frames, then takes the next
    // number from the game's own stream. Varied speeds and a wide spread let the seed show in the
    // returned position.
    auto run = [](uint64_t seed, uint32_t* gameDraw) {
        engine::EngineConfig c;
        c.seed = seed;
        engine::Engine e(c);
        e.scenes().SetBuildList({engine::SceneDefinition{"fx", {}, {}}});
        e.scenes().LoadSceneNow(0);
        auto* ps = engine::GameObject::Create("fx")->AddComponent<engine::ParticleSystem>();
        ps->startSpeedMin = 0.5f;
        ps->startSpeedMax = 3.0f;
        ps->spreadAngle = 90.0f;
        e.RunHeadlessFrames(30);
        *gameDraw = e.random().NextU32();
        return ps->particles().front().position;
    };
    uint32_t drawA = 0, drawB = 0, drawC = 0;
    Vector3 a = run(7, &drawA), b = run(7, &drawB), c = run(8, &drawC);
    // Compared without a tolerance: the same seed must replay to the same bits.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The race's random numbers are untouched by the effect.
    engine::RandomSource untouched(7);
    // The first draw of a new source with seed 7 equals the draw made after 30 frames of effects,
    // so the particles consumed nothing from the game stream.
    EXPECT_EQ(drawA, untouched.NextU32());
}

}  // namespace
