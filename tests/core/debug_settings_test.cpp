// The debug settings asset: reading modules by type name, the test-mode switches derived from it, and the
// fallbacks when the asset or a module is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/debug/CommonDebugData.h"
#include "core/debug/DebugSettings.h"
#include "core/debug/GameSettingDebugData.h"
#include "core/debug/ModuleDebugData.h"
#include "testkit/EngineFixture.h"

namespace {

// Checks how debug settings are read from a JSON asset, how modules are looked up by type, and
// which switches result. A test writes its asset into a folder of its own, and the first access
// through DebugSettings or a module's accessor then reads it. The order matters: module types must
// be registered and the asset and any override put in place before that first access. Tests with
// several cases create a fresh engine for each, so that the settings are read anew.
struct ProbeSettings : ModuleDebugDataBase::SettingsBase {
    // Differs from the levels in the test assets, so a module whose settings were not read would
    // be noticed.
    int level = 1;
    // Names each field to the visitor v; the string is the key under "settings" in the asset.
    template <class V>
    void Reflect(V& v) {
        v("level", level);
    }
};
// Passes itself to its base so that each module type gets its own accessors. The class name is
// also the "type" text by which the asset lists it.
class ProbeDebugData : public ModuleDebugData<ProbeDebugData, ProbeSettings> {};
// Neither registered nor listed in any asset here, to try the path where a module cannot be found.
class AbsentDebugData : public ModuleDebugData<AbsentDebugData, ProbeSettings> {};

struct LayoutSettings : EditorOnlyDebugDataBase::SettingsBase {
    bool gizmos = false;
    template <class V>
    void Reflect(V& v) {
        v("gizmos", gizmos);
    }
};
// Read from the asset's separate "editorOnlyDatas" list and fetched with GetEditorData instead of
// GetModuleData.
class LayoutEditorData : public EditorOnlyDebugData<LayoutEditorData, LayoutSettings> {};

// Uses its own engine on the source assets instead of the fixture, which would point at a
// temporary folder.
TEST(ShippedDebugSettingsTest, TheAssetInTheBuildKeepsEveryOptionOff) {
    engine::Engine e;
    e.resources().SetAssetRoot(GALLOP_SOURCE_ASSETS);
    // In place before the first access, so that warnings from loading are caught.
    engine::LogCapture log;
    DebugSettings* settings = DebugSettings::Instance();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->IsEnabled());
    // Both modules must be listed, so that the switches below are off by their values and not
    // because a module is missing.
    EXPECT_NE(settings->GetModuleData<GameSettingDebugData>(), nullptr);
    EXPECT_NE(settings->GetModuleData<CommonDebugData>(), nullptr);
    EXPECT_FALSE(GameSettingDebugData::TestMode());
    EXPECT_FALSE(GameSettingDebugData::FastLevelChange());
    EXPECT_FALSE(CommonDebugData::GodMode());
    EXPECT_FALSE(CommonDebugData::SkipInterstitial());
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.records.empty()) << log.records.front().text;
}

