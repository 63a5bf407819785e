// Stored records that are partly wrong: every readable field survives, each bad one is named in the log and
// falls back or is clamped, and the stored text is backed up before anything can overwrite it.
#include <gtest/gtest.h>

#include <string>

#include "data/GameConfigData.h"
#include "data/PlayerPlayedHistory.h"
#include "data/StageMapSaveData.h"
#include "data/UserProfileData.h"
#include "data/test_log_match.h"
#include "platform/json/JsonRecord.h"
#include "platform/prefs/PlayerPrefs.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::PlayerPrefs;

// Puts damaged texts straight into PlayerPrefs under a record's save key, loads the record the way
// the game does, and compares the fields, the error line in the log and the backup copy. A backup
// is stored under the record's name followed by .unreadable, and a second, different bad text goes
// to .unreadable.2. The text must be in the store before the load, because the load is what
// repairs the fields, logs the problems and makes the backup.
class SaveRecoveryTest : public testkit::EngineFixture {};

// A veteran's profile with one field broken in the way a tester found.
std::string Veteran(const std::string& maxLevel) {
    // maxLevel is pasted in as raw JSON without quotes, so a case can pass a token that no int
    // could carry, such as 12.5 or 1e999. The other fields are valid, which is why these cases all
    // expect levels 7, 5 and 4 and 1234 gold.
    return R"({"speedLevel":7,"breakLevel":5,"goldLevel":4,"currentLevel":1,"maxLevel":)" + maxLevel +
           R"(,"unlockList":["track_farm"],"goldData":{"gold":1234}})";
}

// One stored text and the profile expected from it. speed, brake and income are compared with
// speedLevel, breakLevel and goldLevel.
struct ProfileCase {
    const char* name;
    std::string text;
    int speed, brake, income, maxLevel, gold;
    const char* logged;  // part of the "UserProfileData Load  " line
};

TEST_F(SaveRecoveryTest, OneBadFieldCostsOnlyThatField) {
    // Values that are too low or unreadable end at the first-launch value, while values that are
    // too high end at the upper bound: a maxLevel of 0, 12.5 or 1e999 loads as 1, but 2147483647
    // loads as kMaxStageIndex. A goldData of the wrong type costs the whole wallet, so gold is 0.
    const ProfileCase cases[] = {
        {"fractional stage", Veteran("12.5"), 7, 5, 4, 1, 1234, "\"maxLevel\": expected integer, got 12.5"},
        {"stage zero", Veteran("0"), 7, 5, 4, 1, 1234, "\"maxLevel\": 0 is below 1"},
        {"stage overflow", Veteran("1e999"), 7, 5, 4, 1, 1234, "\"maxLevel\": expected number in double range"},
        {"stage at int32 max", Veteran("2147483647"), 7, 5, 4, kMaxStageIndex, 1234, "\"maxLevel\": 2147483647 is above"},
        {"level too large for a double", R"({"speedLevel":1e999,"breakLevel":5,"goldData":{"gold":80}})", 1, 5, 1, 1, 80,
         "\"speedLevel\": expected number in double range, got 1e999"},
        {"levels and gold at int32 max",
         R"({"speedLevel":2147483647,"breakLevel":3,"goldLevel":2,"maxLevel":9,"goldData":{"gold":2147483647}})",
         kMaxUpgradeLevel, 3, 2, 9, kMaxGold, "\"goldData.gold\": 2147483647 is above"},
        {"a wrong-typed wallet", R"({"speedLevel":3,"maxLevel":8,"goldData":"lots"})", 3, 1, 1, 8, 0,
         "\"goldData\": expected object, got \"lots\""},
        {"invalid UTF-8 in an unlock id", "{\"speedLevel\":7,\"breakLevel\":5,\"goldLevel\":4,\"maxLevel\":6,"
                                          "\"unlockList\":[\"tr\xFF\"],\"goldData\":{\"gold\":1234}}",
         7, 5, 4, 6, 1234, "invalid UTF-8 at byte"},
        {"one bad unlock id among good ones", R"({"maxLevel":6,"unlockList":["a",7,"b"],"goldData":{"gold":5}})", 1, 1, 1, 6,
         5, "\"unlockList[1]\": expected string, got 7"},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's backup too. If it stayed, this case's text would go to the
        // .unreadable.2 key and the backup check below would find the earlier text.
        PlayerPrefs::DeleteAll();
        // A line logged by an earlier case must not satisfy this case's search.
        log.Clear();
        PlayerPrefs::SetString(UserProfileData::kSaveKey, c.text);
        auto profile = UserProfileData::Load();
        EXPECT_EQ(profile->speedLevel, c.speed);
        EXPECT_EQ(profile->breakLevel, c.brake);
        EXPECT_EQ(profile->goldLevel, c.income);
        EXPECT_EQ(profile->maxLevel, c.maxLevel);
        EXPECT_EQ(profile->gold(), c.gold);
        EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, std::string("UserProfileData Load  ") + c.logged));
        // The next save replaces the stored text, but what the player had is still in the store.
        profile->Save();
        EXPECT_EQ(PlayerPrefs::GetString("UserProfileData.unreadable"), c.text);
        // This load reads what Save has just written, so a repaired value has to pass the range
        // checks itself: a stage clamped to kMaxStageIndex must come back as kMaxStageIndex.
        auto again = UserProfileData::Load();
        EXPECT_EQ(again->maxLevel, c.maxLevel);
        EXPECT_EQ(again->gold(), c.gold);
    }
}

