// The racer's animation items and ragdolls: idle variations, stumble weights, win and lose on the result
// layer, the three kinds of fall handing the bodies to physics, and the gallop's planted soles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/app/Random.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "racer/AvatarAnimation.h"
#include "racer/RacerClips.h"
#include "racer/RacerRagdoll.h"
#include "racer/RacerTemplates.h"
#include "racer/Ragdoll.h"
#include "RacerTestKit.h"
#include "stage/StageTemplates.h"

namespace {

using engine::Vector3;

// The three slide times fit a straight line between standstill and top speed: at 6.3, half of
// 12.6, the expected time is (0.33 + 0.064) / 2 = 0.197 s. A faster horse therefore slides for a
// shorter time.
TEST(RacerFallRulesTest, SlideTimesAndReleaseSpeeds) {
    const engine::Vector2 limit(0.0f, 12.6f);
    EXPECT_NEAR(AvatarAnimation::SlideSeconds(12.6f, limit), 0.064f, 1e-5f) << "at top speed";
    EXPECT_NEAR(AvatarAnimation::SlideSeconds(0.0f, limit), 0.33f, 1e-5f) << "at standstill";
    EXPECT_NEAR(AvatarAnimation::SlideSeconds(6.3f, limit), 0.197f, 1e-5f);
    struct Case {
        Vector3 direction;
        float speed, top, gain, length;
    };
    // The expected lengths equal the gain times the speed held between 0.5 and 1: speed 12 counts
    // as 1 and gives 20, speed 0.2 counts as 0.5 and gives 10, and speed 0.6 with a gain of 10
    // gives 6. The last row has no direction at all and must yield a zero vector, not NaN.
    for (Case c : {Case{{0, 0.5f, 1}, 12.0f, 12.6f, 20.0f, 20.0f}, Case{{0, 0.5f, 1}, 0.2f, 12.6f, 20.0f, 10.0f},
                   Case{{0, 0.3f, 1}, 0.6f, 12.6f, 10.0f, 6.0f}, Case{{0, 0, 0}, 5.0f, 12.6f, 10.0f, 0.0f}}) {
        Vector3 v = AvatarAnimation::ReleaseVelocity(c.direction, c.speed, c.top, c.gain);
        EXPECT_NEAR(glm::length(v), c.length, 1e-4f) << c.speed << " capped at the gain, the slowest at 0.5";
        // A zero vector cannot be normalised, so the heading is compared only where a length is
        // expected. A dot product of 1 means the release keeps the direction it was given,
        // whatever the gain did to its length.
        if (c.length > 0.0f) {
            EXPECT_NEAR(glm::dot(glm::normalize(v), glm::normalize(c.direction)), 1.0f, 1e-5f);
        }
    }
}

// The seed is fixed, so a failure repeats with the same draws. Starting from -1, which is outside
// the range of draws, leaves the first draw free of the no-repeat rule.
TEST(RacerIdleRulesTest, StandbyNeverRepeatsAndDrawsEveryValue) {
    engine::RandomSource random(7);
    int previous = -1;
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
        int draw = AvatarAnimation::DrawStandby(previous, random);
        ASSERT_NE(draw, previous) << "draw " << i;
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, AvatarAnimation::kStandbyDrawMax);
        seen.insert(draw);
        previous = draw;
    }
    // Four distinct values means 0 to 3, since the upper bound kStandbyDrawMax is itself a legal
    // draw. A generator that avoided repeats by skipping one value for good would pass the loop
    // and fail here.
    EXPECT_EQ(seen.size(), 4u);
}

