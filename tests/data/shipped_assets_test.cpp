// The shipped data files as the asset check reads them, and the first problem it reports for each kind of
// broken file (on a copy of the assets folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/ShippedAssets.h"
#include "data/StageParkConfig.h"
#include "platform/app/Log.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Tests how a park layout's rates become colour indices, whether the real assets pass
// CheckShippedAssets, and which file, field and value that check names when something is broken.
// The broken cases work on a copy of four asset folders in the temp directory. Edit parses one
// file, changes it in memory and writes it back, and Check then runs the whole asset check on the
// copy. The table-driven test puts each file back before the next case, so a case meets only its
// own damage.
TEST(ParkColorIndicesTest, DistinctRatesGetIndicesFromTheSmallest) {
    // expected follows the order of the slots, not the sorted order. For 5, 2, 1, 2 the distinct
    // rates 1, 2 and 5 get the indices 1, 2 and 3, which gives 3, 2, 1, 2. The rates 1.00005 and 1
    // are only 0.00005 apart, so both get 1.
    struct Case {
        const char* name;
        std::vector<float> rates;
        std::vector<int> expected;
    } cases[] = {
        {"1, 2, 2, 5", {1.0f, 2.0f, 2.0f, 5.0f}, {1, 2, 2, 3}},
        {"1, 2, 2, 5 in another order", {5.0f, 2.0f, 1.0f, 2.0f}, {3, 2, 1, 2}},
        {"rates within 0.0001 share a colour", {1.00005f, 1.0f, 3.0f}, {1, 1, 2}},
        {"one slot", {2.5f}, {1}},
        {"a wide layout", {1.0f, 1.2f, 1.5f, 2.0f, 3.0f, 3.0f, 2.0f, 1.5f, 1.2f, 1.0f}, {1, 2, 3, 4, 5, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageParkConfigData layout;
        for (float rate : c.rates) layout.items.push_back({rate, 99});  // stored indices are replaced
        // Writes the indices into the items, leaves the items in their order and returns one more
        // than the highest index used. Rates 1, 2, 2, 5 use indices up to 3, so it returns 4.
        int next = layout.SortColorIndex();
        std::vector<int> got;
        for (const auto& item : layout.items) got.push_back(item.colorIndex);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(next, *std::max_element(c.expected.begin(), c.expected.end()) + 1) << "the next free index";
    }
}

TEST(ShippedAssetsTest, EveryShippedDataFileIsValid) {
    engine::Log::SetStderrEnabled(false);
    engine::ResourceStore store;
    store.SetAssetRoot(GALLOP_SOURCE_ASSETS);
    ShippedAssetReport report;
    AssetCheck problem = CheckShippedAssets(store, &report);
    engine::Log::SetStderrEnabled(true);
    // The streamed text is evaluated only when the expectation fails, which is when problem holds
    // a value, so an empty result is not dereferenced.
    EXPECT_FALSE(problem.has_value()) << problem->Text();
    // A check that found no files would have no problem to report either; the count rules that
    // out.
    EXPECT_GE(report.files.size(), 11u) << "tuning, two tables, catalogue, colours and at least six layouts";
}

class BrokenAssetsTest : public ::testing::Test {
protected:
    BrokenAssetsTest() {
        root = fs::temp_directory_path() / ("gallop-assets-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder name has no random part, so a run that was stopped early may have left one
        // behind. Copying into it would fail, because fs::copy without an overwrite option refuses
        // files that already exist.
        fs::remove_all(root);
        fs::create_directories(root);
        for (const char* folder : {"config", "GLD", "StagePoint", "Spline"})
            fs::copy(fs::path(GALLOP_SOURCE_ASSETS) / folder, root / folder, fs::copy_options::recursive);
        // The broken files are meant to cause errors, so their log output is kept off stderr. The
        // setting is static and outlives the fixture, so the destructor has to turn it on again.
        engine::Log::SetStderrEnabled(false);
    }
    ~BrokenAssetsTest() override {
        engine::Log::SetStderrEnabled(true);
        fs::remove_all(root);
    }

    // path is relative to the copied folder and has no extension. ordered_json keeps the keys in
    // file order, so apart from layout the rewritten file differs only by the edit.
    void Edit(const std::string& path, const std::function<void(ordered_json&)>& edit) {
        const fs::path file = root / (path + ".json");
        std::ifstream in(file);
        ordered_json j = ordered_json::parse(in);
        in.close();
        edit(j);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a check reads it.
        std::ofstream(file) << j.dump(2);
    }

    AssetCheck Check() {
        // A new store for each call holds no text from an earlier check, so the files are read as
        // they are now.
        engine::ResourceStore store;
        store.SetAssetRoot(root.string());
        return CheckShippedAssets(store);
    }

    fs::path root;
};

TEST_F(BrokenAssetsTest, TheFirstProblemNamesFileFieldAndValue) {
    // path is the file that gets edited and file is the one the problem should name. They can
    // differ: the last case sets breakDistance in config/GameConfigData to 40, and the problem is
    // reported at levels[0] of config/LevelConfigFile. An expectation that is left empty is not
    // compared.
    struct Case {
        const char* name;
        const char* path;
        std::function<void(ordered_json&)> edit;
        const char* file;
        const char* field;
        const char* value;
    } cases[] = {
        {"maxLevel below 1", "config/GameConfigData", [](ordered_json& j) { j["profileBreak"]["maxLevel"] = 0; },
         "config/GameConfigData", "profileBreak.maxLevel", "0"},
        {"braking distance not positive at a brake level", "config/GameConfigData",
         [](ordered_json& j) { j["profileBreak"]["gainRate"] = 0.05; }, "config/GameConfigData", "profileBreak.gainRate", "0.05"},
        {"a field of the wrong type", "config/GameConfigData", [](ordered_json& j) { j["profileGold"]["maxLevel"] = "forty"; },
         "config/GameConfigData", "", ""},
        {"empty remote table", "GLD/GoogleConfigs/GameGLDRemoteData", [](ordered_json& j) { j["datas"] = ordered_json::array(); },
         "GLD/GoogleConfigs/GameGLDRemoteData", "datas", "[]"},
        {"missing price row below maxLevel", "GLD/GoogleConfigs/GameGLDRemoteData",
         [](ordered_json& j) { j["datas"].erase(11); }, "GLD/GoogleConfigs/GameGLDRemoteData", "datas", ""},
        {"stage types not in contiguous runs", "config/LevelConfigFile",
         [](ordered_json& j) { j["levels"][10]["stageType"] = 0; }, "config/LevelConfigFile", "levels[10].stageType", "0"},
        {"fewer than two stage types", "config/LevelConfigFile",
         [](ordered_json& j) {
             // Giving all stages one type makes a single contiguous run, so the rule tested in the
             // case above still holds and the number of types is what fails.
             for (auto& s : j["levels"]) {
                 s["stageType"] = 1;
                 s["spline"] = "";
             }
         },
         "config/LevelConfigFile", "levels", ""},
        {"a Derby stage without its spline", "config/LevelConfigFile", [](ordered_json& j) { j["levels"][40]["spline"] = ""; },
         "config/LevelConfigFile", "levels[40].spline", "\"\""},
        {"a track spline that is not shipped", "config/LevelConfigFile", [](ordered_json& j) { j["levels"][12]["spline"] = "Spline/Nowhere"; },
         "config/LevelConfigFile", "levels[12].spline", "\"Spline/Nowhere\""},
        {"a colour index the colour asset does not cover", "StagePoint/StageParkColorConfig",
         [](ordered_json& j) { j["colors"].erase(5); }, "", "", ""},
        {"a slot scale of 0", "StagePoint/StageParkColorConfig", [](ordered_json& j) { j["colors"][0]["scale"] = 0; },
         "StagePoint/StageParkColorConfig", "colors[0].scale", "0"},
        {"a layout without slots", "StagePoint/StageParkConfigData_3", [](ordered_json& j) { j["items"] = ordered_json::array(); },
         "StagePoint/StageParkConfigData_3", "items", "[]"},
        {"a stage table row naming a layout that is not shipped", "GLD/GoogleConfigs/GameGLDStageData",
         [](ordered_json& j) { j["datas"][4]["EndMultipleType"] = 41; }, "GLD/GoogleConfigs/GameGLDStageData",
         "datas[4].EndMultipleType", "41"},
        {"a looped stage without a stage table row", "GLD/GoogleConfigs/GameGLDStageData", [](ordered_json& j) { j["datas"].erase(4); },
         "GLD/GoogleConfigs/GameGLDStageData", "datas", ""},
        {"a park area shorter than a new player's braking", "config/GameConfigData",
         [](ordered_json& j) { j["playerMoveValue"]["breakDistance"] = 40.0; }, "config/LevelConfigFile", "levels[0]", "A01_Tutorial"},
    };
    // The untouched copy has to pass first; otherwise a problem that was already there could be
    // taken for the one a case causes.
    ASSERT_FALSE(Check().has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case breaks a fresh copy of one file and puts it back afterwards.
        const fs::path file = root / (std::string(c.path) + ".json");
        // The whole text is kept because Edit also reformats the file, so undoing the edit alone
        // would not bring the original back.
        std::stringstream original;
        original << std::ifstream(file).rdbuf();
        Edit(c.path, c.edit);
        AssetCheck problem = Check();
        std::ofstream(file) << original.str();
        // Stops the test when nothing was reported, since the lines below read through problem.
        ASSERT_TRUE(problem.has_value());
        if (*c.file) {
            EXPECT_EQ(problem->file, c.file) << problem->Text();
        }
        if (*c.field) {
            EXPECT_EQ(problem->field, c.field) << problem->Text();
        }
        if (*c.value) {
            EXPECT_EQ(problem->value, c.value) << problem->Text();
        }
        EXPECT_FALSE(problem->message.empty());
    }
}

TEST_F(BrokenAssetsTest, AnUncoveredColourIndexNamesTheLayoutAndTheIndex) {
    // Positions count from 0, so this removes the sixth colour entry, and the message is expected
    // to name colour index 6.
    Edit("StagePoint/StageParkColorConfig", [](ordered_json& j) { j["colors"].erase(5); });
    AssetCheck problem = Check();
    ASSERT_TRUE(problem.has_value());
    // The problem is reported against a layout that uses the colour, not against the colour file
    // that was edited. Only the start of the name is compared, so the test does not depend on
    // which layout is met first.
    EXPECT_EQ(problem->file.rfind("StagePoint/StageParkConfigData_", 0), 0u) << problem->Text();
    EXPECT_NE(problem->message.find("colour index 6"), std::string::npos) << problem->Text();
}

TEST_F(BrokenAssetsTest, AMissingFileIsAProblem) {
    fs::remove(root / "config/LevelConfigFile.json");
    AssetCheck problem = Check();
    ASSERT_TRUE(problem.has_value());
    // The file is named as the store addresses it, without the .json extension, just as for a file
    // that exists but is broken.
    EXPECT_EQ(problem->file, "config/LevelConfigFile");
}

}  // namespace