TEST_F(SaveRecoveryTest, DeeplyNestedValueIsRefusedWithoutOverflowingTheStack) {
    // About 180 KB of nesting where a number belongs: the record still loads with its other fields.
    const std::string deep = std::string(90000, '[') + std::string(90000, ']');
    const std::string text = R"({"speedLevel":6,"maxLevel":)" + deep + "}";
    PlayerPrefs::SetString(UserProfileData::kSaveKey, text);
    auto profile = UserProfileData::Load();
    EXPECT_EQ(profile->speedLevel, 6);
    EXPECT_EQ(profile->maxLevel, 1);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "nesting deeper than 64 levels"));
    // The bad value is 180000 characters long, so a limit of 600 leaves room for the message but
    // not for the value.
    EXPECT_LT(log.records.front().text.size(), 600u) << "the value is not echoed back";
    EXPECT_EQ(PlayerPrefs::GetString("UserProfileData.unreadable"), text);
}

TEST_F(SaveRecoveryTest, UpgradeLevelsAreClampedToTheTuningsMaximum) {
    auto config = GameConfigData::Load();
    ASSERT_TRUE(config);
    // The limit is taken from the loaded tuning instead of being written here, so the test still
    // holds when the tuning's numbers change.
    const int top = config->profileSpeed.maxLevel;
    PlayerPrefs::SetString(UserProfileData::kSaveKey, R"({"speedLevel":)" + std::to_string(top + 5) + R"(,"breakLevel":2})");
    // Load without a config bounds the level by kMaxUpgradeLevel; given the config, it uses the
    // tuning's own maximum. With a top of 40, for example, a stored 45 would load as 40.
    auto profile = UserProfileData::Load(*config);
    EXPECT_EQ(profile->speedLevel, top);
    EXPECT_EQ(profile->breakLevel, 2);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "\"speedLevel\": " + std::to_string(top + 5) + " is above"));
}

