// The racers' effects: the ground kind of each stage, hoof dust and the player's footfall buzz, the stage's
// dust swapped in by the scene config, brake dust, the win confetti, the park area's celebration and the
// upgrade sparkles.
#include <algorithm>
#include <cmath>
#include <set>

#include "RacerTestKit.h"
#include "platform/anim/Animator.h"
#include "platform/render/ParticleSystem.h"
#include "platform/resources/Resources.h"
#include "racer/AvatarSceneConfig.h"
#include "racer/RacerEffects.h"
#include "stage/StageEffects.h"
#include "stage/StageParkArea.h"

namespace {

using namespace racertest;
using engine::HapticKind;
using engine::ParticleSystem;
using engine::Vector3;

// ---- Ground kind -------------------------------------------------------------------------------------------

struct GroundCase {
    const char* name;
    StageType type;
    bool useGrass;
    // Expected ground kind, from 0 to 2. It is also the position in the config's dust arrays, so a
    // stage of kind 2 needs at least three entries in each.
    int32_t index;
};

// GetIndex is static and reads only the record, so these cases need no fixture, stage or racer.
class GroundKind : public ::testing::TestWithParam<GroundCase> {};

// Only the type and the grass flag are set and the rest of the record keeps its defaults. StageA
// gives 0 without grass and 1 with it, while StageB gives 1 either way.
TEST_P(GroundKind, FollowsTheStageTypeAndItsGrass) {
    StageItemConfigData record;
    record.stageType = GetParam().type;
    record.useGrass = GetParam().useGrass;
    EXPECT_EQ(AvatarSceneConfig::GetIndex(record), GetParam().index);
}

// StageB, StageC and StageD run with the flag both off and on, to show that grass decides the kind
// for StageA alone. StageE and Derby are run with the flag off.
INSTANTIATE_TEST_SUITE_P(Stages, GroundKind,
                         ::testing::Values(GroundCase{"StageA_Dirt", StageType::StageA, false, 0},
                                           GroundCase{"StageA_Grass", StageType::StageA, true, 1},
                                           GroundCase{"StageB", StageType::StageB, false, 1},
                                           GroundCase{"StageB_GrassFlagChangesNothing", StageType::StageB, true, 1},
                                           GroundCase{"StageC", StageType::StageC, false, 0},
                                           GroundCase{"StageC_GrassFlagChangesNothing", StageType::StageC, true, 0},
                                           GroundCase{"StageD", StageType::StageD, false, 2},
                                           GroundCase{"StageD_GrassFlagChangesNothing", StageType::StageD, true, 2},
                                           GroundCase{"StageE", StageType::StageE, false, 0},
                                           GroundCase{"Derby", StageType::Derby, false, 0}),
                         [](const ::testing::TestParamInfo<GroundCase>& info) { return std::string(info.param.name); });

// ---- Shared set-up ------------------------------------------------------------------------------------------

// A dust template that leaves one long-lived particle per play, so a hoof's particle count is the number of
// times its dust was played.
constexpr const char* kCountingDust = "test/CountingDust";

// Fixture for all effect tests. The counting dust is for tests that ask how often dust plays, and
// the `shipped` config is for tests that look at the real templates.
class EffectsTest : public RaceFixture {
protected:
    // googletest builds a fresh fixture object for each test, so the counting template is
    // registered before any test body can ask for it by path.
    EffectsTest() {
        engine.resources().RegisterPrefab(kCountingDust, [](engine::Transform* parent) {
            engine::GameObject* go = engine::GameObject::Create("CountingDust", parent);
            auto* ps = go->AddComponent<ParticleSystem>();
            // Playing on awake would put one particle in the air before the first footfall, and
            // each count would be one too high.
            ps->playOnAwake = false;
            ps->loop = false;
            ps->duration = 0.1f;
            ps->rateOverTime = 0.0f;
            // With the steady rate at zero and no looping, this single particle at time 0 is all
            // that one play emits, so three plays leave three particles.
            ps->bursts = {engine::ParticleBurst{0.0f, 1}};
            // A lifetime of 1000 seconds outlasts everything simulated here. If particles expired,
            // the count would fall and no longer equal the number of plays.
            ps->startLifetimeMin = ps->startLifetimeMax = 1000.0f;
            return go;
        });
        shipped = AvatarSceneConfig::Create();
    }

    // A config whose hoof dust counts its plays on every ground.
    AvatarSceneConfig* CountingConfig() {
        auto* c = engine::GameObject::Create("CountingConfig")->AddComponent<AvatarSceneConfig>();
        // Ground kinds run from 0 to 2, so three equal entries make the count work whatever ground
        // the stage has.
        c->legEffectArray = {kCountingDust, kCountingDust, kCountingDust};
        // The brakes keep real templates, because a missing one is logged as an error when the
        // config is applied.
        c->brakeEffectArray = RacerEffects::BrakeDustPaths();
        return c;
    }