// Shared steps for the tests that need a whole racer on a track. In the racer's animation root,
// item 0 is the horse and item 1 the jockey, and the tests below index them that way.
class RacerAnimationTest : public racertest::RaceFixture {
protected:
    // The stage is built before the racer is spawned onto it. Calling this twice in one test
    // builds a second stage, which is why the looping tests destroy both the racer and the stage
    // after a round.
    AvatarScript* Racer(const char* path = RacerTemplates::kPlayerPath) {
        StraightStage();
        return Spawn(path);
    }
    static AvatarAnimation& Item(AvatarScript& a, size_t i) { return *a.animationRoot->items.at(i); }
    // Off and galloping for `seconds`.
    void Gallop(double seconds) {
        StartRace();
        Press();
        Simulate(seconds);
    }
};

// The idle delay starts a racer at a playback speed from a range and ends by returning it to
// exactly 1. The standby draws are a second mechanism on top of it, driven directly here through
// ApplyStandby so that the outcome does not depend on chance.
TEST_F(RacerAnimationTest, StandbyDrawsPastTheVariationsLeaveItAndTapToPlayEndsIt) {
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    AvatarAnimation& horse = Item(*a, 0);
    EXPECT_GE(horse.anim->speed, AvatarAnimation::kIdleSpeedMin);
    EXPECT_LE(horse.anim->speed, AvatarAnimation::kIdleSpeedMax);
    // The draw of 2 selects a variation the animator has, and the 3 right after it must not
    // overwrite that. The parameter is still 2 when the animator next steps, so the grazing state
    // is the one entered.
    horse.ApplyStandby(2);
    horse.ApplyStandby(3);
    EXPECT_EQ(horse.anim->GetInteger(RacerAnim::kStandby), 2) << "a draw of 3 leaves it";
    Step();
    EXPECT_TRUE(horse.anim->GetCurrentAnimatorStateInfo(0).IsName("Idle_Graze"));
    // Waiting a little past the longest possible delay covers whatever length this racer got, so
    // the flag must be down and the speed normal by now.
    Simulate(AvatarAnimation::kIdleDelayMax + 0.1);
    EXPECT_FALSE(horse.anim->GetBool(RacerAnim::kIdleDelay)) << "the idle delay has ended";
    EXPECT_FLOAT_EQ(horse.anim->speed, 1.0f);
    a->animationRoot->StopIdleDelay();
    // Seven more seconds leave time for further draws. The end marker must survive on horse and
    // jockey alike; a late draw would replace it and put an idle variation into the run.
    Simulate(7.0);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(Item(*a, i).anim->GetInteger(RacerAnim::kStandby), RacerAnim::kStandbyEnded) << "no draw after the end";
}

// The stumble layer's weight is chosen when the obstacle is hit, from the state the base layer is
// in at that moment. Both hits use the same racer, so the second must also replace the weight left
// by the first.
TEST_F(RacerAnimationTest, StumbleWeighsFullyInTheJumpAndThreeQuartersOnTheGround) {
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    Gallop(1.0);
    a->animationRoot->OnObstacleTrigger();
    EXPECT_FLOAT_EQ(Item(*a, 0).anim->GetLayerWeight(RacerAnim::kStumbleLayer), RacerAnim::kStumbleWeightOnGround);
    Step();
    a->animationRoot->PlayJump();
    // PlayJump only takes effect once the animator has stepped. Without this step the second hit
    // would still see the gallop and get the ground weight.
    Step();
    ASSERT_TRUE(a->animationRoot->GetCurrentAnimatorStateInfo(0).IsName(RacerAnim::kJumpState));
    a->animationRoot->OnObstacleTrigger();
    EXPECT_FLOAT_EQ(Item(*a, 0).anim->GetLayerWeight(RacerAnim::kStumbleLayer), RacerAnim::kStumbleWeightInJump);
}

