// Dressing a rig: PellCharacterDress moves separately made skinned meshes onto the rig's bones by bone
// name, and GameRoleEntity uses it to dress its figure when the figure starts.
#pragma once

#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace engine {
class GameObject;
class SkinnedMeshRenderer;
}  // namespace engine

class PellCharacterDress : public engine::Component {
public:
    engine::Ref<engine::GameObject> m_BoneRoot;        // the rig's bone root; this object when unset
    std::vector<engine::Ref<engine::GameObject>> m_hips;  // the bone root and all its descendants
    engine::Ref<engine::GameObject> m_Body;
    bool m_Inited = false;

    // Collects the rig's bones, once.
    void Init();
    // Gives the mesh the rig's bones of the same names, in the mesh's own bone order, and moves the mesh
    // under this object.
    void BindBone(engine::SkinnedMeshRenderer* mesh);
    // Builds the template at `path`, rebinds its first skinned mesh and throws the rest of it away.
    void AddDress(std::string_view path);

    void Awake() override { Init(); }

private:
    engine::GameObject* FindBone(std::string_view name) const;
};

class GameRoleEntity : public engine::Component {
public:
    engine::Ref<PellCharacterDress> m_Dress;
    engine::Ref<engine::GameObject> m_Body;  // holds the meshes to move onto the rig

    // Rebinds every active skinned mesh under `body` and destroys the body; with no body, does nothing
    // past finding and initialising the dress.
    void InitDress(engine::GameObject* body);
    // Rebinds every active skinned mesh under this object; nothing is destroyed.
    void InitDress();

    void Start() override { InitDress(m_Body.get()); }

private:
    PellCharacterDress* Dress();
};
