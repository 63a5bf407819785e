// Clips that pose a rig: sampling keyed poses, and the animator posing bones from its layers' states.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/scene/GameObject.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::AnimationClip;
using engine::Vector3;

// Degrees a bone is turned about x relative to its rest rotation.
float PitchOf(const engine::Quaternion& q) { return engine::EulerAngles(q).x; }

// Brings angles above 180 below zero, so a turn of -30 that reads back as 330 can be compared as
// -30.
float Wrap180(float deg) { return deg > 180.0f ? deg - 360.0f : deg; }

TEST(AnimationClipTest, PassesThroughItsKeysAndWrapsWhenLooping) {
    AnimationClip clip;
    clip.name = "swing";
    // The key at 0.25 is added last, so index 1 below holds it only if Key sorts by time.
    clip.Key("Leg", 0.0f, {0, 0, 0}).Key("Leg", 0.5f, {40, 0, 0}, {0, 0.2f, 0}).Key("Leg", 0.25f, {20, 0, 0});
    const engine::BoneTrack* track = clip.Track("Leg");
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->keys.size(), 3u) << "keys are kept in time order";
    EXPECT_FLOAT_EQ(track->keys[1].time, 0.25f);
    struct Case {
        float t, pitch, lift;
    };
    // The last three times lie outside the cycle and wrap by whole turns of it: 1.0 to 0, 1.25 to
    // 0.25 and -0.5 to 0.5, so each repeats the values of an earlier row.
    for (Case c : {Case{0.0f, 0.0f, 0.0f}, Case{0.25f, 20.0f, 0.0f}, Case{0.5f, 40.0f, 0.2f}, Case{1.0f, 0.0f, 0.0f},
                   Case{1.25f, 20.0f, 0.0f}, Case{-0.5f, 40.0f, 0.2f}}) {
        SCOPED_TRACE(c.t);
        engine::BonePose p = clip.Sample(*track, c.t);
        EXPECT_NEAR(Wrap180(PitchOf(p.rotation)), c.pitch, 0.01f);
        EXPECT_NEAR(p.offset.y, c.lift, 1e-5f);
    }
    // From the last key the loop comes back to the first over the rest of the cycle.
    float back = Wrap180(PitchOf(clip.Sample(*track, 0.75f).rotation));
    // Time 0.75 is half way from the key at 0.5 back to the first one, so about 20 of the 40
    // degrees are left. The wide bounds leave the shape of the curve open and rule out a hold at
    // 40 or a jump to 0.
    EXPECT_GT(back, 5.0f);
    EXPECT_LT(back, 35.0f);
    EXPECT_EQ(clip.Track("Arm"), nullptr);
    EXPECT_EQ(clip.Problem(), "");
}

TEST(AnimationClipTest, AClipThatDoesNotLoopHoldsItsEndsAndOutOfRangeKeysAreAProblem) {
    AnimationClip clip;
    clip.name = "rear";
    clip.loop = false;
    clip.Key("Spine", 0.2f, {0, 0, 0}).Key("Spine", 0.8f, {-30, 0, 0});
    const engine::BoneTrack& track = *clip.Track("Spine");
    // Nothing wraps here: 0.0 lies before the first key and takes its pose, while 0.95 and 3.0 lie
    // after the last one and keep its -30.
    EXPECT_NEAR(Wrap180(PitchOf(clip.Sample(track, 0.0f).rotation)), 0.0f, 0.01f);
    EXPECT_NEAR(Wrap180(PitchOf(clip.Sample(track, 0.95f).rotation)), -30.0f, 0.01f);
    EXPECT_NEAR(Wrap180(PitchOf(clip.Sample(track, 3.0f).rotation)), -30.0f, 0.01f);
    float mid = Wrap180(PitchOf(clip.Sample(track, 0.5f).rotation));
    EXPECT_LT(mid, -10.0f);
    EXPECT_GT(mid, -20.0f);

    // Key accepts the time as it is; Problem is what reports it. An animator refuses a controller
    // for the same reason in the last test.
    clip.Key("Spine", 1.5f, {0, 0, 0});
    EXPECT_NE(clip.Problem().find("outside [0, 1]"), std::string::npos) << clip.Problem();
}

