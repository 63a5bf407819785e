// The small UI components: a follower over a world point, a spinner and a flip-book.
#include <gtest/gtest.h>

#include "core/ui/UIFollowTarget.h"
#include "core/ui/UIGIF.h"
#include "core/ui/UIRotate.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "testkit/EngineFixture.h"

using namespace engine;

namespace {

class UiComponentsTest : public testkit::EngineFixture {
protected:
    void SetUp() override {
        engine.SetScreenSize(1080, 1920);
        GameObject* c = CreateUIObject("Canvas", nullptr);
        canvas = c->AddComponent<Canvas>();
    }
    Camera* MakeCamera(const char* tag, Vector3 pos) {
        GameObject* go = GameObject::Create("cam");
        go->SetTag(tag);
        go->transform().SetPosition(pos);
        return go->AddComponent<Camera>();
    }
    RectTransform* Element(const char* name) {
        RectTransform* rt = CreateUIRect(name, &canvas->transform());
        rt->SetSizeDelta({80, 80});
        rt->SetAnchoredPosition({100, 200});
        return rt;
    }
    Canvas* canvas = nullptr;
};

TEST_F(UiComponentsTest, FollowerSitsOverItsTargetAndSnapsBackWhenItGoes) {
    MakeCamera("MainCamera", {0, 0, 0});
    GameObject* horse = GameObject::Create("horse");
    horse->transform().SetPosition({0, 0, 10});
    RectTransform* tag = Element("nameTag");
    Vector3 home = tag->transform().localPosition();
    auto* follow = tag->gameObject().AddComponent<UIFollowTarget>();
    follow->SetFollow(&horse->transform());
    Step();
    EXPECT_EQ(follow->defaultLocalPos, home);
    Vector3 p = tag->transform().position();
    EXPECT_NEAR(p.x, 540, 0.01f);
    EXPECT_NEAR(p.y, 960, 0.01f);
    EXPECT_EQ(p.z, 0.0f);
    // The offset is in the world: one unit up at ten units ahead.
    follow->offset = {0, 1, 0};
    Step();
    float oneUnit = 960.0f / std::tan(30.0f * Mathf::Deg2Rad) / 10.0f;
    EXPECT_NEAR(tag->transform().position().y, 960 + oneUnit, 0.05f);
    Destroy(horse);
    Step();
    EXPECT_EQ(tag->transform().localPosition(), home) << "back in the frame the target went";
}

TEST_F(UiComponentsTest, FollowerTakesTheRaceCameraOverTheMainOne) {
    MakeCamera("MainCamera", {0, 0, 0});
    Camera* race = MakeCamera("Untagged", {5, 0, 0});
    UIFollowTarget::SetRaceCameraSource([race] { return race; });
    GameObject* target = GameObject::Create("target");
    target->transform().SetPosition({5, 0, 10});
    RectTransform* tag = Element("tag");
    auto* follow = tag->gameObject().AddComponent<UIFollowTarget>();
    follow->SetFollow(&target->transform());
    Step();
    EXPECT_EQ(follow->gameCam.get(), race);
    EXPECT_NEAR(tag->transform().position().x, 540, 0.01f);
    // Without any camera it stays where it is rather than jumping.
    UIFollowTarget::SetRaceCameraSource(nullptr);
    Destroy(&race->gameObject());
    Destroy(&Camera::main()->gameObject());
    Step();
    target->transform().SetPosition({100, 0, 10});
    Vector3 before = tag->transform().position();
    Step();
    EXPECT_EQ(tag->transform().position(), before);
}

TEST_F(UiComponentsTest, SpinnerTurnsAtItsRateInGameTime) {
    RectTransform* wheel = Element("wheel");
    wheel->gameObject().AddComponent<UIRotate>()->rotate = {0, 0, 90};
    Simulate(0.5);
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, 45.0f, 0.5f);
    Time::SetTimeScale(0);
    Simulate(0.5);
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, 45.0f, 0.5f);
    Time::SetTimeScale(1);
    Simulate(4.5);  // past a full turn: 45 + 405 degrees
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, 90.0f, 0.5f);
}

class FlipBookTest : public UiComponentsTest {
protected:
    UIGIF* MakeGif(int frames, float waitSec) {
        engine.world().BeginConstruction();
        RectTransform* rt = Element("gif");
        image = rt->gameObject().AddComponent<Image>();
        UIGIF* gif = rt->gameObject().AddComponent<UIGIF>();
        gif->img = image;
        gif->waitSec = waitSec;
        for (int i = 0; i < frames; ++i) {
            auto s = std::make_shared<Sprite>();
            s->name = "frame" + std::to_string(i);
            gif->spritesTransition.push_back(s);
        }
        engine.world().EndConstruction();
        return gif;
    }
    std::string Shown() const { return image->sprite ? image->sprite->name : "none"; }
    Image* image = nullptr;
};

TEST_F(FlipBookTest, ShowsEachFrameInTurnAndWrapsAround) {
    UIGIF* gif = MakeGif(3, 0.5f);
    EXPECT_TRUE(gif->_enable);
    EXPECT_EQ(Shown(), "frame0");
    const char* expected[] = {"frame1", "frame2", "frame0", "frame1"};
    for (const char* name : expected) {
        Simulate(0.5);
        EXPECT_EQ(Shown(), name);
    }
}

TEST_F(FlipBookTest, OneFrameIsSetAgainEveryWait) {
    MakeGif(1, 0.25f);
    image->sprite = nullptr;
    Simulate(0.25);
    EXPECT_EQ(Shown(), "frame0");
}

TEST_F(FlipBookTest, DisablingStopsItAndEnablingStartsOverWithOneSequence) {
    UIGIF* gif = MakeGif(4, 0.5f);
    Simulate(0.5);
    EXPECT_EQ(Shown(), "frame1");
    gif->SetEnabled(false);
    EXPECT_FALSE(gif->_enable);
    Simulate(1.0);
    EXPECT_EQ(Shown(), "frame1");
    Simulate(0.2);
    gif->SetEnabled(true);
    EXPECT_EQ(Shown(), "frame0");
    // Off and on again inside one wait: still one frame every half second.
    Simulate(0.2);
    gif->SetEnabled(false);
    gif->SetEnabled(true);
    EXPECT_EQ(Shown(), "frame0");
    Simulate(0.5);
    EXPECT_EQ(Shown(), "frame1");
    Simulate(0.5);
    EXPECT_EQ(Shown(), "frame2");
}

}  // namespace
