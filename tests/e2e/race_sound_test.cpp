// A whole headless race mixed offline, as `--audio-wav` does: the gallop is heard over the crowd and the
// music, the map silences the crowd, a click sounds on a button, and the stored sound switch silences it all.
#include <gtest/gtest.h>

#include "core/sound/GameSoundManager.h"
#include "game/GameAutopilot.h"
#include "game/GameManager.h"
#include "game/GameTestKit.h"
#include "game/GameUIControl.h"
#include "platform/audio/Audio.h"
#include "platform/audio/WavFile.h"
#include "racer/AvatarScript.h"

namespace {

using gametest::GameOptions;
using gametest::GameRun;

class RaceSoundTest : public ::testing::Test {
protected:
    void Start(const GameOptions& o) {
        run = std::make_unique<GameRun>(o);
        recorder = std::make_shared<engine::RecordingAudioBackend>();
        engine::AudioSystem::Get().SetBackend(recorder);
    }
    double Now() const { return engine::AudioSystem::Get().dspTime(); }
    engine::WavLevels Levels(double from, double to) const {
        engine::WavData wav{engine::AudioSystem::kSampleRate, 2, recorder->samples};
        return engine::MeasureWav(wav, from, to);
    }

    std::unique_ptr<GameRun> run;
    std::shared_ptr<engine::RecordingAudioBackend> recorder;
};

TEST_F(RaceSoundTest, TheGallopIsLoudOverTheCrowdAndMusicUntilTheHorseBrakes) {
    GameOptions o;
    o.profileJson = gametest::ProfileJson(2, 40);
    o.autopilot = false;
    Start(o);
    // The start page before anyone taps: the stands and the music, and the horse has not whinnied yet
    // (its first call comes 3 s after it is placed at the earliest).
    ASSERT_NE(run->StepUntilEvent("stage_laid_out", 10.0), nullptr);
    const double laidOut = Now();
    run->Step(150);
    const engine::WavLevels stands = Levels(laidOut + 0.1, Now());
    GameAutopilot autopilot(run->engine(), AutopilotMode::Ideal, o.seed, GameAutopilot::Collect::Plain);

    ASSERT_NE(run->StepUntilEvent("race_started", 20.0), nullptr);
    const double started = Now();
    run->Step(30);  // half a second in, the horse gallops
    AvatarScript* player = GameManager::instance() ? GameManager::instance()->player.get() : nullptr;
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->runSoundOn()) << "the gallop loop plays while the player holds";
    ASSERT_NE(run->StepUntilEvent("autopilot_release", 60.0), nullptr);
    const double released = Now();
    EXPECT_FALSE(player->runSoundOn()) << "the brake stops the gallop loop";

    ASSERT_GT(released - started, 2.0);
    const engine::WavLevels gallop = Levels(started + 0.5, released);
    EXPECT_GT(stands.rms, 0.02) << "the crowd and the music play before the race";
    EXPECT_GT(gallop.rms, 0.08);
    EXPECT_GT(gallop.rms, stands.rms * 1.5) << "the hooves are heard over the stands";
    EXPECT_LT(gallop.peak, 1.0) << "the mix is not clipped";
}

TEST_F(RaceSoundTest, TheMapSilencesTheCrowdAndAButtonClicks) {
    GameOptions o;
    o.profileJson = gametest::ProfileJson(8, 40);  // the map button shows from stage 6
    o.autopilot = false;
    Start(o);
    ASSERT_NE(run->StepUntilEvent("stage_laid_out", 10.0), nullptr);
    run->Step(30);
    GameSoundManager* sound = GameSoundManager::Instance();
    ASSERT_NE(sound, nullptr);
    GameUIControl* ui = GameManager::instance() ? GameManager::instance()->UIControl.get() : nullptr;
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(sound->m_BGMusic->isPlaying());
    if (ui->InShowMap) {  // the stage map model may open the map by itself on arrival
        EXPECT_FALSE(sound->m_BGAudience->isPlaying());
        run->PressBack();
        run->Step(60);
    }
    ASSERT_FALSE(ui->InShowMap);
    EXPECT_TRUE(sound->m_BGAudience->isPlaying()) << "the crowd plays with the race";

    ASSERT_TRUE(run->Click("UI_StartPage/MapButton"));
    run->Step(2);  // pressed in one frame, released (clicked) in the next
    EXPECT_TRUE(sound->m_ButtonAudioSource->isPlaying()) << "the map button clicked";
    ASSERT_TRUE(ui->InShowMap);
    EXPECT_FALSE(sound->m_BGAudience->isPlaying()) << "no crowd behind the map";
    EXPECT_TRUE(sound->m_BGMusic->isPlaying()) << "the music goes on";
    run->PressBack();
    run->Step(60);
    EXPECT_FALSE(ui->InShowMap);
    EXPECT_TRUE(sound->m_BGAudience->isPlaying()) << "the crowd is back with the race";
}

TEST_F(RaceSoundTest, WithSoundSwitchedOffInTheSettingsTheWholeRaceIsSilent) {
    GameOptions o;
    o.profileJson = gametest::ProfileJson(2, 40);
    o.storeInts = {{"Setting_Sound", "1"}};
    Start(o);
    ASSERT_NE(run->StepUntilEvent("result_opened", 120.0), nullptr);
    ASSERT_GT(recorder->samples.size(), static_cast<size_t>(engine::AudioSystem::kSampleRate) * 2 * 10);
    EXPECT_EQ(Levels(0.0, 1e9).peak, 0.0);
}

}  // namespace
