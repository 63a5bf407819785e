// The icon the desktop menu shows for the game, drawn with the game's own picture code.
#pragma once

#include <string>

#include "platform/render/RgbaImage.h"

// A square picture `size` pixels wide (the shapes scale with it): a horse's head on a gold button face.
engine::RgbaImage DrawAppIcon(int size);

// Draws the icon to a PNG file; false with `error` set when the file cannot be written.
bool WriteAppIcon(const std::string& path, int size, std::string& error);
