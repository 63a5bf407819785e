// The sound layers: pooled slots per layer, music that is not started twice, muting through the mixer's
// exposed volumes, stopping loops but not one-shots; the race scene's crowd, music and clicks; and every
// synthesised clip checked for length, loudness and a seamless loop (sox measures them too where it exists).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "core/sound/GameSoundManager.h"
#include "core/sound/GameSounds.h"
#include "core/sound/SettingVolumes.h"
#include "core/sound/SoundManagerPlayer.h"
#include "platform/audio/WavFile.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::AudioSystem;

class SoundLayersTest : public testkit::EngineFixture {
protected:
    // The base fixture has set up the engine before this initialiser runs, so the player belongs
    // to the engine of this test.
    SoundLayersTest() : player(*SoundManagerPlayer::Instance()) {}

    // Several slots may point to one source. Collecting them in a set makes its size the number of
    // distinct sources, while the layer's own size is the number of slots.
    std::set<engine::AudioSource*> Sources(SoundType layer) {
        std::set<engine::AudioSource*> out;
        for (const SoundManagerClip& slot : player._layers[layer]) out.insert(slot._audiSource.get());
        return out;
    }
    // Loudest sample of the next `frames` mixed frames.
    float Peak(int frames) {
        // Two floats per frame, one for each output channel.
        std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
        AudioSystem::Get().Mix(out.data(), frames);
        float peak = 0.0f;
        for (float v : out) peak = std::max(peak, std::abs(v));
        return peak;
    }

    SoundManagerPlayer& player;
};

TEST_F(SoundLayersTest, ThreeOneShotsOfOneClipShareOneSourceAndAreFreedTogether) {
    // Three plays take three slots, even though the clip and the source are the same.
    for (int i = 0; i < 3; ++i) player.PlaySound(GameSounds::kClick, SoundType::SFX, false);
    ASSERT_EQ(player._layers[SoundType::SFX].size(), 3u);
    EXPECT_EQ(Sources(SoundType::SFX).size(), 1u) << "the later slots borrow the source already playing the clip";
    EXPECT_TRUE(player.IsPlaying(GameSounds::kClick, SoundType::SFX));

    // Runs a tenth of a second past the end of the clip, so all three slots have finished.
    Simulate(player.GetClipLength(GameSounds::kClick, SoundType::SFX) + 0.1);
    EXPECT_FALSE(player.IsPlaying(GameSounds::kClick, SoundType::SFX));
    player.PlaySound(GameSounds::kBrake, SoundType::SFX, false);
    // The layer would grow to four if finished slots were not reused.
    EXPECT_EQ(player._layers[SoundType::SFX].size(), 3u) << "a freed slot is handed out again";
}

TEST_F(SoundLayersTest, TwoDifferentOneShotsAtOnceTakeTwoSources) {
    player.PlaySound(GameSounds::kClick, SoundType::SFX, false);
    player.PlaySound(GameSounds::kCountdown, SoundType::SFX, false);
    EXPECT_EQ(Sources(SoundType::SFX).size(), 2u);
    EXPECT_NE(player.GetAudioSource(GameSounds::kClick, SoundType::SFX),
              player.GetAudioSource(GameSounds::kCountdown, SoundType::SFX));
    EXPECT_NEAR(player.GetClipLength(GameSounds::kCountdown, SoundType::SFX), 0.25f, 0.01f);
    // The length is looked up among the clips held on the given layer, so a clip playing elsewhere
    // counts as zero long.
    EXPECT_EQ(player.GetClipLength(GameSounds::kCountdown, SoundType::BGM), 0.0f) << "not held on that layer";
}

TEST_F(SoundLayersTest, PlayBgmOfTheSameMusicChangesNothingAndOtherMusicPlaysAlongside) {
    // A second piece of music made just for this test; its constant level needs no asset.
    engine::AudioClips::Register("test/other_music", [] {
        engine::AudioClip c;
        c.samples.assign(4410, 0.1f);
        return c;
    });
    SoundManagerPlayer::PlayBGM(GameSounds::kMusic);
    engine::AudioSource* first = player.GetAudioSource(GameSounds::kMusic, SoundType::BGM);
    ASSERT_NE(first, nullptr);
    // Moves the playback position away from zero; otherwise a restart could not be told from no
    // change.
    Step(10);
    const float position = first->time();
    SoundManagerPlayer::PlayBGM(GameSounds::kMusic);
    EXPECT_EQ(player._layers[SoundType::BGM].size(), 1u);
    EXPECT_FLOAT_EQ(first->time(), position) << "the music is not restarted";
    SoundManagerPlayer::PlayBGM("test/other_music");
    // Different music takes a source of its own instead of replacing the one in use.
    EXPECT_EQ(Sources(SoundType::BGM).size(), 2u);
    EXPECT_TRUE(first->isPlaying()) << "the first music is not stopped";
    EXPECT_TRUE(first->loop);
}

