// The JSON table loader: its folders, its cache, and what it does with missing or broken tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/GLDCfgMgr.h"
#include "data/test_log_match.h"
#include "testkit/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own under the system temp directory, makes it the engine's asset
// root and deletes it again in the destructor. A test writes a JSON table there with Write, asks
// the GLDCfgMgr singleton for it by name and row type, and checks the returned pointer, the cache
// state or the log. Two tests then rewrite the same file and call UnloadUnused before asking
// again, so that the second answer shows whether the manager kept the table or read the file anew.
class GLDCfgMgrTest : public testkit::EngineFixture {
protected:
    GLDCfgMgrTest() {
        // The test's name is part of the folder name, so two tests of this class never share a
        // folder even when they run at the same time.
        root = fs::temp_directory_path() / ("gallop-gld-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "GLD/GoogleConfigs");
        engine.resources().SetAssetRoot(root.string());
    }
    ~GLDCfgMgrTest() override { fs::remove_all(root); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(root / "GLD/GoogleConfigs" / (name + ".json")) << text;
    }

    fs::path root;
};

TEST_F(GLDCfgMgrTest, LoadPathsByConfigType) {
    EXPECT_EQ(GLDCfgMgr::GetConfigLoadPath(EGLDConfigType::GoogleSheetConfig, "T"), "GLD/GoogleConfigs/T");
    EXPECT_EQ(GLDCfgMgr::GetConfigLoadPath(EGLDConfigType::LocalConfig, "T"), "GLD/LocalConfig/T");
    // A value that matches neither of the two types above gets the bare table name, with no folder
    // in front.
    EXPECT_EQ(GLDCfgMgr::GetConfigLoadPath(static_cast<EGLDConfigType>(5), "T"), "T");
}

TEST_F(GLDCfgMgrTest, ATableIsReadOnceAndKeptForItsType) {
    Write("GameGLDStageData", R"({"datas":[{"Level":3,"EndMultipleType":2},{"Level":4,"extra":1}]})");
    auto first = GLDCfgMgr::Instance().GetConfigData<GameGLDStageData>("GameGLDStageData");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->datas.size(), 2u);
    EXPECT_EQ(first->datas[0].EndMultipleType, 2);
    EXPECT_EQ(first->datas[1].EndMultipleType, 0) << "a missing key leaves the field at 0";

    Write("GameGLDStageData", R"({"datas":[]})");
    engine.resources().UnloadUnused();  // even with the text cache gone the table is not read again
    auto second = GLDCfgMgr::Instance().GetConfigData<GameGLDStageData>("GameGLDStageData");
    // Compares pointers, not contents: the file now holds no rows, so a new read would give a
    // different table.
    EXPECT_EQ(second, first);
    EXPECT_EQ(GLDCfgMgr::Instance().GetConfigData<GameGLDRemoteData>("GameGLDStageData"), nullptr)
        << "a cached table of another type is not handed out";
}

TEST_F(GLDCfgMgrTest, AMissingTableLogsItsPath) {
    EXPECT_EQ(GLDCfgMgr::Instance().GetConfigData<GameGLDRemoteData>("GameGLDRemoteData"), nullptr);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "Asset load error : path = GLD/GoogleConfigs/GameGLDRemoteData"));
}

TEST_F(GLDCfgMgrTest, ABrokenTableIsNotCachedSoTheNextRequestTriesAgain) {
    Write("GameGLDRemoteData", R"({"datas":[{"Level":"one"}]})");
    EXPECT_EQ(GLDCfgMgr::Instance().GetConfigData<GameGLDRemoteData>("GameGLDRemoteData"), nullptr);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "datas[0].Level"));
    EXPECT_FALSE(GLDCfgMgr::Instance().IsCached("GameGLDRemoteData"));

    Write("GameGLDRemoteData", R"({"datas":[{"Level":1,"RivalSpeedMax":90}]})");
    // Drops the broken text held by the resource store, so that the retry reads the file written
    // just above.
    engine.resources().UnloadUnused();
    auto table = GLDCfgMgr::Instance().GetConfigData<GameGLDRemoteData>("GameGLDRemoteData");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->datas[0].RivalSpeedMax, 90);
}

}  // namespace
