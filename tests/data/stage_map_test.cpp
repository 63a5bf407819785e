// The stage map model: pages built from the catalogue, the endless repeat of every page but the first,
// and when the map must open by itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/StageMapData.h"
#include "platform/prefs/PlayerPrefs.h"
#include "testkit/EngineFixture.h"

namespace {

// Builds small stage catalogues in memory and checks the map model on them: how runs of one stage
// type become pages, which page a stage number falls on, and when the map must open unasked. Build
// turns (type, count) pairs into consecutive levels and hands them to Init with the profile, which
// has to happen before pages are queried. The later force-show tests change the profile, a level
// or the saved cursor, call InitForceShowData again and read the outcome, so the cursor left by
// one step is input to the next.
std::shared_ptr<StageConfigFile> Catalogue(const std::vector<std::pair<StageType, int>>& runs) {
    auto c = std::make_shared<StageConfigFile>();
    for (auto [type, count] : runs) {
        for (int i = 0; i < count; ++i) {
            StageItemConfigData s;
            s.name = std::string(StageTypeName(type)) + "_" + std::to_string(i + 1);
            s.stageType = type;
            c->levels.push_back(s);
        }
    }
    return c;
}

class StageMapTest : public testkit::EngineFixture {
protected:
    // The worked example: pages of stages 1-5, 6-15 and 16-25.
    void Build(std::vector<std::pair<StageType, int>> runs = {{StageType::StageA, 5}, {StageType::StageB, 10}, {StageType::StageC, 10}}) {
        // Pages point into config->levels, so the vector must not grow after Init; a level changed
        // in place is seen by the map.
        config = Catalogue(runs);
        map.Init(config, profile);
    }