TEST_F(SoundLayersTest, MutingALayerSilencesItThroughTheMixerAndCancellingRestoresIt) {
    player.PlaySound(GameSounds::kCrowd, SoundType::SFX, true);
    player.PlaySound(GameSounds::kMusic, SoundType::BGM, true);
    // Starts at a value that neither check expects, so a GetFloat that wrote nothing would be
    // noticed.
    float db = 1.0f;
    player.MuteSFX();
    ASSERT_TRUE(player.masterMixer->GetFloat("SFX_Volume", db));
    EXPECT_EQ(db, -80.0f);
    player.MuteBGM();
    // Exactly zero, not just faint: -80 dB taken as a plain gain would still be 0.0001, so the
    // lowest setting has to cut the sound off completely.
    EXPECT_EQ(Peak(4410), 0.0f) << "both layers muted: silence";
    player.CancelMuteSFX();
    ASSERT_TRUE(player.masterMixer->GetFloat("SFX_Volume", db));
    EXPECT_EQ(db, 0.0f);
    // Only the SFX mute was lifted, so what is heard here is the crowd without the music.
    EXPECT_GT(Peak(4410), 0.05f);
    // The player's setting reaches the same parameter through the installed applier.
    SettingVolumes::SetLayerVolume(SettingSoundLayer::SFX, SettingVolumes::kSilence);
    ASSERT_TRUE(player.masterMixer->GetFloat("SFX_Volume", db));
    EXPECT_EQ(db, -80.0f);
    // The music is still muted from before, so silencing SFX alone is enough for complete silence.
    EXPECT_EQ(Peak(4410), 0.0f);
}

TEST_F(SoundLayersTest, StopLoopSfxStopsLoopsAndLeavesOneShotsPlaying) {
    player.PlaySound(GameSounds::kGallop, SoundType::SFX, true);
    player.PlaySound(GameSounds::kWin, SoundType::SFX, false);
    player.PlaySound(GameSounds::kMusic, SoundType::BGM, true);
    // Looks at both the layer and the loop flag: the winning sound shares the layer and the music
    // also loops, yet neither is stopped.
    player.StopLoopSFX();
    EXPECT_FALSE(player.IsPlaying(GameSounds::kGallop, SoundType::SFX));
    EXPECT_TRUE(player.IsPlaying(GameSounds::kWin, SoundType::SFX));
    EXPECT_TRUE(player.IsPlaying(GameSounds::kMusic, SoundType::BGM)) << "music is another layer";
    // Stopping by clip name also ends a one-shot, which StopLoopSFX had left alone.
    player.StopSFX(GameSounds::kWin);
    EXPECT_FALSE(player.IsPlaying(GameSounds::kWin, SoundType::SFX));
    player.StopAllSoundsOnLayer(SoundType::BGM);
    EXPECT_FALSE(player.IsPlaying(GameSounds::kMusic, SoundType::BGM));
}

TEST_F(SoundLayersTest, AClipPathWithoutAClipSoundsNothingAndFreesItsSlot) {
    player.PlaySound("sound/none", SoundType::SFX, false);
    EXPECT_FALSE(player.IsPlaying("sound/none", SoundType::SFX));
    EXPECT_EQ(player.GetClipLength("sound/none", SoundType::SFX), 0.0f);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "audio clip \"sound/none\" not found"));
    player.PlaySound(GameSounds::kClick, SoundType::SFX, false);
    // The failed play gave its slot back, so the click uses that one and the layer does not grow
    // to two.
    EXPECT_EQ(player._layers[SoundType::SFX].size(), 1u);
    EXPECT_TRUE(log.Contains("SetAudioGroup to: SFX"));
}

