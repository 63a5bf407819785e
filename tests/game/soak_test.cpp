// The soak report's grouping of error lines: lines that differ only in their numbers count as one kind of
// error, lines that differ in their words (or in a value that is not a number at all) stay apart.
#include <gtest/gtest.h>

#include <string>

#include "game/Soak.h"

namespace {

struct GroupCase {
    const char* name;
    const char* a;
    const char* b;
    bool together;      // a and b fall into one group
    const char* group;  // the group a falls into, as the report prints it
};

class SoakErrorGroup : public ::testing::TestWithParam<GroupCase> {};

TEST_P(SoakErrorGroup, FoldsNumbersOnly) {
    const GroupCase& c = GetParam();
    EXPECT_EQ(Soak::ErrorGroup(c.a), c.group);
    if (c.together) EXPECT_EQ(Soak::ErrorGroup(c.a), Soak::ErrorGroup(c.b)) << c.a << " | " << c.b;
    else EXPECT_NE(Soak::ErrorGroup(c.a), Soak::ErrorGroup(c.b)) << c.a << " | " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoakErrorGroup,
    ::testing::Values(
        // Fall together.
        GroupCase{"fraction_and_whole", "player - slowdownDistance = 12.5", "player - slowdownDistance = 3", true,
                  "player - slowdownDistance = N"},
        GroupCase{"sign_and_exponent", "player - slowdownDistance = -0.25", "player - slowdownDistance = 1e-05", true,
                  "player - slowdownDistance = N"},
        GroupCase{"racer_names", "bot1 - slowdownDistance = 12.5", "bot3 - slowdownDistance = 7", true,
                  "botN - slowdownDistance = N"},
        GroupCase{"several_numbers", "stage 12 has no row 3 in layout 4", "stage 7 has no row 12 in layout 4", true,
                  "stage N has no row N in layout N"},
        // Stay apart.
        GroupCase{"other_words", "player - slowdownDistance = 12.5", "player - speedDistance = 12.5", false,
                  "player - slowdownDistance = N"},
        GroupCase{"not_a_number", "player - slowdownDistance = 12.5", "player - slowdownDistance = nan", false,
                  "player - slowdownDistance = N"},
        GroupCase{"infinite", "player - slowdownDistance = -inf", "player - slowdownDistance = -1", false,
                  "player - slowdownDistance = -inf"},
        GroupCase{"a_number_more", "race 3 has no stage", "race has no stage", false, "race N has no stage"},
        GroupCase{"hyphen_is_no_sign", "slots 2-3 are empty", "slots -3 are empty", false, "slots N-N are empty"},
        GroupCase{"no_numbers", "interstitial requested", "interstitial shown", false, "interstitial requested"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
