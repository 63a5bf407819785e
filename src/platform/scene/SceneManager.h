// Scenes by build-list position or name: loaded at the end of the frame, or in the background with
// activation held back until the game allows it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/World.h"

namespace engine {

class ResourceStore;

struct SceneDefinition {
    std::string name;
    std::function<void()> build;          // creates the scene's objects
    std::vector<std::string> preload;     // data files read in the background before activation
};

// A background scene load. progress climbs to 0.9 as the scene's data is read, stays there while
// activation is held, and becomes 1 with isDone after the scene is activated.
class AsyncOperation {
public:
    float progress() const { return m_progress; }
    bool isDone() const { return m_done; }
    bool allowSceneActivation = true;

private:
    friend class SceneSystem;
    int m_buildIndex = -1;
    size_t m_loaded = 0;
    float m_progress = 0.0f;
    bool m_done = false;
    bool m_ready = false;
};

class SceneSystem {
public:
    SceneSystem(World& world, ResourceStore& resources) : m_world(world), m_resources(resources) {}

    void SetBuildList(std::vector<SceneDefinition> scenes) { m_buildList = std::move(scenes); }
    int sceneCountInBuildSettings() const { return static_cast<int>(m_buildList.size()); }
    int BuildIndexOf(const std::string& name) const;
    // Work done behind the loading bar before the scene's next background load activates it, one step a
    // frame after its data files: what the scene would otherwise make in its first frame (sounds, pictures).
    // The steps run once in the process; later loads read only the files.
    void SetPreparation(int buildIndex, std::vector<std::function<void()>> steps);

    // Loads now: unloads the active scene and builds the new one (used at start-up).
    bool LoadSceneNow(int buildIndex);
    // Loads at the end of this frame.
    void LoadScene(int buildIndex);
    void LoadScene(const std::string& name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);

    Scene* activeScene() { return m_world.activeScene(); }
    // Called after a scene was built, with the new scene.
    std::vector<std::function<void(const Scene&)>> sceneLoaded;
    // Called once, before the next scene that replaces another is built: work started at launch and needed by
    // later scenes is waited for here.
    std::function<void()> beforeActivation;

    // Whether this frame's end replaces the active scene: a load asked for now, or a background load that
    // is ready and allowed to activate. Nobody sees what such a frame would draw.
    bool ReplacesSceneAtEndOfFrame() const;

    // Frame hooks: background reading before the per-frame calls, activation at the end of the frame.
    void Update();
    void EndOfFrame();

private:
    void Activate(int buildIndex);

    World& m_world;
    ResourceStore& m_resources;
    std::vector<SceneDefinition> m_buildList;
    std::vector<std::vector<std::function<void()>>> m_preparation;  // by build index
    std::vector<std::shared_ptr<AsyncOperation>> m_loads;
    int m_pendingSync = -1;
};

// Static view of the current engine's scenes, in the words game code uses.
class SceneManager {
public:
    static void LoadScene(int buildIndex);
    static void LoadScene(const std::string& name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static Scene* GetActiveScene();
};

}  // namespace engine
