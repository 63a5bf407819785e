// Shared by the rendered race tests: the shipped catalogue and tuning, a stage laid out by index, and
// racers from their templates on their lanes.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "data/GameConfigData.h"
#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "platform/json/JsonRecord.h"
#include "racer/AvatarScript.h"
#include "racer/RaceCamera.h"
#include "racer/RaceState.h"
#include "racer/RacerTemplates.h"
#include "render/RenderTestKit.h"
#include "stage/StageItemControl.h"
#include "stage/StageRaceContext.h"
#include "stage/StageTemplates.h"
#include "stage/camera/GameCameraFollow.h"

namespace rendertest {

class RaceFixture : public RenderedFixture {
protected:
    void SetUp() override {
        RenderedFixture::SetUp();
        StageTemplates::RegisterStagePrefabs(engine.resources());
        RacerTemplates::RegisterRacerPrefabs(engine.resources());
        auto text = engine.resources().LoadText(StageConfigFile::kResourcePath);
        ASSERT_TRUE(text);
        ASSERT_TRUE(engine::FromJson(*text, catalogue));
        StageRaceContext::Get().catalogue = &catalogue;
        config = GameConfigData::Load();
        ASSERT_TRUE(config);
        config->BindRemoteData(LoadRemoteTable(*config));
        RaceState::Get().config = config.get();
    }

    // Stage `index` of the catalogue, made the current stage.
    StageItemControl* Lay(int index) {
        StageItemControl* s = StageItemControl::Create(catalogue.GetStageItemData(index), index);
        StageRaceContext::Get().currentStage = s;
        return s;
    }

    // A racer from its template at its start position in `lane`, with first-launch upgrade levels.
    AvatarScript* Spawn(const char* path, float lane) {
        engine::GameObject* go = engine.resources().Instantiate(path);
        EXPECT_NE(go, nullptr) << path;
        if (!go) return nullptr;
        auto* a = go->GetComponent<AvatarScript>();
        UserProfileData profile;
        a->SetProfileData(&profile);
        a->SetOffsetX(lane);
        a->InitPosition();
        return a;
    }

    // The race scene's camera rig on `racer`, snapped onto it.
    GameCameraFollow* Rig(AvatarScript* racer) {
        GameCameraFollow* rig = GameCameraFollow::Create();
        RaceCamera::Follow(*rig, *racer);
        return rig;
    }

    StageConfigFile catalogue;
    std::shared_ptr<GameConfigData> config;
};

}  // namespace rendertest