class AnimatorPoseTest : public testkit::EngineFixture {
protected:
    void SetUp() override {
        root = engine::GameObject::Create("Body");
        engine::GameObject* hips = engine::GameObject::Create("Hips", &root->transform());
        leg = engine::GameObject::Create("Leg", &hips->transform());
        // With a rest pose away from zero, a clip that replaced the rest instead of adding to it
        // would show in the leg's height and yaw.
        leg->transform().SetLocalPosition({0, -1, 0});
        leg->transform().SetLocalRotation(engine::QuaternionEuler({0, 90, 0}));
        arm = engine::GameObject::Create("Arm", &hips->transform());

        auto walk = std::make_shared<AnimationClip>();
        walk->name = "walk";
        walk->Key("Leg", 0.0f, {30, 0, 0}).Key("Leg", 0.5f, {-30, 0, 0});
        auto wave = std::make_shared<AnimationClip>();
        wave->name = "wave";
        wave->Key("Arm", 0.0f, {0, 0, 80}).Key("Leg", 0.0f, {0, 0, 0}, {0, 0.5f, 0});
        auto c = std::make_shared<engine::AnimatorController>();
        c->name = "test";
        c->parameters = {{"Speed", engine::AnimatorParameterType::Float}};
        engine::AnimatorLayer base;
        base.name = "Base";
        base.states = {engine::AnimatorState{}, engine::AnimatorState{}};
        base.states[0].name = "Idle";
        // Both transitions compare strictly against 0.5, so at exactly 0.5 neither holds and the
        // state stays as it is. The tests use 0 and 1, well clear of it.
        base.states[0].transitions = {{"Walk", {{engine::AnimatorConditionMode::Greater, "Speed", 0.5f}}}};
        base.states[1].name = "Walk";
        base.states[1].clip = walk;
        base.states[1].transitions = {{"Idle", {{engine::AnimatorConditionMode::Less, "Speed", 0.5f}}}};
        engine::AnimatorLayer top;
        top.name = "Top";
        // At weight 0 the wave poses nothing, so the base layer alone moves the leg until a test
        // raises this layer.
        top.defaultWeight = 0.0f;
        top.states = {engine::AnimatorState{}};
        top.states[0].name = "Wave";
        top.states[0].clip = wave;
        c->layers = {base, top};
        anim = root->AddComponent<engine::Animator>();
        anim->SetController(c);
        // Taken before the first Step, while the leg still has its own rotation. LegPitch
        // multiplies by the inverse of it, which cancels the 90 degree yaw and leaves what the
        // clip adds.
        rest = leg->transform().localRotation();
    }

    // The leg's turn about its own x axis relative to rest.
    float LegPitch() const { return Wrap180(PitchOf(glm::inverse(rest) * leg->transform().localRotation())); }

    engine::GameObject* root = nullptr;
    engine::GameObject* leg = nullptr;
    engine::GameObject* arm = nullptr;
    engine::Animator* anim = nullptr;
    engine::Quaternion rest;
};

TEST_F(AnimatorPoseTest, TheBaseLayerPosesFromRestAndAStateWithoutAClipStandsAtRest) {
    anim->poseFadeSeconds = 0.0f;
    Step();
    EXPECT_NEAR(LegPitch(), 0.0f, 0.01f) << "idle has no clip";
    EXPECT_NEAR(leg->transform().localPosition().y, -1.0f, 1e-5f);
    anim->SetFloat("Speed", 1.0f);
    Step();
    ASSERT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    // Play puts the walk on its key of -30 at 0.5, and ApplyPose writes that pose without a Step,
    // which would move the time on first.
    anim->Play("Walk", 0, 0.5f);
    anim->ApplyPose();
    EXPECT_NEAR(LegPitch(), -30.0f, 0.01f) << "the clip turns the bone on top of its rest rotation";
    EXPECT_NEAR(engine::EulerAngles(leg->transform().localRotation()).y, 90.0f, 0.5f) << "the rest turn is kept";
    EXPECT_EQ(anim->PosedBone("Leg"), &leg->transform());
    EXPECT_EQ(anim->PosedBone("Hips"), nullptr) << "no clip keys the hips";
    anim->SetFloat("Speed", 0.0f);
    Step();
    EXPECT_NEAR(LegPitch(), 0.0f, 0.01f) << "back to rest with the idle";
}

