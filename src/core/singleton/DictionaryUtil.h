// Maps built from lists by a key function, and lookups that answer "absent" instead of failing.
#pragma once

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class DictionaryUtil {
public:
    // A map over `values` keyed by `keyFunc`, filled in list order: the first value of each key is kept and
    // later ones with the same key are dropped. Absent when `values` is absent.
    template <class TKey, class TValue>
    static std::optional<std::unordered_map<TKey, TValue>> Create(const std::vector<TValue>* values,
                                                                   const std::function<TKey(const TValue&)>& keyFunc) {
        if (!values) return std::nullopt;
        std::unordered_map<TKey, TValue> map;
        map.reserve(values->size());
        for (const TValue& value : *values) map.emplace(keyFunc(value), value);  // emplace keeps the first
        return map;
    }

    // The value under `key`, or absent when the map is absent or has no such key.
    template <class Map>
    static std::optional<typename Map::mapped_type> GetValue(const Map* map, const typename Map::key_type& key) {
        if (!map) return std::nullopt;
        auto it = map->find(key);
        if (it == map->end()) return std::nullopt;
        return it->second;
    }
};

namespace DictionaryExtensions {

template <class Map>
std::optional<typename Map::mapped_type> GetValue(const Map& map, const typename Map::key_type& key) {
    return DictionaryUtil::GetValue(&map, key);
}

}  // namespace DictionaryExtensions
