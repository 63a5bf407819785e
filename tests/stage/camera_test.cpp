// The race camera rig trailing the player's racer, and the axis-limited Follow.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "stage/camera/Follow.h"
#include "stage/camera/GameCameraFollow.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// Moves and turns its object during the per-frame updates, the way a racer is moved before the camera runs.
class Mover : public engine::Component {
public:
    // Speeds are per second. A test stops the movement or the turning by zeroing one of these
    // while the component keeps running.
    Vector3 velocity{0.0f, 0.0f, 8.0f};
    float turnDegreesPerSecond = 20.0f;
    void Update() override {
        float dt = engine::Time::deltaTime();
        transform().Translate(velocity * dt);
        transform().Rotate(Vector3(0.0f, turnDegreesPerSecond * dt, 0.0f));
    }
};

// Each test gets a racer turned 30 degrees off the world axes, a look-at point parented to it, and
// a rig bound to both. Tests that need the rig on the racer with the base view call UpdatePosition
// first.
class CameraTest : public testkit::EngineFixture {
protected:
    CameraTest() {
        // selectPos1 is static and ChangeCamera flips it, so without this reset the starting
        // mounting would depend on which tests ran earlier in the same process.
        GameCameraFollow::selectPos1 = true;
        racer = GameObject::Create("Racer");
        racer->transform().SetPosition(Vector3(3.0f, 0.0f, 40.0f));
        racer->transform().SetEulerAngles(Vector3(0.0f, 30.0f, 0.0f));
        // As a child of the racer the point moves and turns with it, so moving the racer is enough
        // to move what the camera aims at.
        aim = GameObject::Create("CameraLookAt", &racer->transform());
        aim->transform().SetLocalPosition(Vector3(0.0f, 1.5f, 2.0f));
        rig = GameCameraFollow::Create();
        // The rules are checked against a new rig's widening; the race scene's own is narrower.
        rig->CameraField = 40.0f;
        // The lambda reads the fixture's speed when the rig calls it, so a test changes the
        // racer's speed by assigning the member, without binding the player again.
        rig->SetPlayer(racer, aim, [this] { return speed; });
    }

    // This is the view the camera really has, after the fit for narrow screens. The value before
    // the fit is tunedFieldOfView().
    float Fov() const { return rig->m_Camera->fieldOfView; }

    GameObject* racer = nullptr;
    GameObject* aim = nullptr;
    GameCameraFollow* rig = nullptr;
    // Current speed first, top speed second. Standing still with a known top speed asks for the
    // base view of 72 degrees.
    RaceCameraSpeed speed{0.0f, 20.0f};
};

// The tolerance is absolute and applies to each axis on its own. Failures are reported from here,
// so loops that call it add a SCOPED_TRACE to tell their rounds apart.
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The view stays at 72 up to half the top speed, then rises in a straight line to 72 + cameraField
// at full speed and stops there. At 15 of 20 the racer is halfway through the upper half, so the
// result is 72 + 0.5 x 40 = 92.
struct FovCase {
    const char* name;
    float speed;
    float topSpeed;
    float cameraField;
    float settled;
};

class CameraFovTest : public CameraTest, public ::testing::WithParamInterface<FovCase> {};

