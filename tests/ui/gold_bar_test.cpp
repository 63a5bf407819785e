// The gold counter and its coin flight: following a wallet or not, counting up, the coins' delays and
// landing, the end action, and the debug button that only test mode offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "platform/resources/Resources.h"
#include "ui/common/FlyCoin.h"
#include "ui/common/UIGoldBar.h"

namespace {

using screentest::ScreensFixture;

// The gold counter and the coin flight are built on the fixture's canvas and run through simulated
// frames. Gold goes in through the host's profile or through a wallet of the page's own, and comes
// back as the counter's text, its shown number or the saved profile. The counter copies each
// wallet change until UpdateEnable is turned off; from then on only SetGold or a count-up moves
// it. PlayAdd joins the two parts: it launches a flight, and the count-up waits for that flight's
// first coin.
class GoldBarTest : public ScreensFixture {};

TEST_F(GoldBarTest, AnAttachedCounterFollowsTheWalletUnlessTold) {
    host.profile.goldData.gold = 300;
    UIGoldBar* bar = UIGoldBar::Create(canvas, host, true);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->m_GoldText->text, "300");
    host.profile.AddGold(25);
    EXPECT_EQ(bar->m_GoldText->text, "325");
    // With following off, the wallet moves from 325 to 400 while the text keeps 325, which leaves
    // a gap for the count-up to close.
    bar->UpdateEnable = false;
    host.profile.AddGold(75);
    EXPECT_EQ(bar->m_GoldText->text, "325") << "left for the count-up";
    bar->SetGold(7);
    EXPECT_EQ(bar->m_GoldText->text, "7");
    EXPECT_EQ(host.profile.gold(), 400) << "showing a number touches no wallet";
    // The count-up starts from the shown 7 and heads for the wallet's 400. At 0.25 s it must lie
    // strictly between them, and by 0.55 s it must have arrived.
    bar->RunGold();
    Simulate(0.25);
    const int midway = std::stoi(bar->m_GoldText->text);
    EXPECT_GT(midway, 7);
    EXPECT_LT(midway, 400);
    Simulate(0.3);
    EXPECT_EQ(bar->m_GoldText->text, "400");
    EXPECT_EQ(bar->shownGold(), 400);
}

TEST_F(GoldBarTest, ACounterThatOutlivesItsPageWalletStillShowsIt) {
    UIGoldBar* bar = UIGoldBar::Create(canvas, host, false);
    auto wallet = std::make_shared<UserGoldData>();
    wallet->gold = 42;
    bar->SetProfileData(wallet);
    // A weak pointer watches the wallet without keeping it alive, so after the reset below only
    // the counter can be holding it.
    std::weak_ptr<UserGoldData> watch = wallet;
    wallet.reset();
    ASSERT_FALSE(watch.expired()) << "the counter holds its page's wallet";
    watch.lock()->AddGold(8);
    EXPECT_EQ(bar->m_GoldText->text, "50");
    bar->SetProfileData(&host.profile.goldData);
    EXPECT_TRUE(watch.expired()) << "and lets go when it follows another";
}

struct DebugCase {
    const char* name;
    bool testMode;
    bool attach;
    // True only in the row where both testMode and attach are true: either one alone leaves the
    // button hidden.
    bool offered;
};

class GoldBarDebug : public GoldBarTest, public ::testing::WithParamInterface<DebugCase> {};

TEST_P(GoldBarDebug, TheDebugButtonHandsOut10000SavedGoldOnlyInTestMode) {
    const DebugCase& c = GetParam();
    host.testMode = c.testMode;
    host.profile.goldData.gold = 5;
    UIGoldBar* bar = UIGoldBar::Create(canvas, host, c.attach);
    Step();
    EXPECT_EQ(Shows(bar->m_DebugButton), c.offered);
    bar->m_DebugButton->onClick.Invoke();  // even a click that reaches it pays nothing when not offered
    EXPECT_EQ(host.profile.gold(), c.offered ? 10005 : 5);
    // The starting 5 is set in memory and not saved, so a profile loaded afresh reads 0 unless the
    // gift itself saved 5 + 10000.
    EXPECT_EQ(UserProfileData::Load()->gold(), c.offered ? 10005 : 0) << "saved with the gift";
}

