#pragma once

class InputExtension {
public:
    // True only on the frame a press begins (mouse button or first touch) over a UI element.
    static bool IsTouchUI();
};
