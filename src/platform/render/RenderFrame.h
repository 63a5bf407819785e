// One frame as a backend draws it: for each camera, the visible renderers gathered into batches in drawing
// order (opaque grouped by look and sorted near to far, blob shadows, transparent far to near, particles,
// world labels), all in one world-space vertex stream; then the 2D overlay. The null renderer builds the same
// batches without the vertices, so what it counts is what the OpenGL renderer draws.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/app/Application.h"
#include "platform/math/Math.h"
#include "platform/render/Material.h"
#include "platform/render/QuadBatch.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Texture.h"

namespace engine {

class Camera;
class Engine;
class RenderWorld;
class Renderer;

struct SceneVertex {
    Vector3 position{0.0f};  // world space
    Vector3 normal{0.0f, 1.0f, 0.0f};
    Vector2 uv{0.0f};        // v = 0 at the picture's bottom
    Color color;             // vertex colour x "_Color", straight alpha
    float animPhase = 0.0f;  // "_AnimStart"
};

enum class RenderPass { Opaque, Shadow, Transparent, Particles, Labels };

// Everything a draw call needs besides its index range; batches merge renderers whose looks are equal.
struct BatchLook {
    ShaderKind shader = ShaderKind::Lit;
    bool doubleSided = false;
    TextureView texture;
    bool gradient = false;
    Color fromColor, toColor;
    float animLength = 0.0f;
    float animHeight = 0.0f;
    float emission = 0.0f;

    bool SameAs(const BatchLook& o) const;
};

struct SceneBatch {
    RenderPass pass = RenderPass::Opaque;
    BatchLook look;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    int objects = 0;  // renderers, particles or labels merged into it
};

struct CameraView {
    Matrix4 view{1.0f};
    Matrix4 projection{1.0f};
    Matrix4 viewProjection{1.0f};
    Vector3 position{0.0f};
    Vector3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
    Rect viewport;  // pixels, origin bottom left
    Color background;
    bool clearColor = true;  // the first camera clears, later ones draw over it
};

struct CameraFrame {
    CameraView camera;
    std::vector<SceneBatch> batches;
    int renderersDrawn = 0;
    int renderersCulled = 0;
    int particles = 0;
    int labels = 0;
    int shadows = 0;
    int triangles = 0;
};

struct RenderFrameData {
    int width = 0, height = 0;  // the screen, pixels
    float time = 0.0f;          // game seconds, for material animation
    RenderSettings settings;    // copied so a backend never reads half-changed settings
    std::vector<SceneVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<CameraFrame> cameras;
    QuadBatch overlay;
};

// Gathers a frame. One builder per renderer; it keeps scratch memory between frames.
class FrameBuilder {
public:
    // `withGeometry` false skips the vertex stream (the null renderer): batches, counts and the overlay only.
    void Build(Engine& engine, bool withGeometry, RenderFrameData& out);

    // White discs with alpha falling off to the rim: soft for particles, with a solid core for blob shadows.
    static std::shared_ptr<const Texture2D> SoftDisc();
    static std::shared_ptr<const Texture2D> ShadowDisc();

private:
    struct Item {
        const Renderer* renderer;
        const Material* material;
        const MaterialPropertyBlock* block;
        int submesh;
        float distance;  // camera to the bounds' centre
        float size;      // the bounds' diagonal
        BatchLook look;
    };
    // Opaque items of one look in one queue.
    struct Group {
        int queue;
        float largest;
        size_t first;  // index of its first item, to break ties the same way every frame
        std::vector<const Item*> items;
    };
    void BuildCamera(const Camera& camera, bool first, RenderWorld* world, RenderFrameData& out);
    void EmitItem(const Item& item, RenderFrameData& out, CameraFrame& frame);
    const std::vector<Vector3>* SkinnedPositions(const Renderer& r, std::vector<Vector3>** normals);
    void AddShadows(const std::vector<const Renderer*>& casters, RenderFrameData& out, CameraFrame& frame);
    void AddParticles(RenderWorld& world, RenderFrameData& out, CameraFrame& frame);
    void AddLabels(RenderWorld& world, RenderFrameData& out, CameraFrame& frame);
    void CloseBatch(CameraFrame& frame, RenderPass pass, const BatchLook& look, uint32_t firstIndex, int objects);
    void AddQuad(RenderFrameData& out, const Vector3 corners[4], const Vector3& normal, const Vector2 uvs[4],
                 const Color& color);

    bool m_withGeometry = true;
    // Index count so far; the index stream's size when building geometry, a tally otherwise.
    uint32_t m_indexCursor = 0;
    std::vector<Item> m_opaque, m_transparent;
    std::vector<Group> m_groups;
    std::vector<int> m_remap;
    // Skinned vertices of this frame, per renderer, so two material slots skin once.
    struct Skinned {
        const Renderer* renderer;
        std::vector<Vector3> positions, normals;
    };
    std::vector<Skinned> m_skinned;
    size_t m_skinnedUsed = 0;
};

// Frustum test for a world box against a view-projection matrix.
bool BoxInFrustum(const Matrix4& viewProjection, const Vector3& center, const Vector3& extents);

}  // namespace engine
