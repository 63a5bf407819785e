// The engine's mixer: sources, one-shots, scheduled starts, loops, group volumes in dB, the per-frame mix in
// game time and the WAV files it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/audio/Audio.h"
#include "platform/audio/WavFile.h"
#include "platform/scene/GameObject.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::AudioClip;
using engine::AudioClipPtr;
using engine::AudioMixer;
using engine::AudioSource;
using engine::AudioSystem;

// A clip of `frames` samples all at `level`: what it adds to the mix is easy to read off.
AudioClipPtr Flat(int frames, float level) {
    auto c = std::make_shared<AudioClip>();
    // With the clip at the mixer's own rate, one sample of the clip fills one mixed frame, so a
    // clip's length in samples can be read straight off as an index into the mix.
    c->sampleRate = AudioSystem::kSampleRate;
    c->samples.assign(static_cast<size_t>(frames), level);
    return c;
}

class AudioTest : public testkit::EngineFixture {
protected:
    // The returned pointer is borrowed: the component belongs to its GameObject. A source still
    // playing keeps adding to later mixes in the same test, so expected levels must count it.
    AudioSource* NewSource(AudioClipPtr clip) {
        auto* s = engine::GameObject::Create("Speaker")->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        return s;
    }
    // Mixes `frames` frames and returns the left channel.
    std::vector<float> Mix(int frames) {
        // The mix is interleaved stereo, two floats per frame, so the left channel sits at the
        // even indexes.
        std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
        // Each call moves the audio clock and the playing sources on by `frames`, so consecutive
        // calls hear consecutive stretches of a clip.
        AudioSystem::Get().Mix(out.data(), frames);
        std::vector<float> left;
        for (int i = 0; i < frames; ++i) left.push_back(out[static_cast<size_t>(2 * i)]);
        return left;
    }
};

