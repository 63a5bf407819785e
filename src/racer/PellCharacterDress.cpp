#include "racer/PellCharacterDress.h"

#include <string>

#include "platform/app/Log.h"
#include "platform/engine/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"

namespace {

// Inactive bones count too: a rig may hide a prop bone and still drive meshes with it.
void Collect(engine::Transform& t, std::vector<engine::Ref<engine::GameObject>>& out) {
    out.emplace_back(&t.gameObject());
    for (int i = 0; i < t.childCount(); ++i) Collect(*t.GetChild(i), out);
}

}  // namespace

void PellCharacterDress::Init() {
    if (m_Inited) return;
    m_Inited = true;
    if (!m_BoneRoot) m_BoneRoot = &gameObject();
    m_hips.clear();
    Collect(m_BoneRoot->transform(), m_hips);
}

engine::GameObject* PellCharacterDress::FindBone(std::string_view name) const {
    for (const auto& bone : m_hips)
        if (bone && bone->name() == name) return bone.get();
    return nullptr;
}

void PellCharacterDress::BindBone(engine::SkinnedMeshRenderer* mesh) {
    if (!mesh) return;
    Init();
    std::vector<engine::Transform*> bones;
    for (engine::Transform* old : mesh->bones()) {
        engine::GameObject* namesake = old ? FindBone(old->gameObject().name()) : nullptr;
        // A missing bone keeps its place in the list: dropping it would shift every later bone and tear
        // the skinning apart, while an empty place only leaves its vertices with the renderer.
        if (old && !namesake)
            engine::Log::Warning("PellCharacterDress: no bone " + old->gameObject().name() + " for " + mesh->gameObject().name());
        bones.push_back(namesake ? &namesake->transform() : nullptr);
    }
    mesh->SetBones(bones);
    mesh->transform().SetParent(&transform());
}

void PellCharacterDress::AddDress(std::string_view path) {
    engine::GameObject* copy = engine::Engine::Current().resources().Instantiate(path, &transform());
    if (!copy) return;
    if (auto* mesh = copy->GetComponentInChildren<engine::SkinnedMeshRenderer>(true)) BindBone(mesh);
    engine::Destroy(copy);
}

PellCharacterDress* GameRoleEntity::Dress() {
    if (!m_Dress) m_Dress = gameObject().GetComponentInChildren<PellCharacterDress>(true);
    if (!m_Dress) {
        engine::Log::Warning("GameRoleEntity: no PellCharacterDress under " + gameObject().name());
        return nullptr;
    }
    m_Dress->Init();
    return m_Dress.get();
}

void GameRoleEntity::InitDress(engine::GameObject* body) {
    PellCharacterDress* dress = Dress();
    if (!dress || !body) return;
    // Collected first: binding moves each mesh out of the body.
    for (auto* mesh : body->GetComponentsInChildren<engine::SkinnedMeshRenderer>(false)) dress->BindBone(mesh);
    engine::Destroy(body);
}

void GameRoleEntity::InitDress() {
    PellCharacterDress* dress = Dress();
    if (!dress) return;
    for (auto* mesh : gameObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(false)) dress->BindBone(mesh);
}
