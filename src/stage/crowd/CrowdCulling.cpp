#include "stage/crowd/CrowdCulling.h"

#include "platform/render/Camera.h"
#include "platform/render/RenderFrame.h"

void CrowdCulling::Update() {
    if (!crowd) return;
    const std::vector<engine::Camera*> cameras = engine::Camera::allCameras();
    bool seen = cameras.empty() || !area;
    if (!seen) {
        const engine::Bounds box = area->bounds();
        const engine::Vector3 reach = box.extents() + engine::Vector3(margin);
        for (const engine::Camera* cam : cameras)
            if (engine::BoxInFrustum(cam->viewProjectionMatrix(), box.center, reach)) seen = true;
    }
    if (seen == m_animating) return;
    m_animating = seen;
    // A paused animator keeps its state and time, so the people pick up where they left off.
    for (auto& person : crowd->people)
        if (person && person->anim) person->anim->SetEnabled(seen);
}
