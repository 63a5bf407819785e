// A picture in memory (screenshots, test references) and PNG files on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace engine {

struct RgbaImage {
    int width = 0;
    int height = 0;
    // RGBA8, first row at the top.
    std::vector<uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    // (x, y) with y from the top row; components in 0..1. Out of range reads clear black.
    Color At(int x, int y) const;
    // Same with y from the bottom row, as screen points count it.
    Color AtScreen(int x, int y) const { return At(x, height - 1 - y); }
};

bool WritePng(const std::string& path, const RgbaImage& image, std::string* error = nullptr);
bool ReadPng(const std::string& path, RgbaImage& image, std::string* error = nullptr);

}  // namespace engine
