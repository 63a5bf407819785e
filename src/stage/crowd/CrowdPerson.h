// One animated spectator: body and hair renderers and an animator whose parameters carry its mood.
#pragma once

#include <vector>

#include "platform/anim/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"

class CrowdPerson : public engine::Component {
public:
    static constexpr const char* kIsSitting = "IsSitting";
    static constexpr const char* kSpeed = "Speed";
    static constexpr const char* kExpIdx = "ExpIdx";
    static constexpr const char* kExcitement = "Excitement";

    engine::Ref<engine::Renderer> meshRendererBody;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> smrBoyHairs;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> smrGirlHairs;
    engine::Ref<engine::Animator> anim;

    // Animator parameters; without an animator (or outside a running game) reads give false / -1 and
    // writes are dropped.
    bool IsSitting() const;
    void SetIsSitting(bool value);
    float Speed() const;
    void SetSpeed(float value);
    float ExpIdx() const;
    void SetExpIdx(float value);
    float Excitement() const;
    void SetExcitement(float value);

    // Only the body takes the look; hair and isGirl are accepted for callers that pass a whole look.
    void ChangeLook(const engine::MaterialPtr& body, const engine::MaterialPtr& hair, bool isGirl);
    void SetAvatarLook(const engine::MaterialPtr& body, const engine::MaterialPtr& hair, bool isGirl);

    // An engine is alive and not shutting down.
    static bool IsGameRunning();

private:
    engine::Animator* LiveAnimator() const;
    float GetFloatOr(const char* name) const;
};