TEST_F(AnimatorPoseTest, AnOverrideLayerBlendsOnlyTheBonesItKeysByItsWeight) {
    anim->poseFadeSeconds = 0.0f;
    anim->SetFloat("Speed", 1.0f);
    Step();
    anim->Play("Walk", 0, 0.0f);
    anim->SetLayerWeight(1, 0.5f);
    anim->ApplyPose();
    EXPECT_NEAR(LegPitch(), 15.0f, 0.3f) << "half way between the walk's 30 and the wave's 0";
    // The wave lifts the leg by 0.5 and half of that counts: -1 + 0.25 = -0.75. The walk does not
    // key the arm, so the arm blends from its rest, and half of 80 gives 40.
    EXPECT_NEAR(leg->transform().localPosition().y, -0.75f, 1e-4f);
    EXPECT_NEAR(engine::EulerAngles(arm->transform().localRotation()).z, 40.0f, 0.3f);
    anim->SetLayerWeight(1, 0.0f);
    anim->ApplyPose();
    EXPECT_NEAR(LegPitch(), 30.0f, 0.01f) << "a layer at weight 0 poses nothing";
    // The arm has to go back to rest once no layer poses it, not keep the 40 degrees of the last
    // blend.
    EXPECT_NEAR(engine::EulerAngles(arm->transform().localRotation()).z, 0.0f, 0.01f);
}

TEST_F(AnimatorPoseTest, AStateChangeFadesThePoseInsteadOfJumping) {
    anim->poseFadeSeconds = 0.2f;
    anim->SetFloat("Speed", 1.0f);
    Step(30);  // well into the walk
    float walking = LegPitch();
    anim->SetFloat("Speed", 0.0f);
    Step();
    float first = LegPitch();
    EXPECT_NEAR(first, walking, 12.0f) << "the frame of the change still looks like the walk";
    Step(3);
    float during = LegPitch();
    // Sizes are compared, as the swing may be caught on either side of zero.
    EXPECT_LT(std::abs(during), std::abs(walking) + 0.01f);
    EXPECT_GT(std::abs(during), 0.5f) << "still on its way to rest";
    // With these, 16 frames have passed since the speed dropped, enough for the 0.2 s fade to end.
    Step(12);
    EXPECT_NEAR(LegPitch(), 0.0f, 0.01f) << "at rest once the fade is over";
}

TEST_F(AnimatorPoseTest, AMissingBoneIsWarnedOnceAndABadClipRefusesTheController) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "ghost";
    clip->Key("Tail", 0.0f, {10, 0, 0});
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "ghostly";
    engine::AnimatorLayer base;
    base.name = "Base";
    base.states = {engine::AnimatorState{}};
    base.states[0].name = "Swish";
    base.states[0].clip = clip;
    c->layers = {base};
    anim->SetController(c);
    Step(3);
    EXPECT_EQ(log.Count("Animator \"Body\": bone \"Tail\" does not exist"), 1);

    // The copy leaves the first clip as it was. Swapping it into the shared controller checks
    // nothing by itself; the controller has to be set again for its clips to be looked at.
    auto bad = std::make_shared<AnimationClip>(*clip);
    bad->Key("Tail", 2.0f, {0, 0, 0});
    c->layers[0].states[0].clip = bad;
    anim->SetController(c);
    // A refused controller leaves the animator with none; the one set before does not stay in
    // place.
    EXPECT_EQ(anim->controller(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Animator \"Body\": controller \"ghostly\" refused: layer \"Base\": state "
                                                      "\"Swish\": clip \"ghost\": bone \"Tail\" has a key at 2, outside [0, 1]"));
}

}  // namespace
