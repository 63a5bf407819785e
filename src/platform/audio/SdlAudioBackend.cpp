/*
 * Feeds an SDL output device from a queue of float samples. OpenSdlAudio hands out a backend only
 * after Open has started the device. From then on Submit appends to the back of m_queue and
 * Callback, run by SDL on its audio thread, takes from the front. Both hold m_lock for their whole
 * body, because an insert can move the vector's storage while the other side reads it.
 */
#include "platform/audio/SdlAudioBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace engine {

namespace {

// Queued sound beyond which the oldest is dropped: a few frames, enough to ride out a slow one.
constexpr int kMaxQueuedFrames = AudioSystem::kSampleRate / 8;  // 125 ms

class SdlAudioBackend : public IAudioBackend {
public:
    ~SdlAudioBackend() override {
        // Closing the device ends the callbacks, so it comes before the queue and the lock they
        // use are destroyed.
        if (m_device) SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio driver: ") + SDL_GetError();
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = AudioSystem::kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioBackend::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // Null picks the default device. Allowing no changes makes SDL convert to the wanted
        // format, so Callback can rely on stereo floats without looking at `have`.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            error = std::string("no audio device: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // SDL opens a device paused; callbacks start with this call.
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void Submit(const float* stereo, int frames) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.insert(m_queue.end(), stereo, stereo + static_cast<size_t>(frames) * 2);
        const size_t limit = static_cast<size_t>(kMaxQueuedFrames) * 2;
        // The limit and each insert are even counts, so trimming the front keeps left and right
        // samples paired.
        if (m_queue.size() > limit) m_queue.erase(m_queue.begin(), m_queue.end() - static_cast<std::ptrdiff_t>(limit));
    }

private:
    static void Callback(void* userdata, Uint8* stream, int bytes) {
        auto* self = static_cast<SdlAudioBackend*>(userdata);
        auto* out = reinterpret_cast<float*>(stream);
        const size_t wanted = static_cast<size_t>(bytes) / sizeof(float);
        std::lock_guard<std::mutex> guard(self->m_lock);
        // With 1024 stereo frames asked for, wanted is 2048 floats; if 1500 are queued, those are
        // copied and the last 548 become silence.
        const size_t have = std::min(wanted, self->m_queue.size());
        std::memcpy(out, self->m_queue.data(), have * sizeof(float));
        std::fill(out + have, out + wanted, 0.0f);
        self->m_queue.erase(self->m_queue.begin(), self->m_queue.begin() + static_cast<std::ptrdiff_t>(have));
    }

    SDL_AudioDeviceID m_device = 0;
    std::mutex m_lock;
    std::vector<float> m_queue;  // interleaved stereo, oldest first
};

}  // namespace

std::shared_ptr<IAudioBackend> OpenSdlAudio(std::string& error) {
    auto backend = std::make_shared<SdlAudioBackend>();
    if (!backend->Open(error)) return nullptr;
    return backend;
}

}  // namespace engine