TEST_F(SoundLayersTest, TheRaceSceneSoundsPlayTheCrowdAndMusicAndClickForButtons) {
    GameSoundManager* manager = GameSoundManager::Create(nullptr);
    ASSERT_EQ(GameSoundManager::Instance(), manager);
    EXPECT_TRUE(manager->m_BGAudience->isPlaying());
    EXPECT_TRUE(manager->m_BGMusic->isPlaying());
    // Routed through the same group as the BGM layer, so muting that layer reaches this music too.
    EXPECT_EQ(manager->m_BGMusic->outputAudioMixerGroup->name, "BGM");
    manager->SetBGAudienceEnable(false);
    EXPECT_FALSE(manager->m_BGAudience->isPlaying()) << "the crowd is off behind the map";
    manager->SetBGAudienceEnable(true);
    EXPECT_TRUE(manager->m_BGAudience->isPlaying());

    engine::GameObject* go = engine::GameObject::Create("Button");
    auto* button = go->AddComponent<engine::Button>();
    // The component connects itself to the button on the same object; the test adds no click
    // handler of its own.
    auto* sound = go->AddComponent<UIButtonSound>();
    EXPECT_FALSE(manager->m_ButtonAudioSource->isPlaying());
    button->onClick.Invoke();
    EXPECT_TRUE(manager->m_ButtonAudioSource->isPlaying());
    // No clip has been set on the button yet, so the manager's general one is played.
    EXPECT_EQ(manager->m_ButtonAudioSource->clip, manager->clip_GeneralButton);
    // Set after the component was added and after a first click, so the clip must be read at each
    // click and not once at the start.
    sound->m_Clip = engine::AudioClips::Load(GameSounds::kCountdown);
    button->onClick.Invoke();
    EXPECT_EQ(manager->m_ButtonAudioSource->clip, sound->m_Clip) << "a button's own clip replaces the default";
}

// ---- The clips themselves ---------------------------------------------------------------------------------

struct ClipCase {
    const char* path;
    // Both bounds are inclusive, in seconds.
    float minSeconds, maxSeconds;
    double minRms;  // full scale 1: a quiet but audible clip is above 0.02
};

