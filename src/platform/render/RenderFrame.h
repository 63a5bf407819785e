// One frame as a backend draws it: for each camera, the visible renderers gathered into batches in drawing
// order (opaque grouped by look and sorted near to far, blob shadows, transparent far to near, particles,
// world labels), all in one world-space vertex stream; then the 2D overlay. Opaque slots of static renderers
// come from a second stream that the backend keeps and the builder only lays out, so a backend uploads the
// scenery once and afterwards only the pieces that changed. The null renderer builds the same
// batches without the vertices, so what it counts is what the OpenGL renderer draws.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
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
class Material;
class Mesh;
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

// A run of indices in the static stream.
struct IndexSpan {
    uint32_t first = 0;
    uint32_t count = 0;
};

struct SceneBatch {
    RenderPass pass = RenderPass::Opaque;
    BatchLook look;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;  // with `fromStatic`, the sum over its spans
    int objects = 0;          // renderers, particles or labels merged into it
    // Drawn from the static stream: spans firstSpan.. of RenderFrameData::staticSpans, not firstIndex.
    bool fromStatic = false;
    uint32_t firstSpan = 0, spanCount = 0;
};

// One piece of the static stream written this frame: its vertices and indices, which follow the previous
// writes' in StaticStream::vertices and ::indices, land at these elements of the whole stream.
struct StaticWrite {
    uint32_t firstVertex = 0, vertexCount = 0;
    uint32_t firstIndex = 0, indexCount = 0;
};

// World-space geometry of static renderers. The whole stream lives only in the backend's buffers: the
// builder hands over what it gathered this frame and lets it go the next, so the scenery is never held
// twice. A backend starts afresh when `generation` moves on (the writes then cover the whole stream);
// otherwise it keeps its copy, grown to `vertexCount` and `indexCount` elements, and lays the writes over it.
struct StaticStream {
    uint32_t vertexCount = 0, indexCount = 0;  // elements in the whole stream
    std::vector<SceneVertex> vertices;         // this frame's writes, back to back
    std::vector<uint32_t> indices;             // likewise, into the whole stream's vertices
    std::vector<StaticWrite> writes;
    uint64_t generation = 0;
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
    // The builder's static stream (null without geometry) and the spans static batches draw.
    const StaticStream* statics = nullptr;
    std::vector<IndexSpan> staticSpans;
};

// One slot of a static renderer and what its gathered geometry was made from.
struct StaticKey {
    const Renderer* renderer;
    int slot;  // the slot of the renderer's own mesh, or -1 - slot of its lodMesh
    bool operator==(const StaticKey& o) const { return renderer == o.renderer && slot == o.slot; }
};
struct StaticKeyHash {
    size_t operator()(const StaticKey& k) const {
        return std::hash<const void*>()(k.renderer) ^ (static_cast<size_t>(k.slot) * 0x9E3779B97F4A7C15ull);
    }
};
struct StaticPiece {
    const Mesh* mesh = nullptr;
    uint64_t meshVersion = 0;
    const Material* material = nullptr;
    int submesh = 0;
    Matrix4 matrix{1.0f};
    Color tint;
    float phase = 0.0f;
    uint32_t firstVertex = 0, vertexCount = 0;
    uint32_t firstIndex = 0, indexCount = 0;
    uint64_t seen = 0;  // the builder's frame that last met it
};

// Gathers a frame. One builder per renderer; it keeps scratch memory and the static stream between frames.
class FrameBuilder {
public:
    // `withGeometry` false skips the vertex stream (the null renderer): batches, counts and the overlay only.
    void Build(Engine& engine, bool withGeometry, RenderFrameData& out);
    // Off: static renderers are gathered every frame like the rest (the benchmarks' one-draw reference).
    void SetStaticEnabled(bool enabled) { m_staticEnabled = enabled; }
    // Off: every renderer draws its own mesh at any distance, never its lodMesh (the benchmarks' reference
    // draws the scene's full detail).
    void SetLodEnabled(bool enabled) { m_lodEnabled = enabled; }
    // On: only the letters (world labels and the overlay), in the order a whole frame meets them, so the
    // glyph atlas fills as it would; no renderers, shadows or particles are gathered.
    void SetLettersOnly(bool lettersOnly) { m_lettersOnly = lettersOnly; }
    // A backend that has copied this frame's static writes lets them go before drawing (a new layout's
    // are the whole scenery); otherwise they go when the next frame starts.
    void ReleaseStaticWrites();

