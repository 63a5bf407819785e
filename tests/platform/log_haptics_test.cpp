// The structured log line format and the haptics switch.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/app/Log.h"
#include "platform/haptics/Haptics.h"
#include "testkit/EngineFixture.h"

namespace {

// Runs frames and calls through the shared fixture, then checks how captured log records turn into
// JSON lines and which haptic kinds reach a recording backend, in order.
class LogTest : public testkit::EngineFixture {};

TEST_F(LogTest, JsonLinesCarryFrameTimeLevelTextAndEventFields) {
    Step(3);
    engine::Log::Error("UserProfileData Load  bad");
    // The field time = 99 uses the same key as the frame stamp. The stamp, 3 / 60 = 0.05, must
    // win, while racer clashes with nothing and comes through as 2.
    engine::Log::Event(engine::LogLevel::Info, "brake_line", "crossed", {{"racer", 2}, {"time", 99}});
    ASSERT_EQ(log.records.size(), 2u);
    auto plain = nlohmann::json::parse(engine::Log::ToJsonLine(log.records[0]));
    EXPECT_EQ(plain["frame"], 3);
    EXPECT_NEAR(plain["time"].get<double>(), 3.0 / 60.0, 1e-6);
    EXPECT_EQ(plain["level"], "error");
    EXPECT_EQ(plain["text"], "UserProfileData Load  bad");
    EXPECT_FALSE(plain.contains("event"));
    std::string line = engine::Log::ToJsonLine(log.records[1]);
    auto ev = nlohmann::json::parse(line);
    EXPECT_EQ(ev["event"], "brake_line");
    EXPECT_EQ(ev["racer"], 2);
    EXPECT_NEAR(ev["time"].get<double>(), 3.0 / 60.0, 1e-6) << "an event field never overwrites the stamp";
    // A search limited to position 0 is a prefix test. It runs on the raw text because a parsed
    // nlohmann::json object sorts its keys and would hide their order.
    EXPECT_EQ(line.rfind("{\"frame\":3,\"time\":", 0), 0u) << "stable key order: " << line;
    // Text that is not valid UTF-8 still makes a line.
    engine::LogRecord bad{engine::LogLevel::Warning, std::string("\xff\xfe"), {}, nullptr, 0, 0};
    nlohmann::json parsed;
    EXPECT_NO_THROW(parsed = nlohmann::json::parse(engine::Log::ToJsonLine(bad)));
    EXPECT_TRUE(parsed.is_object() && parsed.contains("text"));
}

class HapticsTest : public testkit::EngineFixture {};

TEST_F(HapticsTest, TheSwitchGatesEverythingButStop) {
    auto device = std::make_shared<engine::RecordingHaptics>();
    // The pointer is shared, so the test can still read what the engine played on the device.
    engine.SetHapticsBackend(device);
    engine::Haptics::HeavyImpact();
    engine::Haptics::Selection();
    engine::Haptics::SetEnabled(false);
    engine::Haptics::DefaultVibration();
    engine::Haptics::HeavyImpact();
    engine::Haptics::StopContinuous();
    EXPECT_FALSE(engine::Haptics::IsEnabled());
    // Of the five calls so far, the two made while switched off, DefaultVibration and the second
    // HeavyImpact, are missing. The stop was also made while off, yet it got through.
    EXPECT_EQ(device->played, (std::vector<engine::HapticKind>{engine::HapticKind::HeavyImpact, engine::HapticKind::Selection,
                                                               engine::HapticKind::Stop}));
    engine::Haptics::SetEnabled(true);
    engine::Haptics::DefaultVibration();
    EXPECT_EQ(device->Count(engine::HapticKind::DefaultVibration), 1);
}

}  // namespace
