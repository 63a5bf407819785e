/*
 * Switches scenes by build-list index. Ordinary requests are only recorded when made: Update
 * advances each background load by one file or preparation step, and EndOfFrame carries out the
 * switch. LoadSceneNow skips the wait and switches at once. All of these paths end in Activate,
 * which unloads the old scene, builds the new one and tells the sceneLoaded listeners. The static
 * SceneManager functions forward to the current engine's SceneSystem.
 */
#include "platform/scene/SceneManager.h"

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/resources/Resources.h"

namespace engine {

int SceneSystem::BuildIndexOf(const std::string& name) const {
    for (size_t i = 0; i < m_buildList.size(); ++i)
        if (m_buildList[i].name == name) return static_cast<int>(i);
    return -1;
}

void SceneSystem::SetPreparation(int buildIndex, std::vector<std::function<void()>> steps) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Error("Scene " + std::to_string(buildIndex) + " is not in the build list");
        return;
    }
    // The table grows only here, so Update has to allow for it being shorter than the build list.
    if (m_preparation.size() < m_buildList.size()) m_preparation.resize(m_buildList.size());
    m_preparation[static_cast<size_t>(buildIndex)] = std::move(steps);
}

void SceneSystem::Activate(int buildIndex) {
    if (m_world.activeScene() && beforeActivation) {
        // Moved out and cleared before the call, so the hook runs once even if it triggers another
        // activation. With no active scene yet, it is left for a later switch.
        const std::function<void()> wait = std::move(beforeActivation);
        beforeActivation = nullptr;
        wait();
    }
    if (Scene* old = m_world.activeScene()) m_world.UnloadScene(old->handle);
    const SceneDefinition& def = m_buildList[static_cast<size_t>(buildIndex)];
    Scene& scene = m_world.CreateScene(def.name, buildIndex);
    // The handle is kept rather than the reference, because build runs game code that may change
    // the scene list; the scene is looked up again afterwards.
    int handle = scene.handle;
    // Has to come before build, since CreateObject stamps new objects with the active scene's
    // handle.
    m_world.SetActiveScene(handle);
    m_world.BeginConstruction();
    if (def.build) def.build();
    m_world.EndConstruction();
    if (Scene* s = m_world.GetScene(handle)) {
        // Listeners run on copies of the scene and of the list, so one that adds a listener or
        // loads a scene does not disturb this loop.
        Scene copy = *s;
        auto callbacks = sceneLoaded;
        for (auto& cb : callbacks)
            if (cb) cb(copy);
    }
}

bool SceneSystem::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Error("Scene " + std::to_string(buildIndex) + " is not in the build list");
        return false;
    }
    Activate(buildIndex);
    return true;
}

void SceneSystem::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Error("Scene " + std::to_string(buildIndex) + " is not in the build list");
        return;
    }
    // There is one slot, so a second request in the same frame replaces the first.
    m_pendingSync = buildIndex;
}

void SceneSystem::LoadScene(const std::string& name) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        Log::Error("Scene '" + name + "' is not in the build list");
        return;
    }
    LoadScene(index);
}

std::shared_ptr<AsyncOperation> SceneSystem::LoadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Error("Scene " + std::to_string(buildIndex) + " is not in the build list");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    op->m_buildIndex = buildIndex;
    m_loads.push_back(op);
    return op;
}

std::shared_ptr<AsyncOperation> SceneSystem::LoadSceneAsync(const std::string& name) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        Log::Error("Scene '" + name + "' is not in the build list");
        return nullptr;
    }
    return LoadSceneAsync(index);
}

void SceneSystem::Update() {
    // One data file a frame, so a loading bar has something to show.
    for (auto& op : m_loads) {
        if (op->m_ready) continue;
        const size_t index = static_cast<size_t>(op->m_buildIndex);
        const auto& preload = m_buildList[index].preload;
        std::vector<std::function<void()>>* prepare = index < m_preparation.size() ? &m_preparation[index] : nullptr;
        const size_t steps = preload.size() + (prepare ? prepare->size() : 0);
        if (op->m_loaded < preload.size()) {
            m_resources.TryLoadText(preload[op->m_loaded++]);
        } else if (op->m_loaded < steps) {
            // m_loaded counts files first and steps after them: with 3 files, a count of 3 selects
            // step 0.
            const std::function<void()> step = std::move((*prepare)[op->m_loaded++ - preload.size()]);
            if (step) step();
        }
        op->m_ready = op->m_loaded >= steps;
        // With 3 files and 1 step, progress after two frames is 0.9 * 2 / 4 = 0.45. A scene with
        // nothing to load is ready on its first Update.
        op->m_progress = steps == 0 ? 0.9f : 0.9f * static_cast<float>(op->m_loaded) / static_cast<float>(steps);
        // Prepared once for the process: the next load of this scene reads only its files.
        if (op->m_ready && prepare) prepare->clear();
    }
}

// Has to test the same conditions as EndOfFrame, or the prediction and the real switch drift
// apart.
bool SceneSystem::ReplacesSceneAtEndOfFrame() const {
    if (m_pendingSync >= 0) return true;
    for (const auto& op : m_loads)
        if (op->m_ready && op->allowSceneActivation) return true;
    return false;
}

void SceneSystem::EndOfFrame() {
    if (m_pendingSync >= 0) {
        int index = m_pendingSync;
        // Cleared first, so a LoadScene made while the new scene is being built is kept for the
        // next frame.
        m_pendingSync = -1;
        Activate(index);
    }
    // The first ready load whose activation is allowed replaces the active scene; later ones wait.
    for (size_t i = 0; i < m_loads.size(); ++i) {
        auto op = m_loads[i];
        if (!op->m_ready || !op->allowSceneActivation) continue;
        // Removed before activation, because the new scene's code may start loads and change
        // m_loads. The local op keeps the operation alive until it is marked done.
        m_loads.erase(m_loads.begin() + static_cast<long>(i));
        Activate(op->m_buildIndex);
        op->m_progress = 1.0f;
        op->m_done = true;
        break;
    }
}

void SceneManager::LoadScene(int buildIndex) { Engine::Current().scenes().LoadScene(buildIndex); }
void SceneManager::LoadScene(const std::string& name) { Engine::Current().scenes().LoadScene(name); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    return Engine::Current().scenes().LoadSceneAsync(buildIndex);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    return Engine::Current().scenes().LoadSceneAsync(name);
}
Scene* SceneManager::GetActiveScene() { return Engine::Current().scenes().activeScene(); }

}  // namespace engine
