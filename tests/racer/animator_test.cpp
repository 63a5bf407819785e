// The animation facility: keyframed curves and the animator's parameters, layers (override and additive),
// states and transitions with their blend times.
#include <gtest/gtest.h>

#include <memory>

#include "platform/anim/AnimationCurve.h"
#include "platform/anim/Animator.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "racer/AvatarAnimation.h"
#include "racer/RacerTemplates.h"
#include "RacerTestKit.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::AnimationCurve;
using engine::Animator;
using engine::AnimatorConditionMode;
using engine::AnimatorParameterType;

// Samples are taken at the keys and outside their range only, since values between keys depend on
// the tangents Smooth picks.
TEST(AnimationCurveTest, HoldsTheEndValuesAndPassesThroughItsKeys) {
    AnimationCurve c = AnimationCurve::Smooth({{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 2.0f}});
    struct Case {
        float t, expected;
    };
    // Times -1 and 7 lie outside the keys 0 to 1, so the curve has to hold 1 and 2 there rather
    // than run on along its slope.
    for (Case k : {Case{-1.0f, 1.0f}, Case{0.0f, 1.0f}, Case{0.5f, 3.0f}, Case{1.0f, 2.0f}, Case{7.0f, 2.0f}}) {
        EXPECT_FLOAT_EQ(c.Evaluate(k.t), k.expected) << k.t;
    }
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(0.3f), 0.0f) << "an empty curve reads 0";
    EXPECT_FLOAT_EQ(AnimationCurve({{2.0f, 4.0f}}).Evaluate(-3.0f), 4.0f) << "one key reads its value everywhere";
}

TEST(AnimationCurveTest, LinearIsAStraightLineAndEaseInOutIsFlatAtTheEnds) {
    // The line runs from (0, 2) to (2, 6), a slope of 2, so t = 1.3 must read 2 + 2.6 = 4.6.
    AnimationCurve line = AnimationCurve::Linear(0.0f, 2.0f, 2.0f, 6.0f);
    for (float t : {0.25f, 0.5f, 1.3f, 1.9f}) EXPECT_NEAR(line.Evaluate(t), 2.0f + 2.0f * t, 1e-5f) << t;
    AnimationCurve ease = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-5f);
    EXPECT_LT(ease.Evaluate(0.05f), 0.05f) << "starts slower than a line";
    EXPECT_GT(ease.Evaluate(0.95f), 0.95f) << "arrives slower than a line";
}

TEST(AnimationCurveTest, KeysAreKeptInTimeOrderAndAnEqualTimeReplaces) {
    // The keys are passed in reverse on purpose: the constructor has to sort them before AddKey
    // can place 0.5 between them.
    AnimationCurve c({{1.0f, 5.0f}, {0.0f, 1.0f}});
    EXPECT_EQ(c.AddKey({0.5f, 2.0f}), 1);
    // Adding at a taken time returns the same index, 1, and the length stays 3, so the key was
    // overwritten and not inserted beside the old one.
    EXPECT_EQ(c.AddKey({0.5f, 3.0f}), 1);
    ASSERT_EQ(c.length(), 3);
    EXPECT_FLOAT_EQ(c.keys()[0].time, 0.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 3.0f);
}

