// Text on a quad in the scene (the park slots' multipliers): centred on its object, one line tall `size`
// world units, drawn from the shared glyph atlas, by default turned to face the camera.
#pragma once

#include <string>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/ui/Text.h"

namespace engine {

class RenderWorld;

class WorldLabel : public Component {
public:
    ~WorldLabel() override;

    std::string text;
    // Height of one line in world units.
    float size = 1.0f;
    Color color = Color::White();
    FontStyle fontStyle = FontStyle::Bold;
    // Turns to the camera; otherwise it reads along the object's +x with +y up, seen looking along its +z.
    bool faceCamera = true;
    // Raster size of the letters in pixels; larger is crisper close up and costs atlas room.
    int pixelSize = 64;

    // Width of the text in world units.
    float Width() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    RenderWorld* m_registeredWith = nullptr;
};

}  // namespace engine