TEST_F(RacerAnimationTest, BothBodiesCelebrateAWinButAFallenJockeyPlaysNeither) {
    struct Case {
        bool jockeyFell, win;
    };
    // The four combinations run in one test, each on a fresh racer and stage, because a fall or a
    // result leaves the animators in a state that the next case must not inherit.
    for (Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        AvatarScript* a = Racer();
        ASSERT_NE(a, nullptr);
        Gallop(0.5);
        // The fall comes before the result, so Win and Lose meet a racer whose jockey is already a
        // ragdoll. The horse is still on its feet then, yet it is expected to hold back as well.
        if (c.jockeyFell) a->animationRoot->RagdollJockey();
        Step();
        if (c.win)
            a->Win();
        else
            a->Lose();
        // The result layer fades in over kResultFadeSeconds. Reading its weight earlier would
        // catch a value between 0 and 1.
        Simulate(AvatarAnimation::kResultFadeSeconds + 0.1);
        const char* state = c.win ? RacerAnim::kWin : RacerAnim::kLose;
        for (size_t i = 0; i < 2; ++i) {
            engine::Animator& anim = *Item(*a, i).anim;
            SCOPED_TRACE(std::string(i == 0 ? "horse " : "jockey ") + state + (c.jockeyFell ? " after a jockey fall" : ""));
            EXPECT_EQ(anim.GetCurrentAnimatorStateInfo(RacerAnim::kResultLayer).IsName(state), !c.jockeyFell);
            EXPECT_FLOAT_EQ(anim.GetLayerWeight(RacerAnim::kResultLayer), c.jockeyFell ? 0.0f : 1.0f);
        }
        // The step lets the destroys take effect before the next round builds a new stage. The
        // list of racers is emptied too, since its entry refers to the racer just destroyed.
        engine::Destroy(&a->gameObject());
        engine::Destroy(&stage->gameObject());
        Step();
        racers.clear();
    }
}

// A horse fall has two phases. First the body is kinematic and a trigger, and is carried along by
// a holder node; then the bodies are given to physics with a forward velocity. The test follows
// one fall through both and uses the switch of the kinematic flag as the border between them.
TEST_F(RacerAnimationTest, AHorseFallSlidesTenUnitsWithNothingAheadInItsTime) {
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    Gallop(1.5);
    // Speed and expected duration are taken before the fall, while the racer is still galloping,
    // because the slide's length in time is set by the speed at that moment.
    const float v = a->_speed_f_curve();
    const float seconds = AvatarAnimation::SlideSeconds(v, a->moveSpeedLimit());
    Ragdoll& horse = *Item(*a, 0).horseRagdoll;
    const Vector3 before = horse.transform().position();
    a->animationRoot->RagdollHorse();
    EXPECT_TRUE(horse.IsRagdoll());
    EXPECT_TRUE(horse.RB_isKinematic()) << "slides without physics";
    EXPECT_TRUE(horse.COL_isTrigger());
    engine::Transform* holder = horse.transform().parent();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->gameObject().name(), "_Horse_Parent_Horse");
    // The holder lies at ground height, so moving it carries the horse along the track without
    // lifting or sinking it.
    EXPECT_FLOAT_EQ(holder->position().y, 0.0f);
    const Vector3 start = holder->position();
    int frames = 0;
    // The cap of 60 frames is one second, about three times the longest slide of 0.33 s. A slide
    // that never hands over ends the loop there and fails on the duration below, instead of
    // hanging the run.
    while (horse.RB_isKinematic() && frames < 60) {
        Step();
        ++frames;
    }
    // The slide can end only on a frame, so the count may miss the exact time by a frame or so. At
    // top speed 0.064 s is 3.84 frames, for example, which no whole count matches.
    EXPECT_NEAR(frames / 60.0, seconds, 1.5 / 60.0) << "the slide's length follows the speed";
    // With a free track the distance is the same at any speed; speed changes only how long it
    // takes. The next check wants more than 9 of those units along the heading, so a sideways
    // slide fails even at the right length.
    EXPECT_NEAR(glm::length(holder->position() - start), AvatarAnimation::kSlideFree, 1e-3f);
    EXPECT_GT(glm::dot(holder->position() - start, a->transform().forward()), 9.0f) << "along the racer's heading";
    EXPECT_FALSE(horse.COL_isTrigger());
    EXPECT_GT(glm::dot(horse.rbs.front()->velocity(), a->transform().forward()), 5.0f) << "let go forward with the speed it had";
    EXPECT_GT(glm::length(horse.transform().position() - before), 1.0f);
}

