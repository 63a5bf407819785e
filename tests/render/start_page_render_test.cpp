// The start page over the waiting horse at two phone shapes: the stage badge under the gold counter's room,
// the side buttons, the hint and the three upgrade cards along the bottom, all inside the screen, none over
// another, and the middle of the screen left to the race.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/UiInspector.h"
#include "platform/ui/UiSystem.h"
#include "racer/AvatarScript.h"
#include "racer/RaceCamera.h"
#include "render/RaceTestKit.h"
#include "stage/camera/GameCameraFollow.h"
#include "testkit/ScreensTestHost.h"
#include "ui/GameSprites.h"
#include "ui/start/GameStartPage.h"
#include "ui/start/UserProfileLevelUpItem.h"
#include "ui/start/UserProfilePopup.h"

namespace {

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const engine::Rect& r, int w, int h) {
    return r.x >= 0.0f && r.y >= 0.0f && r.x + r.width <= static_cast<float>(w) && r.y + r.height <= static_cast<float>(h);
}

class StartPageRenderTest : public rendertest::RaceFixture, public ::testing::WithParamInterface<int> {
protected:
    StartPageRenderTest() { windowHeight = GetParam(); }
    void SetUp() override {
        RaceFixture::SetUp();
        RegisterGameSprites();
        RegisterStartPagePrefabs(engine.resources());
        host = std::make_unique<testkit::ScreensTestHost>();
    }
    void TearDown() override {
        engine.world().FreeAll();  // the pages hold the host's profile
        host.reset();
        RaceFixture::TearDown();
    }
    // The race scene at `stage` with the player's horse and the race camera, and an empty screen canvas.
    void Scene(int stage) {
        ASSERT_TRUE(Lay(stage));
        AvatarScript* player = Spawn("avatar_old/player", 0.0f);
        ASSERT_TRUE(player);
        host->player = player;
        host->stage = stage;
        Rig(player);
        engine::GameObject* c = engine::CreateUIObject("Canvas", nullptr);
        canvas = c->AddComponent<engine::Canvas>();
    }
    // The page as the race scene opens it on the laid-out stage, faded in with its cards risen.
    GameStartPage* OpenPage() {
        GameStartPage* page = GameStartPage::Load(&canvas->transform(), *host);
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        page->SetStageLevel(host->stage);
        page->PlayLevelupGuide();
        Simulate(1.6);
        return page;
    }
    std::string Name(const char* what) const { return std::string(what) + "_540x" + std::to_string(GetParam()) + ".png"; }
    engine::Rect At(const engine::GameObject& go) const { return engine::ScreenRectOf(go); }

    std::unique_ptr<testkit::ScreensTestHost> host;
    engine::Canvas* canvas = nullptr;
};

TEST_P(StartPageRenderTest, StageThreeWithTheSpeedGuideAndAnAdOffer) {
    Scene(3);
    host->profile.maxLevel = 3;
    host->profile.goldData.gold = 120;
    host->profile.breakLevel = 3;
    host->SetPrice(UserProfileType::Accel, 1, 150);
    GameStartPage* page = OpenPage();
    ASSERT_TRUE(page);  // faded in, cards risen
    engine::RgbaImage image = Capture(Name("start_page_stage3"));
    EXPECT_GT(rendertest::DistinctColors(image), 200) << "the race shows behind the page";

    const int w = kWidth, h = GetParam();
    std::vector<engine::Rect> parts{At(page->m_StageText->gameObject()), At(page->m_SettingButton->gameObject()),
                                    At(page->m_PlayHint->gameObject())};
    for (const auto& item : page->m_Items) parts.push_back(At(item->gameObject()));
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Inside(parts[i], w, h)) << parts[i].x << "," << parts[i].y << " " << parts[i].width << "x" << parts[i].height;
        for (size_t j = i + 1; j < parts.size(); ++j) EXPECT_FALSE(Overlap(parts[i], parts[j])) << "with " << j;
    }
    // The top 170 canvas units (85 pixels on a 540 wide screen) are the gold counter's; the badge sits below.
    EXPECT_GE(static_cast<float>(h) - (parts[0].y + parts[0].height), 85.0f);
    // The middle band of the screen is the race's: only the start area takes a finger there.
    for (float y : {0.45f, 0.55f, 0.65f}) {
        std::vector<engine::Graphic*> hits;
        engine::UiSystem::Get().RaycastAll(engine::Vector2(w * 0.5f, h * y), hits);
        ASSERT_EQ(hits.size(), 1u) << y;
        EXPECT_EQ(engine::UiPathOf(hits[0]->gameObject()), "Canvas/UI_StartPage/StartArea");
    }
}

TEST_P(StartPageRenderTest, FirstArrivalAtStageSixPointsAtTheMap) {
    Scene(6);
    host->profile.maxLevel = 6;
    host->profile.goldData.gold = 5000;
    GameStartPage* page = OpenPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->InMapGuide());
    Capture(Name("start_page_map_guide"));
    const engine::Rect map = At(page->m_MapButton->gameObject());
    EXPECT_TRUE(Inside(map, kWidth, GetParam()));
    EXPECT_FALSE(Overlap(map, At(page->m_StageText->gameObject())));
    std::vector<engine::Graphic*> hits;
    engine::UiSystem::Get().RaycastAll(engine::Vector2(map.x + map.width / 2, map.y + map.height / 2), hits);
    ASSERT_FALSE(hits.empty());
    EXPECT_NE(engine::UiPathOf(hits[0]->gameObject()).find("MapButton"), std::string::npos) << "above the dim layer";
}

TEST_P(StartPageRenderTest, TestModeButtonsStayClearOfTheRest) {
    Scene(7);
    host->testMode = true;
    host->profile.maxLevel = 7;
    host->profile.goldData.gold = 900;
    GameStartPage* page = OpenPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->m_TestGroup->activeSelf());
    Capture(Name("start_page_test_mode"));
    std::vector<engine::Rect> parts{At(page->m_StageText->gameObject()), At(page->m_SettingButton->gameObject()),
                                    At(page->m_MapButton->gameObject()), At(page->m_TestMapButton->gameObject())};
    for (const auto& item : page->m_Items) {
        parts.push_back(At(item->gameObject()));
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Inside(parts[i], kWidth, GetParam()));
        for (size_t j = i + 1; j < parts.size(); ++j) EXPECT_FALSE(Overlap(parts[i], parts[j])) << "with " << j;
    }
}

TEST_P(StartPageRenderTest, TheUpgradePopup) {
    Scene(9);
    host->profile.goldData.gold = 300;
    host->profile.speedLevel = 40;  // the top level
    host->profile.goldLevel = 7;
    UserProfilePopup* popup = UserProfilePopup::Load(&canvas->transform(), *host);
    ASSERT_TRUE(popup);
    Simulate(0.5);
    Capture(Name("profile_popup"));
    for (const auto& item : popup->m_Items) {
        const engine::Rect r = At(item->gameObject());
        EXPECT_TRUE(Inside(r, kWidth, GetParam()));
        EXPECT_FALSE(Overlap(r, At(popup->m_HomeButton->gameObject())));
    }
    EXPECT_EQ(popup->m_Items[0]->m_LevelText->text, "满级");
}

INSTANTIATE_TEST_SUITE_P(Phones, StartPageRenderTest, ::testing::Values(960, 1170),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = std::to_string(info.param);
                             name.insert(0, 1, 'h');
                             return name;
                         });

}  // namespace
