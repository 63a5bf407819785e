#include "core/sound/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/audio/Audio.h"
#include "platform/scene/GameObject.h"

namespace GameSounds {

namespace {

using engine::AudioClip;
constexpr int kRate = engine::AudioSystem::kSampleRate;
constexpr double kTau = 2.0 * std::numbers::pi;

// Each clip has its own fixed noise seed: a clip sounds the same on every run and compiler.
class Noise {
public:
    explicit Noise(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    float Next() {  // white, in [-1, 1)
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<float>(static_cast<double>(m_state >> 11) / 4503599627370496.0 - 1.0);
    }
    float Uniform(float a, float b) { return a + (b - a) * (Next() * 0.5f + 0.5f); }

private:
    uint64_t m_state;
};

// Two-pole band-pass (constant peak gain) at a centre frequency, retunable per sample.
class BandPass {
public:
    BandPass(double hz, double q) { Tune(hz, q); }
    void Tune(double hz, double q) {
        const double w = kTau * std::clamp(hz, 20.0, kRate * 0.45) / kRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        m_b0 = alpha / a0;
        m_a1 = -2.0 * std::cos(w) / a0;
        m_a2 = (1.0 - alpha) / a0;
    }
    float Run(float x) {
        const double y = m_b0 * x - m_b0 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return static_cast<float>(y);
    }

private:
    double m_b0 = 0, m_a1 = 0, m_a2 = 0, m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

class LowPass {
public:
    explicit LowPass(double hz) { Tune(hz); }
    void Tune(double hz) { m_k = 1.0 - std::exp(-kTau * hz / kRate); }
    float Run(float x) {
        m_y += m_k * (x - m_y);
        return static_cast<float>(m_y);
    }

private:
    double m_k = 0, m_y = 0;
};

// A sine and cosine at a fixed pitch, turned one sample at a time: long tones without a sin() per sample.
class Rotor {
public:
    explicit Rotor(double hz, double phase = 0.0)
        : m_s(std::sin(phase)), m_c(std::cos(phase)), m_sw(std::sin(kTau * hz / kRate)), m_cw(std::cos(kTau * hz / kRate)) {}
    double sin() const { return m_s; }
    double cos() const { return m_c; }
    void Step() {
        const double s = m_s * m_cw + m_c * m_sw;
        m_c = m_c * m_cw - m_s * m_sw;
        m_s = s;
    }

private:
    double m_s, m_c, m_sw, m_cw;
};

// exp(-t / tau), one multiplication a sample.
class Decay {
public:
    explicit Decay(double tau) : m_k(std::exp(-1.0 / (tau * kRate))) {}
    double Next() {
        const double v = m_v;
        m_v *= m_k;
        return v;
    }

private:
    double m_v = 1.0, m_k;
};

// Sum of weight(k) * sin(kx) for k = 1..count from sin(x) and cos(x), by the recurrence
// sin((k+1)x) = 2cos(x)sin(kx) - sin((k-1)x).
template <class Weight>
double Harmonics(double sinX, double cosX, int count, Weight weight) {
    const double c2 = 2.0 * cosX;
    double prev = 0.0, cur = sinX, sum = 0.0;
    for (int k = 1; k <= count; ++k) {
        sum += weight(k) * cur;
        const double next = c2 * cur - prev;
        prev = cur;
        cur = next;
    }
    return sum;
}

int Frames(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// 1 until the last 20 ms of a note `seconds` long, then down to 0: a note cut off mid-ring would click.
double Release(double t, double seconds) { return std::clamp((seconds - t) / 0.02, 0.0, 1.0); }

AudioClip Blank(double seconds, int channels = 1) {
    AudioClip c;
    c.sampleRate = kRate;
    c.channels = channels;
    c.samples.assign(static_cast<size_t>(Frames(seconds) * channels), 0.0f);
    return c;
}

// Scales the clip so its loudest sample reaches `peak`, leaving headroom for the mix.
void Normalise(AudioClip& c, float peak) {
    float top = 0.0f;
    for (float s : c.samples) top = std::max(top, std::abs(s));
    if (top <= 0.0f) return;
    for (float& s : c.samples) s *= peak / top;
}

// Short fades at both ends so a one-shot starts and stops without a click.
void Fade(AudioClip& c, double inSeconds, double outSeconds) {
    const int64_t n = c.frames();
    const int64_t in = Frames(inSeconds), out = Frames(outSeconds);
    for (int64_t i = 0; i < n; ++i) {
        float g = 1.0f;
        if (i < in) g = static_cast<float>(i) / static_cast<float>(in);
        if (n - 1 - i < out) g = std::min(g, static_cast<float>(n - 1 - i) / static_cast<float>(out));
        for (int ch = 0; ch < c.channels; ++ch) c.samples[static_cast<size_t>(i * c.channels + ch)] *= g;
    }
}

// Adds `extra` (longer than the loop) onto `loop`, folding what runs past the end back onto the start, so
// tails ring on across the seam.
void FoldInto(AudioClip& loop, const std::vector<float>& extra) {
    const size_t n = loop.samples.size();
    for (size_t i = 0; i < extra.size(); ++i) loop.samples[i % n] += extra[i];
}

// One hoof strike: a low thump of the ground and the dry crack of the hoof and flying dirt.
void HoofStrike(std::vector<float>& out, double at, float strength, Noise& noise) {
    constexpr double kSeconds = 0.16;
    const int start = Frames(at);
    BandPass dirt(1800.0, 1.2);
    LowPass grit(2500.0);
    double phase = 0.0;
    for (int i = 0; i < Frames(kSeconds); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double hz = 85.0 + 110.0 * std::exp(-t / 0.015);  // the thump drops in pitch as it dies
        phase += kTau * hz / kRate;
        const double tail = Release(t, kSeconds);
        const float thump = static_cast<float>(std::sin(phase) * std::exp(-t / 0.03) * tail);
        const float crack = dirt.Run(noise.Next()) * static_cast<float>(std::exp(-t / 0.008) * tail) * 2.5f;
        const float dirtFly = grit.Run(noise.Next()) * static_cast<float>(std::exp(-t / 0.025) * tail) * 0.5f;
        out[static_cast<size_t>(start + i) % out.size()] += strength * (thump + crack + dirtFly);
    }
}

// Two strides of a four-beat gallop (about 2 strides a second at racing speed): the hooves land close
// together, "ta-ta-ta-dum", then the horse is in the air.
AudioClip Gallop() {
    AudioClip c = Blank(1.0);
    Noise noise(1);
    const double beats[] = {0.0, 0.075, 0.145, 0.235};
    const float strength[] = {0.7f, 0.8f, 0.75f, 1.0f};
    for (double stride : {0.0, 0.5}) {
        for (int b = 0; b < 4; ++b) HoofStrike(c.samples, stride + beats[b], strength[b] * noise.Uniform(0.85f, 1.0f), noise);
    }
    Normalise(c, 0.8f);
    return c;
}

// Hooves digging in and sliding on dirt: rough noise whose pitch sinks as the horse slows.
AudioClip Brake() {
    AudioClip c = Blank(1.1);
    Noise noise(2);
    BandPass scrape(1400.0, 1.5);
    BandPass body(500.0, 0.9);
    float grain = 1.0f;
    for (int64_t i = 0; i < c.frames(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        scrape.Tune(1400.0 - 700.0 * t, 1.5);
        if (i % 220 == 0) grain = noise.Uniform(0.55f, 1.0f);  // the gravel grabs unevenly
        const float env = static_cast<float>(std::min(1.0, t / 0.03) * std::exp(-t / 0.6));
        c.samples[static_cast<size_t>(i)] = env * grain * (scrape.Run(noise.Next()) * 1.6f + body.Run(noise.Next()) * 0.8f);
    }
    Fade(c, 0.005, 0.12);
    Normalise(c, 0.75f);
    return c;
}

struct NeighShape {
    double seconds;     // whole call
    double topHz;       // the squeal's highest pitch
    double endHz;       // where it falls to
    double pulseHz;     // the "ha-ha-ha" of the whinny's tail
    uint64_t seed;
};

// A whinny: a bright, nasal squeal that leaps up and falls, breaking into quick pulses, with breath under
// it. Harmonics of the voice pass through two formant bands; the pulse rate and pitch make each call its own.
AudioClip Neigh(const NeighShape& shape) {
    AudioClip c = Blank(shape.seconds);
    Noise noise(shape.seed);
    BandPass formant1(1100.0, 3.0), formant2(2600.0, 4.0), breath(1800.0, 0.8);
    LowPass jitter(30.0);  // a rough, unsteady voice, not a whistle
    double phase = 0.0;
    const double rise = 0.12 * shape.seconds;
    Rotor wobble(7.0);
    for (int64_t i = 0; i < c.frames(); ++i, wobble.Step()) {
        const double t = static_cast<double>(i) / kRate;
        const double u = t / shape.seconds;
        double hz = t < rise ? shape.endHz + (shape.topHz - shape.endHz) * (t / rise)
                             : shape.topHz + (shape.endHz - shape.topHz) * std::pow((t - rise) / (shape.seconds - rise), 0.7);
        hz *= 1.0 + 0.03 * u * wobble.sin() + 0.25 * jitter.Run(noise.Next());  // wobbles more as it tires
        phase += kTau * hz / kRate;
        const double voice = Harmonics(std::sin(phase), std::cos(phase), 10, [](int k) { return 1.0 / k; });
        // Pulses take over in the second half.
        const double pulseDepth = std::clamp((u - 0.4) / 0.3, 0.0, 1.0);
        const double pulse = 1.0 - pulseDepth * (0.5 - 0.5 * std::cos(kTau * shape.pulseHz * t));
        const double env = std::min(1.0, t / 0.04) * std::pow(1.0 - u, 0.6);
        const float v = static_cast<float>(voice * pulse * env);
        const float air = breath.Run(noise.Next()) * static_cast<float>(env * 0.25);
        c.samples[static_cast<size_t>(i)] = formant1.Run(v) * 1.0f + formant2.Run(v) * 0.6f + v * 0.15f + air;
    }
    Fade(c, 0.005, 0.05);
    Normalise(c, 0.7f);
    return c;
}

// A note of a bright, brass-like voice: odd and even harmonics with a soft attack.
double Brass(const Rotor& tone, double t, double attack) {
    const double bright = std::min(1.0, t / attack);
    return Harmonics(tone.sin(), tone.cos(), 8, [bright](int k) { return 1.0 / (k * (1.0 + (1.0 - bright) * k)); });
}

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Rising C major arpeggio that lands on a held chord.
AudioClip Fanfare() {
    AudioClip c = Blank(1.9);
    struct Note {
        double at, length;
        int midi;
    };
    const Note notes[] = {{0.00, 0.16, 72}, {0.16, 0.16, 76}, {0.32, 0.16, 79}, {0.48, 1.40, 84},
                          {0.48, 1.40, 76}, {0.48, 1.40, 79}, {0.48, 1.40, 72}};
    for (const Note& n : notes) {
        Rotor tone(NoteHz(n.midi));
        Decay fade(n.length > 1.0 ? 0.9 : 0.25);
        for (int i = 0; i < Frames(n.length); ++i, tone.Step()) {
            const double t = static_cast<double>(i) / kRate;
            const double env = std::min(1.0, t / 0.015) * fade.Next() * Release(t, n.length);
            c.samples[static_cast<size_t>(Frames(n.at) + i)] += static_cast<float>(Brass(tone, t, 0.05) * env);
        }
    }
    Fade(c, 0.002, 0.2);
    Normalise(c, 0.8f);
    return c;
}

// A heavy body hitting turf: a deep boom, a scuffle of dirt and a smaller second bounce.
AudioClip Fall() {
    AudioClip c = Blank(0.75);
    Noise noise(3);
    auto hit = [&](double at, float strength, double dirtSeconds) {
        LowPass dirt(600.0), dull(900.0);  // two poles: turf, not gravel
        double phase = 0.0;
        for (int i = 0; Frames(at) + i < static_cast<int>(c.frames()); ++i) {
            const double t = static_cast<double>(i) / kRate;
            phase += kTau * (38.0 + 60.0 * std::exp(-t / 0.05)) / kRate;
            const float boom = static_cast<float>(std::sin(phase) * std::exp(-t / 0.12));
            const float scuff = dull.Run(dirt.Run(noise.Next())) * static_cast<float>(std::exp(-t / dirtSeconds)) * 4.0f;
            c.samples[static_cast<size_t>(Frames(at) + i)] += strength * (boom + scuff);
        }
    };
    hit(0.0, 1.0f, 0.08);
    hit(0.2, 0.45f, 0.05);
    Fade(c, 0.002, 0.1);
    Normalise(c, 0.85f);
    return c;
}

// A clean timer beep.
AudioClip Countdown() {
    AudioClip c = Blank(0.25);
    for (int64_t i = 0; i < c.frames(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.09);
        c.samples[static_cast<size_t>(i)] = static_cast<float>((std::sin(kTau * 880.0 * t) + 0.25 * std::sin(kTau * 1760.0 * t)) * env);
    }
    Fade(c, 0.0, 0.02);
    Normalise(c, 0.6f);
    return c;
}

// A short, soft tick of a button.
AudioClip Click() {
    AudioClip c = Blank(0.06);
    Noise noise(4);
    BandPass snap(3200.0, 2.0);
    for (int64_t i = 0; i < c.frames(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double blip = std::sin(kTau * 1500.0 * t) * std::exp(-t / 0.012);
        const float tick = snap.Run(noise.Next()) * static_cast<float>(std::exp(-t / 0.004)) * 3.0f;
        c.samples[static_cast<size_t>(i)] = static_cast<float>(blip) + tick;
    }
    Fade(c, 0.0005, 0.01);
    Normalise(c, 0.5f);
    return c;
}

// A stand full of people talking and calling: many voices, each a band of noise around a speaking pitch
// that swells and fades on its own, spread across left and right. Made half a second longer than the loop and
// cross-faded so it loops without a seam.
AudioClip Crowd() {
    constexpr double kLoop = 4.0, kOverlap = 0.5;
    AudioClip c = Blank(kLoop, 2);
    const int loopFrames = Frames(kLoop), total = Frames(kLoop + kOverlap);
    std::vector<float> left(static_cast<size_t>(total)), right(static_cast<size_t>(total));
    Noise noise(5);
    for (int voice = 0; voice < 16; ++voice) {
        BandPass band(noise.Uniform(350.0f, 1500.0f), 3.0);
        const double swellHz = noise.Uniform(0.2f, 0.9f), swellPhase = noise.Uniform(0.0f, 6.28f);
        const float pan = noise.Uniform(0.15f, 0.85f);
        Rotor swellWave(swellHz, swellPhase);
        for (int i = 0; i < total; ++i) {
            const double swell = std::max(0.0, swellWave.sin());
            swellWave.Step();
            const float v = band.Run(noise.Next()) * static_cast<float>(swell * swell);
            left[static_cast<size_t>(i)] += v * (1.0f - pan);
            right[static_cast<size_t>(i)] += v * pan;
        }
    }
    LowPass rumble(200.0);  // the stand's low roar
    for (int i = 0; i < total; ++i) {
        const float r = rumble.Run(noise.Next()) * 0.6f;
        left[static_cast<size_t>(i)] += r;
        right[static_cast<size_t>(i)] += r;
    }
    const int overlap = total - loopFrames;
    for (int i = 0; i < loopFrames; ++i) {
        float l = left[static_cast<size_t>(i)], r = right[static_cast<size_t>(i)];
        if (i < overlap) {
            const float g = static_cast<float>(i) / static_cast<float>(overlap);
            l = l * g + left[static_cast<size_t>(loopFrames + i)] * (1.0f - g);
            r = r * g + right[static_cast<size_t>(loopFrames + i)] * (1.0f - g);
        }
        c.samples[static_cast<size_t>(2 * i)] = l;
        c.samples[static_cast<size_t>(2 * i + 1)] = r;
    }
    Normalise(c, 0.5f);
    return c;
}

// A plucked note: bright at the strike, mellowing as it rings.
void Pluck(std::vector<float>& out, double at, double seconds, int midi, float level) {
    const int start = Frames(at);
    Rotor tone(NoteHz(midi));
    Decay second(0.08), third(0.04), ring(seconds * 0.35);
    for (int i = 0; i < Frames(seconds); ++i, tone.Step()) {
        const double t = static_cast<double>(i) / kRate;
        const double s1 = tone.sin(), c1 = tone.cos();
        const double s2 = 2.0 * s1 * c1, s3 = s1 * (3.0 - 4.0 * s1 * s1);
        const double v = s1 + 0.5 * second.Next() * s2 + 0.25 * third.Next() * s3;
        const double env = std::min(1.0, t / 0.003) * ring.Next() * Release(t, seconds);
        out[static_cast<size_t>(start + i)] += static_cast<float>(v * env) * level;
    }
}

// Four bars at 120 beats a minute over C, G, A minor and F: a walking bass, off-beat chords and a light
// tune on top. Note tails fold back over the start so the loop is seamless.
AudioClip Music() {
    constexpr double kBeat = 0.5, kLoop = 16 * kBeat;
    AudioClip c = Blank(kLoop);
    std::vector<float> all(static_cast<size_t>(Frames(kLoop + 2.0)));
    const int roots[4] = {48, 43, 45, 41};                   // C3 G2 A2 F2
    const int chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69}};
    const int tune[16] = {76, 79, 81, 79, 74, 76, 79, 74, 72, 76, 77, 76, 72, 74, 77, 74};
    for (int bar = 0; bar < 4; ++bar) {
        const double t0 = bar * 4 * kBeat;
        Pluck(all, t0, 0.9, roots[bar], 0.9f);
        Pluck(all, t0 + 2 * kBeat, 0.9, roots[bar] + 7, 0.7f);
        for (int beat = 0; beat < 4; ++beat)
            for (int note : chords[bar]) Pluck(all, t0 + beat * kBeat + kBeat * 0.5, 0.35, note, 0.22f);
        for (int beat = 0; beat < 4; ++beat) Pluck(all, t0 + beat * kBeat, 0.6, tune[bar * 4 + beat], 0.45f);
    }
    FoldInto(c, all);
    Normalise(c, 0.55f);
    return c;
}

}  // namespace

const std::vector<ClipInfo>& All() {
    static const std::vector<ClipInfo> clips{
        {kGallop, true}, {kBrake, false},     {kNeigh1, false}, {kNeigh2, false}, {kNeigh3, false}, {kWin, false},
        {kFall, false},  {kCountdown, false}, {kClick, false},  {kCrowd, true},   {kMusic, true},
    };
    return clips;
}

void Register() {
    if (engine::AudioClips::Has(kMusic)) return;
    engine::AudioSystem::RegisterMixer(kMixerPath, [] {
        auto mixer = std::make_shared<engine::AudioMixer>(kMixerPath);
        for (SoundType layer : {SoundType::BGM, SoundType::SFX}) {
            engine::AudioMixerGroup* group = mixer->AddGroup(SoundTypeName(layer));
            mixer->ExposeVolume(std::string(SoundTypeName(layer)) + "_Volume", group);
        }
        return mixer;
    });
    engine::AudioClips::Register(kGallop, Gallop);
    engine::AudioClips::Register(kBrake, Brake);
    engine::AudioClips::Register(kNeigh1, [] { return Neigh({1.3, 950.0, 420.0, 9.0, 11}); });
    engine::AudioClips::Register(kNeigh2, [] { return Neigh({1.0, 1150.0, 520.0, 11.0, 12}); });
    engine::AudioClips::Register(kNeigh3, [] { return Neigh({1.6, 820.0, 360.0, 7.5, 13}); });
    engine::AudioClips::Register(kWin, Fanfare);
    engine::AudioClips::Register(kFall, Fall);
    engine::AudioClips::Register(kCountdown, Countdown);
    engine::AudioClips::Register(kClick, Click);
    engine::AudioClips::Register(kCrowd, Crowd);
    engine::AudioClips::Register(kMusic, Music);
}

engine::AudioMixerGroup* Group(SoundType layer) {
    Register();
    auto mixer = engine::AudioSystem::Get().LoadMixer(kMixerPath);
    if (!mixer) return nullptr;
    auto groups = mixer->FindMatchingGroups(SoundTypeName(layer));
    return groups.empty() ? nullptr : groups.front();
}

engine::AudioSource* AddSource(engine::GameObject& object, const char* clipPath, SoundType layer, bool loop,
                               float volume, bool playOnAwake) {
    Register();
    auto* source = object.AddComponent<engine::AudioSource>();
    source->clip = engine::AudioClips::Load(clipPath);
    source->loop = loop;
    source->volume = volume;
    source->playOnAwake = playOnAwake;
    source->outputAudioMixerGroup = Group(layer);
    // Added to a live object, the source was enabled before it knew to play.
    if (playOnAwake && source->isActiveAndEnabled()) source->Play();
    return source;
}

}  // namespace GameSounds