// This asks SlideDistance directly instead of making the horse fall, so the stopping distance can
// be checked without the timing of a slide.
TEST_F(RacerAnimationTest, AHorseFallStopsShortOfSceneryAhead) {
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    Gallop(0.5);
    Ragdoll& horse = *Item(*a, 0).horseRagdoll;
    const Vector3 at = horse.transform().position();
    engine::GameObject* wall = engine::GameObject::Create("Stand");
    wall->SetLayer(StageTemplates::kSceneryLayer);
    // The wall is 1 deep and centred 6.5 ahead, so its near face is at 6.5 - 0.5 = 6. The slide
    // must end before that face by a share of the racer's own depth, which keeps the front of the
    // body out of the wall.
    wall->transform().SetPosition(at + Vector3(0, 0, 6.5f));
    wall->AddComponent<engine::BoxCollider>()->SetSize({20, 20, 1});
    const float depth = a->col->bounds().size.z;
    EXPECT_NEAR(AvatarAnimation::SlideDistance(at, {0, 0, 1}, depth), 6.0f - AvatarAnimation::kSlideStopShare * depth, 1e-3f);
    EXPECT_FLOAT_EQ(AvatarAnimation::SlideDistance(at, {0, 0, -1}, depth), AvatarAnimation::kSlideFree) << "nothing behind";
}

// Every ragdoll body of a racer: finite, and of the ones physics moves, the lowest and the fastest.
struct BodyCheck {
    int bodies = 0;
    float lowest = 1e9f, highest = -1e9f, fastest = 0.0f;
    bool finite = true;
};

BodyCheck CheckBodies(AvatarScript& a) {
    BodyCheck c;
    for (size_t i = 0; i < 2; ++i) {
        AvatarAnimation& item = *a.animationRoot->items[i];
        Ragdoll* r = i == 0 ? item.horseRagdoll.get() : item.jockeyRagdoll.get();
        // An item without a ragdoll of its kind is skipped and adds nothing to the body count, so
        // a missing figure shows up as a count that is too low.
        if (!r) continue;
        for (const auto& b : r->rbs) {
            if (!b) continue;
            ++c.bodies;
            Vector3 p = b->transform().position();
            c.finite = c.finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
            // Kinematic bodies are counted and tested for finite positions, but they follow the
            // animation, so their height and speed say nothing about how a fall settled.
            if (b->isKinematic()) continue;
            c.lowest = std::min(c.lowest, p.y);
            c.highest = std::max(c.highest, p.y);
            c.fastest = std::max(c.fastest, glm::length(b->velocity()));
        }
    }
    return c;
}

// The order matters: the test of a hundred falls casts 0, 1 and 2 to these values, and the trace
// of a failing fall prints the number.
enum class Fall { Horse, Jockey, Both };

// A fall as the racer takes one: the bodies go, then the racer stops where it fell.
void FallOf(AvatarScript& a, Fall f) {
    if (f == Fall::Horse) a.animationRoot->RagdollHorse();
    if (f == Fall::Jockey) a.animationRoot->RagdollJockey();
    if (f == Fall::Both) a.animationRoot->RagdollBoth();
    // The racer is stopped last, after the ragdolls have started, so the fall still begins with
    // the speed of the gallop.
    a.MoveControl()->SetFinish();
}

