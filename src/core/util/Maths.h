/*
 * Limits an int or float to min … max; a NaN value comes back unchanged.
 */
#pragma once

class Maths {
public:
    static int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }
    static float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
};
