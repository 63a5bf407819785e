/*
 * Converts between WavData and the bytes of a 16-bit PCM RIFF file, and measures the level of the
 * samples. WriteWav builds the whole file in memory with the Put helpers and writes it in one go.
 * ReadWav loads the whole file and walks its chunks with the Get helpers until it has the samples.
 * The helpers work byte by byte, so the little-endian layout does not depend on the machine.
 */
#include "platform/audio/WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace engine {

namespace {

// Low byte first: 0x00000024 goes out as 24 00 00 00.
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
// Does no range check: the caller makes sure that four bytes exist from `at` on. The unsigned cast
// stops bytes from 0x80 up from being sign-extended over the others.
uint32_t Get32(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<size_t>(i)]);
    return v;
}
uint16_t Get16(const std::string& in, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8));
}

}  // namespace

bool WriteWav(const std::string& path, const WavData& wav, std::string& error) {
    if (wav.channels < 1 || wav.sampleRate < 1) {
        error = path + ": channels " + std::to_string(wav.channels) + " at " + std::to_string(wav.sampleRate) +
                " Hz cannot be written";
        return false;
    }
    const auto dataBytes = static_cast<uint32_t>(wav.samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own 8-byte header, so it is the 44 header bytes less 8, plus
    // the data.
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, static_cast<uint16_t>(wav.channels));
    Put32(out, static_cast<uint32_t>(wav.sampleRate));
    // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
    Put32(out, static_cast<uint32_t>(wav.sampleRate * wav.channels * 2));
    Put16(out, static_cast<uint16_t>(wav.channels * 2));
    Put16(out, 16);
    out += "data";
    Put32(out, dataBytes);
    for (int16_t s : wav.samples) Put16(out, static_cast<uint16_t>(s));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // The flush is part of the test because a small write may sit in the stream's buffer and fail
    // only when it reaches the disk.
    if (!file || !file.write(out.data(), static_cast<std::streamsize>(out.size())) || !file.flush()) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

// The format fields of `wav` are filled as soon as fmt is read, so they may have changed even when
// the result is false.
bool ReadWav(const std::string& path, WavData& wav, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be opened";
        return false;
    }
    std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (in.size() < 12 || in.compare(0, 4, "RIFF") != 0 || in.compare(8, 4, "WAVE") != 0) {
        error = path + ": not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= in.size();) {
        const std::string id = in.substr(at, 4);
        const uint32_t size = Get32(in, at + 4);
        const size_t body = at + 8;
        // Compared with the bytes left, not by adding size to body, so a huge size cannot wrap.
        // The loop condition keeps body within the file, so the subtraction cannot wrap either.
        if (size > in.size() - body) {
            error = path + ": chunk \"" + id + "\" size " + std::to_string(size) + " runs past the end";
            return false;
        }
        if (id == "fmt ") {
            // The size test comes first, so the reads at offsets 0 and 14 stay inside the chunk.
            if (size < 16 || Get16(in, body) != 1 || Get16(in, body + 14) != 16) {
                error = path + ": fmt is not 16-bit PCM";
                return false;
            }
            wav.channels = Get16(in, body + 2);
            wav.sampleRate = static_cast<int>(Get32(in, body + 4));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                error = path + ": data before fmt";
                return false;
            }
            // An odd last byte is dropped: size 5 gives 2 samples. Chunks after the data are not
            // looked at.
            wav.samples.resize(size / 2);
            for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = static_cast<int16_t>(Get16(in, body + 2 * i));
            return true;
        }
        // Chunks start on even offsets, so a 5-byte body takes up 6 bytes.
        at = body + size + (size & 1);
    }
    error = path + ": no data chunk";
    return false;
}

// An empty range or an unusable format gives zero levels.
WavLevels MeasureWav(const WavData& wav, double fromSeconds, double toSeconds) {
    WavLevels levels;
    if (wav.channels < 1 || wav.sampleRate < 1) return levels;
    const auto frames = static_cast<double>(wav.samples.size() / static_cast<size_t>(wav.channels));
    // Clamped while still a double, since the default end of 1e30 seconds would not fit a size_t.
    const auto first = static_cast<size_t>(std::clamp(fromSeconds * wav.sampleRate, 0.0, frames));
    const auto last = static_cast<size_t>(std::clamp(toSeconds * wav.sampleRate, 0.0, frames));
    if (last <= first) return levels;
    double sum = 0.0;
    for (size_t i = first * static_cast<size_t>(wav.channels); i < last * static_cast<size_t>(wav.channels); ++i) {
        // A sample of -32768 gives a peak of exactly 1, and 32767 falls just short of it.
        const double v = wav.samples[i] / 32768.0;
        sum += v * v;
        levels.peak = std::max(levels.peak, std::abs(v));
    }
    levels.rms = std::sqrt(sum / static_cast<double>((last - first) * static_cast<size_t>(wav.channels)));
    return levels;
}

}  // namespace engine
