// What a racer looks like mid-gallop: a horse with its rider seen from the side and from the race camera
// behind and above, the player's gold against a rival's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/time/Time.h"
#include "racer/AvatarAnimation.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "racer/RacerTemplates.h"
#include "racer/RacerThemes.h"
#include "render/RaceTestKit.h"

namespace {

using engine::Color;
using engine::Vector3;

// The pixels a racer covers: where a picture with it differs from the same picture without it.
struct Silhouette {
    std::vector<bool> mask;
    int width = 0, height = 0;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;  // image rows grow downwards
    int count = 0;

    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && mask[static_cast<size_t>(y * width + x)]; }
    // Separate stretches of the silhouette along one image row.
    int RunsInRow(int y) const {
        int runs = 0;
        for (int x = 0; x < width; ++x)
            if (At(x, y) && !At(x - 1, y)) ++runs;
        return runs;
    }
    int LongestRunInRow(int y) const {
        int best = 0, run = 0;
        for (int x = 0; x < width; ++x) {
            run = At(x, y) ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    }
};

Silhouette Difference(const engine::RgbaImage& with, const engine::RgbaImage& without) {
    Silhouette s;
    s.width = with.width;
    s.height = with.height;
    s.mask.assign(static_cast<size_t>(s.width * s.height), false);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            if (rendertest::ColorDistance(with.At(x, y), without.At(x, y)) <= 0.06f) continue;
            s.mask[static_cast<size_t>(y * s.width + x)] = true;
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, x);
            s.top = std::min(s.top, y);
            s.bottom = std::max(s.bottom, y);
            ++s.count;
        }
    return s;
}

Color MeanColour(const engine::RgbaImage& image, const Silhouette& s) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.At(x, y)) {
                Color c = image.At(x, y);
                r += c.r;
                g += c.g;
                b += c.b;
                ++n;
            }
    if (n == 0) return Color::Black();
    return Color(static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n));
}

constexpr float kSideDistance = 9.0f;

class RacerLookTest : public rendertest::RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        stage = Lay(9);
        ASSERT_TRUE(stage);
        player = Spawn(RacerTemplates::kPlayerPath, 0.0f);
        rival = Spawn(RacerTemplates::kBoyPath, -2.4f);
        ASSERT_TRUE(player && rival);
        player->SetJockeyTheme(RacerThemes::kPlayerTheme);
        player->SetHorseTheme(RacerThemes::kPlayerTheme);
        rival->SetJockeyTheme(2);
        rival->SetHorseTheme(2);
        // Galloping on the spot at the start line: the race is not started, so nothing but the test sets
        // the legs' speed.
        for (AvatarScript* a : {player, rival}) {
            a->animationRoot->StopIdleDelay();
            a->animationRoot->SetSpeed(12.0f);
            a->animationRoot->SetGroundSpeed(12.0f * AvatarMoveBase::kStepTime / engine::Time::fixedDeltaTime());
        }
        Step(40);
        // Into the part of the stride where the fores carry the horse and the hinds swing under.
        for (int i = 0; i < 60 && !InPhase(0.44f, 0.5f); ++i) Step();
        ASSERT_TRUE(InPhase(0.44f, 0.5f));
        engine::Time::SetTimeScale(0.0f);
    }
    void TearDown() override {
        engine::Time::SetTimeScale(1.0f);
        RaceFixture::TearDown();
    }

    bool InPhase(float from, float to) const {
        engine::AnimatorStateInfo s = player->animationRoot->GetCurrentAnimatorStateInfo(0);
        if (!s.IsName("Run")) return false;
        float t = s.normalizedTime - std::floor(s.normalizedTime);
        return t >= from && t < to;
    }

    // Shadows and the markers over the racers come and go with the silhouettes, which are the bodies alone.
    void Extras(bool on) {
        for (AvatarScript* a : {player, rival}) {
            a->smrHorseBody->castBlobShadow = on;
            a->arrow->SetActive(on);
        }
    }

    // The picture, then each racer's silhouette against a picture without it.
    engine::RgbaImage Shoot(const char* file, Silhouette& playerShape, Silhouette& rivalShape) {
        // A new camera takes its first frame to settle.
        Step(2);
        engine::RgbaImage look = Capture(file);
        Extras(false);
        Step();
        engine::RgbaImage both;
        EXPECT_TRUE(window->renderer().ReadPixels(both));
        rival->gameObject().SetActive(false);
        Step();
        engine::RgbaImage playerOnly;
        EXPECT_TRUE(window->renderer().ReadPixels(playerOnly));
        player->gameObject().SetActive(false);
        Step();
        engine::RgbaImage none;
        EXPECT_TRUE(window->renderer().ReadPixels(none));
        rival->gameObject().SetActive(true);
        Step();
        engine::RgbaImage rivalOnly;
        EXPECT_TRUE(window->renderer().ReadPixels(rivalOnly));
        player->gameObject().SetActive(true);
        Extras(true);
        playerShape = Difference(playerOnly, none);
        rivalShape = Difference(rivalOnly, none);
        return look;
    }

    // Image row of a world point.
    int Row(const engine::Camera& cam, const Vector3& world) const {
        return kHeight - 1 - static_cast<int>(cam.WorldToScreenPoint(world).y);
    }

    StageItemControl* stage = nullptr;
    AvatarScript* player = nullptr;
    AvatarScript* rival = nullptr;
};