TEST(AudioMixerTest, DecibelsBecomeGainsWithMinusEightyAsSilence) {
    struct Case {
        // The gain is 10^(dB/20): -20 dB gives 0.1 and -79.9 dB gives about 0.000101. At -80 dB
        // the formula would still give 0.0001, but the mixer cuts to exact zero; the tolerance of
        // 1e-5 is tight enough to tell the two apart.
        float db, gain;
    } cases[] = {{0.0f, 1.0f}, {-6.0206f, 0.5f}, {-20.0f, 0.1f}, {-79.9f, 0.000101f}, {-80.0f, 0.0f}, {-200.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(AudioMixer::DecibelsToGain(c.db), c.gain, 1e-5f) << c.db << " dB";
}

TEST(AudioMixerTest, ExposedVolumesSetTheirGroupAndUnknownNamesAreRefused) {
    AudioMixer mixer("AudioMixer");
    engine::AudioMixerGroup* music = mixer.AddGroup("BGM");
    engine::AudioMixerGroup* sfx = mixer.AddGroup("SFX");
    mixer.ExposeVolume("BGM_Volume", music);
    EXPECT_TRUE(mixer.SetFloat("BGM_Volume", -6.0206f));
    // SetFloat looks up exposed parameter names, not groups: the SFX group exists, yet its volume
    // can't be set until ExposeVolume binds a name to it.
    EXPECT_FALSE(mixer.SetFloat("SFX_Volume", -80.0f)) << "not exposed";
    EXPECT_NEAR(AudioMixer::Gain(music), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(AudioMixer::Gain(sfx), 1.0f);
    // Gains multiply along the parent chain: 0.5 for the master times 0.5 for BGM gives 0.25.
    mixer.master()->volume = -6.0206f;
    EXPECT_NEAR(AudioMixer::Gain(music), 0.25f, 1e-4f) << "a group follows its parent";
    // NaN is accepted for an exposed name but stored as 0 dB. `db` starts at 1 below so that the 0
    // has to come from GetFloat.
    EXPECT_TRUE(mixer.SetFloat("BGM_Volume", std::nanf("")));
    float db = 1.0f;
    EXPECT_TRUE(mixer.GetFloat("BGM_Volume", db));
    EXPECT_EQ(db, 0.0f) << "a NaN volume must not silence the group for good";
    ASSERT_EQ(mixer.FindMatchingGroups("SFX").size(), 1u);
    // A group is found by its bare name or by its path from the master group.
    EXPECT_EQ(mixer.FindMatchingGroups("Master/SFX").front(), sfx);
    EXPECT_TRUE(mixer.FindMatchingGroups("Voice").empty());
}

TEST_F(AudioTest, PlayRestartsOneShotsOverlapAndStopSilencesEverything) {
    AudioSource* s = NewSource(Flat(100, 0.25f));
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(Mix(10)[0], 0.25f);
    s->PlayOneShot(Flat(20, 0.25f));
    s->PlayOneShot(Flat(20, 0.25f));
    std::vector<float> both = Mix(30);
    // The clip is at frame 10 when the one-shots start, so three voices of 0.25 add up to 0.75.
    EXPECT_FLOAT_EQ(both[0], 0.75f) << "the clip and two one-shots at once";
    // Index 25 is past the 20 samples of the one-shots but only frame 35 of the 100-sample clip.
    EXPECT_FLOAT_EQ(both[25], 0.25f) << "the one-shots have ended, the clip goes on";
    s->Play();
    // The clip was 40 frames in before this second Play, so a time near zero shows a restart
    // rather than a resume.
    EXPECT_NEAR(s->time(), 0.0f, 1e-6f) << "Play starts the clip over";
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(Mix(10)[0], 0.0f);
}

TEST_F(AudioTest, ANonLoopingClipEndsAndALoopingOneWrapsAround) {
    AudioSource* once = NewSource(Flat(30, 0.5f));
    once->Play();
    // Mixing 40 frames of a 30-sample clip puts its end inside one buffer: index 29 is the last
    // sample, index 30 is already silence, and the source stops by itself.
    std::vector<float> out = Mix(40);
    EXPECT_FLOAT_EQ(out[29], 0.5f);
    EXPECT_FLOAT_EQ(out[30], 0.0f);
    EXPECT_FALSE(once->isPlaying());

    AudioSource* looped = NewSource(Flat(30, 0.5f));
    looped->loop = true;
    looped->Play();
    out = Mix(100);
    // Frame 99 is sample 9 of the fourth pass (99 = 3 * 30 + 9). The first source has ended and
    // adds nothing here.
    EXPECT_FLOAT_EQ(out[99], 0.5f);
    EXPECT_TRUE(looped->isPlaying());
}

TEST_F(AudioTest, AScheduledStartWaitsForItsSampleOnTheAudioClockAndAPastOneStartsAtOnce) {
    // Moves the audio clock to frame 100 first, so that a start counted from the clock differs
    // from one counted from the next buffer.
    Mix(100);
    AudioSource* later = NewSource(Flat(1000, 0.5f));
    // The start is an absolute time in seconds on the audio clock. Frame 150 is index 50 of the
    // next mix, which begins at frame 100.
    later->PlayScheduled(150.0 / AudioSystem::kSampleRate);
    EXPECT_TRUE(later->isPlaying()) << "a scheduled source counts as playing";
    std::vector<float> out = Mix(100);
    EXPECT_FLOAT_EQ(out[49], 0.0f);
    EXPECT_FLOAT_EQ(out[50], 0.5f);
    AudioSource* past = NewSource(Flat(1000, 0.5f));
    past->PlayScheduled(0.0);
    // The clock stands at 200, so a start at 0 is overdue and begins with this very frame. The
    // earlier source is still playing, hence 0.5 + 0.5.
    EXPECT_FLOAT_EQ(Mix(1)[0], 1.0f);
}

TEST_F(AudioTest, GroupVolumeScalesASourceAndTheSumIsClampedToFullScale) {
    AudioMixer mixer("m");
    engine::AudioMixerGroup* group = mixer.AddGroup("SFX");
    mixer.ExposeVolume("SFX_Volume", group);
    AudioSource* s = NewSource(Flat(100, 0.8f));
    s->outputAudioMixerGroup = group;
    s->volume = 0.5f;
    s->Play();
    // Clip level, source volume and group gain multiply: 0.8 * 0.5 * 1 = 0.4.
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.4f);
    mixer.SetFloat("SFX_Volume", -80.0f);
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.0f) << "-80 dB is silence";
    mixer.SetFloat("SFX_Volume", 0.0f);
    s->volume = 1.0f;
    // This source has no mixer group. With both volumes at 1 the sum would be 1.6, which the mix
    // limits to 1.
    AudioSource* other = NewSource(Flat(100, 0.8f));
    other->Play();
    EXPECT_FLOAT_EQ(Mix(1)[0], 1.0f) << "two loud sources clamp at full scale";
}

TEST_F(AudioTest, DisablingTheObjectStopsTheSourceAndPlayOnAwakeStartsItAgain) {
    AudioSource* s = NewSource(Flat(1000, 0.5f));
    s->loop = true;
    // The object is already active when the flag is set, so the first start is made by hand; the
    // flag matters when the object is enabled again below.
    s->playOnAwake = true;
    s->Play();
    s->gameObject().SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->gameObject().SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    engine::Destroy(&s->gameObject());
    // Destruction is carried out by the frame step. The clip loops, so the silence afterwards
    // can't come from it having run out.
    Step();
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.0f) << "a destroyed source leaves the mix";
}