    std::shared_ptr<StageConfigFile> config;
    std::shared_ptr<UserProfileData> profile = std::make_shared<UserProfileData>();
    StageMapData map;
};

TEST_F(StageMapTest, RealPagesFollowTheCatalogueRuns) {
    Build();
    ASSERT_EQ(map.PageList.size(), 3u);
    const int expected[3][2] = {{1, 5}, {6, 15}, {16, 25}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("page " + std::to_string(k));
        EXPECT_EQ(map.PageList[k].index, k);
        EXPECT_EQ(map.PageList[k].start, expected[k][0]);
        EXPECT_EQ(map.PageList[k].end, expected[k][1]);
        EXPECT_FALSE(map.PageList[k].locked);
    }
    EXPECT_EQ(map.PageList[1].stageType, StageType::StageB);
    // Stage numbers start at 1 and levels at 0, so stage 6 is levels[5]. Comparing addresses
    // proves the page refers to the catalogue's own entry, not a copy.
    EXPECT_EQ(map.PageList[1].list.front(), &config->levels[5]);
}

TEST_F(StageMapTest, PageIndexOfAStage) {
    Build();
    // Page edges are tried from both sides. Past stage 25 a round of repeats adds 10 + 10 = 20
    // stages, so 26 opens page 3 and 46 opens page 5. Stage 0 lies before the first page and still
    // gives page 0.
    struct Case {
        int stage, page;
    } cases[] = {{1, 0}, {5, 0}, {6, 1}, {15, 1}, {16, 2}, {25, 2}, {26, 3}, {30, 3}, {35, 3}, {36, 4}, {45, 4}, {46, 5}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        EXPECT_EQ(map.GetPageIndex(c.stage), c.page);
    }
}

TEST_F(StageMapTest, PagesRepeatEveryPageButTheFirstWithCountingStageNumbers) {
    Build();
    // The real page cycles as 1 + (page - 1) % 2: page 5 gives 1, and its start is 6 + 2 x 20 =
    // 46.
    struct Case {
        int page, real, start, end;
    } cases[] = {{0, 0, 1, 5}, {1, 1, 6, 15}, {2, 2, 16, 25}, {3, 1, 26, 35}, {4, 2, 36, 45}, {5, 1, 46, 55}, {6, 2, 56, 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        StageMapPageData page = map.GetPageData(c.page);
        EXPECT_EQ(page.index, c.page);
        EXPECT_EQ(page.realIndex, c.real);
        EXPECT_EQ(page.start, c.start);
        EXPECT_EQ(page.end, c.end);
        EXPECT_EQ(page.stageType, map.PageList[static_cast<size_t>(c.real)].stageType);
        EXPECT_EQ(page.list, map.PageList[static_cast<size_t>(c.real)].list) << "a repeat shares the real page's stages";
        EXPECT_TRUE(page.Contains(c.start) && page.Contains(c.end) && !page.Contains(c.end + 1));
    }
}

TEST_F(StageMapTest, TwoRealPagesStillStartWithTheFirstPage) {
    // Here just one page repeats, so pages after the first are 6 stages long: 11-16 is page 2 and
    // 17 opens page 3.
    Build({{StageType::StageA, 4}, {StageType::StageB, 6}});
    StageMapPageData first = map.GetPageData(0);
    EXPECT_EQ(first.realIndex, 0);
    EXPECT_EQ(first.start, 1);
    EXPECT_EQ(first.end, 4);
    StageMapPageData third = map.GetPageData(2);
    EXPECT_EQ(third.realIndex, 1);
    EXPECT_EQ(third.start, 11);
    EXPECT_EQ(third.end, 16);
    EXPECT_EQ(map.GetPageIndex(11), 2);
    EXPECT_EQ(map.GetPageIndex(17), 3);
}

TEST_F(StageMapTest, FirstLaunchNeedsNoForcedMap) {
    Build();
    map.InitForceShowData(1);
    EXPECT_FALSE(map.needForceShowMap());
    EXPECT_EQ(map.maxPageIndex, 0);
}

TEST_F(StageMapTest, ReachingANewPageForcesTheMapUntilTheCursorHasShownIt) {
    Build();
    profile->maxLevel = 6;
    map.InitForceShowData(6);
    ASSERT_TRUE(map.forcePageData.has_value());
    EXPECT_EQ(map.forcePageData->index, 1);
    EXPECT_EQ(map.maxPageIndex, 1);
    EXPECT_TRUE(map.needForceShowMap());

    // The map screen reveals the page and moves the cursor.
    map.SaveData().preIndex = map.SaveData().showIndex;
    // preIndex has to be taken before this line, or both would hold the new page.
    map.SaveData().showIndex = 1;
    map.SaveData().Save();
    map.InitForceShowData(6);
    EXPECT_FALSE(map.needForceShowMap());

    // A later page in the repeat is still new.
    profile->maxLevel = 26;
    // Stage 26 reuses real page 1, which the cursor has already shown, so newness goes by the
    // running page index and not by the real one.
    map.InitForceShowData(26);
    ASSERT_TRUE(map.forcePageData.has_value());
    EXPECT_EQ(map.forcePageData->index, 3);
    EXPECT_EQ(map.forcePageData->start, 26);
}

TEST_F(StageMapTest, AHighlightedStageForcesTheMapOnce) {
    Build();
    config->levels[7].forceShow = true;  // stage 8
    profile->maxLevel = 8;
    // Stage 8 is on page 1; with the cursor already there, the highlight is the sole reason left
    // to open the map.
    map.SaveData().showIndex = 1;
    map.InitForceShowData(8);
    EXPECT_EQ(map.forceStageItemData, &config->levels[7]);
    EXPECT_FALSE(map.forcePageData.has_value());
    EXPECT_TRUE(map.needForceShowMap());

    map.SaveData().stageIndex = 8;  // the map presented it
    map.InitForceShowData(8);
    EXPECT_EQ(map.forceStageItemData, nullptr);
    EXPECT_FALSE(map.needForceShowMap());

    // Its repeat past the catalogue is a higher stage index and is presented again.
    map.InitForceShowData(8 + 20);
    // Stage 28 is the third stage of page 3 (26-35), as stage 8 is of page 1, so both lead to
    // levels[7]; 28 is above the saved stageIndex of 8.
    EXPECT_EQ(map.forceStageItemData, &config->levels[7]);
}

TEST_F(StageMapTest, InitReadsTheSavedCursor) {
    engine::PlayerPrefs::SetString("StageMapSaveData", R"({"showIndex":2,"preIndex":1,"stageIndex":14})");
    Build();
    EXPECT_EQ(map.SaveData().showIndex, 2);
    EXPECT_EQ(map.SaveData().stageIndex, 14);
}

}  // namespace
