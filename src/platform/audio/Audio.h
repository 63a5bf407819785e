// Sound: clips, a mixer with groups and exposed dB volumes, audio sources on scene objects, and the engine's
// own software mixer that sums the playing sources into a 16-bit-ready stereo stream.
//
// Mixing runs on the main thread, once per frame, for exactly that frame's length of unscaled game time
// (fractions of a sample carried over), so a headless run at 1/60 s a frame mixes the same samples every
// time. The audio clock (`dspTime`) is the count of mixed samples in seconds. The mixed block goes to a
// backend: the null one drops it, the recorder keeps it for a WAV file, the SDL one queues it for the
// device's thread (see SdlAudioBackend.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"

namespace engine {

class Engine;

// Samples in [-1, 1], interleaved when stereo: made as floats, and kept as 16-bit samples (`pcm`, the depth
// of the output stream, half the memory) once loaded through AudioClips. The mixer plays either.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;  // Hz
    int channels = 1;        // 1 or 2
    std::vector<float> samples;
    std::vector<int16_t> pcm;  // full scale 32767; used instead of `samples` when not empty

    static constexpr float kPcmScale = 1.0f / 32767.0f;
    size_t sampleCount() const { return pcm.empty() ? samples.size() : pcm.size(); }
    float Sample(size_t i) const { return pcm.empty() ? samples[i] : static_cast<float>(pcm[i]) * kPcmScale; }
    // Rounds `samples` to `pcm` and frees them.
    void Pack();
    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(sampleCount()) / channels : 0; }
    float length() const { return sampleRate > 0 ? static_cast<float>(frames()) / sampleRate : 0.0f; }
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Clips by resource path: a recipe registered once for the process makes the clip on first load; the clip
// is then kept for the process (clips never change). A path without a recipe logs one error and yields null.
class AudioClips {
public:
    using Recipe = std::function<AudioClip()>;
    static void Register(std::string path, Recipe recipe);
    static bool Has(std::string_view path);
    static AudioClipPtr Load(std::string_view path);
    static std::vector<std::string> Paths();
};

struct AudioMixerGroup {
    std::string name;
    AudioMixerGroup* parent = nullptr;
    float volume = 0.0f;  // dB: 0 full, -80 silence
};

class AudioMixer {
public:
    static constexpr float kSilenceDb = -80.0f;

    explicit AudioMixer(std::string name);
    const std::string& name() const { return m_name; }
    AudioMixerGroup* master() const { return m_groups.front().get(); }
    AudioMixerGroup* AddGroup(std::string name, AudioMixerGroup* parent = nullptr);
    // Groups whose name or "Parent/Child" path ends with `subPath`, in creation order.
    std::vector<AudioMixerGroup*> FindMatchingGroups(std::string_view subPath) const;
    // An exposed parameter names one group's volume.
    void ExposeVolume(std::string parameter, AudioMixerGroup* group);
    // False when no parameter of that name is exposed.
    bool SetFloat(std::string_view parameter, float decibels);
    bool GetFloat(std::string_view parameter, float& decibels) const;
    // Linear gain of a group and all its parents; exactly 0 at -80 dB or below.
    static float Gain(const AudioMixerGroup* group);
    static float DecibelsToGain(float decibels);

private:
    std::string m_name;
    std::vector<std::unique_ptr<AudioMixerGroup>> m_groups;
    std::vector<std::pair<std::string, AudioMixerGroup*>> m_exposed;
};

// A player of clips on a scene object. Play starts the clip (restarting it), PlayOneShot sounds a clip on
// top of whatever plays (overlapping), PlayScheduled starts at an audio-clock time (at once when that time
// has passed). Disabling the source or its object stops it; a source with playOnAwake starts when enabled.
class AudioSource : public Component {
public:
    AudioClipPtr clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1.0f;                               // linear, 0..1
    AudioMixerGroup* outputAudioMixerGroup = nullptr;  // null: straight to the output

    void Play();
    void PlayScheduled(double dspTime);
    void PlayOneShot(AudioClipPtr oneShot, float volumeScale = 1.0f);
    void Stop();
    // The clip (or a one-shot) sounds, or waits for its scheduled start.
    bool isPlaying() const;
    // Seconds into the clip started by Play.
    float time() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    struct Voice {
        AudioClipPtr clip;
        int64_t startFrame = 0;  // audio-clock sample at which it starts
        int64_t position = 0;    // samples played
        bool loop = false;
        float gain = 1.0f;
    };
    // Adds this voice's samples to `out` (stereo) for `frames` frames starting at audio-clock `clock`;
    // false once the voice has ended.
    static bool MixVoice(Voice& v, float gain, float* out, int frames, int64_t clock);
    void Register();

    bool m_hasMain = false;
    Voice m_main;
    std::vector<Voice> m_oneShots;
    bool m_registered = false;
};

// Where mixed sound goes.
class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // One block of interleaved stereo frames in [-1, 1].
    virtual void Submit(const float* stereo, int frames) = 0;
};

class NullAudioBackend : public IAudioBackend {
public:
    void Submit(const float*, int) override {}
};

// Keeps every mixed sample as 16-bit stereo for a WAV file.
class RecordingAudioBackend : public IAudioBackend {
public:
    void Submit(const float* stereo, int frames) override;
    std::vector<int16_t> samples;  // interleaved L, R
};

// The current engine's audio: the mixer registry, the sources and the per-frame mix.
class AudioSystem {
public:
    static constexpr int kSampleRate = 44100;  // Hz, stereo out

    static AudioSystem& Get();
    static AudioSystem* Find();

    explicit AudioSystem(Engine& engine);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    void SetBackend(std::shared_ptr<IAudioBackend> backend);
    IAudioBackend& backend() { return *m_backend; }

    // Mixers by resource path, from recipes registered for the process; one instance per engine.
    using MixerRecipe = std::function<std::shared_ptr<AudioMixer>()>;
    static void RegisterMixer(std::string path, MixerRecipe recipe);
    std::shared_ptr<AudioMixer> LoadMixer(std::string_view path);

    // Seconds of sound mixed so far.
    double dspTime() const { return static_cast<double>(m_clock) / kSampleRate; }
    int64_t clockFrames() const { return m_clock; }

    // Mixes `seconds` of sound (whole samples; the rest carries to the next call) and hands it to the backend.
    void Advance(double seconds);
    // Mixes exactly `frames` stereo frames into `out` and moves the clock on.
    void Mix(float* out, int frames);

private:
    friend class AudioSource;
    void Add(AudioSource* source);
    void Remove(AudioSource* source);

    Engine& m_engine;
    int m_systemId = 0;
    std::shared_ptr<IAudioBackend> m_backend;
    std::vector<AudioSource*> m_sources;
    std::vector<std::pair<std::string, std::shared_ptr<AudioMixer>>> m_mixers;
    std::vector<float> m_block;
    int64_t m_clock = 0;
    double m_carry = 0.0;  // samples owed to the next frame
};

}  // namespace engine