// A two-layer controller: idle/run by speed, a one-second jump entered from any state by a trigger, and a
// layer whose weight starts at 0.
std::shared_ptr<engine::AnimatorController> TestController() {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "test";
    // The last two values of an entry are its float and int defaults, so "Pose" starts at 2.
    c->parameters = {{"Speed", AnimatorParameterType::Float}, {"jump", AnimatorParameterType::Trigger},
                     {"Braking", AnimatorParameterType::Bool}, {"Pose", AnimatorParameterType::Int, 0.0f, 2}};
    engine::AnimatorLayer base;
    base.name = "Base";
    engine::AnimatorState idle{"Idle", 2.0f, true, 1.0f, "", {}, nullptr};
    // This threshold and the one on the way back are both strict, so a speed of exactly 0.1 moves
    // neither state.
    idle.transitions.push_back({"Run", {{AnimatorConditionMode::Greater, "Speed", 0.1f}}});
    // Run's time is scaled twice, by its own speed 0.5 and by the current "Speed" parameter.
    engine::AnimatorState run{"Run", 0.5f, true, 0.5f, "Speed", {}, nullptr};
    run.transitions.push_back({"Idle", {{AnimatorConditionMode::Less, "Speed", 0.1f}}});
    engine::AnimatorState jump{"Jump", 1.0f, false, 1.0f, "", {}, nullptr};
    // With no condition, the exit time alone holds this transition back; the jump leaves for Run
    // once its one-second length has played.
    engine::AnimatorTransition back{"Run", {}};
    back.hasExitTime = true;
    jump.transitions.push_back(back);
    // The states are copied into the layer here, so their transitions have to be added before this
    // line.
    base.states = {idle, run, jump};
    base.anyStateTransitions.push_back({"Jump", {{AnimatorConditionMode::If, "jump", 0.0f}}});
    engine::AnimatorLayer upper;
    upper.name = "Upper";
    upper.defaultWeight = 0.0f;
    // The default is the second state in the list, which shows that the name decides where the
    // layer starts and not the order.
    upper.defaultState = "Two";
    upper.states = {{"One", 1.0f, true, 1.0f, "", {}, nullptr}, {"Two", 1.0f, true, 1.0f, "", {}, nullptr}};
    // "Pose" defaults to 2, so the layer stays in "Two" until a test sets it to 1.
    upper.states[1].transitions.push_back({"One", {{AnimatorConditionMode::Equals, "Pose", 1.0f}}});
    c->layers = {base, upper};
    return c;
}

class AnimatorTest : public testkit::EngineFixture {
protected:
    // Creates a bare object with no child bones, enough for tests that read states and parameters.
    // When the controller is refused, the animator still comes back, with a null controller.
    Animator* Make(std::shared_ptr<const engine::AnimatorController> controller) {
        auto* go = engine::GameObject::Create("body");
        auto* a = go->AddComponent<Animator>();
        a->SetController(std::move(controller));
        return a;
    }
};

TEST_F(AnimatorTest, StartsInTheDefaultStatesWithDefaultParameters) {
    Animator* a = Make(TestController());
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).IsName("Two"));
    EXPECT_EQ(a->GetInteger("Pose"), 2);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.0f);
    EXPECT_EQ(a->GetLayerIndex("Upper"), 1);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(5).name.empty()) << "a layer that does not exist";
}

TEST_F(AnimatorTest, ParametersSteerTransitionsAndTriggersAreUsedUp) {
    Animator* a = Make(TestController());
    a->SetFloat("Speed", 4.0f);
    a->Advance(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
    a->SetTrigger("jump");
    EXPECT_TRUE(a->GetBool("jump")) << "a trigger waits until a transition uses it";
    // The step that takes the transition adds none of its time to the new state: 0.5 s later the
    // jump reads 0.5, not 0.51.
    a->Advance(0.01f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Jump"));
    EXPECT_FALSE(a->GetBool("jump"));
    a->Advance(0.5f);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
    // 0.5 + 0.6 = 1.1 s, past the end of the one-second jump.
    a->Advance(0.6f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run")) << "the exit time ends the jump after its length";
    a->SetInteger("Pose", 1);
    a->Advance(0.01f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).IsName("One")) << "a layer runs whatever its weight";
}

TEST_F(AnimatorTest, PlaybackSpeedAndStateSpeedParameterScaleTime) {
    Animator* a = Make(TestController());
    // "Speed" does two jobs here: 4 is above 0.1, which opens the transition to Run, and it then
    // multiplies Run's time.
    a->SetFloat("Speed", 4.0f);
    // A zero-length step takes the transition without spending time, so Run's normalized time is
    // still 0 when the measured step begins.
    a->Advance(0.0f);
    ASSERT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
    a->speed = 2.0f;
    a->Advance(0.1f);
    // 0.1 s x playback 2 x state speed 0.5 x "Speed" 4 over a 0.5 s state.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.8f, 1e-5f);
}

TEST_F(AnimatorTest, UnknownNamesAreIgnoredWithOneWarning) {
    Animator* a = Make(TestController());
    a->SetFloat("Nope", 1.0f);
    a->SetFloat("Nope", 2.0f);
    a->SetBool("Speed", true);  // wrong kind
    EXPECT_FLOAT_EQ(a->GetFloat("Nope"), 0.0f);
    // Two writes and one read used the name, yet only one line may be logged, or a per-frame
    // caller would flood the log.
    EXPECT_EQ(racertest::CountPart(log, "\"Nope\" does not exist"), 1);
    a->Play("Missing");
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // The third argument is the normalized time to start from. The base layer has no "One", so the
    // search ends at layer 1.
    a->Play("One", -1, 0.25f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).IsName("One")) << "-1 finds the first layer with the state";
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.25f, 1e-6f);
}