TEST_F(AudioTest, FramesMixTheirGameTimeExactlyWithTheFractionCarriedOver) {
    auto recorder = std::make_shared<engine::RecordingAudioBackend>();
    AudioSystem::Get().SetBackend(recorder);
    // Two seconds of clip, so the source doesn't end within the 60 steps, which together make one
    // second of game time.
    AudioSource* s = NewSource(Flat(AudioSystem::kSampleRate * 2, 0.5f));
    s->Play();
    Step(60);
    EXPECT_EQ(recorder->samples.size(), static_cast<size_t>(AudioSystem::kSampleRate) * 2) << "one second, stereo";
    EXPECT_NEAR(AudioSystem::Get().dspTime(), 1.0, 1e-9);
    // Index 1 is the right channel of the first frame: a mono clip is heard on both sides. 0.5 *
    // 32767 = 16383.5, which rounds to 16384.
    EXPECT_EQ(recorder->samples[1], static_cast<int16_t>(std::lround(0.5 * 32767)));
    // 1/7 s frames do not hold whole samples: the remainder is owed to the next frame, never lost.
    for (int i = 0; i < 7; ++i) AudioSystem::Get().Advance(1.0 / 7.0);
    // The 60 steps gave the first second and the seven advances give the second one. Dropping the
    // fraction of a frame each time would leave the clock short.
    EXPECT_EQ(AudioSystem::Get().clockFrames(), 2 * AudioSystem::kSampleRate);
}

TEST_F(AudioTest, AClipIsMadeOnceFromItsRecipeAndAMissingPathLogsOnce) {
    int made = 0;
    engine::AudioClips::Register("test/flat", [&made] {
        ++made;
        return *Flat(10, 0.1f);
    });
    AudioClipPtr first = engine::AudioClips::Load("test/flat");
    ASSERT_NE(first, nullptr);
    // The same pointer comes back, so sources that load one path share one clip and the recipe
    // runs a single time.
    EXPECT_EQ(first, engine::AudioClips::Load("test/flat"));
    EXPECT_EQ(made, 1);
    // Flat leaves the name unset; Load fills it in from the path.
    EXPECT_EQ(first->name, "test/flat");
    // A missing path is reported once a process: a name of this run's own, so a repeated run reports too.
    static int run = 0;
    const std::string missing = "test/none-" + std::to_string(++run);
    EXPECT_EQ(engine::AudioClips::Load(missing), nullptr);
    EXPECT_EQ(engine::AudioClips::Load(missing), nullptr);
    EXPECT_EQ(log.Count("audio clip \"" + missing + "\" not found"), 1);
}