TEST_F(SaveRecoveryTest, TextThatIsNotAnObjectStartsFreshAndIsBackedUpOnce) {
    // The first text is cut off and does not parse. The other two are complete JSON values, but a
    // record has to be an object, so they are refused as well.
    const char* texts[] = {"[1,2", "42", "\"profile\""};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetString(UserProfileData::kSaveKey, text);
        auto profile = UserProfileData::Load();
        // Comparing the JSON of both profiles covers all the fields that are saved in one check.
        EXPECT_EQ(engine::ToJson(*profile), engine::ToJson(UserProfileData{}));
        UserProfileData::Load();  // the same bad text twice makes one backup
        EXPECT_EQ(PlayerPrefs::GetString("UserProfileData.unreadable"), text);
        EXPECT_FALSE(PlayerPrefs::HasKey("UserProfileData.unreadable.2"));
    }
    // A different bad text later never replaces the first backup.
    PlayerPrefs::SetString(UserProfileData::kSaveKey, "{oops");
    // DeleteAll runs only at the start of a round, so the store still holds the last round's
    // backup of "profile". The new text therefore needs the second key.
    UserProfileData::Load();
    EXPECT_EQ(PlayerPrefs::GetString("UserProfileData.unreadable"), "\"profile\"");
    EXPECT_EQ(PlayerPrefs::GetString("UserProfileData.unreadable.2"), "{oops");
}

TEST_F(SaveRecoveryTest, MapCursorKeepsGoodFieldsAndBoundsTheRest) {
    // The cursor's indices start at 0, not at 1 as the profile's levels do, so a negative or
    // unreadable index becomes 0. Too high a stageIndex becomes kMaxStageIndex, and the valid
    // values beside it, such as 14, stay as stored.
    const struct {
        const char* text;
        int show, pre, stage;
        const char* logged;
    } cases[] = {
        {R"({"showIndex":3,"preIndex":2,"stageIndex":1e400})", 3, 2, 0, "\"stageIndex\": expected number in double range"},
        {R"({"showIndex":3,"preIndex":2,"stageIndex":2147483647})", 3, 2, kMaxStageIndex, "\"stageIndex\": 2147483647 is above"},
        {R"({"showIndex":-4,"preIndex":2,"stageIndex":14})", 0, 2, 14, "\"showIndex\": -4 is below 0"},
        {R"({"showIndex":"x","preIndex":2,"stageIndex":14})", 0, 2, 14, "\"showIndex\": expected integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PlayerPrefs::DeleteAll();
        log.Clear();
        PlayerPrefs::SetString(StageMapSaveData::kSaveKey, c.text);
        StageMapSaveData cursor = StageMapSaveData::Load();
        EXPECT_EQ(cursor.showIndex, c.show);
        EXPECT_EQ(cursor.preIndex, c.pre);
        EXPECT_EQ(cursor.stageIndex, c.stage);
        EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, std::string("StageMapSaveData Load  ") + c.logged));
        EXPECT_EQ(PlayerPrefs::GetString("StageMapSaveData.unreadable"), c.text);
    }
}

TEST_F(SaveRecoveryTest, HistoryKeepsEveryReadableEntry) {
    PlayerPrefs::SetString(PlayerPlayedHistory::kSaveKey,
                           R"({"histories":[{"id":"1","winIndex":2},{"id":"2","winIndex":"first"},)"
                           R"({"id":"3","winIndex":1,"distance":1e999},{"id":"4","winIndex":3}]})");
    PlayerPlayedHistory& history = PlayerPlayedHistory::Instance();
    ASSERT_NE(history.GetHistory("1"), nullptr);
    EXPECT_EQ(history.GetHistory("1")->winIndex, 2);
    // winIndex is the one field an entry cannot do without: entry 2 is dropped for it, while entry
    // 3 only has its distance set to 0.
    EXPECT_EQ(history.GetHistory("2"), nullptr) << "an entry without a place shows no cup";
    ASSERT_NE(history.GetHistory("3"), nullptr);
    EXPECT_EQ(history.GetHistory("3")->distance, 0.0f);
    ASSERT_NE(history.GetHistory("4"), nullptr);
    // The index in the message is the position in the stored array counted from 0, so histories[1]
    // is the entry with id 2.
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "PlayerPlayedHistory Load  \"histories[1].winIndex\""));
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "PlayerPlayedHistory Load  \"histories[2].distance\""));
    EXPECT_TRUE(PlayerPrefs::HasKey("PlayerPlayedHistory.unreadable"));
}

}  // namespace