TEST_F(RacerLookTest, FromTheSideAHorseWithItsLegsAndARiderOnTop) {
    engine::Transform& t = player->transform();
    const Vector3 centre = t.position() + Vector3(0, 1.0f, 0);
    engine::Camera* cam = MakeCamera(centre + t.right() * kSideDistance + Vector3(0, 0.4f, 0), centre, 40.0f);
    cam->backgroundColor = engine::RenderSettings::Get().fogColor;
    Silhouette horse, other;
    Shoot("racer_look_side.png", horse, other);
    ASSERT_GT(horse.count, 0);

    // About 2.8 m nose to tail and 2.3 m from the hooves to the rider's helmet, seen through a 40 degree
    // lens: the silhouette spans that much of the picture.
    const float pxPerMetre = static_cast<float>(kHeight) / (2.0f * kSideDistance * std::tan(20.0f * engine::Mathf::Deg2Rad));
    EXPECT_GT(horse.right - horse.left, static_cast<int>(2.4f * pxPerMetre)) << "long as a horse";
    EXPECT_LT(horse.right - horse.left, static_cast<int>(4.0f * pxPerMetre));
    EXPECT_GT(horse.bottom - horse.top, static_cast<int>(2.0f * pxPerMetre)) << "a rider above the back";
    // Planted hooves reach the ground line under the racer.
    const int ground = Row(*cam, t.position());
    EXPECT_NEAR(horse.bottom, ground, 0.06f * pxPerMetre);
    // Low down, between the belly and the ground, the four legs show as separate stretches.
    const int shins = Row(*cam, t.position() + Vector3(0, 0.35f, 0));
    EXPECT_GE(horse.RunsInRow(shins), 3) << "legs apart mid-stride";
    EXPECT_LE(horse.RunsInRow(shins), 4);
    // At the height of the barrel one long body, not a row of boxes.
    EXPECT_GT(horse.LongestRunInRow(Row(*cam, t.position() + Vector3(0, 1.2f, 0))), static_cast<int>(1.5f * pxPerMetre));
}

TEST_F(RacerLookTest, FromTheRaceCameraThePlayerStandsOutFromTheRival) {
    engine::Transform& t = player->transform();
    engine::Camera* cam = MakeCamera(t.position() - t.forward() * 10.0f - t.right() * 1.5f + Vector3(0, 4.5f, 0),
                                     t.position() - t.right() * 1.0f + t.forward() * 6.0f, 60.0f);
    cam->backgroundColor = engine::RenderSettings::Get().fogColor;
    Silhouette mine, theirs;
    engine::RgbaImage look = Shoot("racer_look_race_camera.png", mine, theirs);
    // Big enough to read at a glance from behind and above.
    EXPECT_GT(mine.count, 2500);
    EXPECT_GT(theirs.count, 1500);
    EXPECT_GT(mine.bottom - mine.top, 120);
    EXPECT_GT(rendertest::ColorDistance(MeanColour(look, mine), MeanColour(look, theirs)), 0.12f) << "the player's colours are its own";
    // Seen from behind the rider tops the horse: the upper part of the player's silhouette is its gold silks
    // and helmet.
    Silhouette top = mine;
    for (int y = mine.top + (mine.bottom - mine.top) / 4; y < top.height; ++y)
        for (int x = 0; x < top.width; ++x) top.mask[static_cast<size_t>(y * top.width + x)] = false;
    const Color gold = MeanColour(look, top);
    EXPECT_GT(gold.r, 0.6f);
    EXPECT_GT(gold.r - gold.b, 0.35f);
    EXPECT_GT(rendertest::DistinctColors(look), 300);
}

}  // namespace