TEST_F(AudioTest, ALoadedClipKeeps16BitSamplesThatMixWithinHalfAStepOfItsFloats) {
    // A stereo clip whose channels differ, with full-scale and out-of-range samples among them.
    auto made = [] {
        AudioClip c;
        c.sampleRate = AudioSystem::kSampleRate;
        c.channels = 2;
        for (int i = 0; i < 400; ++i) {
            c.samples.push_back(std::sin(0.05f * static_cast<float>(i)) * 0.8f);
            c.samples.push_back(i % 100 == 0 ? 1.5f : (i % 100 == 1 ? -1.0f : 0.3f));
        }
        return c;
    };
    engine::AudioClips::Register("test/packed", made);
    AudioClipPtr packed = engine::AudioClips::Load("test/packed");
    ASSERT_NE(packed, nullptr);
    // Load converts the recipe's floats to 16-bit samples and leaves the float vector empty, so
    // code reading a loaded clip must use `pcm`.
    EXPECT_TRUE(packed->samples.empty());
    ASSERT_EQ(packed->pcm.size(), 800u);
    EXPECT_EQ(packed->frames(), 400);
    // Index 1 is the right channel of frame 0, made as 1.5; index 3 is that of frame 1, made as
    // -1.0. The scale is 32767 both ways, so -1.0 becomes -32767, not -32768.
    EXPECT_EQ(packed->pcm[1], 32767) << "clamped to full scale";
    EXPECT_EQ(packed->pcm[3], -32767);

    const AudioClip floats = made();
    auto mix = [this](AudioClipPtr clip) {
        AudioSource* source = NewSource(std::move(clip));
        source->Play();
        std::vector<float> out(800, 0.0f);
        AudioSystem::Get().Mix(out.data(), 400);
        // Without the stop, this source could still be heard in the next mix and spoil the
        // comparison.
        source->Stop();
        return out;
    };
    const std::vector<float> fromPcm = mix(packed);
    const std::vector<float> fromFloats = mix(std::make_shared<AudioClip>(floats));
    for (size_t i = 0; i < fromPcm.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        // Rounding to 16 bits moves a sample by at most half a step, 0.5 / 32767 or about
        // 0.000015; the extra 1e-6 leaves room for float arithmetic.
        EXPECT_NEAR(fromPcm[i], std::clamp(fromFloats[i], -1.0f, 1.0f), 0.5f / 32767.0f + 1e-6f);
    }
}

TEST(WavFileTest, WrittenSamplesReadBackAndBrokenFilesAreNamed) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "gallop_wav_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "tone.wav").string();
    engine::WavData wav{44100, 2, {0, 1000, -1000, 32767, -32768, 5}};
    std::string error;
    ASSERT_TRUE(engine::WriteWav(path, wav, error)) << error;
    // A 44-byte header, then six samples of two bytes each: three stereo frames.
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 12u);
    engine::WavData back;
    ASSERT_TRUE(engine::ReadWav(path, back, error)) << error;
    EXPECT_EQ(back.sampleRate, 44100);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.samples, wav.samples);
    const engine::WavLevels levels = engine::MeasureWav(back);
    // The loudest sample is -32768, which must read as full scale; 32767 out of 32768 would be
    // about 0.99997 and miss the tolerance.
    EXPECT_NEAR(levels.peak, 1.0, 1e-9);

    const std::string junk = (dir / "junk.wav").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // ReadWav opens the file.
    std::ofstream(junk) << "not a wave";
    EXPECT_FALSE(engine::ReadWav(junk, back, error));
    EXPECT_NE(error.find(junk), std::string::npos);
    EXPECT_NE(error.find("RIFF"), std::string::npos);
    // WriteWav doesn't create missing folders: it fails and names the path.
    EXPECT_FALSE(engine::WriteWav((dir / "no_such_dir" / "x.wav").string(), wav, error));
    EXPECT_NE(error.find("x.wav"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
