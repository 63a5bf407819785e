// Racers in motion, drawn every 0.1 s into one contact sheet per moment (left to right, top to bottom): an
// idle pair with their standby variations, a gallop and a jump over a box from the side, a win, a lose and
// each kind of fall. The sheets are for looking at; each test also checks the bodies really moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/MeshBuilder.h"
#include "platform/time/Time.h"
#include "racer/AvatarAnimation.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "racer/RaceState.h"
#include "racer/RacerTemplates.h"
#include "racer/Ragdoll.h"
#include "render/RaceTestKit.h"

namespace {

using engine::Vector3;

// Each picture is a square of this many pixels, so a sheet of six columns is 1200 pixels wide.
constexpr int kFrameSize = 200;
constexpr int kColumns = 6;
constexpr double kEvery = 0.1;

// Draws racers into contact sheets. A test spawns its racers, starts the action and hands Sheet a
// function that places the camera; that function runs once per picture, so it also serves as the
// clock for timed events.
class AnimSequenceTest : public rendertest::RaceFixture {
protected:
    void SetUp() override {
        // Set before the base set-up because the window is opened there with these sizes, and
        // Sheet copies rows of exactly kFrameSize pixels.
        windowWidth = windowHeight = kFrameSize;
        RaceFixture::SetUp();
        ASSERT_TRUE(Lay(9));
    }
    void TearDown() override {
        // Galloping sets this flag on the state behind RaceState::Get, so it is cleared here to
        // keep a started race from reaching the next test.
        RaceState::Get().isStart = false;
        RaceFixture::TearDown();
    }

    // `frames` pictures every 0.1 s of game time, the camera placed by `aim` before each, into one sheet.
    // Returns the largest share of pixels by which a later picture differs from the first.
    double Sheet(const std::string& file, int frames, const std::function<void()>& aim) {
        std::vector<engine::RgbaImage> shots;
        for (int i = 0; i < frames; ++i) {
            // The camera is moved before the step that draws the frame; aiming afterwards would
            // show each picture from the previous place.
            aim();
            Step();
            engine::RgbaImage img;
            EXPECT_TRUE(window->renderer().ReadPixels(img));
            shots.push_back(img);
            // The step above already used one frame's time, so only the rest of the interval is
            // run. With a frame of 0.02 s that would be 0.08 s, which keeps pictures 0.1 s apart.
            Simulate(kEvery - engine::Engine::kHeadlessFrameTime);
        }
        // Rounds up so that a partly filled last row gets its space: 18 pictures need 3 rows, and
        // 19 would need 4.
        const int rows = (frames + kColumns - 1) / kColumns;
        engine::RgbaImage sheet;
        sheet.width = kFrameSize * kColumns;
        sheet.height = kFrameSize * rows;
        // Cells without a picture stay zero, which is transparent black.
        sheet.pixels.assign(static_cast<size_t>(sheet.width * sheet.height * 4), 0);
        // Copies each picture row by row into its cell. Picture 8 goes to row 1, column 2, so its
        // top left pixel is at x 400, y 200, which is byte (200 * 1200 + 400) * 4 = 961600 of the
        // sheet.
        for (int i = 0; i < frames; ++i) {
            const engine::RgbaImage& s = shots[static_cast<size_t>(i)];
            for (int y = 0; y < s.height && y < kFrameSize; ++y)
                std::copy_n(&s.pixels[static_cast<size_t>(y * s.width * 4)], kFrameSize * 4,
                            &sheet.pixels[static_cast<size_t>(((i / kColumns) * kFrameSize + y) * sheet.width * 4 + (i % kColumns) * kFrameSize * 4)]);
        }
        std::string error;
        std::string path = rendertest::OutputDir() + "/" + file;
        EXPECT_TRUE(engine::WritePng(path, sheet, &error)) << error;
        std::printf("[ picture  ] %s\n", path.c_str());
        // Pictures are compared with the first and not with their neighbour, so slow movement adds
        // up. This needs at least one picture.
        const engine::RgbaImage& a = shots.front();
        int most = 0;
        for (const engine::RgbaImage& b : shots) {
            int differ = 0;
            for (int y = 0; y < a.height; y += 2)
                for (int x = 0; x < a.width; x += 2)
                    if (rendertest::ColorDistance(a.At(x, y), b.At(x, y)) > 0.06f) ++differ;
            most = std::max(most, differ);
        }
        // Only every second pixel in both directions was looked at, a quarter of them, hence the
        // factor 4. In a 200 x 200 picture 50 differing samples give 50 * 4 / 40000 = 0.005, so
        // the tests' limit of 0.005 asks for more than 50.
        return static_cast<double>(most) * 4.0 / (a.width * a.height);
    }