TEST_F(AnimatorTest, ABrokenControllerIsRefused) {
    auto c = TestController();
    // The controller is checked when it is set, so the bad target has to be in place before Make.
    c->layers[0].states[0].transitions.push_back({"Nowhere", {}});
    Animator* a = Make(c);
    EXPECT_EQ(a->controller(), nullptr);
    EXPECT_TRUE(racertest::LoggedPart(log, engine::LogLevel::Error, "missing state \"Nowhere\""));
    auto wrongKind = TestController();
    // The condition tests a trigger, while "Speed" is a float. Problem() reports this as text
    // without needing an animator, and returns an empty string for a sound controller.
    wrongKind->layers[0].anyStateTransitions[0].conditions[0].parameter = "Speed";
    EXPECT_NE(wrongKind->Problem().find("wrong kind"), std::string::npos);
}

TEST_F(AnimatorTest, TheFrameAdvancesEnabledAnimatorsOnScaledTime) {
    Animator* a = Make(TestController());
    a->Play("Jump");
    // Thirty frames at 60 per second are half of the one-second jump; the tolerance of 0.02 allows
    // about one frame of slack.
    Step(30);
    float t = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    EXPECT_NEAR(t, 0.5f, 0.02f);
    engine::Time::SetTimeScale(0.0f);
    Step(30);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, t) << "frozen game time freezes animation";
    // The time scale goes back to 1 first, so that the next check can only pass because the
    // animator is disabled.
    engine::Time::SetTimeScale(1.0f);
    a->SetEnabled(false);
    Step(10);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, t);
    a->SetEnabled(true);
    a->Rebind();
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, TheRacerControllerIsSoundAndJumpsForItsLength) {
    auto controller = RacerTemplates::RacerAnimatorController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->Problem(), "");
    Animator* a = Make(controller);
    for (const char* name : {RacerAnim::kSpeed, RacerAnim::kIsBreaking, RacerAnim::kJump, RacerAnim::kObstacle, RacerAnim::kRagdoll,
                             RacerAnim::kRagdollIdx, RacerAnim::kWin, RacerAnim::kLose, RacerAnim::kIdleDelay, RacerAnim::kStandby,
                             RacerAnim::kLeg, RacerAnim::kTail}) {
        EXPECT_TRUE(a->HasParameter(name)) << name;
    }
    EXPECT_EQ(a->layerCount(), 4) << "base, result (1), fall, stumble (3)";
    // A speed well above zero keeps the racer in Run once the jump has ended, which the last check
    // relies on.
    a->SetFloat(RacerAnim::kSpeed, 12.0f);
    a->SetTrigger(RacerAnim::kJump);
    Step();
    ASSERT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName(RacerAnim::kJumpState));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, RacerTemplates::kJumpStateLength);
    int frames = 0;
    // The 200-frame cap ends the loop if the jump never finishes, so the test fails on its checks
    // instead of hanging.
    while (a->GetCurrentAnimatorStateInfo(0).IsName(RacerAnim::kJumpState) && frames < 200) {
        Step();
        ++frames;
    }
    EXPECT_NEAR(frames / 60.0, RacerTemplates::kJumpStateLength, 2.0 / 60.0);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
}

}  // namespace

