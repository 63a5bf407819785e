/*
 * Loads text files from the asset root and builds object templates from registered functions, both
 * looked up by resource path. A text request goes through the cache, then the path check, then the
 * disk; LoadText adds error logging to TryLoadText. Instantiate brackets the builder with the
 * world's construction scope. The static Resources calls forward to the current engine's store, so
 * they need an engine to exist.
 */
#include "platform/resources/Resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace engine {

namespace fs = std::filesystem;

bool ResourceStore::IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    if (path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Whole segments are compared: "a/../b" is refused at its second segment, while "a..b"
        // passes.
        if (segment == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::optional<std::string> ResourceStore::TryLoadText(std::string_view path) {
    // A hit skips the path check below, because a path enters the cache only after passing it.
    if (auto it = m_textCache.find(path); it != m_textCache.end()) return it->second;
    if (!IsSafePath(path) || m_root.empty()) return std::nullopt;
    // The first match wins, so a file named exactly as asked hides one with an extension. A file
    // that cannot be opened falls through to the next name.
    for (const char* ext : {"", ".json", ".txt"}) {
        fs::path file = fs::path(m_root) / (std::string(path) + ext);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        std::ifstream in(file, std::ios::binary);
        if (!in) continue;
        std::stringstream buffer;
        buffer << in.rdbuf();
        // The key is the path as asked for, not the file found: "config/a" and "config/a.json" get
        // separate entries. Misses are not stored, so a file that appears later is found.
        auto [it, _] = m_textCache.emplace(std::string(path), buffer.str());
        return it->second;
    }
    return std::nullopt;
}

std::optional<std::string> ResourceStore::LoadText(std::string_view path) {
    auto text = TryLoadText(path);
    if (!text) {
        if (!IsSafePath(path)) {
            Log::Error("Resources: refused resource path \"" + std::string(path) + "\" (must stay inside the assets folder)");
        } else {
            Log::Error("Resources: missing resource \"" + std::string(path) + "\" under " + m_root);
        }
    }
    return text;
}

// For a path that is no template this reads the whole file and leaves it in the text cache.
bool ResourceStore::Exists(std::string_view path) { return HasPrefab(path) || TryLoadText(path).has_value(); }

void ResourceStore::RegisterPrefab(std::string path, PrefabBuilder builder) { m_prefabs[std::move(path)] = std::move(builder); }

bool ResourceStore::HasPrefab(std::string_view path) const { return m_prefabs.find(path) != m_prefabs.end(); }

std::vector<std::string> ResourceStore::PrefabPaths() const {
    std::vector<std::string> out;
    for (auto& [path, _] : m_prefabs) out.push_back(path);
    return out;
}

GameObject* ResourceStore::Instantiate(std::string_view path, Transform* parent) {
    auto it = m_prefabs.find(path);
    if (it == m_prefabs.end()) {
        Log::Error("Resources: missing template \"" + std::string(path) + "\"");
        return nullptr;
    }
    World& world = Engine::Current().world();
    // Each exit below must close this scope, including the one taken when the builder throws;
    // otherwise the world would stay in construction.
    world.BeginConstruction();
    GameObject* root = nullptr;
    try {
        root = it->second(parent);
    } catch (...) {
        world.EndConstruction();
        throw;
    }
    // Set before the scope closes, so that Awake calls held back until then can already read the
    // path. A builder may return null.
    if (root) root->SetPrefabPath(std::string(path));
    world.EndConstruction();
    return root;
}

void ResourceStore::UnloadUnused() {
    m_textCache.clear();
    for (auto it = m_assets.begin(); it != m_assets.end();) {
        // A count of 1 means the map is the sole holder. An asset held by another cached asset
        // that comes later in the map stays until the next call.
        it = it->second.use_count() <= 1 ? m_assets.erase(it) : std::next(it);
    }
}

std::string FindAssetRoot(const std::string& explicitRoot, const std::string& executablePath,
                          const std::string& sourceTreeAssets) {
    std::error_code ec;
    // An explicit folder that does not exist gives an empty result instead of falling back to the
    // candidates below.
    if (!explicitRoot.empty()) return fs::is_directory(explicitRoot, ec) ? explicitRoot : std::string();
    std::vector<fs::path> candidates;
    if (!executablePath.empty()) {
        // For "/opt/bin/app" the candidates are "/opt/bin/assets" and then a folder under
        // "/opt/share"; the source tree comes last.
        fs::path exe = fs::absolute(executablePath, ec).parent_path();
        candidates.push_back(exe / "assets");
        candidates.push_back(exe.parent_path() / "share" / "gallop" / "assets");
    }
    if (!sourceTreeAssets.empty()) candidates.emplace_back(sourceTreeAssets);
    for (auto& c : candidates)
        if (fs::is_directory(c, ec)) return c.string();
    return {};
}

std::optional<std::string> Resources::LoadText(std::string_view path) { return Engine::Current().resources().LoadText(path); }
GameObject* Resources::Instantiate(std::string_view path, Transform* parent) {
    return Engine::Current().resources().Instantiate(path, parent);
}
void Resources::UnloadUnusedAssets() { Engine::Current().resources().UnloadUnused(); }

}  // namespace engine
