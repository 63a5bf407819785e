// A race for screen tests: implements what screens ask of their race over a real profile, the shipped tuning
// (with its remote table) and the shipped stage catalogue, and records every call a screen makes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/GameEventLog.h"
#include "data/GameConfigData.h"
#include "data/GameGLDTables.h"
#include "data/StageConfigFile.h"
#include "data/StageMapData.h"
#include "data/UserProfileData.h"
#include "platform/json/JsonRecord.h"
#include "platform/resources/Resources.h"
#include "ui/RaceScreensHost.h"

namespace testkit {

class ScreensTestHost : public RaceScreensHost {
public:
    // Needs a running engine whose asset root holds the shipped assets.
    ScreensTestHost() {
        config = GameConfigData::Load();
        EXPECT_TRUE(config) << "config/GameConfigData";
        if (config) {
            remote = LoadRemoteTable(*config);
            EXPECT_TRUE(remote) << "GameGLDRemoteData";
            config->BindRemoteData(remote);
        }
        auto text = engine::Resources::LoadText(StageConfigFile::kResourcePath);
        EXPECT_TRUE(text && engine::FromJson(*text, catalogue)) << StageConfigFile::kResourcePath;
    }

    // Replaces one price of the remote table's row `level` (kinds: "Speed", "Brake", "Cash").
    void SetPrice(UserProfileType kind, int level, int price) {
        auto table = std::make_shared<GameGLDRemoteData>(*remote);
        for (auto& row : table->datas) {
            if (row.Level != level) continue;
            switch (kind) {
                case UserProfileType::Accel: row.Speed = price; break;
                case UserProfileType::Break: row.Brake = price; break;
                case UserProfileType::Income: row.Cash = price; break;
            }
        }
        Rebind(table);
    }
    // Drops the remote table's row `level` (a level without a price).
    void DropRow(int level) {
        auto table = std::make_shared<GameGLDRemoteData>(*remote);
        std::erase_if(table->datas, [level](const GameGLDRemoteData_Item& row) { return row.Level == level; });
        Rebind(table);
    }

    int StageIndex() const override { return stage; }
    const StageItemConfigData* StageRecord() const override { return catalogue.GetStageItemData(stage); }
    UserProfileData& Profile() override { return profile; }
    const GameConfigData& Config() const override { return *config; }
    const StageConfigFile& Catalogue() const override { return catalogue; }
    // A map model over this host's catalogue and profile, built on first use.
    StageMapData* MapData() override {
        if (!mapData) {
            mapData = std::make_unique<StageMapData>();
            // The host owns both objects; the model only borrows them.
            mapData->Init(std::shared_ptr<const StageConfigFile>(std::shared_ptr<void>(), &catalogue),
                          std::shared_ptr<const UserProfileData>(std::shared_ptr<void>(), &profile));
        }
        return mapData.get();
    }
    bool TestMode() const override { return testMode; }
    bool InMoveGuide() const override { return stage == 1; }
    AvatarScript* Player() const override { return player; }
    const std::vector<engine::Ref<AvatarScript>>& Racers() const override { return racers; }

    void TapToPlay() override { Note("TapToPlay"); }
    void SelectStage(int index) override { Note("SelectStage " + std::to_string(index)); }
    void FinishPlayerNow(bool win) override { Note(std::string("FinishPlayerNow ") + (win ? "win" : "lose")); }
    void ShowStageMap() override {
        Note("ShowStageMap");
        if (onShowStageMap) onShowStageMap();
    }
    void ShowStageMapTest() override { Note("ShowStageMapTest"); }
    void ShowProfilePopup() override { Note("ShowProfilePopup"); }
    void ShowSettingsPopup() override { Note("ShowSettingsPopup"); }
    void ShowGoldBar(bool show) override { Note(std::string("ShowGoldBar ") + (show ? "on" : "off")); }
    void SetGoldBarSiblingIndex(int index) override { Note("SetGoldBarSiblingIndex " + std::to_string(index)); }
    engine::Transform* PopupRoot() override { return popupRoot; }
    void LeaveRace() override { Note("LeaveRace"); }
    void SetMultiplierReward() override { Note("SetMultiplierReward"); }
    void AdvanceStage() override { Note("AdvanceStage"); }
    GameEventLog& EventLog() override { return eventLog; }

    void Note(const std::string& call) { calls.push_back(call); }
    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }

    int stage = 1;
    bool testMode = false;
    UserProfileData profile;
    std::shared_ptr<GameConfigData> config;
    std::shared_ptr<const GameGLDRemoteData> remote;
    StageConfigFile catalogue;
    std::unique_ptr<StageMapData> mapData;
    AvatarScript* player = nullptr;
    std::vector<engine::Ref<AvatarScript>> racers;
    engine::Transform* popupRoot = nullptr;
    std::function<void()> onShowStageMap;
    std::vector<std::string> calls;
    GameEventLog eventLog;

private:
    void Rebind(std::shared_ptr<GameGLDRemoteData> table) {
        remote = table;
        config->BindRemoteData(std::move(table));
    }
};

}  // namespace testkit