    // A racer whose hooves the test moves by hand: its animators are off, all hooves start in the air, the
    // race is started and then the speed model frozen, so speed, jump and brake are whatever the test sets.
    AvatarScript* FootfallRacer(const char* path) {
        StraightStage();
        AvatarScript* a = Spawn(path);
        // The swap replaces the systems in horseLegEffect, so it has to come before anything is
        // counted. Dust() would otherwise read the racer's own dust, whose particles expire.
        a->SetSceneConfig(CountingConfig(), stage);
        // A running animator would pose the legs again each frame and undo what SetHoof wrote.
        for (auto* anim : a->gameObject().GetComponentsInChildren<engine::Animator>(true)) anim->SetEnabled(false);
        // 0.5 is well above the ground line, so no hoof counts as down when the race starts and
        // every later count begins at zero.
        for (size_t i = 0; i < a->horseLegTras.size(); ++i) SetHoof(*a, i, 0.5f);
        StartRace();
        // The flag is cleared only after the start, so the hoof sequences are already running.
        // They go on checking footfalls while the speed stays as written.
        RaceState::Get().isStart = false;
        a->MoveControl()->_speed_f = 10.0f;
        // One frame with all hooves up, so that the test's first lowering is seen as a change from
        // lifted to down.
        Step();
        return a;
    }

    // Puts hoof `i` at `height` above the racer's base, where it stands along and across the body.
    static void SetHoof(AvatarScript& a, size_t i, float height) {
        // The height is replaced in the racer's own frame and then turned back into a world
        // position, which works for a racer standing anywhere and facing any way. A hoof at local
        // (0.3, 0.5, 0.7) set to height 0 ends at local (0.3, 0, 0.7).
        engine::Transform& hoof = a.horseLegTras[i]->transform();
        Vector3 local = a.transform().InverseTransformPoint(hoof.position());
        local.y = height;
        hoof.SetPosition(a.transform().TransformPoint(local));
    }

    // Equals the number of plays only while the racer wears the counting dust, as FootfallRacer
    // arranges. Index i means the same leg here as in horseLegTras.
    static int Dust(const AvatarScript& a, size_t i) { return a.horseLegEffect[i]->particleCount(); }
    // Counts since the test began and is not split by racer, so a buzz set off by a rival would
    // show here too.
    int Buzzes() const { return haptics->Count(HapticKind::DefaultVibration); }

