// The three saved records: first-launch values, partial and unreadable texts, the gold floor and its event,
// and the race history's replacement rules.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "data/PlayerPlayedHistory.h"
#include "data/StageMapSaveData.h"
#include "data/UserProfileData.h"
#include "platform/json/JsonRecord.h"
#include "platform/prefs/PlayerPrefs.h"
#include "data/test_log_match.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::PlayerPrefs;

// Follows the profile, the map cursor and the race history through loading from an empty store,
// changing, saving, loading again and meeting bad text. All of them are stored through
// PlayerPrefs, so a test can plant a text under a record's key before the load or compare the
// stored text after a save. Loading leaves the stored text as it is, and a later save replaces it.
// The gold rules are tested on a UserGoldData without a profile, which keeps the wallet's event
// apart from saving.
class SavesTest : public testkit::EngineFixture {};

TEST_F(SavesTest, FirstLaunchGivesDefaultsAndWritesNothing) {
    auto profile = UserProfileData::Load();
    // The exact text fixes the key names and their order as well as the default values, so a
    // renamed field shows up here before it makes stored profiles unreadable.
    EXPECT_EQ(engine::ToJson(*profile),
              R"({"speedLevel":1,"breakLevel":1,"goldLevel":1,"currentLevel":1,"maxLevel":1,"unlockList":[],"goldData":{"gold":0}})");
    StageMapSaveData cursor = StageMapSaveData::Load();
    EXPECT_EQ(engine::ToJson(cursor), R"({"showIndex":0,"preIndex":0,"stageIndex":0})");
    EXPECT_TRUE(PlayerPlayedHistory::Instance().histories.empty());
    // Looks at the whole store, so a load that wrote its defaults under any key would fail.
    EXPECT_TRUE(engine.prefs().Entries().empty());
}

TEST_F(SavesTest, ProfileSavesAndLoadsBack) {
    auto profile = UserProfileData::Load();
    profile->speedLevel = 4;
    profile->maxLevel = 12;
    profile->unlockList = {"track_farm"};
    // There is no separate Save here: AddGold writes the whole profile, including the three fields
    // set just before it.
    profile->AddGold(250);
    auto again = UserProfileData::Load();
    EXPECT_EQ(again->speedLevel, 4);
    EXPECT_EQ(again->maxLevel, 12);
    EXPECT_EQ(again->unlockList, std::vector<std::string>{"track_farm"});
    EXPECT_EQ(again->gold(), 250);
}

TEST_F(SavesTest, PartialProfileKeepsFirstLaunchValuesForMissingKeys) {
    PlayerPrefs::SetString("UserProfileData", R"({"speedLevel":3,"maxLevel":9,"someOldKey":true})");
    auto profile = UserProfileData::Load();
    EXPECT_EQ(profile->speedLevel, 3);
    EXPECT_EQ(profile->maxLevel, 9);
    EXPECT_EQ(profile->gold(), 0) << "no goldData: 0 gold";
    EXPECT_TRUE(profile->unlockList.empty()) << "no unlockList: empty";
    EXPECT_EQ(profile->breakLevel, 1);
    // Neither the missing keys nor the unknown someOldKey counts as an error.
    EXPECT_TRUE(log.records.empty());
}

TEST_F(SavesTest, UnreadableProfileBecomesFreshAndStaysStoredUntilTheNextSave) {
    struct Case {
        const char* name;
        const char* text;
        const char* inMessage;
    } cases[] = {
        {"not JSON", "{not json", ""},
        {"wrong type", R"({"maxLevel":"seven"})", "maxLevel"},
        {"a stage below 1", R"({"maxLevel":0})", "\"maxLevel\": 0 is below 1"},
        {"negative gold", R"({"goldData":{"gold":-5}})", "\"goldData.gold\": -5 is below 0"},
        {"a level below 1", R"({"speedLevel":-1})", "\"speedLevel\": -1 is below 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        PlayerPrefs::SetString("UserProfileData", c.text);
        auto profile = UserProfileData::Load();
        EXPECT_EQ(profile->maxLevel, 1);
        EXPECT_EQ(profile->gold(), 0);
        // One bad field gives exactly one line. The check has to stop the test when it fails,
        // because the lines below read records[0].
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].level, engine::LogLevel::Error);
        // With a start position of 0, rfind can only match at the very beginning, so a result of 0
        // means the message starts with this prefix.
        EXPECT_EQ(log.records[0].text.rfind("UserProfileData Load  ", 0), 0u) << log.records[0].text;
        EXPECT_NE(log.records[0].text.find(c.inMessage), std::string::npos) << log.records[0].text;
        EXPECT_EQ(PlayerPrefs::GetString("UserProfileData"), c.text);
        profile->Save();
        EXPECT_NE(PlayerPrefs::GetString("UserProfileData"), c.text);
    }
}

