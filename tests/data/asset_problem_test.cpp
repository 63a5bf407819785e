// Numbers in asset problem texts read as a person wrote them.
#include <gtest/gtest.h>

#include "data/AssetProblem.h"

TEST(FormatNumberTest, ShortestPlainForm) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{10, "10"}, {0.05f, "0.05"}, {15, "15"}, {-0.75, "-0.75"}, {100, "100"}, {0, "0"},
                          {29.741531f, "29.741531"}, {1e12, "1e+12"}, {123456, "123456"}};
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}
