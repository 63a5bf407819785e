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
// must exist and load; so must the ads SDK settings; environments, stage points and obstacle groups are templates built in code, and only their
// paths are checked here.
AssetCheck CheckShippedAssets(engine::ResourceStore& store, ShippedAssetReport* report = nullptr);

