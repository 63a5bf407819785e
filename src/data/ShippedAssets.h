// The check behind `gallop --check-assets`: every data file the game ships, read the way the game reads it,
// plus the rules that tie the files together (each looped stage has a park layout, every layout's colours
// exist, every park area is longer than a new player's braking distance).
#pragma once

#include <string>
#include <vector>

#include "data/AssetProblem.h"
#include "platform/resources/Resources.h"

struct ShippedAssetReport {
    std::vector<std::string> files;  // resource paths checked, in order
};

// Stops at the first problem. Of the resources the catalogue names, the track splines are data files and
// must exist; environments, stage points and obstacle groups are templates built in code, and only their
// paths are checked here.
AssetCheck CheckShippedAssets(engine::ResourceStore& store, ShippedAssetReport* report = nullptr);

// Colour indices the park area gives a layout's slots: the k-th smallest distinct rate gets k, rates within
// 0.0001 of each other count as one. Returns one index per rate, in the rates' order.
std::vector<int> ParkColorIndices(const std::vector<float>& rates);

// Length along the track of a slot whose renderer has scale 1.
inline constexpr float kParkItemSize = 2.728581f;