const DebugCase kDebugCases[] = {{"TestMode", true, true, true},
                                 {"Player", false, true, false},
                                 {"PageCounterInTestMode", true, false, false}};
INSTANTIATE_TEST_SUITE_P(Cases, GoldBarDebug, ::testing::ValuesIn(kDebugCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoldBarTest, EightCoinsLeaveWithinTheirDelaysLandIn0Point7sAndTheFlightRemovesItself) {
    engine::Ref<engine::GameObject> go(engine::Resources::Instantiate(FlyCoin::kResourcePath, canvas));
    FlyCoin* fly = go->GetComponent<FlyCoin>();
    ASSERT_EQ(fly->coins.size(), 8u);
    // The flight destroys itself at the end, so the coin references are copied now to be checked
    // after it is gone.
    std::vector<engine::Ref<engine::Image>> coins = fly->coins;
    int ends = 0;
    fly->FlyEnd = [&] { ++ends; };
    const engine::Vector3 target(900.0f, 1800.0f, 0.0f);
    // The coroutine runs up to its first wait inside this call, so one delay is already recorded
    // before any frame passes.
    fly->StartCoroutine(fly->FlyCoinMethod(target));
    ASSERT_EQ(fly->delays().size(), 1u) << "one coin a frame";
    EXPECT_FLOAT_EQ(fly->FirstFlytoTime, fly->delays()[0] + 0.7f);
    Simulate(0.2);
    ASSERT_EQ(fly->delays().size(), 8u);
    for (float d : fly->delays()) {
        EXPECT_GE(d, 0.15f);
        EXPECT_LE(d, 0.8f);
    }
    // The last coin left on the eighth frame; the flight ends once the slowest coin could have landed.
    const float last = *std::max_element(fly->delays().begin(), fly->delays().end());
    // The eighth coin leaves 8/60 s in, and a flight lasts 0.7 s after its delay. With a longest
    // delay of 0.8 the end falls at about 0.133 + 0.8 + 0.7 = 1.633 s.
    const double end = 8.0 / 60.0 + last + 0.7;
    // 0.2 s have already run, so this stops 0.05 s before the end, and the 0.1 s after it crosses
    // to 0.05 s past it.
    Simulate(end - 0.2 - 0.05);
    EXPECT_EQ(ends, 0);
    Simulate(0.1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(Alive(go));
    for (const auto& coin : coins) EXPECT_FALSE(Alive(coin)) << "every coin landed and went";
}

TEST_F(GoldBarTest, PlayAddCountsUpAsTheFirstCoinLandsAndEndsAFewBeatsLater) {
    host.profile.goldData.gold = 200;
    UIGoldBar* bar = UIGoldBar::Create(canvas, host, true);
    // Following must be off before the gold is added, or the counter would jump to 300 at once and
    // leave nothing to count.
    bar->UpdateEnable = false;
    host.profile.AddGold(100);
    int ended = 0;
    bar->PlayAdd(nullptr, [&] { ++ended; });
    Step();
    FlyCoin* flight = nullptr;
    // PlayAdd returns no handle to the flight, so it is looked up among the canvas's children by
    // its component.
    for (engine::Transform* child : canvas->children())
        if (FlyCoin* f = child->gameObject().GetComponent<FlyCoin>()) flight = f;
    ASSERT_TRUE(flight) << "the flight goes beside the counter";
    const float first = flight->FirstFlytoTime;
    Simulate(first - 0.05);
    EXPECT_EQ(bar->shownGold(), 200) << "nothing counts before the first coin lands";
    // This reaches a little over half a second past the first landing: the count has finished, but
    // the end action is still to come.
    Simulate(0.6);
    EXPECT_EQ(bar->shownGold(), 300);
    EXPECT_EQ(ended, 0);
    Simulate(0.15);
    EXPECT_EQ(ended, 1);
}

}  // namespace