// Used both as the test name and as the name of the WAV file. Only the last part of the path is
// kept ("sound/none" gives "none"), so two clips in the list must not end in the same part.
std::string CaseName(const testing::TestParamInfo<ClipCase>& info) {
    std::string name = std::filesystem::path(info.param.path).filename().string();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// Reads "RMS lev dB" and "Pk lev dB" (the first, overall column) from `sox FILE -n stats`.
bool SoxStats(const std::string& file, double& rmsDb, double& peakDb) {
    // sox prints its statistics to the error stream, which is joined to the output because popen
    // reads only that. The quotes allow for spaces in the path.
    const std::string command = "sox \"" + file + "\" -n stats 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char line[256];
    bool rms = false, peak = false;
    while (fgets(line, sizeof line, pipe)) {
        // A blank in the format matches any run of blanks, so the column width does not matter.
        // The result is 1 only when a number was read.
        if (std::sscanf(line, "RMS lev dB %lf", &rmsDb) == 1) rms = true;
        if (std::sscanf(line, "Pk lev dB %lf", &peakDb) == 1) peak = true;
    }
    // pclose stands first so that the pipe is closed even when a value was not found. Success
    // needs a clean exit and both values.
    return pclose(pipe) == 0 && rms && peak;
}

class GameClipTest : public testkit::EngineFixture, public testing::WithParamInterface<ClipCase> {};

TEST_P(GameClipTest, IsAsLongAsItShouldBeAudibleUnclippedAndLoopsWithoutAClick) {
    // This fixture does not use the player, so the clips are registered here before one is loaded.
    GameSounds::Register();
    const ClipCase& c = GetParam();
    engine::AudioClipPtr clip = engine::AudioClips::Load(c.path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->sampleRate, AudioSystem::kSampleRate);
    EXPECT_GE(clip->length(), c.minSeconds);
    EXPECT_LE(clip->length(), c.maxSeconds);

    // Starts with the clip's own rate and channel count, so the levels and the written file
    // describe the clip as it is.
    engine::WavData wav{clip->sampleRate, clip->channels, {}};
    ASSERT_TRUE(clip->samples.empty()) << "a loaded clip keeps only its 16-bit samples";
    wav.samples = clip->pcm;
    const engine::WavLevels levels = engine::MeasureWav(wav);
    EXPECT_GT(levels.rms, c.minRms) << "too quiet to hear";
    // Peaks are relative to full scale 1, so this leaves about 0.45 dB below clipping.
    EXPECT_LT(levels.peak, 0.95) << "no headroom left for the mix";
    EXPECT_GT(levels.peak, 0.3);

    bool loops = false;
    // The path is compared as text through std::string, since comparing two character pointers
    // would only compare addresses.
    for (const GameSounds::ClipInfo& info : GameSounds::All()) loops |= info.path == std::string(c.path) && info.loops;
    // Counts the samples of all channels together, so the last frame begins at n - ch.
    const size_t n = clip->sampleCount();
    const size_t ch = static_cast<size_t>(clip->channels);
    for (size_t k = 0; k < ch; ++k) {
        // The step from the last frame back to the first, taken for each channel. With two
        // channels, k = 1 compares sample 1 with sample n - 1.
        const float seam = std::abs(clip->Sample(k) - clip->Sample(n - ch + k));
        // A loop's wrap must be no bigger a step than its ordinary sample-to-sample motion; a one-shot
        // starts and ends near silence.
        if (loops) {
            EXPECT_LT(seam, 0.1f) << "a click where the loop wraps";
        } else {
            EXPECT_LT(std::abs(clip->Sample(k)), 0.05f) << "a one-shot must not start with a click";
            EXPECT_LT(std::abs(clip->Sample(n - ch + k)), 0.05f) << "nor end with one";
        }
    }

    // Written where a person can listen to it and draw its spectrogram (make sound-pictures).
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "gallop_sounds";
    std::filesystem::create_directories(dir);
    // CaseName expects gtest's parameter info; the index 0 only fills its second field, which is
    // not used.
    const std::string file = (dir / (CaseName({GetParam(), 0}) + ".wav")).string();
    std::string error;
    ASSERT_TRUE(engine::WriteWav(file, wav, error)) << error;
#ifdef __EMSCRIPTEN__
    return;  // the wasm build cannot start sox
#endif
    // A zero result means that the shell found sox. Without it the test ends here and passes on
    // the checks above.
    if (std::system("command -v sox >/dev/null 2>&1") != 0) return;  // sox is optional
    double rmsDb = 0.0, peakDb = 0.0;
    ASSERT_TRUE(SoxStats(file, rmsDb, peakDb)) << "sox could not read " << file;
    // Converts the measured level to decibels as sox reports them: 0.05 becomes about -26 dB. The
    // tolerance of 0.5 dB is roughly 6 percent in amplitude.
    EXPECT_NEAR(rmsDb, 20.0 * std::log10(levels.rms), 0.5) << "sox hears the loudness we measured";
    EXPECT_NEAR(peakDb, 20.0 * std::log10(levels.peak), 0.5);
}

// Each row holds path, shortest and longest length, and lowest loudness. The countdown's 0.2 to
// 0.3 seconds agrees with the 0.25 expected by the layer test above. A new sound needs a row here
// to be checked.
INSTANTIATE_TEST_SUITE_P(EverySound, GameClipTest,
                         testing::Values(ClipCase{GameSounds::kGallop, 0.9f, 1.1f, 0.05},
                                         ClipCase{GameSounds::kBrake, 0.8f, 1.5f, 0.08},
                                         ClipCase{GameSounds::kNeigh1, 0.8f, 2.0f, 0.08},
                                         ClipCase{GameSounds::kNeigh2, 0.8f, 2.0f, 0.08},
                                         ClipCase{GameSounds::kNeigh3, 0.8f, 2.0f, 0.08},
                                         ClipCase{GameSounds::kWin, 1.5f, 2.5f, 0.08},
                                         ClipCase{GameSounds::kFall, 0.4f, 1.0f, 0.05},
                                         ClipCase{GameSounds::kCountdown, 0.2f, 0.3f, 0.08},
                                         ClipCase{GameSounds::kClick, 0.03f, 0.1f, 0.05},
                                         ClipCase{GameSounds::kCrowd, 3.0f, 8.0f, 0.05},
                                         ClipCase{GameSounds::kMusic, 7.9f, 8.1f, 0.05}),
                         CaseName);

}  // namespace