    AvatarSceneConfig* shipped = nullptr;
};

// ---- Hoof dust ----------------------------------------------------------------------------------------------

struct FootfallCase {
    const char* name;
    const char* racer;
    float speed;
    bool jumping;
    bool braking;
    bool canVib;
    // Expected plays of hoof 0 after ten frames on the ground. The other hooves must stay at 0 in
    // each case.
    int dust;
    int buzz;
};

// WithParamInterface adds only the parameter. TestWithParam would bring a second ::testing::Test
// base beside the one from EffectsTest.
class Footfall : public EffectsTest, public ::testing::WithParamInterface<FootfallCase> {};

TEST_P(Footfall, AHoofOnTheGround) {
    const FootfallCase& c = GetParam();
    RaceState::Get().canVib = c.canVib;
    AvatarScript* a = FootfallRacer(c.racer);
    AvatarMoveBase& m = *a->MoveControl();
    // FootfallRacer leaves the speed at 10, so the case's own speed, jump and brake must be
    // written after it returns and before the hoof comes down.
    m._speed_f = c.speed;
    m.m_InJump = c.jumping;
    m.m_InBreaking = c.braking;
    SetHoof(*a, 0, 0.0f);
    // The hoof stays down for ten frames, yet the table expects at most 1. Dust belongs to the
    // landing, not to each frame of contact.
    Step(10);
    EXPECT_EQ(Dust(*a, 0), c.dust);
    for (size_t i = 1; i < a->horseLegEffect.size(); ++i) EXPECT_EQ(Dust(*a, i), 0) << "hoof " << i << " is in the air";
    EXPECT_EQ(Buzzes(), c.buzz);
}

// Dust needs speed and neither a jump nor a brake. A buzz needs all of that, the player and
// vibration switched on, so the galloping rival gives dust 1 and buzz 0.
INSTANTIATE_TEST_SUITE_P(
    Racers, Footfall,
    ::testing::Values(FootfallCase{"PlayerGalloping", "avatar_old/player", 10.0f, false, false, true, 1, 1},
                      FootfallCase{"PlayerWithVibrationOff", "avatar_old/player", 10.0f, false, false, false, 1, 0},
                      FootfallCase{"RivalGalloping", "avatar_old/bot", 10.0f, false, false, true, 1, 0},
                      FootfallCase{"RivalWithVibrationOff", "avatar_old/bot", 10.0f, false, false, false, 1, 0},
                      FootfallCase{"PlayerStandingStill", "avatar_old/player", 0.0f, false, false, true, 0, 0},
                      FootfallCase{"PlayerJumping", "avatar_old/player", 10.0f, true, false, true, 0, 0},
                      FootfallCase{"PlayerBraking", "avatar_old/player", 10.0f, false, true, true, 0, 0},
                      FootfallCase{"RivalBraking", "avatar_old/bot", 10.0f, false, true, true, 0, 0}),
    [](const ::testing::TestParamInfo<FootfallCase>& info) { return std::string(info.param.name); });

TEST_F(EffectsTest, EachFootfallRaisesDustOnce) {
    AvatarScript* a = FootfallRacer("avatar_old/player");
    // 0.05 instead of 0, since a hoof need not touch the base height exactly to count as down.
    SetHoof(*a, 2, 0.05f);
    Step(8);
    EXPECT_EQ(Dust(*a, 2), 1) << "a hoof held down raises dust once";
    // The boundary itself still counts as down. A new footfall needs the hoof strictly above this
    // height first, which keeps one hovering at the line from raising dust again and again.
    SetHoof(*a, 2, AvatarScript::kHoofGroundHeight);
    Step(4);
    EXPECT_EQ(Dust(*a, 2), 1) << "a hoof at the ground line has not lifted";
    // The hoof must be seen in the air for a frame before it comes down again. Raised and lowered
    // without a step between, it would look as if it had never moved.
    SetHoof(*a, 2, 0.4f);
    Step(2);
    SetHoof(*a, 2, 0.0f);
    Step(3);
    EXPECT_EQ(Dust(*a, 2), 2) << "lifted and lowered, it raises dust again";
    EXPECT_EQ(Buzzes(), 2) << "the player feels each footfall";
    // A gallop: every hoof in turn, ten strides.
    SetHoof(*a, 2, 0.35f);
    // Hoof 2 was left on the ground above. These frames let its lift be noticed, otherwise its
    // landing in the first stride would not count.
    Step(2);
    for (int stride = 0; stride < 10; ++stride) {
        for (size_t i = 0; i < 4; ++i) {
            SetHoof(*a, i, 0.0f);
            Step(2);
            // The lift is noticed during the steps given to the next hoof, well before this hoof's
            // turn in the next stride.
            SetHoof(*a, i, 0.35f);
        }
        Step();
    }
    EXPECT_EQ(Dust(*a, 0), 10);
    EXPECT_EQ(Dust(*a, 1), 10);
    // Two footfalls from the first half of the test plus ten strides.
    EXPECT_EQ(Dust(*a, 2), 12);
    EXPECT_EQ(Dust(*a, 3), 10);
    // One buzz for each footfall over the whole test: 10 + 10 + 12 + 10.
    EXPECT_EQ(Buzzes(), 42);
}

// A landing at speed 0 is held over, not used up. If the hoof were marked as landed at once,
// moving off would raise no dust until the next lift.
TEST_F(EffectsTest, AHoofDownWhileStandingRaisesDustOnceTheHorseMoves) {
    AvatarScript* a = FootfallRacer("avatar_old/player");
    AvatarMoveBase& m = *a->MoveControl();
    m._speed_f = 0.0f;
    SetHoof(*a, 1, 0.0f);
    Step(5);
    EXPECT_EQ(Dust(*a, 1), 0);
    m._speed_f = 3.0f;
    Step(2);
    EXPECT_EQ(Dust(*a, 1), 1) << "the check runs every frame while the hoof waits on the ground";
}

TEST_F(EffectsTest, AHiddenHoofEndsItsDust) {
    AvatarScript* a = FootfallRacer("avatar_old/player");
    a->horseLegTras[3]->SetActive(false);
    // The hoof's sequence has to run while the hoof is inactive to notice it and end. Hidden and
    // shown again within one frame, it would go unnoticed.
    Step(2);
    a->horseLegTras[3]->SetActive(true);
    SetHoof(*a, 3, 0.0f);
    // Hoof 0 is the control: it shows that the racer still raises dust, so the zero for hoof 3
    // comes from its ended sequence alone.
    SetHoof(*a, 0, 0.0f);
    Step(5);
    EXPECT_EQ(Dust(*a, 3), 0) << "the hoof's sequence ended while it was hidden";
    EXPECT_EQ(Dust(*a, 0), 1) << "the other hooves go on";
}

TEST_F(EffectsTest, StartingTwiceDoesNotDoubleTheDust) {
    AvatarScript* a = FootfallRacer("avatar_old/player");
    // FootfallRacer has already started the race, so this is the second start. Two sequences
    // watching one hoof would give 2 for both the dust and the buzz.
    a->PlayStart();
    SetHoof(*a, 0, 0.0f);
    Step(3);
    EXPECT_EQ(Dust(*a, 0), 1);
    EXPECT_EQ(Buzzes(), 1);
}

// ---- Stage effects ------------------------------------------------------------------------------------------

struct Pose {
    // The old dust's place, copied by value before the swap, because the old objects are destroyed
    // and can't be asked afterwards.
    engine::Transform* parent;
    Vector3 position;
    engine::Quaternion rotation;
};

TEST_F(EffectsTest, SceneConfigSwapsTheDustForTheStageGround) {
    StageItemConfigData record = Record(kStraight, 0.02f, 0.3f);
    // StageD is ground kind 2, the sand entries. The plain straight stage has dirt, so the two
    // can't be mixed up here.
    record.stageType = StageType::StageD;
    MakeStage(record, 23);
    AvatarScript* a = Spawn("avatar_old/player");
    AvatarMoveBase& m = *a->MoveControl();
    // Hooves turned every which way, so a copy that ignored the old pose would show.
    for (size_t i = 0; i < a->horseLegEffect.size(); ++i)
        a->horseLegEffect[i]->transform().SetLocalRotation(engine::QuaternionEuler({10.0f * i, 25.0f * i, 0}));
    std::vector<Pose> before;
    // These references are copied before the swap overwrites the racer's own. They turn false once
    // the objects are destroyed, which is how the end of the old dust is seen.
    std::vector<engine::Ref<ParticleSystem>> old = a->horseLegEffect;
    for (auto& fx : old) before.push_back({fx->transform().parent(), fx->transform().position(), fx->transform().rotation()});
    engine::Ref<ParticleSystem> oldBrake = m.breakingEffect;
    engine::Transform* brakeParent = oldBrake->transform().parent();

    a->SetSceneConfig(shipped, stage);
    EXPECT_EQ(a->WinRecord.id, "23");
    ASSERT_EQ(a->horseLegEffect.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        ParticleSystem* fx = a->horseLegEffect[i].get();
        ASSERT_TRUE(fx);
        // Destruction waits for the end of the frame, so the old system still exists here and a
        // new one can't have been given the same address.
        EXPECT_NE(fx, old[i].get());
        EXPECT_EQ(fx->gameObject().prefabPath(), RacerEffects::kHoofDustSand);
        EXPECT_EQ(fx->transform().parent(), before[i].parent) << "the copy hangs where the old dust did, in the same order";
        EXPECT_LT(glm::length(fx->transform().position() - before[i].position), 1e-4f);
        // A quaternion and its negative are the same rotation, hence the absolute value. 0.9999
        // allows about 1.6 degrees of difference. For hoof 1, turned by 10 and 25 degrees, a copy
        // left at its parent's rotation would give about 0.97.
        EXPECT_GT(std::fabs(glm::dot(fx->transform().rotation(), before[i].rotation)), 0.9999f);
    }
    ASSERT_TRUE(m.breakingEffect);
    EXPECT_NE(m.breakingEffect.get(), oldBrake.get());
    EXPECT_EQ(m.breakingEffect->gameObject().prefabPath(), RacerEffects::kBrakeDustSand);
    EXPECT_EQ(m.breakingEffect->transform().parent(), brakeParent);
    // Unlike hoof dust, brake dust doesn't take over the old pose. It keeps its template's local
    // placement, raised a little and behind the parent.
    Vector3 placed = m.breakingEffect->transform().localPosition();
    EXPECT_FLOAT_EQ(placed.y, RacerEffects::kBrakeDustHeight) << "the template's own placement under the parent";
    EXPECT_FLOAT_EQ(placed.z, -RacerEffects::kBrakeDustBehind);
    Step();
    for (auto& fx : old) EXPECT_FALSE(fx) << "the old dust is gone";
    EXPECT_FALSE(oldBrake);
    EXPECT_EQ(a->horseLegTras.size(), 4u);
    for (auto& hoof : a->horseLegTras) EXPECT_TRUE(hoof) << "the hoof points stay";
}

TEST_F(EffectsTest, WithoutAConfigOnlyTheRecordIdIsSet) {
    StraightStage(PlayModeType::Normal, 7);
    AvatarScript* a = Spawn("avatar_old/bot");
    std::vector<engine::Ref<ParticleSystem>> old = a->horseLegEffect;
    engine::Ref<ParticleSystem> oldBrake = a->MoveControl()->breakingEffect;
    // The overload without a config sets only the record's id, from the stage.
    a->SetSceneConfig(stage);
    EXPECT_EQ(a->WinRecord.id, "7");
    // Gives a delayed destroy its chance to act before the dust is compared.
    Step();
    for (size_t i = 0; i < old.size(); ++i) EXPECT_EQ(a->horseLegEffect[i].get(), old[i].get());
    EXPECT_EQ(a->MoveControl()->breakingEffect.get(), oldBrake.get());
}

TEST_F(EffectsTest, ABrokenConfigKeepsTheRacersOwnDust) {
    StageItemConfigData record = Record(kStraight, 0.02f, 0.3f);
    // Kind 2 lies past the end of both short arrays, which hold two hoof entries and one brake
    // entry.
    record.stageType = StageType::StageD;  // ground kind 2
    MakeStage(record, 4);
    struct Case {
        const char* name;
        std::vector<std::string> legs, brakes;
        // Part of the error message expected in the log. It tells the two reasons for keeping the
        // old dust apart.
        const char* logged;
    };
    const Case cases[] = {
        {"short arrays", {RacerEffects::kHoofDustDirt, RacerEffects::kHoofDustGrass}, {RacerEffects::kBrakeDustDirt}, "no dust effects"},
        {"missing templates", {"effect/None", "effect/None", "effect/None"}, {"effect/None", "effect/None", "effect/None"},
         "missing template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that each case is judged by the errors of its own swap and not by those of
        // the case before.
        log.records.clear();
        AvatarScript* a = Spawn("avatar_old/player");
        auto* config = engine::GameObject::Create("Config")->AddComponent<AvatarSceneConfig>();
        config->legEffectArray = c.legs;
        config->brakeEffectArray = c.brakes;
        std::vector<engine::Ref<ParticleSystem>> old = a->horseLegEffect;
        engine::Ref<ParticleSystem> oldBrake = a->MoveControl()->breakingEffect;
        a->SetSceneConfig(config, stage);
        // Had the old dust been destroyed before its replacement was found, it would be gone after
        // this frame.
        Step();
        // The record's id doesn't depend on the dust and is set even when the swap fails.
        EXPECT_EQ(a->WinRecord.id, "4");
        for (size_t i = 0; i < old.size(); ++i) {
            EXPECT_TRUE(old[i]);
            EXPECT_EQ(a->horseLegEffect[i].get(), old[i].get());
        }
        EXPECT_TRUE(oldBrake);
        EXPECT_EQ(a->MoveControl()->breakingEffect.get(), oldBrake.get());
        EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, c.logged));
    }
}