TEST_F(SavesTest, GoldIsFlooredAtZeroAndEveryChangeRaisesTheEventOnce) {
    // The result is start plus amount, held between 0 and kMaxGold: 300 - 500 gives -200 and
    // becomes 0, while 300 + 120 stays 420. In the case that starts 5 below the int32 maximum, the
    // plain sum would be 95 above that maximum, so it does not fit in 32 bits.
    struct Case {
        const char* name;
        int start, amount, expected;
    } cases[] = {
        {"spend more than the wallet", 300, -500, 0},
        {"earn", 300, 120, 420},
        {"spend exactly", 300, -300, 0},
        {"saturates at the wallet's bound instead of wrapping", kMaxGold - 5, 100, kMaxGold},
        {"a wallet above the bound comes back to it", std::numeric_limits<int32_t>::max() - 5, 100, kMaxGold},
        {"a zero change still reports", 10, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserGoldData wallet;
        wallet.gold = c.start;
        int raised = 0;
        // No case expects -1, so a subscriber that never ran cannot pass for one that saw the
        // right value.
        int seenGold = -1;
        wallet.OnGoldChanged.Add([&] {
            ++raised;
            // Reads the wallet itself, so the new amount must already be stored when the event is
            // raised.
            seenGold = wallet.gold;
        });
        wallet.AddGold(c.amount);
        EXPECT_EQ(wallet.gold, c.expected);
        EXPECT_EQ(raised, 1);
        EXPECT_EQ(seenGold, c.expected) << "subscribers see the new value";
    }
}

TEST_F(SavesTest, ProfileAddGoldSavesWhileTheWalletAloneWritesNothing) {
    auto profile = UserProfileData::Load();
    // Changes the gold in memory only, from 0 to 40.
    profile->goldData.AddGold(40);
    EXPECT_FALSE(PlayerPrefs::HasKey("UserProfileData"));
    profile->AddGold(-10);
    // The save made by AddGold(-10) also carries the 40 that had not been written yet, so 40 - 10
    // = 30 is stored.
    EXPECT_EQ(UserProfileData::Load()->gold(), 30);
}

TEST_F(SavesTest, GoldEventSubscribersLeaveByHandle) {
    UserGoldData wallet;
    int a = 0, b = 0;
    int ha = wallet.OnGoldChanged.Add([&] { ++a; });
    wallet.OnGoldChanged.Add([&] { ++b; });
    EXPECT_TRUE(wallet.OnGoldChanged.Remove(ha));
    // A handle works once; removing it again reports false and leaves the other subscriber in
    // place.
    EXPECT_FALSE(wallet.OnGoldChanged.Remove(ha));
    wallet.AddGold(1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST_F(SavesTest, MapCursorRoundTripAndUnreadableText) {
    StageMapSaveData cursor;
    cursor.showIndex = 3;
    cursor.preIndex = 2;
    cursor.stageIndex = 14;
    cursor.Save();
    StageMapSaveData read = StageMapSaveData::Load();
    EXPECT_EQ(read.showIndex, 3);
    EXPECT_EQ(read.stageIndex, 14);

    PlayerPrefs::SetString("StageMapSaveData", "[1,2");
    // Load returns a new record, so the 3 and 14 read earlier do not survive as fallbacks for the
    // broken text.
    read = StageMapSaveData::Load();
    EXPECT_EQ(read.showIndex, 0);
    EXPECT_EQ(read.stageIndex, 0);
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "StageMapSaveData Load  "));
    EXPECT_EQ(PlayerPrefs::GetString("StageMapSaveData"), "[1,2");
}

// Takes the place second because the tests vary it most, but the record is filled in member order:
// id, time, distance, place.
StageItemHistory Win(const char* id, int place, int64_t time = 1000, float distance = 250.0f) {
    return StageItemHistory{id, time, distance, place};
}

TEST_F(SavesTest, HistoryKeepsTheBestPlacePerStage) {
    PlayerPlayedHistory& history = PlayerPlayedHistory::Instance();
    history.Save(Win("3", 2, 111, 200.0f));
    history.Save(Win("3", 1, 222, 210.0f));
    // Taken after place 1 has replaced place 2, since a lower number is better. The two saves that
    // follow, a worse place and an equal one, must leave this text unchanged.
    const std::string afterFirst = PlayerPrefs::GetString("PlayerPlayedHistory");
    history.Save(Win("3", 3, 333, 220.0f));
    history.Save(Win("3", 1, 444, 230.0f));

    ASSERT_NE(history.GetHistory("3"), nullptr);
    EXPECT_EQ(history.GetHistory("3")->winIndex, 1);
    // Each win has its own time, so 222 shows that the second one was kept and not the later win
    // with the same place.
    EXPECT_EQ(history.GetHistory("3")->time, 222) << "a place that is not better replaces nothing";
    EXPECT_EQ(PlayerPrefs::GetString("PlayerPlayedHistory"), afterFirst) << "and writes nothing";
    EXPECT_EQ(history.GetHistory("4"), nullptr);
    EXPECT_EQ(history.histories.size(), 1u);
}

TEST_F(SavesTest, HistoryAppendsInFirstWinOrderAndLoadsBack) {
    PlayerPlayedHistory::Instance().Save(Win("7", 2));
    PlayerPlayedHistory::Instance().Save(Win("2", 1));
    // Improves stage 7 where it stands, so it stays ahead of stage 2 in the stored list. The time
    // is far beyond 32 bits but fits in int64, and it must be written out as a whole number.
    PlayerPlayedHistory::Instance().Save(Win("7", 1, 5'000'000'000'000'000'000));
    EXPECT_EQ(PlayerPrefs::GetString("PlayerPlayedHistory"),
              R"({"histories":[{"id":"7","time":5000000000000000000,"distance":250.0,"winIndex":1},)"
              R"({"id":"2","time":1000,"distance":250.0,"winIndex":1}]})");
}

TEST_F(SavesTest, StoredHistoryRebuildsItsLookupWithTheLaterDuplicateWinning) {
    // Save replaces the entry of a known stage, so a list with id 5 twice can only come from a
    // stored text. The lookup has to settle on one of them, and here it must answer place 2 from
    // the last entry.
    PlayerPrefs::SetString("PlayerPlayedHistory",
                           R"({"histories":[{"id":"5","winIndex":3},{"id":"6","winIndex":1},{"id":"5","winIndex":2}]})");
    PlayerPlayedHistory& history = PlayerPlayedHistory::Instance();
    ASSERT_NE(history.GetHistory("5"), nullptr);
    EXPECT_EQ(history.GetHistory("5")->winIndex, 2);
    EXPECT_EQ(history.GetHistory("6")->winIndex, 1);
}

TEST_F(SavesTest, UnreadableHistoryStartsEmpty) {
    // This is well-formed JSON, but histories is an object where an array belongs.
    PlayerPrefs::SetString("PlayerPlayedHistory", R"({"histories":{"id":"1"}})");
    EXPECT_TRUE(PlayerPlayedHistory::Instance().histories.empty());
    EXPECT_TRUE(LoggedPart(log, engine::LogLevel::Error, "PlayerPlayedHistory Load  "));
    // A failed load must leave a history that can still take and return new wins.
    PlayerPlayedHistory::Instance().Save(Win("1", 1));
    EXPECT_EQ(PlayerPlayedHistory::Instance().GetHistory("1")->winIndex, 1);
}

}  // namespace
