// The gold multiplier under a swinging pointer: seven zones reading 2, 3, 4, 5, 4, 3, 2 from the left, the
// zone under the pointer lit, and a callback whenever the lit zone changes.
#pragma once

#include <functional>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

class MultiplierWheel : public engine::Component {
public:
    static constexpr int kZones = 7;
    // The swing reaches past the outer zone edges (±23°) so every zone comes up.
    static constexpr float kSwingDegrees = 34.0f;
    static constexpr float kSwingPeriod = 1.6f;  // s, from one end to the other and back

    // Turns about the view axis; its local angle picks the zone. At 0° it hangs straight down, so a
    // negative angle points to the left zones.
    engine::Ref<engine::RectTransform> m_Pointer;
    // Index 0 to 6 from the left.
    std::vector<engine::Ref<engine::Image>> m_Lights;
    int32_t m_LightIndex = -1;
    std::function<void(int32_t)> m_MultiplierCallBack;

    // The multiplier under the pointer now.
    int32_t GetMultipliter() const;
    // The pointer's angle in degrees about the view axis, in (−180, 180].
    float PointerAngle() const;
    // The zone of an angle in degrees: 0 to 6.
    static int32_t LightIndexFor(float degrees);
    static int32_t MultiplierFor(float degrees);
    // Where the middle of each zone stands, in degrees, for laying the zones out.
    static float ZoneCentreDegrees(int32_t index);

    void OnRvClicked() { PlayPointerAni(false); }
    void OnRvEventFailed() { PlayPointerAni(true); }
    void PlayPointerAni(bool play);
    bool pointerPlaying() const { return m_Playing; }
    // Puts the pointer at an angle (the swing carries on from there when playing).
    void SetPointerAngle(float degrees);

    void Update() override;
    void LateUpdate() override;

private:
    bool m_Playing = true;
    float m_SwingTime = 0.0f;  // s into the swing
};