TEST_F(EffectsTest, TheShippedConfigHasDustForEveryGround) {
    ASSERT_GE(shipped->legEffectArray.size(), static_cast<size_t>(AvatarSceneConfig::kMinEntries));
    ASSERT_GE(shipped->brakeEffectArray.size(), static_cast<size_t>(AvatarSceneConfig::kMinEntries));
    // Holds hoof and brake paths together and drops repeats. Its size equals the sum of both
    // arrays only if no path is used twice, not even once as hoof dust and once as brake dust.
    std::set<std::string> distinct;
    for (const auto* paths : {&shipped->legEffectArray, &shipped->brakeEffectArray}) {
        for (const std::string& path : *paths) {
            SCOPED_TRACE(path);
            distinct.insert(path);
            engine::GameObject* go = engine.resources().Instantiate(path);
            ASSERT_TRUE(go);
            auto* ps = go->GetComponent<ParticleSystem>();
            ASSERT_TRUE(ps);
            EXPECT_FALSE(ps->playOnAwake) << "dust waits for its footfall or its brake";
            EXPECT_FALSE(ps->isPlaying());
        }
    }
    EXPECT_EQ(distinct.size(), shipped->legEffectArray.size() + shipped->brakeEffectArray.size()) << "every ground has its own look";
}

