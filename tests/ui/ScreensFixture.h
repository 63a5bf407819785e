// A screen test's world: the test race host over the shipped assets, a canvas to put screens on, racers as
// bare scene objects, the recording haptics and, when asked, the local SDK with its first ads loaded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ads/GameAds.h"
#include "ads/GameEventLog.h"
#include "data/GameConfigData.h"
#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "platform/haptics/Haptics.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"
#include "platform/sdk/LocalPublisherSdk.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiInspector.h"
#include "racer/AvatarScript.h"
#include "racer/RaceState.h"
#include "testkit/EngineFixture.h"
#include "ui/PlayAndResultPrefabs.h"
#include "testkit/ScreensTestHost.h"
#include "ui/RaceScreensHost.h"
#include "ui/framework/GameBackService.h"

namespace screentest {

class ScreensFixture : public testkit::EngineFixture {
protected:
    ScreensFixture() {
        engine.SetScreenSize(1080, 1920);
        haptics = std::make_shared<engine::RecordingHaptics>();
        engine.SetHapticsBackend(haptics);
        RegisterPlayAndResultPrefabs(engine.resources());
        engine::GameObject* c = engine::CreateUIObject("Canvas", nullptr);
        c->AddComponent<engine::Canvas>();
        canvas = &c->transform();
        host.popupRoot = canvas;
        GameBackService::Instance()->disableDelegate = [] { return GameAds::InShowAds(); };
    }
    // The local SDK, set up and with its first ads loaded, the gateway wired to it and the touch tutorial's
    // veto asking this race (it runs on stage 1).
    engine::LocalPublisherSdk& ReadySdk(float fill = 1.0f) {
        engine::LocalSdkSettings settings;
        settings.fillRate = fill;
        sdk = std::make_shared<engine::LocalPublisherSdk>(settings);
        engine.SetService<engine::PublisherSdk>(sdk);
        GameAds::Init();
        GameAds::SetMoveGuideQuery([this] { return host.InMoveGuide(); });
        sdk->SetUp();
        Simulate(2.1);
        return *sdk;
    }
    // Racers as scene objects: the player first; `active` says which ones run.
    void MakeRacers(const std::vector<bool>& active) {
        for (size_t i = 0; i < active.size(); ++i) {
            engine::GameObject* go = engine::GameObject::Create(i == 0 ? "Player" : "Rival" + std::to_string(i));
            AvatarScript* racer = go->AddComponent<AvatarScript>();
            racer->type = i == 0 ? AvatarType::PLAYER : AvatarType::AI;
            go->SetActive(active[i]);
            host.racers.emplace_back(racer);
        }
        host.player = host.racers.empty() ? nullptr : host.racers.front().get();
    }
    // The first stage of the catalogue with this play mode.
    int FirstStageOf(PlayModeType mode) const {
        for (int i = 1; i <= host.catalogue.Count(); ++i)
            if (host.catalogue.GetStageItemData(i)->playMode == mode) return i;
        ADD_FAILURE() << "no stage of that mode in the catalogue";
        return 1;
    }
    bool Press(engine::Button* b) { return b && b->Press(); }
    bool PressPath(const std::string& path) {
        engine::GameObject* go = engine::FindUiObject(path);
        return Press(go ? go->GetComponent<engine::Button>() : nullptr);
    }
    void PressBack() {
        engine.QueueInput({engine::InputEvent::Type::KeyDown, {}, engine::KeyCode::Escape});
        engine.QueueInput({engine::InputEvent::Type::KeyUp, {}, engine::KeyCode::Escape});
        Step();
    }
    template <class T>
    static bool Alive(const engine::Ref<T>& r) {
        return r && !r->IsDestroyRequested();
    }
    static bool Shows(const engine::Component* c) { return c && c->gameObject().activeInHierarchy(); }
    template <class T>
    static bool Shows(const engine::Ref<T>& r) {
        if constexpr (std::is_same_v<T, engine::GameObject>) return r && r->activeInHierarchy();
        else return r && r->gameObject().activeInHierarchy();
    }
    // The SDK's analytics lines of one kind ("MissionFailed", "MissionComplete").
    int Analytics(const std::string& kind) const {
        int n = 0;
        for (const auto* r : log.Events("sdk_analytics"))
            if (r->text.find(kind) != std::string::npos) ++n;
        return n;
    }

    testkit::ScreensTestHost host;
    engine::Transform* canvas = nullptr;
    std::shared_ptr<engine::RecordingHaptics> haptics;
    std::shared_ptr<engine::LocalPublisherSdk> sdk;
};

}  // namespace screentest
