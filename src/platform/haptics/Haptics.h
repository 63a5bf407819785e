// Vibration feedback behind one global switch; the device backend is chosen by the app.
#pragma once

#include <string>
#include <vector>

namespace engine {

enum class HapticKind { Selection, HeavyImpact, DefaultVibration, Stop };
const char* HapticKindName(HapticKind kind);

class IHapticsBackend {
public:
    virtual ~IHapticsBackend() = default;
    virtual void Play(HapticKind kind) = 0;
};

class NullHaptics : public IHapticsBackend {
public:
    void Play(HapticKind) override {}
};

// Remembers every haptic that reached the device; tests read `played`.
class RecordingHaptics : public IHapticsBackend {
public:
    void Play(HapticKind kind) override { played.push_back(kind); }
    int Count(HapticKind kind) const;
    std::vector<HapticKind> played;
};

// Static front used by game code. While the switch is off nothing reaches the backend.
class Haptics {
public:
    static void Selection();
    static void HeavyImpact();
    static void DefaultVibration();
    static void StopContinuous();
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
};

}  // namespace engine