// Dust in the air, in the racer's frame: how far behind its body and how big.
TEST_F(EffectsTest, EveryHoofDustIsAPuffAtTheHoof) {
    StraightStage();
    for (const std::string& path : RacerEffects::HoofDustPaths()) {
        SCOPED_TRACE(path);
        engine::GameObject* go = engine.resources().Instantiate(path);
        // Placed away from the origin to tell world from local positions. Particles left around
        // the origin would be about 5.8 away and fail the limit of 1.5.
        go->transform().SetPosition({3, 0, 5});
        auto* ps = go->GetComponent<ParticleSystem>();
        // The templates don't play by themselves, so dust starts only through Replay, as at a
        // footfall.
        RacerEffects::Replay(*ps);
        Step(6);
        int total = 0;
        // The search includes the root's own system, so a puff made of several layers is counted
        // as a whole.
        for (ParticleSystem* s : go->GetComponentsInChildren<ParticleSystem>()) {
            for (const engine::Particle& p : s->particles()) {
                ++total;
                Vector3 at = s->WorldPosition(p);
                EXPECT_LT(glm::length(Vector3(at.x - 3, 0, at.z - 5)), 1.5f) << "dust stays around the hoof";
                EXPECT_GT(at.y, -0.2f);
            }
        }
        EXPECT_GE(total, 3);
        // The largest size a particle can reach, at the end of its life. A start size of 0.5 that
        // grows twofold ends at 1.0, just within the limit.
        float grown = ps->startSizeMax * ps->sizeOverLifeEnd;
        EXPECT_GE(ps->startSizeMin, 0.2f);
        EXPECT_LE(grown, 1.1f) << "a puff reads at race distance without hiding the horse";
        // The next footfall comes while this puff is still in the air; it must puff again.
        int before = ps->particleCount();
        RacerEffects::Replay(*ps);
        Step();
        // The count has to rise, so Replay must add to the particles still in the air. Clearing
        // them first would cut the previous puff short and leave the count about where it was.
        EXPECT_GT(ps->particleCount(), before);
    }
}

