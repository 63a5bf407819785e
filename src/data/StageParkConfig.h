// The park-area layout assets ("StagePoint/StageParkConfigData_{N}": the rated slots in order) and the slot
// colours ("StagePoint/StageParkColorConfig": colour and length per colour index).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"

// Length along the track of a park slot whose renderer has scale 1.
inline constexpr float kParkItemSize = 2.728581f;

struct StageParkConfigItem {
    float rate = 1.0f;        // gold multiplier of the slot
    int32_t colorIndex = 0;   // assigned at load by SortColorIndex; a stored value is replaced

    template <class V>
    void Reflect(V& v) {
        v("rate", rate);
        v("colorIndex", colorIndex);
    }
};

class StageParkConfigData {
public:
    static std::string ResourcePath(int layout) { return "StagePoint/StageParkConfigData_" + std::to_string(layout); }

    std::vector<StageParkConfigItem> items;

    template <class V>
    void Reflect(V& v) {
        v("items", items);
    }

    // Colour index k goes to the k-th smallest distinct rate (rates within 0.0001 are the same); returns
    // the next free index.
    int SortColorIndex();
    // The layout asset `layout`, or null (with the problem logged) when missing or malformed.
    static std::shared_ptr<StageParkConfigData> Load(int layout);
};

struct StageParkColorValue {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    template <class V>
    void Reflect(V& v) {
        v("r", r);
        v("g", g);
        v("b", b);
        v("a", a);
    }
    engine::Color ToColor() const { return {r, g, b, a}; }
};

struct StageParkColorItem {
    StageParkColorValue color;
    int32_t index = 0;    // the colour index it serves
    float scale = 1.0f;   // slot renderer's scale along the track: slot length = scale x itemSize

    template <class V>
    void Reflect(V& v) {
        v("color", color);
        v("index", index);
        v("scale", scale);
    }
};

class StageParkColorConfig {
public:
    static constexpr const char* kResourcePath = "StagePoint/StageParkColorConfig";

    std::vector<StageParkColorItem> colors;

    template <class V>
    void Reflect(V& v) {
        v("colors", colors);
    }

    // The first entry of this asset serving `index`, or null.
    const StageParkColorItem* Find(int index) const;
    // The same in the shipped asset, which is loaded on first use and kept.
    static const StageParkColorItem* GetColorAtIndex(int index);
};
