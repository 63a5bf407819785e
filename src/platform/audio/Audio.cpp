/*
 * Turns playing clips into 44100 Hz stereo blocks. Clips come from recipes registered by path, are
 * made on first load and are then shared. Playing a source registers it with the engine's
 * AudioSystem and stamps a voice with the mixer clock. Once a frame Advance converts elapsed time
 * into a frame count, Mix adds up the voices at their source and group gains, and the block goes
 * to the backend. The system holds sources as plain pointers, so a source must be removed before
 * it goes away, which OnDestroy does.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"

namespace engine {

namespace {

struct ClipRegistry {
    std::mutex lock;  // clips may be made from test threads; the game itself loads on the main thread
    std::map<std::string, AudioClips::Recipe, std::less<>> recipes;
    std::map<std::string, AudioClipPtr, std::less<>> made;
    std::map<std::string, bool, std::less<>> reportedMissing;
};

ClipRegistry& Clips() {
    static ClipRegistry registry;
    return registry;
}

std::map<std::string, AudioSystem::MixerRecipe, std::less<>>& MixerRecipes() {
    static std::map<std::string, AudioSystem::MixerRecipe, std::less<>> recipes;
    return recipes;
}

// Clamping first keeps the result within -32767 to 32767, so the cast cannot overflow. For
// example, 0.5 becomes 16383.5 and rounds to 16384.
int16_t ToPcm16(float v) {
    const float clamped = std::clamp(v, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(clamped * 32767.0f));
}

// Adds `run` frames of `in` (mono or stereo) times `gain` to the stereo `out`.
template <typename Sample>
void AddRun(const Sample* in, int channels, float gain, float* out, int run) {
    if (channels > 1) {
        for (int k = 0; k < run; ++k) {
            out[2 * k] += static_cast<float>(in[2 * k]) * gain;
            out[2 * k + 1] += static_cast<float>(in[2 * k + 1]) * gain;
        }
    } else {
        for (int k = 0; k < run; ++k) {
            out[2 * k] += static_cast<float>(in[k]) * gain;
            out[2 * k + 1] += static_cast<float>(in[k]) * gain;
        }
    }
}

}  // namespace

// --- clips -------------------------------------------------------------------------------------------------

void AudioClip::Pack() {
    // Returning here keeps the `pcm` of a clip that is already packed or whose recipe filled it
    // directly.
    if (samples.empty()) return;
    pcm.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) pcm[i] = ToPcm16(samples[i]);
    // Swapping with an empty vector releases the memory, which clear() need not do.
    std::vector<float>().swap(samples);
}

void AudioClips::Register(std::string path, Recipe recipe) {
    ClipRegistry& r = Clips();
    std::lock_guard<std::mutex> guard(r.lock);
    // Dropping the made clip lets the next Load use the new recipe, while holders of the old clip
    // keep it alive. This has to come before `path` is moved from.
    r.made.erase(path);
    r.recipes[std::move(path)] = std::move(recipe);
}

bool AudioClips::Has(std::string_view path) {
    ClipRegistry& r = Clips();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.recipes.find(path) != r.recipes.end();
}

AudioClipPtr AudioClips::Load(std::string_view path) {
    ClipRegistry& r = Clips();
    Recipe recipe;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        if (auto made = r.made.find(path); made != r.made.end()) return made->second;
        auto it = r.recipes.find(path);
        if (it == r.recipes.end()) {
            if (!r.reportedMissing[std::string(path)]) {
                r.reportedMissing[std::string(path)] = true;
                Log::Error("audio clip \"" + std::string(path) + "\" not found");
            }
            return nullptr;
        }
        // Copied because another thread may replace the recipe once the lock is released.
        recipe = it->second;
    }
    // Made outside the lock: a long recipe must not hold up another thread's lookup.
    auto clip = std::make_shared<AudioClip>(recipe());
    if (clip->name.empty()) clip->name = std::string(path);
    clip->Pack();
    std::lock_guard<std::mutex> guard(r.lock);
    // Two threads may have made the same clip at once. emplace keeps the one stored first, and the
    // later thread returns that one and drops its own.
    auto [it, inserted] = r.made.emplace(std::string(path), std::move(clip));
    return it->second;
}

std::vector<std::string> AudioClips::Paths() {
    ClipRegistry& r = Clips();
    std::lock_guard<std::mutex> guard(r.lock);
    std::vector<std::string> paths;
    for (const auto& [path, recipe] : r.recipes) paths.push_back(path);
    return paths;
}

// --- mixer -------------------------------------------------------------------------------------------------

AudioMixer::AudioMixer(std::string name) : m_name(std::move(name)) {
    // The master must stay the first group, since master() returns the front. Groups are held by
    // unique_ptr so that pointers given out survive growth of the vector.
    auto master = std::make_unique<AudioMixerGroup>();
    master->name = "Master";
    m_groups.push_back(std::move(master));
}

AudioMixerGroup* AudioMixer::AddGroup(std::string name, AudioMixerGroup* parent) {
    auto group = std::make_unique<AudioMixerGroup>();
    group->name = std::move(name);
    // Falling back to the master means that its volume reaches groups added without a parent.
    group->parent = parent ? parent : master();
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<AudioMixerGroup*> found;
    for (const auto& g : m_groups) {
        std::string path = g->name;
        for (const AudioMixerGroup* p = g->parent; p; p = p->parent) path = p->name + "/" + path;
        // A plain comparison of trailing characters: "Master/SFX/Crowd" is found by "Crowd", by
        // "SFX/Crowd" and also by "owd". An empty `subPath` matches every group.
        if (path.size() >= subPath.size() && path.compare(path.size() - subPath.size(), subPath.size(), subPath) == 0)
            found.push_back(g.get());
    }
    return found;
}

void AudioMixer::ExposeVolume(std::string parameter, AudioMixerGroup* group) {
    m_exposed.emplace_back(std::move(parameter), group);
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
    // If a name was exposed twice, the first exposure is the one set, and GetFloat reads the same
    // one.
    for (auto& [name, group] : m_exposed) {
        if (name == parameter) {
            // A NaN would silence the whole output for good; -80 dB is the floor the settings use.
            group->volume = std::isfinite(decibels) ? std::clamp(decibels, kSilenceDb, 20.0f) : 0.0f;
            return true;
        }
    }
    return false;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
    for (const auto& [name, group] : m_exposed) {
        if (name == parameter) {
            decibels = group->volume;
            return true;
        }
    }
    return false;
}

float AudioMixer::DecibelsToGain(float decibels) {
    // The formula alone would leave a gain of 0.0001 at -80 dB; the cut makes it true silence.
    // Above the floor, -20 dB gives 0.1.
    if (decibels <= kSilenceDb) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

float AudioMixer::Gain(const AudioMixerGroup* group) {
    float gain = 1.0f;
    // Gains multiply up the chain: a group at -20 dB under a master at -20 dB gets 0.1 * 0.1 =
    // 0.01. One silent parent silences the group, and a null group gives 1.
    for (const AudioMixerGroup* g = group; g; g = g->parent) gain *= DecibelsToGain(g->volume);
    return gain;
}

// --- sources -----------------------------------------------------------------------------------------------

void AudioSource::Register() {
    // Listing a source twice would make Mix add its voices twice in each block.
    if (m_registered) return;
    AudioSystem::Get().Add(this);
    m_registered = true;
}

void AudioSource::Play() {
    Register();
    // The voice takes its own copy of `clip` and `loop`, so changing those fields later affects
    // only the next Play. `volume` is read anew at each mix.
    m_main = Voice{clip, AudioSystem::Get().clockFrames(), 0, loop, 1.0f};
    // MixVoice uses the clip without a null check, and a looping clip of zero frames would never
    // let its loop advance, so neither may become a voice.
    m_hasMain = clip != nullptr && clip->frames() > 0;
}

void AudioSource::PlayScheduled(double dspTime) {
    Play();
    const auto at = static_cast<int64_t>(std::llround(std::max(0.0, dspTime) * AudioSystem::kSampleRate));
    // Play has stamped the current clock, so a time already past starts at once. At 1.5 s the
    // start is frame 66150.
    m_main.startFrame = std::max(m_main.startFrame, at);
}

void AudioSource::PlayOneShot(AudioClipPtr oneShot, float volumeScale) {
    if (!oneShot || oneShot->frames() == 0) return;
    Register();
    m_oneShots.push_back(Voice{std::move(oneShot), AudioSystem::Get().clockFrames(), 0, false, volumeScale});
}

void AudioSource::Stop() {
    // The source stays registered after stopping; Mix skips it until it plays again.
    m_hasMain = false;
    m_oneShots.clear();
}

bool AudioSource::isPlaying() const { return m_hasMain || !m_oneShots.empty(); }

float AudioSource::time() const {
    if (!m_hasMain || !m_main.clip) return 0.0f;
    // At the mixer's own rate, a loop that ends exactly with a block keeps a position equal to its
    // length until the next mix; the modulo reports that as 0.
    return static_cast<float>(m_main.position % std::max<int64_t>(1, m_main.clip->frames())) / m_main.clip->sampleRate;
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    Stop();
    if (m_registered) {
        // Find is used because Get would create an audio system during teardown just to remove a
        // source from it.
        if (AudioSystem* s = AudioSystem::Find()) s->Remove(this);
        m_registered = false;
    }
}

bool AudioSource::MixVoice(Voice& v, float gain, float* out, int frames, int64_t clock) {
    const AudioClip& c = *v.clip;
    const int64_t length = c.frames();
    int first = 0;
    // A voice may start inside a block. With the clock at 1000, 735 frames and a start at 1200,
    // the first 200 frames are left untouched; a start at 1735 or later waits for another block.
    if (v.startFrame > clock) {
        if (v.startFrame >= clock + frames) return true;  // not yet
        first = static_cast<int>(v.startFrame - clock);
    }
    if (c.sampleRate == AudioSystem::kSampleRate) {
        // The usual case: one clip sample per output frame.
        for (int i = first; i < frames;) {
            if (v.position >= length) {
                if (!v.loop) return false;
                v.position = 0;
            }
            // A run stops at the end of the block or of the clip, whichever comes first, so AddRun
            // needs no bounds checks. A looping clip of 300 frames fills a block of 735 as 300,
            // 300 and 135.
            const int run = static_cast<int>(std::min<int64_t>(frames - i, length - v.position));
            const size_t first = static_cast<size_t>(v.position * c.channels);
            if (c.pcm.empty())
                AddRun(c.samples.data() + first, c.channels, gain, out + 2 * i, run);
            else
                AddRun(c.pcm.data() + first, c.channels, gain * AudioClip::kPcmScale, out + 2 * i, run);
            v.position += run;
            i += run;
        }
        // Reports the end in the same block that plays the last sample, so isPlaying() does not
        // stay true for one more block.
        return v.loop || v.position < length;
    }
    // A clip made at another rate is stepped through (nearest sample), not resampled.
    const double step = static_cast<double>(c.sampleRate) / AudioSystem::kSampleRate;
    for (int i = first; i < frames; ++i) {
        // Here `position` counts output frames, not clip frames. For a 22050 Hz clip the step is
        // 0.5, so positions 0, 1, 2 and 3 read clip frames 0, 0, 1 and 1.
        int64_t at = static_cast<int64_t>(static_cast<double>(v.position) * step);
        if (at >= length) {
            if (!v.loop) return false;
            v.position = 0;
            at = 0;
        }
        const float l = c.Sample(static_cast<size_t>(at * c.channels));
        const float r = c.channels > 1 ? c.Sample(static_cast<size_t>(at * c.channels + 1)) : l;
        out[2 * i] += l * gain;
        out[2 * i + 1] += r * gain;
        ++v.position;
    }
    return v.loop || static_cast<int64_t>(static_cast<double>(v.position) * step) < length;
}

// --- backends ----------------------------------------------------------------------------------------------

void RecordingAudioBackend::Submit(const float* stereo, int frames) {
    samples.reserve(samples.size() + static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames * 2; ++i) samples.push_back(ToPcm16(stereo[i]));
}

// --- the system --------------------------------------------------------------------------------------------

AudioSystem& AudioSystem::Get() {
    Engine& e = Engine::Current();
    // The system is created at the first call for the current engine; its constructor then hooks
    // Advance into the LateUpdate phase.
    if (AudioSystem* s = e.GetService<AudioSystem>()) return *s;
    return *e.SetService(std::make_shared<AudioSystem>(e));
}

AudioSystem* AudioSystem::Find() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->GetService<AudioSystem>() : nullptr;
}

AudioSystem::AudioSystem(Engine& engine) : m_engine(engine), m_backend(std::make_shared<NullAudioBackend>()) {
    m_systemId = engine.AddSystem(FramePhase::LateUpdate, [this] { Advance(m_engine.time().unscaledDeltaTime); });
}

// The frame callback captured this object, so it must not outlive it.
AudioSystem::~AudioSystem() { m_engine.RemoveSystem(m_systemId); }

void AudioSystem::SetBackend(std::shared_ptr<IAudioBackend> backend) {
    // Replacing null keeps m_backend always set, which Advance and backend() rely on.
    m_backend = backend ? std::move(backend) : std::make_shared<NullAudioBackend>();
}

void AudioSystem::RegisterMixer(std::string path, MixerRecipe recipe) { MixerRecipes()[std::move(path)] = std::move(recipe); }

std::shared_ptr<AudioMixer> AudioSystem::LoadMixer(std::string_view path) {
    // An engine keeps the mixer it made first, so callers share its group volumes.
    for (auto& [p, mixer] : m_mixers)
        if (p == path) return mixer;
    auto& recipes = MixerRecipes();
    auto it = recipes.find(path);
    if (it == recipes.end()) {
        Log::Error("audio mixer \"" + std::string(path) + "\" not found");
        return nullptr;
    }
    m_mixers.emplace_back(std::string(path), it->second());
    return m_mixers.back().second;
}

void AudioSystem::Add(AudioSource* source) { m_sources.push_back(source); }

void AudioSystem::Remove(AudioSource* source) {
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void AudioSystem::Advance(double seconds) {
    // At 1/144 s a frame 306.25 samples are due: 306 are mixed and the quarter is carried, so
    // about every fourth block has 307. Negative time counts as zero.
    m_carry += std::max(0.0, seconds) * kSampleRate;
    const auto frames = static_cast<int>(m_carry);
    if (frames <= 0) return;
    m_carry -= frames;
    // MixVoice adds to what is there, so the block has to start as silence.
    m_block.assign(static_cast<size_t>(frames) * 2, 0.0f);
    Mix(m_block.data(), frames);
    m_backend->Submit(m_block.data(), frames);
}

void AudioSystem::Mix(float* out, int frames) {
    for (AudioSource* s : m_sources) {
        if (!s->isPlaying()) continue;
        float gain = s->volume;
        if (const AudioMixerGroup* g = s->outputAudioMixerGroup) gain *= AudioMixer::Gain(g);
        if (s->m_hasMain && !AudioSource::MixVoice(s->m_main, gain, out, frames, m_clock)) s->m_hasMain = false;
        auto& shots = s->m_oneShots;
        for (size_t i = 0; i < shots.size();) {
            if (AudioSource::MixVoice(shots[i], gain * shots[i].gain, out, frames, m_clock)) {
                ++i;
            } else {
                // Erasing moves the next one-shot into slot i, so i advances only past voices that
                // go on.
                shots.erase(shots.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    // Overlapping voices can add up beyond full scale, so the limit is applied once to the
    // finished sum.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // Moved on only after the last source, so all voices in a block are placed against the same
    // clock. It also runs through silence, which keeps scheduled starts on time.
    m_clock += frames;
}

}  // namespace engine