    // A camera in the fog's colour; Aim places it `distance` along `right` from a point 1 m above `at`.
    engine::Camera* SideCamera() {
        engine::Camera* cam = MakeCamera(Vector3(0, 1, 10), Vector3(0, 1, 0), 40.0f);
        cam->backgroundColor = engine::RenderSettings::Get().fogColor;
        return cam;
    }
    // The camera sits 0.6 above the point it looks at, so it looks slightly down. `right` should
    // have length 1, or the real distance is scaled by its length.
    static void Aim(engine::Camera& cam, const Vector3& at, const Vector3& right, float distance) {
        Vector3 c = at + Vector3(0, 1.0f, 0);
        cam.transform().SetPosition(c + right * distance + Vector3(0, 0.6f, 0));
        cam.transform().LookAt(c);
    }

    // Returns null when the racer could not be spawned, so callers assert first. The racer has
    // only just set off on return; tests simulate a while before taking pictures.
    AvatarScript* Galloping(const char* path) {
        AvatarScript* a = Spawn(path, 0.0f);
        if (!a) return nullptr;
        RaceState::Get().isStart = true;
        a->animationRoot->StopIdleDelay();
        a->MoveControl()->PlayStart();
        return a;
    }
};

TEST_F(AnimSequenceTest, AnIdlePairOutOfStepWithTheirVariations) {
    AvatarScript* a = Spawn(RacerTemplates::kPlayerPath, 1.3f);
    AvatarScript* b = Spawn(RacerTemplates::kGirl1Path, -1.3f);
    ASSERT_TRUE(a && b);
    engine::Camera* cam = SideCamera();
    Vector3 mid = (a->transform().position() + b->transform().position()) * 0.5f;
    int frame = 0;
    double moved = Sheet("anim_idle_pair.png", 24, [&] {
        // The weights 0.6 and 0.8 mix two perpendicular directions into one of length 1 (0.36 +
        // 0.64), so the camera keeps its distance of 10 while seeing the pair half from the front.
        Aim(*cam, mid, a->transform().right() * 0.6f + a->transform().forward() * 0.8f, 10.0f);
        // The counter matches the picture's index, so frame 4 is 0.4 s into the sheet. The two
        // racers change at different pictures, which keeps them out of step.
        if (frame == 4) a->animationRoot->items[0]->ApplyStandby(2);
        if (frame == 10) b->animationRoot->items[0]->ApplyStandby(1);
        if (frame == 18) a->animationRoot->items[0]->ApplyStandby(1);
        ++frame;
    });
    EXPECT_GT(moved, 0.005);
}

TEST_F(AnimSequenceTest, AGallopFromTheSide) {
    AvatarScript* a = Galloping(RacerTemplates::kBoyPath);
    ASSERT_TRUE(a);
    Simulate(2.0);
    engine::Camera* cam = SideCamera();
    // The camera takes the racer's place anew for each picture, so the racer stays centred while
    // its limbs and the ground move.
    double moved = Sheet("anim_gallop_side.png", 12, [&] { Aim(*cam, a->transform().position(), a->transform().right(), 7.0f); });
    EXPECT_GT(moved, 0.005);
}

TEST_F(AnimSequenceTest, AJumpOverABox) {
    AvatarScript* a = Galloping(RacerTemplates::kBoyPath);
    ASSERT_TRUE(a);
    Simulate(1.5);
    engine::Camera* cam = SideCamera();
    // Place and directions are kept from before the jump, so box and camera stand still while the
    // racer crosses the picture.
    const Vector3 from = a->transform().position();
    const Vector3 right = a->transform().right();
    const Vector3 ahead = a->transform().forward();
    AvatarMoveBase& m = *a->MoveControl();
    m.PlayJump();
    // The box is 0.9 high and its centre is raised by half of that, 0.45, so it rests on the
    // ground. Nothing steps between the jump and this line, so it stands 4.5 ahead of the
    // take-off.
    Place(engine::CreateBox({1.6f, 0.9f, 0.6f}), Mat(engine::Color(0.55f, 0.36f, 0.2f)), from + ahead * 4.5f + Vector3(0, 0.45f, 0), "Box");
    double moved = Sheet("anim_jump_box.png", 12, [&] { Aim(*cam, from + ahead * 4.5f, right, 9.0f); });
    EXPECT_GT(moved, 0.005);
}

// One way to end a race. The name goes into both the picture's file name and the test's name, so
// it must be unique and made of letters, digits or underscores.
struct ResultCase {
    const char* name;
    bool win;
};

class AnimResultTest : public AnimSequenceTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(AnimResultTest, AtRestAfterTheLine) {
    AvatarScript* a = Spawn(RacerTemplates::kPlayerPath, 0.0f);
    ASSERT_TRUE(a);
    a->animationRoot->StopIdleDelay();
    Step();
    if (GetParam().win)
        a->Win();
    else
        a->Lose();
    // Set up after the result has been triggered, so the first picture shows the start of the win
    // or lose animation and the later ones are measured against it.
    engine::Camera* cam = SideCamera();
    double moved = Sheet(std::string("anim_") + GetParam().name + ".png", 18, [&] {
        Aim(*cam, a->transform().position(), a->transform().right() * 0.8f + a->transform().forward() * 0.6f, 7.0f);
    });
    EXPECT_GT(moved, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Both, AnimResultTest, ::testing::Values(ResultCase{"win", true}, ResultCase{"lose", false}),
                         [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

// One kind of fall, with a name that follows the same rules as in ResultCase.
struct FallCase {
    const char* name;
    AvatarScript::RagdollState kind;
};

class AnimFallTest : public AnimSequenceTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(AnimFallTest, TumblesAndLiesStill) {
    AvatarScript* a = Galloping(RacerTemplates::kBoyPath);
    ASSERT_TRUE(a);
    Simulate(2.0);
    a->ragdollState = GetParam().kind;
    // Taken before the fall, because the viewing direction and the ground height should not follow
    // the tumbling body.
    const Vector3 at = a->transform().position();
    const Vector3 right = a->transform().right();
    a->PlayRagdoll();
    a->MoveControl()->SetFinish();
    // The camera keeps the falling body in the middle, so the ground slides past behind a tumble.
    AvatarAnimation& item = *a->animationRoot->items[GetParam().kind == AvatarScript::RagdollState::JOCKEY ? 1 : 0];
    // The jockey's own fall is followed through the second animation item and its jockey ragdoll.
    // The other two kinds, the horse alone and both together, follow the horse's ragdoll of the
    // first item.
    engine::Transform& body = GetParam().kind == AvatarScript::RagdollState::JOCKEY ? item.jockeyRagdoll->transform()
                                                                                   : item.horseRagdoll->transform();
    engine::Camera* cam = SideCamera();
    double moved = Sheet(std::string("anim_fall_") + GetParam().name + ".png", 24, [&] {
        Vector3 p = body.position();
        // Follows the body across the ground but keeps the starting height, so a body that bounces
        // or drops is seen to do so instead of being held level by the camera.
        Aim(*cam, Vector3(p.x, at.y, p.z), right, 11.0f);
    });
    // Twice the limit of the other sheets, since a fall changes more of the picture: over 100 of
    // the 10000 samples must differ.
    EXPECT_GT(moved, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AnimFallTest,
                         ::testing::Values(FallCase{"horse", AvatarScript::RagdollState::HORSE},
                                           FallCase{"jockey", AvatarScript::RagdollState::JOCKEY},
                                           FallCase{"both", AvatarScript::RagdollState::BOTH}),
                         [](const ::testing::TestParamInfo<FallCase>& info) { return std::string(info.param.name); });

}  // namespace
