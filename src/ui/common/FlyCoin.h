// A burst of coins flying into the gold counter: each coin leaves after its own random delay and lands in
// 0.7 s, then the whole flight removes itself.
#pragma once

#include <functional>
#include <vector>

#include "platform/math/Math.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Image.h"

namespace engine {
class ResourceStore;
}

class FlyCoin : public engine::Component {
public:
    static constexpr const char* kResourcePath = "UI/UI_FlyCoin";
    static constexpr int kMaxCoins = 8;
    static constexpr float kMinDelay = 0.15f;     // s before a coin leaves, at least
    static constexpr float kMaxDelay = 0.8f;      // s, at most
    static constexpr float kFlySeconds = 0.7f;    // s from leaving to landing

    // Up to kMaxCoins coin pictures, stacked at the flight's origin.
    std::vector<engine::Ref<engine::Image>> coins;
    // Seconds from the start of the flight until the first coin lands; known once the flight started.
    float FirstFlytoTime = 0.0f;
    // Run when the last coin has landed, just before the flight removes itself.
    std::function<void()> FlyEnd;

    static void RegisterTemplate(engine::ResourceStore& store);

    void Awake() override;
    // The whole flight towards `target` (world position) as a timed sequence on this object.
    engine::Routine FlyCoinMethod(engine::Vector3 target);

    int launched() const { return m_Launched; }
    const std::vector<float>& delays() const { return m_Delays; }

private:
    std::vector<int> m_Remaining;  // coin indexes not launched yet
    int m_Launched = 0;
    std::vector<float> m_Delays;   // s, in launch order
    bool m_IsFirst = true;
};
