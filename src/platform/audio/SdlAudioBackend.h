// The sound card through SDL: the game thread queues each mixed frame's block, the device's thread drains
// the queue. Only the queue is shared, under a lock held for a copy of one block at most; when the game
// falls behind the device plays silence, and when it runs ahead the oldest sound is dropped so latency
// stays short.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/Audio.h"

namespace engine {

// Opens the default output device for the engine's mixer format (stereo, AudioSystem::kSampleRate).
// Null with `error` saying why when there is no device (no sound card, no driver); callers go on silent.
std::shared_ptr<IAudioBackend> OpenSdlAudio(std::string& error);

}  // namespace engine