TEST_F(EffectsTest, BrakeDustTrailsWhileBrakingUntilTheFinish) {
    StraightStage();
    AvatarScript* a = Spawn("avatar_old/player");
    a->SetSceneConfig(shipped, stage);
    AvatarMoveBase& m = *a->MoveControl();
    ParticleSystem* brake = m.breakingEffect.get();
    ASSERT_TRUE(brake);
    EXPECT_EQ(brake->gameObject().prefabPath(), RacerEffects::kBrakeDustDirt);
    StartRace();
    Press();
    // Stops 6 units short of the brake line with the hold still on, so the racer is surely
    // galloping when the dust is checked.
    ASSERT_TRUE(RunUntil([&] { return m.m_MoveDistance > stage->BreakLineDistance() - 6.0f; }, 15.0));
    EXPECT_FALSE(brake->isEmitting()) << "no brake dust at a gallop";
    Release();
    ASSERT_TRUE(RunUntil([&] { return m.InBreaking(); }, 5.0));
    // Twenty frames, a third of a second, give the trail time to build up and fall behind.
    Step(20);
    EXPECT_TRUE(brake->isEmitting());
    EXPECT_GT(brake->particleCount(), 5);
    // The trail is left behind the sliding horse.
    Vector3 back = -a->transform().forward();
    float behind = 0.0f;
    // Each term is a particle's distance behind the racer, negative if it is ahead. Only the mean
    // is judged, so a few particles beside the horse do no harm.
    for (const engine::Particle& p : brake->particles()) behind += glm::dot(brake->WorldPosition(p) - a->transform().position(), back);
    EXPECT_GT(behind / static_cast<float>(brake->particleCount()), 0.5f);
    ASSERT_TRUE(RunUntil([&] { return a->IsFinish(); }, 10.0));
    EXPECT_FALSE(brake->isEmitting()) << "standing still, the dust settles";
}

// ---- Win and haptics ----------------------------------------------------------------------------------------

