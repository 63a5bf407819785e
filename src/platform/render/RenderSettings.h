// The look of the whole scene, one per engine: linear distance fog, ambient light, the sun (one directional
// light), the sky colour behind everything, and where blob shadows find the ground.
#pragma once

#include <functional>

#include "platform/math/Math.h"

namespace engine {

struct DirectionalLight {
    // Direction the light travels (from the sun into the scene), world space.
    Vector3 direction = Normalized(Vector3(-0.35f, -0.8f, 0.45f));
    Color color = Color(1.0f, 0.97f, 0.92f);
    // With the default ambient a surface facing up under the default sun comes out close to its own colour.
    float intensity = 0.65f;
};

class RenderSettings {
public:
    // The current engine's settings, made on first use.
    static RenderSettings& Get();

    // Fog: a pixel at distance d from the camera keeps (end - d) / (end - start) of its colour, clamped.
    bool fog = false;
    Color fogColor = Color(0.5137f, 0.7254f, 0.9647f, 1.0f);
    float fogStartDistance = 0.0f;
    float fogEndDistance = 300.0f;

    // Ambient: surfaces facing up get the sky colour, facing down the ground colour, in between a blend.
    Color ambientSkyColor = Color(0.50f, 0.52f, 0.56f);
    Color ambientGroundColor = Color(0.30f, 0.28f, 0.26f);
    float ambientIntensity = 1.0f;

    DirectionalLight sun;

    // The sky straight overhead: the first camera's background blends up into it from the horizon. Alpha 0
    // keeps the plain background colour.
    Color skyColor = Color(0.0f, 0.0f, 0.0f, 0.0f);

    // Height of the ground under a point, for blob shadows; unset puts a shadow at the bottom of its bounds.
    std::function<float(const Vector3&)> groundHeight;

    // Fog factor at a distance (1 no fog, 0 all fog), as the shaders compute it.
    float FogFactor(float distance) const;
};

}  // namespace engine
