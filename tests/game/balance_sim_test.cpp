// The campaign's purchase after a race: the cheapest next upgrade the wallet can pay, speed before brake
// before income between equal prices, none at its cap (price 0).
#include <gtest/gtest.h>

#include "game/BalanceSim.h"

namespace {

// One row of the table: the wallet and the three next prices going in, then whether a purchase is
// expected and the levels and wallet that should remain.
struct BuyCase {
    const char* name;
    int wallet;
    int speed, brake, income;  // next prices; 0: at the cap
    bool bought;
    int speedLevel, brakeLevel, incomeLevel, walletAfter;
};

class CampaignBuy : public ::testing::TestWithParam<BuyCase> {};

TEST_P(CampaignBuy, TakesTheCheapestAffordableUpgrade) {
    const BuyCase& c = GetParam();
    // All three levels start at 3, so a purchase shows as a single 4 and names the upgrade that
    // was taken.
    BalanceSim::Levels levels{3, 3, 3};
    BalanceSim::RaceOutcome prices;
    prices.speedPrice = c.speed;
    prices.brakePrice = c.brake;
    prices.incomePrice = c.income;
    // A copy, because BuyCheapest takes the price out of the wallet it is given and the case
    // itself is const.
    int wallet = c.wallet;
    EXPECT_EQ(BalanceSim::BuyCheapest(wallet, levels, prices), c.bought);
    EXPECT_EQ(levels.speed, c.speedLevel);
    EXPECT_EQ(levels.brake, c.brakeLevel);
    EXPECT_EQ(levels.income, c.incomeLevel);
    EXPECT_EQ(wallet, c.walletAfter);
}

// In the first row brake at 600 undercuts 650 and 700, so brake goes from 3 to 4 and 1000 - 600
// leaves 400. The wallets of 600 and 599 against a price of 600 pin the boundary: an exact match
// buys and leaves 0, one gold less buys nothing.
INSTANTIATE_TEST_SUITE_P(Cases, CampaignBuy,
                         ::testing::Values(BuyCase{"cheapest_is_brake", 1000, 700, 600, 650, true, 3, 4, 3, 400},
                                           BuyCase{"ties_go_to_speed", 1000, 500, 500, 500, true, 4, 3, 3, 500},
                                           BuyCase{"a_capped_upgrade_is_skipped", 1000, 0, 900, 800, true, 3, 3, 4, 200},
                                           BuyCase{"exactly_affordable", 600, 600, 700, 800, true, 4, 3, 3, 0},
                                           BuyCase{"nothing_affordable", 599, 600, 700, 800, false, 3, 3, 3, 599},
                                           BuyCase{"everything_at_the_cap", 5000, 0, 0, 0, false, 3, 3, 3, 5000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
