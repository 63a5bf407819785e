// 16-bit PCM WAV files: written by the offline mix (`--audio-wav`) and by the clip checks, read back by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

// False with `error` naming the file and what failed.
bool WriteWav(const std::string& path, const WavData& wav, std::string& error);
// Reads a 16-bit PCM file; false with `error` naming the file and the field that is wrong.
bool ReadWav(const std::string& path, WavData& wav, std::string& error);

// Loudness of a stretch of samples, all channels together, on the scale where full scale is 1.
struct WavLevels {
    double rms = 0.0;
    double peak = 0.0;
};
WavLevels MeasureWav(const WavData& wav, double fromSeconds = 0.0, double toSeconds = 1e30);

}  // namespace engine