TEST_F(RacerAnimationTest, EveryKindOfFallComesToRestOnTheGroundInOnePiece) {
    // The expected count comes from the rig's own bone lists, so adding a ragdoll bone there needs
    // no change here.
    const int bodiesPerRacer =
        static_cast<int>(RacerRagdoll::BodyBones(RacerRig::Body::Horse).size() + RacerRagdoll::BodyBones(RacerRig::Body::Jockey).size());
    // Each kind of fall from several speeds: how a figure lands and settles depends on the speed it had, and a
    // body that trembles in place in one landing would keep the whole figure awake. The close lengths land a
    // rider a little differently each, and were the slowest to settle: a rider whose limbs fought each other
    // and the joints' limits crawled on the ground to the last second.
    for (double seconds : {0.5, 1.0, 1.05, 1.5, 2.2, 2.4, 2.5})
    for (Fall f : {Fall::Horse, Fall::Jockey, Fall::Both}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(f)) + " after galloping " + std::to_string(seconds) + " s");
        AvatarScript* a = Racer();
        ASSERT_NE(a, nullptr);
        Gallop(seconds);
        FallOf(*a, f);
        // A horse thrown from top speed is two seconds in the air; it lands, rolls and lies still.
        Simulate(8.0);
        BodyCheck c = CheckBodies(*a);
        EXPECT_EQ(c.bodies, bodiesPerRacer);
        EXPECT_TRUE(c.finite);
        EXPECT_GT(c.lowest, -0.05f) << "nothing sinks through the track";
        // A figure at rest has no body faster than 2 cm a second. One trembling limb is enough to
        // fail this, because fastest is the maximum over both figures.
        EXPECT_LT(c.fastest, 0.02f) << "asleep on the ground";
        if (f != Fall::Jockey) {
            EXPECT_LT(c.highest, 2.0f) << "the horse lies on the ground";
        }
        // The joints hold the figure together: the jockey's head stays near its chest.
        Ragdoll& jockey = *Item(*a, 1).jockeyRagdoll;
        float span = 0.0f;
        // The distance is measured from the node that carries the jockey's Ragdoll to its farthest
        // body, so hands and feet are held to the limit as well as the head.
        for (const auto& b : jockey.rbs) span = std::max(span, glm::length(b->transform().position() - jockey.transform().position()));
        EXPECT_LT(span, 1.2f) << "no limb flew off";
        engine::Destroy(&a->gameObject());
        engine::Destroy(&stage->gameObject());
        Step();
        racers.clear();
    }
}

// The stage stays and only the racers come and go, so whatever a fall leaves in the physics world
// would pile up from round to round. Comparing with the baseline after each fall names the first
// one that leaks.
TEST_F(RacerAnimationTest, AHundredFallsInARowLoseAndLeaveNoBody) {
    engine::PhysicsWorld& world = engine::PhysicsWorld::Of(engine);
    StraightStage();
    Step();
    // The baseline is read after a step with the stage alone, before any racer exists, so the
    // stage's own bodies are not taken for leftovers.
    const int baseline = world.stats().rigidbodies;
    int worstExtra = 0;
    for (int i = 0; i < 100; ++i) {
        AvatarScript* a = Spawn(RacerTemplates::kPlayerPath);
        ASSERT_NE(a, nullptr);
        // Measured on the first racer only, as the number of bodies it adds. The check after the
        // loop uses it to prove that there was something to clean up.
        if (i == 0) worstExtra = world.stats().rigidbodies - baseline;
        StartRace();
        Simulate(0.2);
        // The remainder runs through horse, jockey and both in turn: fall 0 is the horse's, 1 the
        // jockey's, 2 takes both, and 3 is the horse's again.
        FallOf(*a, static_cast<Fall>(i % 3));
        // A horse's slide takes at most 0.33 s, so 0.6 s reaches into the part where physics moves
        // the bodies. The racer is then destroyed while they are still in motion.
        Simulate(0.6);
        BodyCheck c = CheckBodies(*a);
        ASSERT_TRUE(c.finite) << "fall " << i;
        ASSERT_GT(c.lowest, -0.1f) << "fall " << i;
        ASSERT_LT(c.highest, 12.0f) << "fall " << i << " exploded";
        engine::Destroy(&a->gameObject());
        racers.clear();
        Step();
        ASSERT_EQ(world.stats().rigidbodies, baseline) << "fall " << i << " left a body behind";
        // The holder nodes made for the slides are looked up by name, so one that outlives its
        // racer fails in the round that left it.
        ASSERT_EQ(engine::GameObject::Find("_Horse_Parent_Horse"), nullptr);
        ASSERT_EQ(engine::GameObject::Find("_Jockey_Parent_Jockey"), nullptr);
    }
    EXPECT_GT(worstExtra, 20) << "the racer did bring its ragdoll bodies";
    EXPECT_EQ(world.stats().joints, 0);
}