TEST_P(CameraFovTest, SettlesAtTheViewOfItsSpeed) {
    const FovCase& c = GetParam();
    rig->CameraField = c.cameraField;
    // Called while the speed is still zero, so the easing starts from the base view and has the
    // whole distance to cover.
    rig->UpdatePosition();
    speed = {c.speed, c.topSpeed};
    // Closing a quarter of the gap per second leaves about e^-15 of it after a minute, far below
    // the tolerance even for the widest gap of 40 degrees.
    Simulate(60.0);
    EXPECT_NEAR(Fov(), c.settled, 0.01f);
    // The target is computed without easing, hence the tighter tolerance. It equals the camera's
    // view here because the headless screen is 9:16, where the fit changes nothing.
    EXPECT_NEAR(rig->TargetFieldOfView(speed), c.settled, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, CameraFovTest,
    ::testing::Values(FovCase{"Standing", 0.0f, 20.0f, 40.0f, 72.0f},
                      FovCase{"HalfTopSpeed", 10.0f, 20.0f, 40.0f, 72.0f},
                      FovCase{"ThreeQuarters", 15.0f, 20.0f, 40.0f, 92.0f},
                      FovCase{"TopSpeed", 20.0f, 20.0f, 40.0f, 112.0f},
                      FovCase{"JumpAboveTopSpeed", 26.0f, 20.0f, 40.0f, 112.0f},
                      FovCase{"SceneSetField", 20.0f, 20.0f, 25.0f, 97.0f},
                      // Before the racer has its profile there is no top speed to measure against.
                      FovCase{"NoTopSpeedYet", 5.0f, 0.0f, 40.0f, 72.0f}),
    [](const ::testing::TestParamInfo<FovCase>& i) { return std::string(i.param.name); });

// For 9:19.5 and a tuned 72 degrees, tan(36) = 0.7265 is scaled by 19.5 / 16 = 1.21875 to 0.8855,
// which is the tangent of 41.52, so the fitted view is 83.05 degrees.
struct AspectCase {
    const char* name;
    float aspect;  // width over height
    float tuned;   // the view on a 9:16 screen
    float fitted;  // what the camera gets
};

// Worked out by hand: tan(fitted / 2) x aspect = tan(tuned / 2) x 9/16 below 9:16, the tuned view above.
const AspectCase kAspectCases[] = {
    {"Tuned916Base", 9.0f / 16.0f, 72.0f, 72.0f},
    {"Wider34KeepsTheView", 3.0f / 4.0f, 72.0f, 72.0f},
    {"Landscape", 16.0f / 9.0f, 92.0f, 92.0f},
    {"Narrow9x18", 9.0f / 18.0f, 72.0f, 78.522f},
    {"Narrow9x19p5", 9.0f / 19.5f, 72.0f, 83.048f},
    {"Narrow9x19p5Widened", 9.0f / 19.5f, 92.0f, 103.216f},
    {"Narrow9x19p5TopSpeed", 9.0f / 19.5f, 112.0f, 122.076f},
    {"NoShapeOfItsOwn", 0.0f, 72.0f, 72.0f},
};

// One table drives both the bare formula and a whole rig, so a rig that left out the fit would
// fail where the formula passes.
class CameraAspectTest : public CameraTest, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(CameraAspectTest, NarrowScreensKeepTheTunedWidth) {
    const AspectCase& c = GetParam();
    EXPECT_NEAR(GameCameraFollow::FieldOfViewForAspect(c.tuned, c.aspect), c.fitted, 0.01f);
}

TEST_P(CameraAspectTest, TheRigSettlesAtTheFittedViewOfItsSpeed) {
    const AspectCase& c = GetParam();
    // No shape of its own: the camera takes the headless screen's, which is 9:16.
    rig->m_Camera->SetAspect(c.aspect);
    // The aspect has to be set before this call, because the base view it snaps to is already
    // fitted to the screen's shape.
    rig->UpdatePosition();
    EXPECT_NEAR(Fov(), GameCameraFollow::FieldOfViewForAspect(72.0f, c.aspect), 0.01f) << "snapped back to the base";
    // The speed that widens the tuned view to this case's.
    speed = {10.0f + 10.0f * (c.tuned - 72.0f) / 40.0f, 20.0f};
    // A tuned view of 92 needs 10 + 10 x 20 / 40 = 15 of 20. This inverts the speed rule for a
    // CameraField of 40, so the formula would have to change along with that value.
    Simulate(60.0);
    EXPECT_NEAR(rig->tunedFieldOfView(), c.tuned, 0.01f);
    // The two values differ only on screens narrower than 9:16: at 9:19.5 and top speed the tuned
    // view is 112 while the camera gets about 122.08.
    EXPECT_NEAR(Fov(), c.fitted, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraAspectTest, ::testing::ValuesIn(kAspectCases),
                         [](const ::testing::TestParamInfo<AspectCase>& i) { return std::string(i.param.name); });

TEST_F(CameraTest, ANewRigWidensByFortyDegreesAndTheRaceScenesByItsOwn) {
    // Adding the component directly leaves its own defaults in place, whereas Create() replaces
    // CameraField with the race scene's value.
    GameCameraFollow* fresh = GameObject::Create("Rig")->AddComponent<GameCameraFollow>();
    EXPECT_FLOAT_EQ(fresh->CameraField, 40.0f);
    EXPECT_FLOAT_EQ(fresh->smoothTime, 0.5f);
    EXPECT_FLOAT_EQ(GameCameraFollow::Create()->CameraField, GameCameraFollow::kRaceSceneCameraField);
}

TEST_F(CameraTest, TheViewWidensWellBehindTheSpeedAndNarrowsBack) {
    rig->UpdatePosition();
    speed = {20.0f, 20.0f};
    // After one second 1 - e^-0.25, about 0.22 of the 40 degree gap, is closed, which puts the
    // view near 80.9 and inside the bounds below.
    Simulate(1.0);
    // dt x 0.25 of the gap per frame: about a fifth of the way after one second.
    EXPECT_GT(Fov(), 78.0f);
    EXPECT_LT(Fov(), 84.0f);
    Simulate(30.0);
    float wide = Fov();
    EXPECT_GT(wide, 111.0f);
    speed = {5.0f, 20.0f};
    // At 60 frames a second one frame closes 0.25 / 60 of the gap, about 0.17 degrees. The view
    // must therefore drop, but stay well above 110.
    Step();
    EXPECT_LT(Fov(), wide);
    EXPECT_GT(Fov(), 110.0f) << "no jump back when the horse slows";
    Simulate(60.0);
    EXPECT_NEAR(Fov(), 72.0f, 0.01f);
}

TEST_F(CameraTest, EasesTowardsAMovingRacerByItsFractionEachFrame) {
    rig->UpdatePosition();
    auto* mover = racer->AddComponent<Mover>();
    // The fraction of the gap closed per frame is dt x smoothTime x 10, so a larger smoothTime
    // makes the rig faster. At 60 frames a second and 0.5 it is about 0.083.
    const float a = static_cast<float>(engine::Engine::kHeadlessFrameTime) * rig->smoothTime * 10.0f;
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE(frame);
        Vector3 before = rig->transform().position();
        Quaternion beforeRot = rig->transform().rotation();
        Step();
        // The racer has already moved this frame when the rig eases: it closes the gap to the new pose.
        Vector3 target = racer->transform().position();
        ExpectNear(rig->transform().position(), before + (target - before) * a, 1e-3f);
        // The old rotation is measured against the racer's new one, since that is the gap the rig
        // eases. A share of 1 - a has to remain.
        float gapBefore = engine::Angle(beforeRot, racer->transform().rotation());
        EXPECT_NEAR(engine::Angle(rig->transform().rotation(), racer->transform().rotation()), gapBefore * (1.0f - a),
                    0.05f);
    }
    // At a steady gallop the rig trails by a fixed lag instead of falling further behind.
    mover->turnDegreesPerSecond = 0.0f;
    // The lag settles where the gap closed per frame equals the distance run per frame. At 60
    // frames a second the racer runs 0.133, so the lag is 0.133 x (1 - 0.083) / 0.083, about 1.47.
    // Five seconds are plenty for the earlier turning to fade out.
    Simulate(5.0);
    float lag = engine::Distance(rig->transform().position(), racer->transform().position());
    Simulate(5.0);
    EXPECT_NEAR(engine::Distance(rig->transform().position(), racer->transform().position()), lag, 1e-3f);
    EXPECT_GT(lag, 0.5f);
    EXPECT_LT(lag, 3.0f);
    // Once the racer stands, the rig comes to rest on it.
    mover->velocity = Vector3(0.0f);
    Simulate(5.0);
    ExpectNear(rig->transform().position(), racer->transform().position(), 1e-3f);
    EXPECT_LT(engine::Angle(rig->transform().rotation(), racer->transform().rotation()), 0.01f);
}

// The fraction dt x smoothTime x 10 decides the outcome. A frame of 0.15 s at 0.5 gives 0.75 and
// only eases; 0.3 s gives 1.5 and snaps, as does 1/60 s at 7, which gives 1.17. Unlimited, a
// fraction above 1 would carry the rig past the racer.
struct SnapCase {
    const char* name;
    double frameSeconds;
    float smoothTime;
    bool snaps;
};

class CameraSnapTest : public CameraTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(CameraSnapTest, ALongFrameSnapsOntoTheRacerInsteadOfOvershooting) {
    const SnapCase& c = GetParam();
    rig->smoothTime = c.smoothTime;
    // About 46 units away and 30 degrees off the racer's heading, so both the position and the
    // turn have something to close.
    rig->transform().SetPositionAndRotation(Vector3(-20.0f, 2.0f, 0.0f), Quaternion(1, 0, 0, 0));
    float gap = engine::Distance(rig->transform().position(), racer->transform().position());
    // Step() runs frames of the fixed headless length, so a frame of another length has to be run
    // through the engine directly.
    engine.Frame(c.frameSeconds);
    float after = engine::Distance(rig->transform().position(), racer->transform().position());
    float turn = engine::Angle(rig->transform().rotation(), racer->transform().rotation());
    if (c.snaps) {
        EXPECT_LT(after, 1e-4f);
        EXPECT_LT(turn, 0.01f);
    } else {
        // The nearest miss, a fraction of 0.75, leaves a quarter of the distance and 7.5 of the 30
        // degrees, well clear of these bounds.
        EXPECT_GT(after, 0.05f * gap);
        EXPECT_LT(after, gap);
        EXPECT_GT(turn, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CameraSnapTest,
    ::testing::Values(SnapCase{"NormalFrame", 1.0 / 60.0, 0.5f, false},
                      SnapCase{"SlowFrameJustShort", 0.15, 0.5f, false},
                      SnapCase{"SlowFrameOverOne", 0.3, 0.5f, true},
                      SnapCase{"StiffRigAtSixtyHertz", 1.0 / 60.0, 7.0f, true}),
    [](const ::testing::TestParamInfo<SnapCase>& i) { return std::string(i.param.name); });

TEST_F(CameraTest, AStageChangePutsTheRigOnTheRacerAtOnceWithTheBaseView) {
    rig->UpdatePosition();
    speed = {20.0f, 20.0f};
    // Widens the view almost fully, so the return to 72 further down is a real reset and not a
    // value that never moved.
    Simulate(30.0);
    ASSERT_GT(Fov(), 100.0f);
    // The new stage puts the racer somewhere else, standing at its start.
    racer->transform().SetPosition(Vector3(-150.0f, 3.0f, 260.0f));
    racer->transform().SetEulerAngles(Vector3(0.0f, 200.0f, 0.0f));
    speed = {0.0f, 20.0f};
    rig->UpdatePosition();
    ExpectNear(rig->transform().position(), racer->transform().position());
    EXPECT_LT(engine::Angle(rig->transform().rotation(), racer->transform().rotation()), 0.01f);
    // An exact comparison, because the view must be set outright. One eased frame would leave it
    // tens of degrees too wide.
    EXPECT_EQ(Fov(), 72.0f);
    engine::Transform& cam = rig->m_Camera->transform();
    Vector3 toAim = engine::Normalized(aim->transform().position() - cam.position());
    EXPECT_GT(glm::dot(cam.forward(), toAim), 0.9999f) << "the camera aims at the racer's look-at point";
    // The snap must also hold in the frames that follow: no remainder of the old easing may pull
    // the pose or the view away.
    Simulate(2.0);
    EXPECT_NEAR(Fov(), 72.0f, 1e-4f);
    ExpectNear(rig->transform().position(), racer->transform().position());
}

TEST_F(CameraTest, ChangeCameraAlternatesBetweenTheMountingsStartingWithTheSecond) {
    engine::Transform& cam = rig->m_Camera->transform();
    rig->UpdatePosition();
    // The fixture starts with selectPos1 true, so the first change has to lead to pos2, and the
    // third shows that the choice keeps alternating.
    const GameObject* expected[] = {rig->pos2.get(), rig->pos1.get(), rig->pos2.get()};
    const bool select[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        rig->ChangeCamera();
        EXPECT_EQ(GameCameraFollow::selectPos1, select[i]);
        ExpectNear(cam.position(), expected[i]->transform().position());
        EXPECT_LT(engine::Angle(cam.rotation(), expected[i]->transform().rotation()), 0.01f);
    }
    // Were both mountings in the same place, the position checks in the loop would pass whichever
    // one was chosen.
    EXPECT_GT(engine::Distance(rig->pos1->transform().position(), rig->pos2->transform().position()), 1.0f)
        << "two distinct mountings";
}

TEST_F(CameraTest, WithoutARacerTheRigHoldsStill) {
    rig->UpdatePosition();
    // Asking for the widest view means a rig that went on easing without its racer would show up
    // as a changing view below.
    speed = {20.0f, 20.0f};
    engine::Destroy(racer);
    Step();  // the racer lives to the end of this frame
    ASSERT_FALSE(rig->player) << "the racer's reference reads empty once it is gone";
    Vector3 at = rig->transform().position();
    float fov = Fov();
    Simulate(1.0);
    ExpectNear(rig->transform().position(), at);
    EXPECT_EQ(Fov(), fov);
    rig->UpdatePosition();  // a stage change without a racer leaves the view at its base
    EXPECT_EQ(Fov(), 72.0f);
}

TEST_F(CameraTest, TheStartMountingShowsTheHorseWithTheTrackAheadAboveIt) {
    // 540 / 960 is exactly 9:16, the shape the view is tuned for, so no fit is involved in the
    // framing.
    rig->m_Camera->SetAspect(540.0f / 960.0f);
    EXPECT_EQ(rig->m_Camera->backgroundColor, engine::RenderSettings::Get().fogColor);
    rig->UpdatePosition();
    engine::Transform& t = racer->transform();
    engine::Camera& cam = *rig->m_Camera;
    for (GameObject* mount : {rig->pos1.get(), rig->pos2.get()}) {
        SCOPED_TRACE(mount->name());
        // The camera is placed on each mounting by hand, so the framing check does not depend on
        // ChangeCamera or on selectPos1.
        cam.transform().SetPositionAndRotation(mount->transform().position(), mount->transform().rotation());
        Vector3 horse = cam.WorldToViewportPoint(t.position() + Vector3(0.0f, 1.0f, 0.0f));
        Vector3 hooves = cam.WorldToViewportPoint(t.position());
        Vector3 ahead = cam.WorldToViewportPoint(t.position() + t.forward() * 40.0f);
        Vector3 laneEdge = cam.WorldToViewportPoint(t.position() + t.forward() * 10.0f + t.right() * 4.0f);
        // The horse stands in the lower part of the picture, whole, with room for the track beyond it.
        EXPECT_GT(hooves.y, 0.05f);
        EXPECT_LT(horse.y, 0.5f);
        EXPECT_NEAR(horse.x, 0.5f, 0.01f);
        EXPECT_GT(ahead.y, horse.y + 0.15f);
        EXPECT_LT(ahead.y, 1.0f);
        // A point behind the camera can also project into the picture, so a positive depth is
        // needed for the height checks to mean anything.
        EXPECT_GT(ahead.z, 0.0f);
        // The outer lanes are in the picture a little ahead.
        EXPECT_GT(laneEdge.x, 0.0f);
        EXPECT_LT(laneEdge.x, 1.0f);
    }
}

// The target plus the offset is (10.5, 19.5, 31) and the follower starts at (1, 2, 3). Named axes
// take the first, the others keep the second, so XZ gives (10.5, 2, 31).
struct FollowCase {
    Follow::Direction dir;
    const char* name;
    Vector3 expected;
};

class FollowTest : public testkit::EngineFixture, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowTest, TakesOnlyTheNamedAxesFromTheTarget) {
    const FollowCase& c = GetParam();
    GameObject* target = GameObject::Create("Target");
    target->transform().SetPosition(Vector3(10.0f, 20.0f, 30.0f));
    GameObject* obj = GameObject::Create("Follower");
    obj->transform().SetPosition(Vector3(1.0f, 2.0f, 3.0f));
    auto* f = obj->AddComponent<Follow>();
    f->dir = c.dir;
    f->offset = Vector3(0.5f, -0.5f, 1.0f);
    // The direction and offset are already set here, so an offset applied without a target would
    // move the follower.
    Step();
    {
        SCOPED_TRACE("nothing happens without a target");
        ExpectNear(obj->transform().position(), Vector3(1.0f, 2.0f, 3.0f));
    }
    f->follow = target;
    Step();
    ExpectNear(obj->transform().position(), c.expected);
    // A second move shows that following goes on each frame. For XZ the follower ends at (11.5, 2,
    // 32), its unnamed height still untouched.
    target->transform().Translate(Vector3(1.0f, 1.0f, 1.0f));
    Step();
    ExpectNear(obj->transform().position(), Follow::Combine(c.expected, c.expected + Vector3(1.0f), c.dir));
}

INSTANTIATE_TEST_SUITE_P(
    Axes, FollowTest,
    ::testing::Values(FollowCase{Follow::Direction::XYZ, "XYZ", {10.5f, 19.5f, 31.0f}},
                      FollowCase{Follow::Direction::XZ, "XZ", {10.5f, 2.0f, 31.0f}},
                      FollowCase{Follow::Direction::XY, "XY", {10.5f, 19.5f, 3.0f}},
                      FollowCase{Follow::Direction::YZ, "YZ", {1.0f, 19.5f, 31.0f}},
                      FollowCase{Follow::Direction::X, "X", {10.5f, 2.0f, 3.0f}},
                      FollowCase{Follow::Direction::Y, "Y", {1.0f, 19.5f, 3.0f}},
                      FollowCase{Follow::Direction::Z, "Z", {1.0f, 2.0f, 31.0f}}),
    [](const ::testing::TestParamInfo<FollowCase>& i) { return std::string(i.param.name); });

}  // namespace
