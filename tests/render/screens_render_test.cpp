// The race's screens as a player sees them on two phone shapes: the play page over a running race, the
// result page after a win (with the wheel) and after a loss, and an unlock popup. Each picture is saved
// under the render folder; the checks are that every part stands inside the screen, none covers another,
// the middle of the play page is left to the race, and the parts show their own colours where they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/CommonRvButton.h"
#include "data/UserProfileData.h"
#include "ads/GameAds.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "racer/AvatarMoveBase.h"
#include "render/RaceTestKit.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiInspector.h"
#include "testkit/ScreensTestHost.h"
#include "ui/PlayAndResultPrefabs.h"
#include "ui/common/UIGoldBar.h"
#include "data/StageMapData.h"
#include "ui/map/StageSelectPopup.h"
#include "ui/map/StageUnlockPopup.h"
#include "ui/play/TipNewStage.h"
#include "data/PlayerPlayedHistory.h"
#include "ui/play/GamePlayPage.h"
#include "ui/result/GameResultPage.h"
#include "ui/result/MultiplierWheel.h"

namespace {

using engine::Rect;

struct PhoneCase {
    const char* name;
    int width, height;
};

// A part's rectangle on screen, in pixels.
Rect ScreenRect(const engine::Component* c) { return engine::ScreenRectOf(c->gameObject()); }

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class ScreensRenderTest : public rendertest::RaceFixture, public ::testing::WithParamInterface<PhoneCase> {
protected:
    ScreensRenderTest() {
        windowWidth = GetParam().width;
        windowHeight = GetParam().height;
    }
    void SetUp() override {
        rendertest::RaceFixture::SetUp();
        RegisterPlayAndResultPrefabs(engine.resources());
        host.profile.goldData.gold = 12850;
        engine::GameObject* c = engine::CreateUIObject("Canvas", nullptr);
        c->AddComponent<engine::Canvas>();
        canvas = &c->transform();
        host.popupRoot = canvas;
    }
    // Stage `index` laid out with four racers and the race camera on the player.
    void Race(int index) {
        host.stage = index;
        ASSERT_TRUE(Lay(index));
        for (float lane : {1.2f, -3.6f, -1.2f, 3.6f})
            host.racers.emplace_back(Spawn(host.racers.empty() ? "avatar_old/player" : "avatar_old/bot", lane));
        host.player = host.racers[0].get();
        Rig(host.racers[0].get());
    }
    int FirstJumpStage() const {
        for (int i = 1; i <= catalogue.Count(); ++i)
            if (catalogue.GetStageItemData(i)->IsJumpPlayer()) return i;
        return 1;
    }
    static bool Shows(const engine::Component* c) { return c && c->gameObject().activeInHierarchy(); }
    std::string File(const char* what) const { return std::string("screen_") + what + "_" + GetParam().name + ".png"; }

    // Every part inside the screen and no two of them on top of each other.
    void ExpectLaidOut(const std::vector<std::pair<const char*, const engine::Component*>>& parts) {
        const Rect screen{0, 0, static_cast<float>(windowWidth), static_cast<float>(windowHeight)};
        for (size_t i = 0; i < parts.size(); ++i) {
            const Rect r = ScreenRect(parts[i].second);
            EXPECT_GE(r.x, screen.x) << parts[i].first;
            EXPECT_GE(r.y, screen.y) << parts[i].first;
            EXPECT_LE(r.x + r.width, screen.width) << parts[i].first;
            EXPECT_LE(r.y + r.height, screen.height) << parts[i].first;
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(Overlap(r, ScreenRect(parts[j].second))) << parts[i].first << " and " << parts[j].first;
        }
    }
    // The pixel at (u, v) of a part's rectangle, both in [0, 1] from its lower left.
    static engine::Color PixelOf(const engine::RgbaImage& image, const engine::Component* c, float u = 0.5f, float v = 0.5f) {
        const Rect r = ScreenRect(c);
        return image.AtScreen(static_cast<int>(r.x + r.width * u), static_cast<int>(r.y + r.height * v));
    }

    testkit::ScreensTestHost host;
    engine::Transform* canvas = nullptr;
};

TEST_P(ScreensRenderTest, ThePlayPageMidRace) {
    Race(9);
    GamePlayPage* page = GamePlayPage::Load(canvas, host);
    Step();
    auto* controller = engine::GameObject::Create("GameManager")->AddComponent<engine::Component>();
    controller->StartCoroutine(page->PlayCountDown({}));
    Simulate(0.2);
    engine::RgbaImage count = Capture(File("play_countdown"));
    const Rect digit = ScreenRect(page->txt_countDown.get());
    EXPECT_GT(digit.y, windowHeight * 0.5f) << "the count stands above the racers";
    Simulate(1.8);
    // The racers spread along the track at full gallop: the player ahead of two rivals, one rival further.
    StageItemControl* stage = RaceState::Get().CurrentStage();
    const float line = stage->BreakLineDistance();
    const float shares[] = {0.30f, 0.16f, 0.23f, 0.45f};
    RaceState::Get().isStart = true;
    for (size_t i = 0; i < host.racers.size(); ++i) {
        host.racers[i]->PlayStart();
        AvatarMoveBase& m = *host.racers[i]->MoveControl();
        m.m_MoveDistance = line * shares[i] + m.readyDistance;
        m._speed_f = m.moveSpeedLimit.y;
    }
    Simulate(0.4);
    Rig(host.racers[0].get());
    Step(2);
    engine::RgbaImage image = Capture(File("play_midrace"));
    ExpectLaidOut({{"home", page->m_ButtonHome.get()},
                   {"level", page->txt_level.get()},
                   {"progress", page->rtProgressFinish->transform().parent()->gameObject().GetComponent<engine::RectTransform>()}});
    // The pointers stand along the bar in the order the racers stand on the track.
    auto x = [&](size_t i) { return ScreenRect(page->uiProgressPointers[i].get()).x; };
    auto along = [&](size_t i) { return host.racers[i]->MoveControl()->m_MoveDistance; };
    for (size_t i = 0; i < host.racers.size(); ++i)
        for (size_t j = 0; j < host.racers.size(); ++j)
            if (along(i) + 2.0f < along(j)) {
                EXPECT_LT(x(i), x(j)) << "racers " << i << " and " << j;
            }
    EXPECT_GT(x(3) - x(1), 40.0f) << "the spread shows";
    // The player's pointer shows the player's green where it stands.
    const engine::Color pointer = PixelOf(image, page->uiProgressPointers[0].get());
    EXPECT_GT(pointer.g, pointer.r + 0.2f);
    // The middle of the screen is the race, not the page: the whole page sits in the top fifth.
    const Rect progress = ScreenRect(page->rtProgressStart.get());
    EXPECT_GT(progress.y, windowHeight * 0.78f);
    EXPECT_GT(rendertest::DistinctColors(image), 300) << "the race shows behind the page";
}

TEST_P(ScreensRenderTest, TheResultPageAfterAWinWithTheWheel) {
    // With a rewarded ad loaded, so the ad button shows its ready face.
    auto sdk = std::make_shared<engine::LocalPublisherSdk>();
    engine.SetService<engine::PublisherSdk>(sdk);
    GameAds::Init();
    sdk->SetUp();
    Simulate(2.1);
    Race(5);
    PlayerWinRecord& record = host.racers[0]->WinRecord;
    record.id = "5";
    record.win = true;
    record.winIndex = 1;
    record.goldRate = 1.5f;
    GameResultPage* page = GameResultPage::Load(canvas, host);
    page->Play(record);
    Simulate(0.4);
    page->m_Wheel->PlayPointerAni(false);
    page->m_Wheel->SetPointerAngle(4.0f);
    Step(2);
    engine::RgbaImage image = Capture(File("result_won"));
    ASSERT_FALSE(page->collected());
    ExpectLaidOut({{"place", page->m_PlaceImage.get()},
                   {"place text", page->m_PlaceText.get()},
                   {"wheel", page->m_Wheel.get()},
                   {"ad button", page->m_RvButton.get()},
                   {"collect", page->m_CollectButton.get()},
                   {"retry", page->m_WinRetryButton.get()}});
    EXPECT_EQ(page->m_Wheel->m_LightIndex, 3);
    EXPECT_EQ(page->m_CollectText->text, std::to_string(page->gldGold));
    // The lit middle zone has a pale rim around its red; an unlit zone has none.
    const engine::Color rim = PixelOf(image, page->m_Wheel->m_Lights[3].get(), 0.5f, 0.96f);
    EXPECT_GT(rim.r, 0.9f);
    EXPECT_GT(rim.g, 0.85f);
    const engine::Color body = PixelOf(image, page->m_Wheel->m_Lights[3].get(), 0.15f, 0.5f);
    EXPECT_GT(body.r, body.g + 0.3f) << "red under the rim";
    EXPECT_TRUE(page->m_RvButton->_rvAvailable->gameObject().activeInHierarchy());
    const engine::Color ad = PixelOf(image, page->m_RvButton->_rvAvailable.get(), 0.1f, 0.5f);
    EXPECT_GT(ad.r, ad.b + 0.3f) << "the ready face is yellow";

    // Collected: the page's counter comes up at the top and coins fly to it from the button.
    ASSERT_TRUE(page->m_CollectButton->Press());
    Simulate(0.7);
    Capture(File("result_collecting"));
    ASSERT_TRUE(Shows(page->m_GoldBar.get()));
    const Rect bar = ScreenRect(page->m_GoldBar.get());
    EXPECT_GT(bar.y, ScreenRect(page->m_PlaceImage.get()).y) << "the counter stands above the place";
    EXPECT_FALSE(Overlap(bar, ScreenRect(page->m_PlaceImage.get())));
}

TEST_P(ScreensRenderTest, TheResultPageOnTheFirstStagesHasOnlyThePlainCollection) {
    Race(2);
    PlayerWinRecord& record = host.racers[0]->WinRecord;
    record.id = "2";
    record.win = true;
    record.winIndex = 2;
    GameResultPage* page = GameResultPage::Load(canvas, host);
    page->Play(record);
    Simulate(0.4);
    Capture(File("result_won_early"));
    EXPECT_FALSE(Shows(page->m_Wheel.get()));
    EXPECT_FALSE(Shows(page->m_RvButton.get()));
    ExpectLaidOut({{"place", page->m_PlaceImage.get()},
                   {"place text", page->m_PlaceText.get()},
                   {"collect", page->m_CollectButton.get()},
                   {"retry", page->m_WinRetryButton.get()}});
    // The collection and the retry move up into the wheel's place: no hole between the place and the buttons.
    const Rect placeText = ScreenRect(page->m_PlaceText.get());
    const Rect collect = ScreenRect(page->m_CollectButton.get());
    const Rect retry = ScreenRect(page->m_WinRetryButton.get());
    EXPECT_LT(placeText.y - (collect.y + collect.height), windowWidth * 0.25f);
    EXPECT_LT(collect.y - (retry.y + retry.height), windowWidth * 0.15f);
}

TEST_P(ScreensRenderTest, TheResultPageAfterALoss) {
    Race(5);
    PlayerWinRecord& record = host.racers[0]->WinRecord;
    record.id = "5";
    record.distance = -1.0f;
    GameResultPage* page = GameResultPage::Load(canvas, host);
    page->Play(record);
    Simulate(0.4);
    engine::RgbaImage image = Capture(File("result_lost"));
    engine::GameObject* card = engine::FindUiObject("UI_ResultPage/LosePanel/Card");
    ASSERT_TRUE(card);
    ExpectLaidOut({{"card", engine::RectOf(card)}, {"retry", page->m_LoseRetryButton.get()}});
    // The retry button is green at its side, away from its icon and label.
    const engine::Color button = PixelOf(image, page->m_LoseRetryButton.get(), 0.08f, 0.5f);
    EXPECT_GT(button.g, button.r);
    EXPECT_GT(button.g, button.b);
}

TEST_P(ScreensRenderTest, AnUnlockPopupAtItsCompletion) {
    Race(13);
    const StageUnlockConfigData& group = host.catalogue.stageUnlockConfigs[1];  // a track of several stages
    // First a step that does not complete the group, caught while its progress runs.
    StageUnlockPopup* running = StageUnlockPopup::Create(canvas, StageUnlockPopupData{&group, 0.25f, 0.5f, false});
    Simulate(1.3);
    Capture(File("unlock_progress"));
    EXPECT_FALSE(running->inComplete());
    engine::Destroy(&running->gameObject());
    StageUnlockPopupData data{&group, 0.75f, 1.0f, true};
    StageUnlockPopup* popup = StageUnlockPopup::Create(canvas, data);
    Simulate(3.0);
    ASSERT_TRUE(popup->inComplete());
    engine::RgbaImage image = Capture(File("unlock_complete"));
    ExpectLaidOut({{"title", popup->m_Title.get()},
                   {"icon", popup->m_Icon.get()},
                   {"name", popup->m_Name.get()},
                   {"progress", popup->m_ProgressMask.get()},
                   {"ok", popup->m_OkButton.get()}});
    EXPECT_EQ(popup->m_ProgressText->text, "100%");
    const engine::Color ok = PixelOf(image, popup->m_OkButton.get(), 0.08f, 0.5f);
    EXPECT_GT(ok.g, ok.r);
}

TEST_P(ScreensRenderTest, AJumpStageWithItsGoldCoinsInFlightAndATip) {
    Race(FirstJumpStage());
    GamePlayPage* page = GamePlayPage::Load(canvas, host);
    Step();
    auto* controller = engine::GameObject::Create("GameManager")->AddComponent<engine::Component>();
    controller->StartCoroutine(page->PlayCountDown({}));
    Simulate(2.0);
    TipNewStage* tip = TipNewStage::Create("跳跃训练", canvas, false);
    host.Player()->OnJumpSuccessAction();
    Simulate(0.5);  // coins on their way up
    engine::RgbaImage image = Capture(File("play_jump_gold"));
    ASSERT_TRUE(Shows(page->m_GoldBar.get()));
    ExpectLaidOut({{"home", page->m_ButtonHome.get()},
                   {"level", page->txt_level.get()},
                   {"gold", page->m_GoldBar.get()},
                   {"progress", page->rtProgressFinish->transform().parent()->gameObject().GetComponent<engine::RectTransform>()},
                   {"tip", tip->m_Image.get()}});
    const engine::Color coin = PixelOf(image, page->m_GoldBar->m_FlyTarget.get());
    EXPECT_GT(coin.r, coin.b + 0.3f) << "the counter's coin is gold";
    Simulate(2.0);
    EXPECT_EQ(page->m_GoldBar->shownGold(), host.profile.gold() + GamePlayPage::kJumpGold);
}

TEST_P(ScreensRenderTest, TheStageMap) {
    Race(5);
    host.profile.maxLevel = 10;
    host.stage = 10;
    for (int s = 1; s < 10; ++s) PlayerPlayedHistory::Instance().Save(StageItemHistory{std::to_string(s), 1, 1.0f, 1 + s % 4});
    StageMapSaveData{1, 0, 0}.Save();
    host.MapData()->SaveData() = StageMapSaveData::Load();
    host.MapData()->InitForceShowData(10);
    StageSelectPopup* popup = StageSelectPopup::Load(canvas, host);
    popup->NeedButtonGuide = true;
    Simulate(0.5);
    engine::RgbaImage image = Capture(File("stage_map"));
    StageSelectItemButton* current = popup->GetStageButton(10);
    ASSERT_TRUE(current);
    ExpectLaidOut({{"home", popup->m_HomeButton.get()}, {"list", popup->m_List.get()}});
    const engine::Color face = PixelOf(image, current->currentBackground.get(), 0.12f, 0.5f);
    EXPECT_GT(face.r, face.b + 0.3f) << "the current stage's button is yellow";
}

const PhoneCase kPhones[] = {{"540x960", 540, 960}, {"540x1170", 540, 1170}};
INSTANTIATE_TEST_SUITE_P(Phones, ScreensRenderTest, ::testing::ValuesIn(kPhones),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