    // White discs with alpha falling off to the rim: soft for particles, with a solid core for blob shadows.
    static std::shared_ptr<const Texture2D> SoftDisc();
    static std::shared_ptr<const Texture2D> ShadowDisc();

private:
    struct Item {
        const Renderer* renderer;
        const Mesh* mesh;  // the renderer's own or its lodMesh, by the camera's distance
        const Material* material;
        const MaterialPropertyBlock* block;
        int submesh;
        float distance;  // camera to the bounds' centre
        float size;      // the bounds' diagonal
        BatchLook look;
        const StaticPiece* piece = nullptr;  // its geometry in the static stream (with geometry only)
        bool fromStatic = false;
        float nearest = 0.0f;  // camera to the nearest point of the bounds
        bool flat = false;     // far wider than tall: it lies on the ground (field, track, markings)
        float top = 0.0f;      // the bounds' highest point
    };
    // Opaque items of one look in one queue.
    struct Group {
        int queue;
        bool fromStatic;
        float largest;
        size_t first;  // index of its first item, to break ties the same way every frame
        std::vector<const Item*> items;
    };
    void BuildCamera(const Camera& camera, bool first, RenderWorld* world, RenderFrameData& out);
    void EmitItem(const Item& item, RenderFrameData& out, CameraFrame& frame);
    // The static stream's piece of one slot of `mesh` (the renderer's own or its lodMesh, told apart by
    // `key`), gathered again when its renderer moved or changed look.
    const StaticPiece* EnsureStatic(const Renderer& r, const Mesh& mesh, int key, const Material& m, int submesh);
    void EmitStaticGroup(const Group& g, RenderFrameData& out, CameraFrame& frame);
    // Calls visit(offset, count) for each range of a static item's indices that may show in the view.
    template <class Visit>
    void ForVisibleRuns(const Item& item, const CameraView& view, Visit visit);
    // Whether a renderer's opaque slots are drawn from the static stream.
    bool InStaticStream(const Renderer& r) const;
    // Calls visit(mesh, level, slot, submesh) for each material slot of a renderer with a mesh, at each of
    // its levels of detail (0: its own mesh, 1: its lodMesh), as the static stream keeps them.
    template <class Visit>
    void ForStaticSlots(const Renderer& r, Visit visit) const;
    // Room in this frame's writes for every static piece of `world`: a stream laid out afresh (a scene's
    // first frame) gathers them all at once, and would otherwise be copied each time it outgrew itself.
    void ReserveStatic(const RenderWorld* world);
    void BeginStaticFrame();
    void EndStaticFrame();
    const std::vector<Vector3>* SkinnedPositions(const Renderer& r, const Mesh& mesh, std::vector<Vector3>** normals);
    void AddShadows(const std::vector<const Renderer*>& casters, RenderFrameData& out, CameraFrame& frame);
    void AddParticles(RenderWorld& world, RenderFrameData& out, CameraFrame& frame);
    void AddLabels(RenderWorld& world, RenderFrameData& out, CameraFrame& frame);
    void CloseBatch(CameraFrame& frame, RenderPass pass, const BatchLook& look, uint32_t firstIndex, int objects);
    // Appends one submesh in world space: vertices shared within it once, indices into `vertices`.
    void Gather(const Renderer& r, const Mesh& mesh, int submesh, const Color& tint, float phase,
                std::vector<SceneVertex>& vertices, std::vector<uint32_t>& indices);
    void AddQuad(RenderFrameData& out, const Vector3 corners[4], const Vector3& normal, const Vector2 uvs[4],
                 const Color& color);

    bool m_withGeometry = true;
    // Index count so far; the index stream's size when building geometry, a tally otherwise.
    uint32_t m_indexCursor = 0;
    std::vector<Item> m_opaque, m_transparent;
    std::vector<Group> m_groups;
    std::vector<int> m_remap;
    // Skinned vertices of this frame, per renderer and mesh, so two material slots skin once.
    struct Skinned {
        const Renderer* renderer;
        const Mesh* mesh;
        std::vector<Vector3> positions, normals;
    };
    std::vector<Skinned> m_skinned;
    size_t m_skinnedUsed = 0;

    bool m_staticEnabled = true;
    bool m_lodEnabled = true;
    bool m_lettersOnly = false;
    StaticStream m_static;
    std::unordered_map<StaticKey, StaticPiece, StaticKeyHash> m_pieces;
    std::vector<const StaticPiece*> m_slotPieces;
    std::vector<SceneVertex> m_pieceVertices;
    std::vector<uint32_t> m_pieceIndices;
    std::vector<const Item*> m_spanOrder;
    uint64_t m_staticFrame = 0;
    bool m_relayStatic = false;  // too much of the stream is stale: lay it out afresh next frame
};

// Frustum test for a world box against a view-projection matrix.
bool BoxInFrustum(const Matrix4& viewProjection, const Vector3& center, const Vector3& extents);

}  // namespace engine
