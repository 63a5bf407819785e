// Reading a JSON data asset into its record and refusing it, with an AssetProblem, when the text is not
// valid for the record or the record's own check finds a value that the game cannot use.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/AssetProblem.h"
#include "platform/json/JsonRecord.h"
#include "platform/resources/Resources.h"

// Parses `text` (the asset at `path`) into a fresh T, then runs `check`. Null with `problem` set on refusal.
template <class T, class Check>
std::shared_ptr<T> ParseDataAsset(const std::string& path, std::string_view text, Check&& check, AssetCheck& problem) {
    auto record = std::make_shared<T>();
    engine::JsonResult parsed = engine::FromJson(text, *record);
    if (!parsed) {
        problem = AssetProblem{path, "", "", parsed.error};
        return nullptr;
    }
    problem = check(*record, path);
    return problem ? nullptr : record;
}

// The same for the asset read from `store`; a missing asset is a problem too.
template <class T, class Check>
std::shared_ptr<T> LoadDataAsset(engine::ResourceStore& store, const std::string& path, Check&& check,
                                 AssetCheck& problem) {
    std::optional<std::string> text = store.TryLoadText(path);
    if (!text) {
        problem = AssetProblem{path, "", "", "missing data file (looked for " + path + ".json under " +
                                                 store.assetRoot() + ")"};
        return nullptr;
    }
    return ParseDataAsset<T>(path, *text, check, problem);
}