// A planted hoof stands still on the ground: over a stride its sole moves less than a few centimetres
// while it is down, from the gallop's start up to top speed.
TEST_F(RacerAnimationTest, PlantedSolesDoNotSlide) {
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    Gallop(1.5);
    const std::vector<engine::Ref<engine::GameObject>>& soles = Item(*a, 0).LegSizeTrans;
    ASSERT_EQ(soles.size(), 4u);
    std::vector<Vector3> plantedAt(soles.size());
    std::vector<bool> down(soles.size(), false);
    float worst = 0.0f;
    int stances = 0;
    // The 150 frames are 2.5 seconds on top of the gallop so far, which gives every hoof several
    // stances to measure.
    for (int frame = 0; frame < 150; ++frame) {
        Step();
        for (size_t i = 0; i < soles.size(); ++i) {
            Vector3 p = soles[i]->transform().position();
            // Height is taken in the world, with the track at 0, so a sole counts as planted only
            // within 5 mm of the ground.
            bool planted = p.y < 0.005f;
            // The first planted frame of a stance fixes the reference point, and later frames of
            // that stance are compared with it. Slow drift therefore adds up and is caught, where
            // comparing neighbouring frames would hide it.
            if (planted && !down[i]) {
                plantedAt[i] = p;
                ++stances;
            }
            // Only the movement along the ground counts; the height is left out because planted
            // already limits it.
            if (planted) worst = std::max(worst, glm::length(Vector3(p.x - plantedAt[i].x, 0.0f, p.z - plantedAt[i].z)));
            down[i] = planted;
        }
    }
    EXPECT_GT(stances, 12) << "the hooves did come down";
    EXPECT_LT(worst, 0.04f) << "metres a planted sole slid";
}

}  // namespace

