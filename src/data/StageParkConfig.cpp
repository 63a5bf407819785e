/*
 * Loads the park slot layouts, numbers their slots by rate and looks up the colour that belongs to
 * a number. SortColorIndex produces the indexes that StageParkColorConfig entries are matched
 * against. The colour asset is read once, on the first GetColorAtIndex, and later lookups share
 * that copy.
 */
#include "data/StageParkConfig.h"

#include <algorithm>
#include <cmath>

#include "core/EngineLocal.h"
#include "platform/app/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/resources/Resources.h"

namespace {
// Rates closer than this count as the same multiplier and share a colour.
constexpr float kSameRate = 0.0001f;

struct ColorConfigCache {
    bool loaded = false;
    StageParkColorConfig config;
};
}  // namespace

int StageParkConfigData::SortColorIndex() {
    // Sorting pointers leaves the items themselves in slot order.
    std::vector<StageParkConfigItem*> sorted;
    for (auto& item : items) sorted.push_back(&item);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const StageParkConfigItem* a, const StageParkConfigItem* b) { return a->rate < b->rate; });
    int counter = 1;
    const StageParkConfigItem* reference = nullptr;
    for (StageParkConfigItem* item : sorted) {
        // Compared with the first rate of the group, not the previous one, so small steps cannot
        // chain: 1, 1.00008 and 1.00016 get indexes 1, 1 and 2, and 3 is returned.
        if (!reference || std::fabs(item->rate - reference->rate) > kSameRate) {
            item->colorIndex = counter++;
            reference = item;
        } else {
            item->colorIndex = reference->colorIndex;
        }
    }
    return counter;
}

// Colour indexes come back as stored, until SortColorIndex is run on the result.
std::shared_ptr<StageParkConfigData> StageParkConfigData::Load(int layout) {
    std::string path = ResourcePath(layout);
    auto text = engine::Resources::LoadText(path);
    if (!text) return nullptr;
    auto data = std::make_shared<StageParkConfigData>();
    if (auto r = engine::FromJson(*text, *data); !r) {
        engine::Log::Error(path + ": " + r.error);
        return nullptr;
    }
    return data;
}

const StageParkColorItem* StageParkColorConfig::GetColorAtIndex(int index) {
    ColorConfigCache* cache = engine::EngineLocal<ColorConfigCache>();
    if (!cache) return nullptr;
    if (!cache->loaded) {
        // Set before reading, so a missing or malformed asset is not read again on every lookup.
        cache->loaded = true;
        if (auto text = engine::Resources::LoadText(kResourcePath)) {
            if (auto r = engine::FromJson(*text, cache->config); !r) {
                engine::Log::Error(std::string(kResourcePath) + ": " + r.error);
            }
        }
    }
    return cache->config.Find(index);
}

const StageParkColorItem* StageParkColorConfig::Find(int index) const {
    for (const auto& c : colors)
        if (c.index == index) return &c;
    return nullptr;
}
