// Data files and object templates by resource path ("config/GameConfigData", "avatar/player").
// Data files live under the assets folder; templates are C++ builder functions registered under their path.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Transform;

// Builds one template instance under `parent` (may be null) and returns its root.
using PrefabBuilder = std::function<GameObject*(Transform* parent)>;

class ResourceStore {
public:
    // Where data files are read from.
    void SetAssetRoot(std::string root) { m_root = std::move(root); }
    const std::string& assetRoot() const { return m_root; }

    // The text of a data file: tries the path as given, then with ".json" and ".txt". Cached.
    // A missing file logs an error and yields nothing, like every missing resource.
    std::optional<std::string> LoadText(std::string_view path);
    // Same, without the error log (for optional files).
    std::optional<std::string> TryLoadText(std::string_view path);
    bool Exists(std::string_view path);

    void RegisterPrefab(std::string path, PrefabBuilder builder);
    bool HasPrefab(std::string_view path) const;
    std::vector<std::string> PrefabPaths() const;
    // Builds the template at `path` inside a construction scope (Awake after the whole template exists).
    // A missing template logs an error and yields null.
    GameObject* Instantiate(std::string_view path, Transform* parent = nullptr);

    // Cached data assets (records parsed from JSON), keyed by path and type.
    template <class T>
    std::shared_ptr<T> GetCachedAsset(const std::string& path) const {
        auto it = m_assets.find(path + "#" + typeid(T).name());
        return it == m_assets.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    template <class T>
    void CacheAsset(const std::string& path, std::shared_ptr<T> asset) {
        m_assets[path + "#" + typeid(T).name()] = std::move(asset);
    }
    // Drops cached files and assets nobody else holds.
    void UnloadUnused();

    // A resource path must stay inside the assets folder: relative, no "..", no backslashes.
    static bool IsSafePath(std::string_view path);

private:
    std::string m_root;
    std::map<std::string, std::string, std::less<>> m_textCache;
    std::map<std::string, PrefabBuilder, std::less<>> m_prefabs;
    std::map<std::string, std::shared_ptr<void>> m_assets;
};

// Finds the assets folder: an explicit folder, next to the executable, in the install prefix, or the
// source tree the binary was built from. Empty when none exists.
std::string FindAssetRoot(const std::string& explicitRoot, const std::string& executablePath,
                          const std::string& sourceTreeAssets);

// Static view of the current engine's store.
class Resources {
public:
    static std::optional<std::string> LoadText(std::string_view path);
    static GameObject* Instantiate(std::string_view path, Transform* parent = nullptr);
    static void UnloadUnusedAssets();
};

}  // namespace engine
