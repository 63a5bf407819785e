// What a data loader or the shipped-asset check reports when it refuses an asset: which file, which field,
// which value, and why that value cannot be used.
#pragma once

#include <optional>
#include <string>

struct AssetProblem {
    std::string file;     // resource path, e.g. "config/GameConfigData"
    std::string field;    // key path inside it, e.g. "profileBreak.maxLevel"; empty for the file as a whole
    std::string value;    // the offending value as written, empty when the value is missing
    std::string message;  // what is wrong with it

    // "config/GameConfigData: profileBreak.maxLevel = 0: must be at least 1"
    std::string Text() const;
};

using AssetCheck = std::optional<AssetProblem>;

// Number formatting for problem texts, without locale or trailing zeros ("0.05", "15", "-0.75").
std::string FormatNumber(double value);