namespace {

// One bone under the animator, a base clip turning it 10 degrees about x and a second layer's clip turning
// it 20 degrees, at half weight.
struct BlendCase {
    const char* name;
    engine::AnimatorLayerBlending blending;
    // Bone angle expected while the base layer rests in A. Override goes halfway from 10 to 20,
    // giving 15; additive puts half of 20 on top of 10, giving 20.
    float degrees;
};

class AnimatorBlendTest : public AnimatorTest, public ::testing::WithParamInterface<BlendCase> {};

std::shared_ptr<engine::AnimatorController> BoneController(engine::AnimatorLayerBlending blending) {
    auto clip = [](float degrees) {
        auto c = std::make_shared<engine::AnimationClip>();
        // Both keys hold the same angle, so the pose doesn't depend on the clip's time and the
        // results show layer weights and transitions alone.
        c->Key("Bone", 0.0f, {degrees, 0, 0}).Key("Bone", 1.0f, {degrees, 0, 0});
        return c;
    };
    auto c = std::make_shared<engine::AnimatorController>();
    c->parameters = {{"go", AnimatorParameterType::Trigger}};
    engine::AnimatorLayer base;
    base.states = {{"A", 1.0f, true, 1.0f, "", {}, clip(10.0f)}, {"B", 1.0f, true, 1.0f, "", {}, clip(-30.0f)}};
    engine::AnimatorTransition slow{"B", {{AnimatorConditionMode::If, "go", 0.0f}}};
    // The half-second blend is long enough for the test to stop in the middle of it.
    slow.duration = 0.5f;
    base.states[0].transitions.push_back(slow);
    engine::AnimatorLayer top;
    top.defaultWeight = 0.5f;
    top.blending = blending;
    top.states = {{"T", 1.0f, true, 1.0f, "", {}, clip(20.0f)}};
    c->layers = {base, top};
    return c;
}

float BoneDegrees(Animator& a) {
    engine::Transform* bone = a.PosedBone("Bone");
    // A missing bone reads -999, far from every expected angle, so the comparison fails instead of
    // passing by chance.
    return bone ? glm::degrees(glm::eulerAngles(bone->localRotation()).x) : -999.0f;
}

TEST_P(AnimatorBlendTest, LayersOverrideOrAddAndTransitionsBlendOverTheirOwnTime) {
    auto* go = engine::GameObject::Create("body");
    // The object is built by hand and not through Make, because the clips need a child named
    // "Bone" to turn.
    engine::GameObject::Create("Bone", &go->transform());
    auto* a = go->AddComponent<Animator>();
    a->SetController(BoneController(GetParam().blending));
    a->Advance(0.01f);
    EXPECT_NEAR(BoneDegrees(*a), GetParam().degrees, 0.05f);
    // Into B (-30) over the transition's half second: a quarter second in, halfway there.
    a->SetTrigger("go");
    // Uses up the trigger without spending time, so the following 0.25 s counts in full towards
    // the blend.
    a->Advance(0.0f);
    a->Advance(0.25f);
    // The settled angle in B with the top layer at half weight: additive gives -30 + 10 = -20,
    // override goes halfway from -30 to 20, which is -5. Midway through the transition the bone
    // should then read (20 - 20) / 2 = 0 or (15 - 5) / 2 = 5.
    float b = GetParam().blending == engine::AnimatorLayerBlending::Additive ? -30.0f + 10.0f : -5.0f;
    EXPECT_NEAR(BoneDegrees(*a), (GetParam().degrees + b) * 0.5f, 0.5f);
    // 0.25 + 0.3 = 0.55 s is past the half-second transition, so only B and the top layer are left
    // in the pose.
    a->Advance(0.3f);
    EXPECT_NEAR(BoneDegrees(*a), b, 0.05f);
    // An animator that leaves the rig to something else keeps running without touching the bone.
    a->writesPose = false;
    // The identity rotation reads as 0 degrees. If the animator still wrote the pose, the bone
    // would go back to -5 or -20.
    a->transform().GetChild(0)->SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
    a->Advance(0.3f);
    EXPECT_NEAR(BoneDegrees(*a), 0.0f, 1e-4f);
}

// The case name becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Blending, AnimatorBlendTest,
                         ::testing::Values(BlendCase{"Override", engine::AnimatorLayerBlending::Override, 15.0f},
                                           BlendCase{"Additive", engine::AnimatorLayerBlending::Additive, 20.0f}),
                         [](const ::testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

}  // namespace