class DebugSettingsTest : public testkit::EngineFixture {
protected:
    DebugSettingsTest() {
        // An unregistered type would be skipped with a warning when the asset is read, so the test
        // modules are registered first.
        ModuleDebugDataRegistry::Register<ProbeDebugData>();
        EditorOnlyDebugDataRegistry::Register<LayoutEditorData>();
        // Named after the running test, so that tests do not share a folder; anything left from an
        // earlier run is removed before use.
        m_root = std::filesystem::path(::testing::TempDir()) /
                 ("core_debug_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "debug");
        engine.resources().SetAssetRoot(m_root.string());
    }
    ~DebugSettingsTest() override { std::filesystem::remove_all(m_root); }
    // Replaces the whole file. The stream is a temporary that closes at the end of the statement,
    // so the text is on disk when the call returns.
    void WriteSettings(const std::string& text) { std::ofstream(m_root / "debug" / "debug_settings.json") << text; }
    std::filesystem::path m_root;
};

TEST_F(DebugSettingsTest, TestModeAndFastLevelChangeFollowTheMasterSwitch) {
    struct Case {
        const char* name;
        const char* json;
        bool testMode;
        bool fastLevelChange;
    };
    // TestMode follows isEnabled alone, while FastLevelChange needs both isEnabled and its own
    // option: the second case has the option on and still expects false.
    const Case cases[] = {
        {"on with fast change",
         R"({"isEnabled":true,"moduleDatas":[{"type":"GameSettingDebugData","settings":{"fastLevelChange":true}}]})",
         true, true},
        {"off with fast change",
         R"({"isEnabled":false,"moduleDatas":[{"type":"GameSettingDebugData","settings":{"fastLevelChange":true}}]})",
         false, false},
        {"on without fast change",
         R"({"isEnabled":true,"moduleDatas":[{"type":"GameSettingDebugData","settings":{}}]})", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine fresh;
        fresh.resources().SetAssetRoot(m_root.string());
        // Must come before the accessors below, the first of which reads the asset for this
        // engine.
        WriteSettings(c.json);
        EXPECT_EQ(GameSettingDebugData::TestMode(), c.testMode);
        EXPECT_EQ(GameSettingDebugData::FastLevelChange(), c.fastLevelChange);
    }
}

TEST_F(DebugSettingsTest, AMissingAssetWarnsAndTurnsEverythingOff) {
    std::filesystem::remove_all(m_root / "debug");
    DebugSettings* settings = DebugSettings::Instance();
    // A missing asset gives a default object, so callers need no null check on the settings
    // themselves.
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->IsEnabled());
    EXPECT_TRUE(settings->ModuleDatas().empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "DebugSettingsSingletonProvider->ProvideSingleton: can NOT load from resource path "
                             "debug/debug_settings, provide default."));
    EXPECT_FALSE(GameSettingDebugData::TestMode());
}

TEST_F(DebugSettingsTest, ModulesAreFoundByTypeAndTheFirstOfATypeWins) {
    WriteSettings(R"({"isEnabled":true,"moduleDatas":[
        {"type":"ProbeDebugData","settings":{"level":5}},
        {"type":"ProbeDebugData","settings":{"level":9}},
        {"type":"CommonDebugData","settings":{"godMode":true,"fpsStartPosition":{"x":12,"y":34}}}],
        "editorOnlyDatas":[{"type":"LayoutEditorData","settings":{"gizmos":true}}]})");
    DebugSettings* settings = DebugSettings::Instance();
    // Both probe entries stay in the list; only the lookup prefers the first, hence level 5 and
    // not 9. The editor entry is not counted.
    ASSERT_EQ(settings->ModuleDatas().size(), 3u);
    ProbeDebugData* probe = settings->GetModuleData<ProbeDebugData>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->settings.level, 5);
    // Points into the module held by the settings, not at a copy.
    EXPECT_EQ(ProbeDebugData::SettingsInstance(), &probe->settings);
    EXPECT_EQ(Singleton::SingletonUtil::Get<ProbeDebugData>(), probe);  // registered on first use
    // An unlisted module gives null even though the type is known and the master switch is on.
    EXPECT_EQ(settings->GetModuleData<GameSettingDebugData>(), nullptr);

    EXPECT_TRUE(CommonDebugData::GodMode());
    // The asset does not name this option, so it keeps its default although its module is listed
    // and others are set.
    EXPECT_FALSE(CommonDebugData::DebugLog());
    EXPECT_EQ(CommonDebugData::FpsStartPosition(), engine::Vector2(12, 34));

    LayoutEditorData* layout = settings->GetEditorData<LayoutEditorData>();
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->settings.gizmos);
    EXPECT_EQ(LayoutEditorData::SettingsInstance(), &layout->settings);
}