namespace {

// A two-bone ragdoll under a parent, with an object shown only while it is on and one only while it is off.
class RagdollSwitchTest : public testkit::EngineFixture {
protected:
    // The bodies start as an animated figure has them: kinematic, without gravity and with
    // colliders off. That is the off state which IsRagdoll reports and which SetIsRagdoll(false)
    // must bring back.
    void SetUp() override {
        parent = engine::GameObject::Create("Body");
        root = engine::GameObject::Create("Hips", &parent->transform());
        root->transform().SetLocalPosition({0, 1, 0});
        child = engine::GameObject::Create("Leg", &root->transform());
        child->transform().SetLocalPosition({0, -0.5f, 0});
        for (engine::GameObject* go : {root, child}) {
            go->AddComponent<engine::BoxCollider>()->SetSize(Vector3(0.3f));
            auto* b = go->AddComponent<engine::Rigidbody>();
            b->SetIsKinematic(true);
            b->SetUseGravity(false);
        }
        shown = engine::GameObject::Create("Dust", &parent->transform());
        hidden = engine::GameObject::Create("Reins", &parent->transform());
        ragdoll = root->AddComponent<Ragdoll>();
        ragdoll->turnOn = {shown};
        ragdoll->turnOff = {hidden};
        // Get collects the bodies and colliders, so it has to come after both bones have theirs.
        // The step that follows lets the component start, which puts the shown and hidden parts in
        // line with the off state.
        ragdoll->Get();
        ragdoll->SetCOL_enable(false);
        Step();
    }
    engine::GameObject *parent = nullptr, *root = nullptr, *child = nullptr, *shown = nullptr, *hidden = nullptr;
    Ragdoll* ragdoll = nullptr;
};

TEST_F(RagdollSwitchTest, SwitchesBodiesCollidersAndShownPartsAndDetachesOnlyWhenAsked) {
    ASSERT_EQ(ragdoll->rbs.size(), 2u);
    ASSERT_EQ(ragdoll->cols.size(), 2u);
    EXPECT_FALSE(ragdoll->IsRagdoll());
    EXPECT_FALSE(shown->activeSelf()) << "start shows the parts of the state it is in";
    EXPECT_TRUE(hidden->activeSelf());
    EXPECT_EQ(ragdoll->parent.get(), parent);
    // The Hips and the Leg make two: the list includes the ragdoll's own node. Dust and Reins hang
    // under Body, beside the Hips, and are not part of it.
    EXPECT_EQ(ragdoll->_children.size(), 2u);
    // The round without detaching runs first, while the root is still under its parent. Both
    // rounds end switched off, so the second starts from the same state and also proves that a
    // detached root finds its way back.
    for (bool detach : {false, true}) {
        SCOPED_TRACE(detach);
        ragdoll->deParentRagdoll = detach;
        ragdoll->SetIsRagdoll(true);
        EXPECT_TRUE(ragdoll->IsRagdoll());
        EXPECT_TRUE(ragdoll->COL_enable());
        EXPECT_FALSE(ragdoll->RB_isKinematic());
        EXPECT_TRUE(ragdoll->RB_useGravity());
        EXPECT_TRUE(shown->activeSelf());
        EXPECT_FALSE(hidden->activeSelf());
        EXPECT_EQ(root->transform().parent() == nullptr, detach);
        ragdoll->SetIsRagdoll(false);
        EXPECT_FALSE(ragdoll->IsRagdoll());
        EXPECT_TRUE(ragdoll->RB_isKinematic());
        EXPECT_EQ(root->transform().parent(), &parent->transform()) << "back under its parent";
    }
}

// Poses are saved relative to the parent, so a saved pose only makes sense while the node still
// has that parent. The child keeps its parent and is restored from -2 to -0.5; the root loses its
// parent and is left alone.
TEST_F(RagdollSwitchTest, SavedPosesComeBackExceptOnNodesThatChangedParent) {
    ragdoll->SaveAnimStateEnd();
    child->transform().SetLocalPosition({0, -2, 0});
    root->transform().SetParent(nullptr, true);
    const Vector3 rootWorld = root->transform().position();
    ragdoll->RestoreAnimStateEnd();
    EXPECT_NEAR(child->transform().localPosition().y, -0.5f, 1e-6f);
    EXPECT_EQ(root->transform().position(), rootWorld) << "a detached node keeps its place";
    // Authoring: a clip's frame posed on top of the pose at start and kept as the fall pose.
    engine::AnimationClip clip;
    clip.loop = false;
    // The second key turns the leg by 90 degrees about x and shifts it by 0.1 upward. The shift is
    // added to the pose at start, so the leg ends at -0.5 + 0.1 = -0.4, not at 0.1.
    clip.Key("Leg", 0.0f, {0, 0, 0}).Key("Leg", 1.0f, {90, 0, 0}, {0, 0.1f, 0});
    ragdoll->SetBoneAnimKey(clip, 1.0f);
    ragdoll->SaveAnimStateBreak();
    // Entry 0 is the ragdoll's own node and entry 1 the Leg. The Leg began unrotated, so the angle
    // of its saved rotation is the clip's 90 degrees alone.
    ASSERT_EQ(ragdoll->savedStatesBreak.size(), 2u);
    EXPECT_NEAR(ragdoll->savedStatesBreak[1].pos.y, -0.4f, 1e-5f);
    EXPECT_NEAR(glm::degrees(glm::angle(ragdoll->savedStatesBreak[1].rot)), 90.0f, 0.01f);
}

}  // namespace
