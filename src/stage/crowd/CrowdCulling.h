// Pauses a stand's people while no camera sees them: dozens of rigs posed for nobody would only cost frame
// time. Without any camera (a headless run) they keep moving.
#pragma once

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "stage/crowd/CrowdManager.h"

class CrowdCulling : public engine::Component {
public:
    engine::Ref<CrowdManager> crowd;
    // Its bounds, grown by `margin` (raised arms, a hop), stand for the whole crowd's.
    engine::Ref<engine::Renderer> area;
    float margin = 1.5f;

    // Whether the people's animators run.
    bool animating() const { return m_animating; }

    void Update() override;

private:
    bool m_animating = true;
};