TEST_F(DebugSettingsTest, AnUnlistedModuleHasNoSettingsAndEachAccessLogsIt) {
    WriteSettings(R"({"isEnabled":true,"moduleDatas":[]})");
    // The text contains the class name with its anonymous namespace, so renaming or moving
    // AbsentDebugData changes it.
    const std::string error = "SingletonUtil->Create: can NOT create singleton [AbsentDebugData] by provider "
                              "[ModuleDebugDataProvider<(anonymous namespace)::AbsentDebugData>]";
    EXPECT_EQ(AbsentDebugData::SettingsInstance(), nullptr);
    EXPECT_EQ(AbsentDebugData::SettingsInstance(), nullptr);
    // Two accesses log two errors: a failed lookup is not remembered, and the next access tries
    // again.
    EXPECT_EQ(log.Count(error), 2);
    // The master switch is on, but without its module the option falls back to false instead of
    // failing.
    EXPECT_FALSE(GameSettingDebugData::FastLevelChange());
}

TEST_F(DebugSettingsTest, UnknownModuleTypesAreSkippedWithAWarning) {
    WriteSettings(R"({"isEnabled":true,"moduleDatas":[
        {"type":"NotInThisBuild","settings":{"anything":1}},
        {"type":"ProbeDebugData","settings":{"level":2}}]})");
    DebugSettings* settings = DebugSettings::Instance();
    // Only the unknown entry is dropped; the one after it is still read, and the master switch
    // keeps its value.
    ASSERT_EQ(settings->ModuleDatas().size(), 1u);
    EXPECT_EQ(settings->GetModuleData<ProbeDebugData>()->settings.level, 2);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "DebugSettings: unknown debug data type \"NotInThisBuild\" in moduleDatas, skipped"));
    EXPECT_TRUE(settings->IsEnabled());
}

