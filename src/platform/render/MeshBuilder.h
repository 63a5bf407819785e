// Procedural meshes: the primitive shapes the game's scenery and racers are made of, and ribbons swept along
// a spline (track surfaces, rails, lane lines). Shapes are centred on the origin with +y up; uv (0, 0) is
// the lower left of a face seen from outside.
#pragma once

#include <functional>

#include "platform/render/Mesh.h"

namespace engine {

class SplineCurve;

MeshPtr CreateBox(const Vector3& size = Vector3(1.0f));
// A flat grid in the xz plane facing +y.
MeshPtr CreatePlane(float width = 1.0f, float depth = 1.0f, int segmentsX = 1, int segmentsZ = 1);
// Latitude-longitude sphere: 2 x segments x (rings - 1) triangles.
MeshPtr CreateSphere(float radius = 0.5f, int segments = 24, int rings = 16);
// Upright along y; with caps 4 x segments triangles, without 2 x segments.
MeshPtr CreateCylinder(float radius = 0.5f, float height = 1.0f, int segments = 24, bool caps = true);
// Upright along y, the tip at +height / 2; with the base cap 2 x segments triangles, without segments.
MeshPtr CreateCone(float radius = 0.5f, float height = 1.0f, int segments = 24, bool cap = true);
// Upright along y; `height` is the full length including both rounded ends (at least 2 x radius).
MeshPtr CreateCapsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int capRings = 6);

struct RibbonSettings {
    // Part of the curve to cover, as distances along it; a negative end means the curve's length.
    float startDistance = 0.0f;
    float endDistance = -1.0f;
    // Lengthwise quads; 0 picks one per `segmentLength` of curve.
    int segments = 0;
    float segmentLength = 1.0f;
    // Quads across the width.
    int across = 1;
    // Full width at t in [0, 1] from the start of the ribbon to its end; empty means `width` everywhere.
    std::function<float(float t)> widthProfile;
    float width = 1.0f;
    // Shifts the ribbon along the curve's right and up vectors (a lane line beside the centre, a kerb).
    float lateralOffset = 0.0f;
    float heightOffset = 0.0f;
    // v grows by this per unit of distance; u runs 0..1 from left to right.
    float vPerUnit = 1.0f;
};

// Sweeps a strip along the curve, facing the curve's up vector, in the curve's space:
// (segments + 1) x (across + 1) vertices and 2 x segments x across triangles. An empty curve or an empty
// range gives an empty mesh.
MeshPtr CreateRibbon(const SplineCurve& curve, const RibbonSettings& settings = {});

}  // namespace engine