TEST_F(EffectsTest, ConfettiShowsOnThePlayersWinOnly) {
    StraightStage();
    AvatarScript* player = Spawn("avatar_old/player", -2.0f);
    AvatarScript* rival = Spawn("avatar_old/bot", 2.0f);
    struct Case {
        const char* name;
        AvatarScript* racer;
        bool win;
        bool confetti;
    };
    // The player's win comes last on purpose. Its confetti stays in the air, which would spoil the
    // cases that expect none, and the checks after the loop go on with it.
    const Case cases[] = {{"rival wins", rival, true, false}, {"player loses", player, false, false}, {"player wins", player, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.win ? c.racer->Win() : c.racer->Lose();
        Step();
        // Both racers are looked at after each result, so confetti shown on the wrong one is
        // caught too.
        for (AvatarScript* a : {player, rival}) {
            bool shows = c.confetti && a == player;
            EXPECT_EQ(a->confetti->isPlaying(), shows);
            EXPECT_EQ(a->confetti->particleCount() > 0, shows);
        }
    }
    // Bright bits in several colours burst up over the rider and come down again.
    ParticleSystem& confetti = *player->confetti;
    std::vector<ParticleSystem*> systems = confetti.gameObject().GetComponentsInChildren<ParticleSystem>();
    EXPECT_GE(systems.size(), 4u);
    std::set<int> hues;
    float riderTop = player->transform().position().y + 2.0f;
    float highest = -1e9f;
    Simulate(0.5);
    for (ParticleSystem* s : systems) {
        EXPECT_GT(s->particleCount(), 0);
        for (const engine::Particle& p : s->particles()) {
            float h, sat, v;
            engine::ColorToHSV(s->ColorOf(p), h, sat, v);
            EXPECT_GT(sat, 0.3f);
            EXPECT_GT(v, 0.6f);
            // Splits the hue circle into six equal parts: a hue of 0.10 falls in part 0 and one of
            // 0.55 in part 3. At least four parts must turn up.
            hues.insert(static_cast<int>(h * 6.0f));
            highest = std::max(highest, s->WorldPosition(p).y);
        }
    }
    EXPECT_GE(hues.size(), 4u) << "many colours";
    EXPECT_GT(highest, riderTop + 1.0f) << "thrown up over the rider";
    auto meanHeight = [&] {
        float sum = 0.0f;
        int n = 0;
        for (ParticleSystem* s : systems)
            for (const engine::Particle& p : s->particles()) sum += s->WorldPosition(p).y, ++n;
        // With no particles left the mean is taken as 0, which avoids a division by zero.
        return n ? sum / static_cast<float>(n) : 0.0f;
    };
    Simulate(0.5);
    // Taken about a second after the burst, when the bits have had time to rise. The second
    // reading comes 0.8 seconds later.
    float early = meanHeight();
    Simulate(0.8);
    EXPECT_LT(meanHeight(), early - 0.3f) << "and falling";
    // A second win shows it again rather than being swallowed by the first.
    Simulate(3.0);
    // The first show has to be empty here, or its leftovers could pass for the second one.
    EXPECT_EQ(confetti.particleCount(), 0);
    player->Win();
    Step();
    EXPECT_GT(confetti.particleCount(), 0);
}

TEST_F(EffectsTest, ThePlayersWinIsHeardAFewTenthsOfASecondAfterTheConfetti) {
    StraightStage();
    AvatarScript* player = Spawn("avatar_old/player", -2.0f);
    AvatarScript* rival = Spawn("avatar_old/bot", 2.0f);
    rival->Win();
    player->Win();
    // Silent at 0.25 seconds and playing at 0.35, so the delay must end between the two.
    Simulate(0.25);
    EXPECT_FALSE(player->m_AudioWin->isPlaying()) << "not with the confetti";
    Simulate(0.1);
    EXPECT_TRUE(player->m_AudioWin->isPlaying());
    EXPECT_FALSE(rival->m_AudioWin->isPlaying()) << "a rival's win is not the player's fanfare";
}

TEST_F(EffectsTest, ThePlayersHorseFirstWhinniesThreeToSixSecondsInAndNeverAfterTapToPlay) {
    StraightStage();
    AvatarScript* player = Spawn("avatar_old/player", -2.0f);
    AvatarScript* rival = Spawn("avatar_old/bot", 2.0f);
    player->SetNeighEnable(true);
    rival->SetNeighEnable(true);
    EXPECT_TRUE(player->neighRunning());
    EXPECT_FALSE(rival->neighRunning()) << "only the player's horse calls";
    // Negative means no call heard yet. If none ever comes, the value stays below 3 and the check
    // on the earliest call fails.
    double first = -1.0;
    std::set<const engine::AudioClip*> clips;
    // Thirty seconds of frames, enough for several calls. Counting from 1 makes frame / 60 the
    // time that has passed after the step.
    for (int frame = 1; frame <= 60 * 30; ++frame) {
        Step();
        if (player->m_AudioNeigh->isPlaying()) {
            if (first < 0.0) first = frame / 60.0;
            clips.insert(player->m_AudioNeigh->clip.get());
        }
    }
    EXPECT_GE(first, 3.0) << "not at once";
    // A little over six seconds, since a call is only noticed at the end of a frame.
    EXPECT_LE(first, 6.1);
    EXPECT_GE(clips.size(), 2u) << "the calls are drawn from several clips";
    for (const engine::AudioClip* clip : clips) {
        bool known = false;
        for (const auto& n : player->m_NeighArray) known |= n.get() == clip;
        EXPECT_TRUE(known);
    }

    player->StopNeigh();
    EXPECT_FALSE(player->neighRunning());
    EXPECT_FALSE(player->m_AudioNeigh->isPlaying());
    bool heard = false;
    // Ten seconds is longer than the six that a first call may take, so a sequence still alive
    // would have been heard.
    for (int frame = 0; frame < 60 * 10; ++frame, Step()) heard |= player->m_AudioNeigh->isPlaying();
    EXPECT_FALSE(heard) << "neighing stops for good at tap-to-play";
}

TEST_F(EffectsTest, HapticsEndWhenARacerGoesAway) {
    StraightStage();
    AvatarScript* rival = Spawn("avatar_old/bot");
    AvatarScript* player = Spawn("avatar_old/player");
    // Taken once both racers exist, so that only the stops caused by their removal are counted.
    int stops = haptics->Count(HapticKind::Stop);
    engine::Destroy(&rival->gameObject());
    Step();
    EXPECT_EQ(haptics->Count(HapticKind::Stop), stops + 1);
    engine::Destroy(&player->gameObject());
    Step();
    EXPECT_EQ(haptics->Count(HapticKind::Stop), stops + 2);
}

// ---- Park area celebration ----------------------------------------------------------------------------------

TEST_F(EffectsTest, TheParkAreaCelebratesOverTheWinningSlot) {
    StraightStage();
    StageParkArea& park = *stage->stagePoint->parkArea;
    size_t templateEffects = park.m_Effects.size();
    auto& slot = park.m_ParkItems[1];
    // Picks the winning slot by position. It must come before PlayFinishEffect, which shows the
    // celebration over that slot.
    park.SetParkItem(slot->transform().position());
    const float lane = 1.2f;
    stage->PlayFinishEffect(lane);
    ASSERT_GT(park.m_Effects.size(), templateEffects) << "sparks and streamers join the template's effects";
    for (auto& fx : park.m_Effects) {
        ASSERT_TRUE(fx);
        EXPECT_TRUE(fx->isPlaying());
        EXPECT_TRUE(fx->transform().IsChildOf(park.m_EffectRoot->transform()));
    }
    Simulate(0.7);
    engine::Transform& at = slot->transform();
    int above = 0, total = 0;
    for (auto& fx : park.m_Effects) {
        for (const engine::Particle& p : fx->particles()) {
            // Measured in the slot's own frame, where y is the height above it and z runs along
            // the track, so the limits hold however the park area is turned.
            Vector3 local = at.InverseTransformPoint(fx->WorldPosition(p));
            ++total;
            if (local.y > 3.0f) ++above;
            EXPECT_LT(std::fabs(local.z), 8.0f) << "over the slot, not down the track";
        }
    }
    EXPECT_GT(total, 200);
    EXPECT_GT(above, 50) << "the show rises well above the slot";
    // Played again, it starts over with the same systems.
    size_t built = park.m_Effects.size();
    Simulate(4.0);
    stage->PlayFinishEffect(lane);
    for (auto& fx : park.m_Effects) EXPECT_TRUE(fx->isPlaying());
    EXPECT_EQ(park.m_Effects.size(), built) << "built once";
}

TEST_F(EffectsTest, TheCelebrationNeedsNoEffectRootFromTheTemplate) {
    StraightStage();
    StageParkArea& park = *stage->stagePoint->parkArea;
    // Root and effects are both removed, as for a park area whose template has neither.
    // PlayFinishEffect must then create the root before it can hang anything under it.
    park.m_EffectRoot.reset();
    park.m_Effects.clear();
    park.SetParkItem(park.m_ParkItems[0]->transform().position());
    stage->PlayFinishEffect(0.0f);
    ASSERT_TRUE(park.m_EffectRoot);
    EXPECT_TRUE(park.m_EffectRoot->activeInHierarchy());
    EXPECT_FALSE(park.m_Effects.empty());
    for (auto& fx : park.m_Effects) EXPECT_TRUE(fx->isPlaying());
}

// ---- Upgrade sparkles ---------------------------------------------------------------------------------------

TEST_F(EffectsTest, LevelupPlaysARisingRingForTheUpgradeKind) {
    engine::GameObject* go = engine.resources().Instantiate(RacerEffects::kLevelupEffect);
    ASSERT_TRUE(go);
    auto* fx = go->GetComponent<LevelupEffect>();
    ASSERT_TRUE(fx);
    // Away from the origin, so the ring is measured around the effect itself.
    go->transform().SetPosition({4, 0, -2});
    for (UserProfileType kind : {UserProfileType::Accel, UserProfileType::Break, UserProfileType::Income}) {
        SCOPED_TRACE(static_cast<int>(kind));
        fx->Play(kind);
        Step(20);
        for (UserProfileType other : {UserProfileType::Accel, UserProfileType::Break, UserProfileType::Income}) {
            ParticleSystem* ring = fx->EffectFor(other);
            ASSERT_TRUE(ring);
            // Only the kind just played may be running. The one before ended during the two
            // seconds simulated at the end of its turn.
            EXPECT_EQ(ring->isPlaying(), other == kind);
        }
        // The ring emitters below the kind's effect: sparkles stand about the horse and rise.
        int onRing = 0, rising = 0, total = 0;
        for (ParticleSystem* s : fx->EffectFor(kind)->gameObject().GetComponentsInChildren<ParticleSystem>()) {
            if (s == fx->EffectFor(kind)) continue;
            for (const engine::Particle& p : s->particles()) {
                Vector3 at = s->WorldPosition(p) - go->transform().position();
                // Horizontal distance from the centre. Offsets of 0.9 and 1.2 give 1.5, the middle
                // of the accepted band from 1.2 to 1.8.
                float r = std::sqrt(at.x * at.x + at.z * at.z);
                ++total;
                if (r > 1.2f && r < 1.8f) ++onRing;
                if (at.y > 0.3f && p.velocity.y > 0.0f) ++rising;
            }
        }
        EXPECT_GT(total, 20);
        EXPECT_EQ(onRing, total);
        // Half is enough, because sparkles that have just appeared are still below 0.3.
        EXPECT_GT(rising, total / 2);
        Simulate(2.0);
        EXPECT_FALSE(fx->EffectFor(kind)->isPlaying()) << "one short show per upgrade";
    }
}

}  // namespace