TEST_F(DebugSettingsTest, AFaultyAssetIsRejectedWholeAndLeavesEverythingOff) {
    struct Case {
        const char* name;
        const char* json;
        const char* errorPart;
    };
    // Most cases set isEnabled to true, so an asset that was applied up to its fault would show.
    // 1e999 is far beyond the largest double, about 1.8e308, and a 1 is not taken for a boolean.
    // Faults inside a module are reported with their place in the list, such as moduleDatas[0].
    const Case cases[] = {
        {"not json", "{isEnabled:", "invalid JSON"},
        {"number beyond a double", R"({"isEnabled":true,"x":1e999})", "expected number in double range, got 1e999"},
        {"nested too deep", "{\"isEnabled\":true,\"x\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                            "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
         "invalid JSON"},
        {"wrong master switch", R"({"isEnabled":1})", "\"isEnabled\": expected boolean"},
        {"module without type", R"({"isEnabled":true,"moduleDatas":[{"settings":{}}]})",
         "\"moduleDatas[0].type\": expected string"},
        {"bad module option",
         R"({"isEnabled":true,"moduleDatas":[{"type":"GameSettingDebugData","settings":{"fastLevelChange":1}}]})",
         "\"moduleDatas[0].settings\": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine fresh;
        fresh.resources().SetAssetRoot(m_root.string());
        WriteSettings(c.json);
        // Cleared so that an error from an earlier case cannot satisfy this one.
        log.Clear();
        DebugSettings* settings = DebugSettings::Instance();
        ASSERT_NE(settings, nullptr);
        EXPECT_FALSE(settings->IsEnabled());
        EXPECT_TRUE(settings->ModuleDatas().empty());
        bool logged = false;
        for (const auto& r : log.records)
            if (r.level == engine::LogLevel::Error && r.text.find(c.errorPart) != std::string::npos) logged = true;
        EXPECT_TRUE(logged);
    }
}

// What --debug does: an override read over the asset when the settings are first asked for.
TEST_F(DebugSettingsTest, AnOverrideIsReadOverTheAssetAndKeepsWhatItDoesNotName) {
    struct Case {
        const char* name;
        const char* asset;  // null: no asset
        // A valid field name: override has a special meaning only after a member function's
        // declaration.
        const char* override;
        bool enabled, fastLevelChange, godMode, showFps;
        int probeLevel;  // 0: no probe module
        const char* logged;
    };
    // Master switch off, god mode on, probe level 5: whatever an override does not name must come
    // through with these values.
    const char* kAsset = R"({"isEnabled":false,"moduleDatas":[
        {"type":"GameSettingDebugData","settings":{"fastLevelChange":false}},
        {"type":"CommonDebugData","settings":{"godMode":true}},
        {"type":"ProbeDebugData","settings":{"level":5}}]})";
    // The second case turns on showFps and must keep godMode from the same module, so options are
    // merged one by one. The last one also asks for isEnabled true, but its bad option discards
    // the whole override and the asset's false remains.
    const Case cases[] = {
        {"test mode over the asset", kAsset, kTestModeDebugSettings, true, true, true, false, 5, nullptr},
        {"one option of a listed module", kAsset,
         R"({"isEnabled":true,"moduleDatas":[{"type":"CommonDebugData","settings":{"showFps":true}}]})", true, false,
         true, true, 5, nullptr},
        {"no asset", nullptr, kTestModeDebugSettings, true, true, false, false, 0,
         "DebugSettingsSingletonProvider->ProvideSingleton: can NOT load from resource path debug/debug_settings, "
         "provide default."},
        {"a faulty override is left out whole", kAsset,
         R"({"isEnabled":true,"moduleDatas":[{"type":"GameSettingDebugData","settings":{"fastLevelChange":1}}]})",
         false, false, true, false, 5, "DebugSettings: the override of debug/debug_settings is not used: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine fresh;
        fresh.resources().SetAssetRoot(m_root.string());
        // Removes the file of the previous case, so that the case without an asset really has
        // none.
        std::filesystem::remove(m_root / "debug" / "debug_settings.json");
        if (c.asset) WriteSettings(c.asset);
        log.Clear();
        // Set after the fresh engine is made and before Instance, as the override is applied while
        // the settings are being read.
        OverrideDebugSettings(c.override);
        DebugSettings* settings = DebugSettings::Instance();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->IsEnabled(), c.enabled);
        EXPECT_EQ(GameSettingDebugData::FastLevelChange(), c.fastLevelChange);
        // The table holds the option's own value and the accessor also asks the master switch: in
        // the last case godMode is true in the asset but must read false.
        EXPECT_EQ(CommonDebugData::GodMode(), c.godMode && c.enabled);
        EXPECT_EQ(CommonDebugData::ShowFpsOverlay(), c.showFps);
        // Finding a module does not depend on the master switch; the last case is disabled and
        // still expects level 5.
        ProbeDebugData* probe = settings->GetModuleData<ProbeDebugData>();
        EXPECT_EQ(probe ? probe->settings.level : 0, c.probeLevel);
        if (c.logged) {
            bool found = false;
            // rfind with position 0 tests whether the record starts with the expected text, which
            // leaves the detail after it free.
            for (const auto& r : log.records) found = found || r.text.rfind(c.logged, 0) == 0;
            EXPECT_TRUE(found) << c.logged;
        } else {
            EXPECT_TRUE(log.records.empty()) << log.records.front().text;
        }
    }
}

TEST_F(DebugSettingsTest, TheMasterSwitchCanBeFlippedAtRunTime) {
    WriteSettings(R"({"isEnabled":false,"moduleDatas":[{"type":"GameSettingDebugData","settings":{"fastLevelChange":true}}]})");
    // Reads the asset with the switch off; the module is loaded all the same, with its option on.
    EXPECT_FALSE(GameSettingDebugData::FastLevelChange());
    // Changes the object in memory. The accessors ask the switch at each call, so the option that
    // was loaded earlier takes effect without reading the asset again.
    DebugSettings::Instance()->SetIsEnabled(true);
    EXPECT_TRUE(GameSettingDebugData::TestMode());
    EXPECT_TRUE(GameSettingDebugData::FastLevelChange());
}

}  // namespace
