// Track-building tools run from the editor: reversing a spline's direction, and filling a spline with
// control points copied from a template at the positions of marker objects.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace engine {
class GameObject;
}

// Placed on a track spline's object.
class SplineTool : public engine::Component {
public:
    // Reverses the travel direction: the first control point stays first and the others swap order.
    // With fewer than two control points nothing changes.
    void ReverseSpline();
};

class GenSplineSeg : public engine::Component {
public:
    engine::Ref<engine::GameObject> targetSpline;  // the spline object to fill
    engine::Ref<engine::GameObject> segment;       // the control-point template, made from a template resource

    // Removes every child of targetSpline, then puts a copy of segment under it at the world position of
    // each of this object's children, in order, and rebuilds the spline from them.
    void GenSpline();
};
