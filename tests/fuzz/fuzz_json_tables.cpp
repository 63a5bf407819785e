// The two JSON tables read as the game reads them: a table the check accepts gives finite, in-wallet
// rewards and rival speeds on every stage.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/DataAsset.h"
#include "data/GameConfigData.h"
#include "data/GameGLDTables.h"
#include "data/UserProfileData.h"
#include "fuzz/FuzzKit.h"
#include "platform/app/Log.h"
#include "platform/engine/Engine.h"

// Tries the same text as both tables. As the remote table it is checked against the shipped
// tuning, bound to a copy of that tuning and queried for rewards and speeds; as the stage table it
// is only parsed. The engine and the tuning are built on the first input and reused by later ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetStderrEnabled(false);
    // Must stay above config, whose initializer reaches the engine through Engine::Current().
    static engine::Engine e;
    static std::shared_ptr<GameConfigData> config = [] {
        engine::Engine::Current().resources().SetAssetRoot(GALLOP_SOURCE_ASSETS);
        return GameConfigData::Load();
    }();
    fuzzkit::Require(config != nullptr, "the shipped tuning does not load");
    const std::string text(reinterpret_cast<const char*>(data), size);
    AssetCheck problem;
    auto remote = ParseDataAsset<GameGLDRemoteData>(
        "GLD/GoogleConfigs/GameGLDRemoteData", text,
        [&](const GameGLDRemoteData& t, const std::string& f) { return CheckRemoteTable(t, *config, f); }, problem);
    if (remote) {
        // Binding to a copy keeps this input's table out of the static config that the next input
        // is checked against.
        GameConfigData withTable = *config;
        withTable.BindRemoteData(remote);
        for (int32_t stage : {1, 2, 7, 80, 81, 100000}) {
            for (int place : {1, 2, 3}) {
                const int32_t reward = withTable.GetMissionReward(stage, place, config->profileGold.maxLevel);
                fuzzkit::Require(reward >= 0 && reward <= kMaxGold, "a reward outside the wallet");
            }
            fuzzkit::Require(std::isfinite(withTable.GetAIMoveSpeed(stage)), "a rival speed that is not finite");
        }
    }
    AssetCheck stageProblem;
    // This check accepts everything and the result is dropped, so only a crash or an abort while
    // parsing counts as a finding.
    ParseDataAsset<GameGLDStageData>("GLD/GoogleConfigs/GameGLDStageData", text,
                                     [](const GameGLDStageData&, const std::string&) -> AssetCheck { return std::nullopt; },
                                     stageProblem);
    return 0;
}
