/*
 * Update swings the pointer along a sine, and LateUpdate reads the angle back from the pointer to
 * find the zone it stands in. A change of zone moves the light and reports the new multiplier.
 * Because the angle is read back from the transform, one set through SetPointerAngle counts as
 * well, even while the swing is stopped.
 */
#include "ui/result/MultiplierWheel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/math/Math.h"
#include "platform/time/Time.h"

namespace {
constexpr float kZoneEdges[] = {-23.0f, -15.0f, -8.0f, 8.0f, 15.0f, 23.0f};  // degrees
}

int32_t MultiplierWheel::LightIndexFor(float a) {
    int32_t index = 0;
    for (float edge : kZoneEdges) {
        if (a < edge) return index;
        ++index;
    }
    return index;
}

int32_t MultiplierWheel::MultiplierFor(float a) {
    const float m = std::fabs(a);
    if (m < 8.0f) return 5;
    if (m < 15.0f) return 4;
    if (m < 23.0f) return 3;
    return 2;
}

// The end zones are bounded by the swing itself: index 0 gives (−23 − 34) / 2 = −28.5°, while
// index 1 lies between two edges at (−23 − 15) / 2 = −19°.
float MultiplierWheel::ZoneCentreDegrees(int32_t index) {
    if (index <= 0) return (kZoneEdges[0] - kSwingDegrees) * 0.5f;
    if (index >= kZones - 1) return (kZoneEdges[kZones - 2] + kSwingDegrees) * 0.5f;
    return (kZoneEdges[index - 1] + kZoneEdges[index]) * 0.5f;
}

float MultiplierWheel::PointerAngle() const {
    if (!m_Pointer) return 0.0f;
    float a = engine::EulerAngles(m_Pointer->transform().localRotation()).z;
    // Brings the angle into the range the zone edges use: 350° becomes −10°, where unwrapped it
    // would fall past 23° into the last zone.
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) a += 360.0f;
    if (a > 180.0f) a -= 360.0f;
    return a;
}

int32_t MultiplierWheel::GetMultipliter() const { return MultiplierFor(PointerAngle()); }

void MultiplierWheel::SetPointerAngle(float degrees) {
    if (m_Pointer) m_Pointer->transform().SetLocalRotation(engine::QuaternionEuler({0.0f, 0.0f, degrees}));
    // The swing goes on from this angle: find the moment of the swing that stands there, on its way right.
    const float s = std::clamp(degrees / kSwingDegrees, -1.0f, 1.0f);
    // Inverse of the sine in Update: 17° gives asin(0.5) / 2π · 1.6 ≈ 0.133 s.
    m_SwingTime = std::asin(s) / (2.0f * std::numbers::pi_v<float>) * kSwingPeriod;
}

void MultiplierWheel::PlayPointerAni(bool play) { m_Playing = play; }

void MultiplierWheel::Update() {
    if (!m_Playing || !m_Pointer) return;
    m_SwingTime += engine::Time::deltaTime();
    const float phase = 2.0f * std::numbers::pi_v<float> * m_SwingTime / kSwingPeriod;
    m_Pointer->transform().SetLocalRotation(engine::QuaternionEuler({0.0f, 0.0f, kSwingDegrees * std::sin(phase)}));
}

void MultiplierWheel::LateUpdate() {
    const int32_t index = LightIndexFor(PointerAngle());
    if (index == m_LightIndex) return;
    m_LightIndex = index;
    for (size_t i = 0; i < m_Lights.size(); ++i)
        if (m_Lights[i]) m_Lights[i]->gameObject().SetActive(static_cast<int32_t>(i) == index);
    if (m_MultiplierCallBack) m_MultiplierCallBack(GetMultipliter());
}
