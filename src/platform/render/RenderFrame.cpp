/*
 * Turns the scene into one frame of draw data: a list of batches for each camera over shared
 * vertex and index lists, plus the 2D overlay. Build runs the cameras through BuildCamera, which
 * culls renderers, sorts the rest into opaque groups and transparent runs, then adds shadows,
 * particles and labels. Geometry made anew for the frame moves m_indexCursor forward, and
 * CloseBatch turns the stretch since a remembered start into a batch. Static opaque geometry
 * instead stays in a stream that lives on between frames, receives only changes and is drawn by
 * spans. BeginStaticFrame has to come before the cameras and EndStaticFrame after them, since
 * pieces not met in between are forgotten.
 */
#include "platform/render/RenderFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/WorldLabel.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Font.h"

namespace engine {

namespace {

// Blob shadows sit this far above the ground so they do not fight it for depth.
constexpr float kShadowLift = 0.02f;
// The static writes' memory kept between frames: a moved obstacle's worth; a whole layout's is freed.
constexpr size_t kKeptWriteBytes = 64u * 1024u;

// Static pieces of more than twice this many triangles are culled run by run of this many.
constexpr uint32_t kCullRunTriangles = 256;

// A piece whose bounds are at most this share as tall as they are wide lies on the ground.
constexpr float kFlatHeightShare = 0.05f;

// Everything that makes two looks draw differently.
auto LookFields(const BatchLook& l) {
    // Two looks merge into one batch when these tuples are equal, so a field that affects drawing
    // but is left out here would let different looks merge. Textures compare by key, not by
    // version. Tint and animation phase are absent on purpose: Gather writes them into the
    // vertices, so objects that differ only in those still share a batch.
    return std::make_tuple(static_cast<int>(l.shader), l.doubleSided, l.texture.key(), l.gradient, l.fromColor.r,
                           l.fromColor.g, l.fromColor.b, l.fromColor.a, l.toColor.r, l.toColor.g, l.toColor.b,
                           l.toColor.a, l.animLength, l.animHeight, l.emission);
}

BatchLook Resolve(const Material& m, const MaterialPropertyBlock* block) {
    BatchLook look;
    look.shader = m.shader;
    look.doubleSided = m.doubleSided;
    if (m.mainTexture) look.texture = TextureView::Of(m.mainTexture);
    const PropertySet& own = m.properties();
    // A gradient needs both ends, but each may come from the material or from the block; with one
    // end alone the look stays plain.
    bool hasFrom = own.HasColor(MaterialProperty::FromColor) || (block && block->HasColor(MaterialProperty::FromColor));
    bool hasTo = own.HasColor(MaterialProperty::ToColor) || (block && block->HasColor(MaterialProperty::ToColor));
    if (hasFrom && hasTo) {
        look.gradient = true;
        look.fromColor = EffectiveColor(m, block, MaterialProperty::FromColor);
        look.toColor = EffectiveColor(m, block, MaterialProperty::ToColor);
    }
    look.animLength = std::max(0.0f, EffectiveFloat(m, block, MaterialProperty::AnimLen, 0.0f));
    // Without an animation length the height is forced to 0, so that a leftover height does not
    // keep two still looks from merging.
    look.animHeight = look.animLength > 0.0f ? EffectiveFloat(m, block, MaterialProperty::AnimHeight, 0.1f) : 0.0f;
    look.emission = Mathf::Clamp01(EffectiveFloat(m, block, MaterialProperty::Emission, 0.0f));
    return look;
}

Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

bool BatchLook::SameAs(const BatchLook& o) const { return LookFields(*this) == LookFields(o); }

// Takes a box by centre c and half size e. The test errs towards keeping: false means the box lies
// wholly outside one plane, while a box outside near a corner of the frustum may still return true
// and merely cost some drawing.
bool BoxInFrustum(const Matrix4& m, const Vector3& c, const Vector3& e) {
    // The six clip planes straight from the matrix rows (left, right, bottom, top, near, far).
    auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A point is in view when -w <= x <= w in clip space, and likewise for y and z. Each of those
    // inequalities is the last row plus or minus another row, being at least zero.
    const Vector4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (const Vector4& p : planes) {
        Vector3 n(p);
        // The planes are not normalised. Distance and reach are scaled alike by the length of n,
        // so the sign of their sum still holds.
        float distance = glm::dot(n, c) + p.w;
        float reach = glm::dot(glm::abs(n), e);
        if (distance + reach < 0.0f) return false;
    }
    return true;
}

namespace {
// A white disc whose alpha is `profile(r)` at distance r (0 centre, 1 rim).
template <class Profile>
std::shared_ptr<const Texture2D> MakeDisc(const char* name, Profile profile) {
    const int size = 64;
    auto t = std::make_shared<Texture2D>(size, size, name);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Samples at pixel centres, from -0.984 for pixel 0 to 0.984 for pixel 63, so the disc
            // is symmetric. The corners lie beyond r = 1, where both profiles used here give 0.
            float dx = (static_cast<float>(x) + 0.5f) / size * 2.0f - 1.0f;
            float dy = (static_cast<float>(y) + 0.5f) / size * 2.0f - 1.0f;
            float a = Mathf::Clamp01(profile(std::sqrt(dx * dx + dy * dy)));
            t->SetPixel(x, y, 255, 255, 255, static_cast<uint8_t>(std::lround(a * 255.0f)));
        }
    }
    t->MarkChanged();
    return t;
}

// Gives 0 up to edge0, 1 from edge1 on and 0.5 halfway, with no slope at either end. The edges
// must differ, as their distance is the divisor.
float SmoothStep(float edge0, float edge1, float x) {
    float k = Mathf::Clamp01((x - edge0) / (edge1 - edge0));
    return k * k * (3.0f - 2.0f * k);
}
}  // namespace

// Made on the first call and kept from then on, so every caller gets the same texture.
std::shared_ptr<const Texture2D> FrameBuilder::SoftDisc() {
    // Dense in the middle and fading all the way out: puffs of dust.
    static std::shared_ptr<const Texture2D> disc = MakeDisc("SoftDisc", [](float r) { return 1.0f - SmoothStep(0.0f, 1.0f, r); });
    return disc;
}

// Alpha is full up to r = 0.55, 0.5 at r = 0.775 and 0 at the rim. Like SoftDisc it is made once
// and shared.
std::shared_ptr<const Texture2D> FrameBuilder::ShadowDisc() {
    // A solid core with a soft rim, so a blob reads as a shadow and not as a smudge.
    static std::shared_ptr<const Texture2D> disc = MakeDisc("ShadowDisc", [](float r) { return 1.0f - SmoothStep(0.55f, 1.0f, r); });
    return disc;
}

// Without geometry the same culling and grouping run, but only counts are produced: no vertices,
// indices or static spans.
void FrameBuilder::Build(Engine& engine, bool withGeometry, RenderFrameData& out) {
    m_withGeometry = withGeometry;
    out.width = engine.screenWidth();
    out.height = engine.screenHeight();
    out.time = static_cast<float>(engine.time().time);
    out.settings = RenderSettings::Get();
    // Reset first, so that a frame built without the stream does not keep a pointer from an
    // earlier frame.
    out.statics = nullptr;
    const bool statics = withGeometry && m_staticEnabled;
    if (statics) BeginStaticFrame();
    // No pieces means a first layout or one that BeginStaticFrame has just emptied, hence this
    // order. In both cases the whole scenery is about to be gathered.
    if (statics && m_pieces.empty()) ReserveStatic(RenderWorld::Find());

    GlyphAtlas& atlas = GlyphAtlas::Shared();
    atlas.BeginFrame();

    RenderWorld* world = RenderWorld::Find();
    std::vector<Camera*> cameras = Camera::allCameras();
    // The atlas doubles at most a few times in a run; a frame that made it grow is built again, so every
    // letter's texture coordinates are made for the final size.
    for (int attempt = 0;; ++attempt) {
        const int atlasSize = atlas.size();
        out.vertices.clear();
        out.indices.clear();
        out.cameras.clear();
        out.staticSpans.clear();
        // Each attempt starts from nothing, the skinning cache included. The static stream is not
        // reset: a second attempt finds its pieces up to date and so adds no second write.
        m_indexCursor = 0;
        m_skinnedUsed = 0;
        for (size_t i = 0; i < cameras.size(); ++i) BuildCamera(*cameras[i], i == 0, world, out);
        out.overlay.Begin(out.width, out.height);
        out.overlay.SetAtlas(&atlas);
        if (world) world->DrawOverlays(out.overlay);
        // An unchanged size means the letter coordinates were divided by the size still in force.
        // The ninth pass is accepted whatever happened, which bounds the loop.
        if (atlas.size() == atlasSize || attempt >= 8) break;
    }
    if (statics) {
        EndStaticFrame();
        // Points into this builder. The writes it lists stay only until the next BeginStaticFrame,
        // so they have to be consumed before the next Build with geometry.
        out.statics = &m_static;
    }

    // Letters added while building: every batch that uses the atlas draws its final state.
    const TextureView finalAtlas = atlas.texture();
    for (CameraFrame& f : out.cameras)
        for (SceneBatch& b : f.batches)
            if (b.look.texture.key() == finalAtlas.key()) b.look.texture = finalAtlas;
    out.overlay.RefreshTexture(finalAtlas);
}

void FrameBuilder::BuildCamera(const Camera& camera, bool first, RenderWorld* world, RenderFrameData& out) {
    out.cameras.emplace_back();
    CameraFrame& frame = out.cameras.back();
    CameraView& view = frame.camera;
    view.view = camera.worldToCameraMatrix();
    view.projection = camera.projectionMatrix();
    // Matrices act on column vectors, so the view is applied first and the projection second.
    view.viewProjection = view.projection * view.view;
    const Transform& t = camera.transform();
    view.position = t.position();
    Quaternion q = t.rotation();
    view.right = q * Vector3(1, 0, 0);
    view.up = q * Vector3(0, 1, 0);
    view.forward = q * Vector3(0, 0, 1);
    view.viewport = camera.pixelRect();
    view.background = camera.backgroundColor;
    // Only the first camera is flagged to clear colour, so later cameras draw over its picture.
    view.clearColor = first;
    // Without a world the camera still yields a frame with its view and background, just no
    // batches.
    if (!world) return;
    if (m_lettersOnly) {
        AddLabels(*world, out, frame);
        return;
    }

    m_opaque.clear();
    m_transparent.clear();
    std::vector<const Renderer*> casters;
    for (const Renderer* r : world->renderers()) {
        if (!r->isActiveAndEnabled() || r->IsDestroyRequested()) continue;
        const Mesh* full = r->sourceMesh();
        if (!full || full->indices.empty() || r->materialCount() == 0) continue;
        const int slots = r->materialCount();
        // Static pieces are kept whether or not this view sees them, and at both levels of detail, so the
        // scenery is gathered once and a change of level costs no gathering.
        const bool fromStatic = InStaticStream(*r);
        // Two entries per slot, the fine level first: with 3 slots, level 1 slot 2 is entry 5.
        // Null means the slot has no piece in the stream.
        m_slotPieces.assign(static_cast<size_t>(2 * slots), nullptr);
        if (fromStatic && m_withGeometry) {
            // Fine pieces are keyed 0, 1, 2 and coarse ones -1, -2, -3, so the two levels of one
            // renderer cannot collide.
            ForStaticSlots(*r, [&](const Mesh& mesh, int level, int slot, int sub) {
                MaterialPtr m = r->GetSharedMaterial(slot);
                // Transparent slots stay out of the stream because they are sorted far to near for
                // each view.
                if (m && !IsTransparent(m->shader) && mesh.GetSubMesh(sub).indexCount > 0)
                    m_slotPieces[static_cast<size_t>(level * slots + slot)] =
                        EnsureStatic(*r, mesh, level == 0 ? slot : -1 - slot, *m, sub);
            });
        }
        Bounds b = r->bounds();
        if (!BoxInFrustum(view.viewProjection, b.center, b.extents())) {
            ++frame.renderersCulled;
            continue;
        }
        ++frame.renderersDrawn;
        // Casters are taken after the cull, so a blob shadow disappears together with its object's
        // bounds.
        if (r->castBlobShadow) casters.push_back(r);
        const float distance = glm::length(b.center - view.position);
        const Mesh* mesh = m_lodEnabled ? r->MeshAt(distance) : full;
        const int level = mesh == full ? 0 : 1;
        const int submeshes = mesh->subMeshCount();
        const Vector3 extents = b.extents();
        // Distance from the camera to the box itself, not to its centre. Each axis counts only the
        // gap outside the box: 10 from the centre with a half size of 4 leaves 6, and a camera
        // inside gets 0.
        const float nearest = glm::length(glm::max(glm::abs(view.position - b.center) - extents, Vector3(0.0f)));
        // With a half width of 100, a half height of up to 5 still counts as flat.
        const bool flat = extents.y <= kFlatHeightShare * std::max(extents.x, extents.z);
        for (int slot = 0; slot < slots; ++slot) {
            MaterialPtr m = r->GetSharedMaterial(slot);
            if (!m) continue;
            // Slots beyond the last submesh draw that submesh again: 3 materials on 2 submeshes
            // use 0, 1 and 1.
            const int sub = std::min(slot, submeshes - 1);
            if (mesh->GetSubMesh(sub).indexCount == 0) continue;
            // The item borrows renderer, mesh, material and block as plain pointers, so none of
            // them may go away before this camera is finished.
            Item item{r, mesh, m.get(), r->propertyBlock(), sub, distance, glm::length(b.size), Resolve(*m, r->propertyBlock())};
            item.fromStatic = fromStatic && !IsTransparent(m->shader);
            item.piece = m_slotPieces[static_cast<size_t>(level * slots + slot)];
            item.nearest = nearest;
            item.flat = flat;
            item.top = b.max().y;
            (IsTransparent(m->shader) ? m_transparent : m_opaque).push_back(item);
        }
    }

    // Opaque: one batch per look and queue. Looks go from small objects to large, and each batch from near to
    // far, so that what covers the ground is drawn before it and hidden pixels fail the depth test early.
    m_groups.clear();
    // Groups hold pointers into m_opaque, which therefore must not grow or be reordered from here
    // until the groups have been emitted.
    for (size_t i = 0; i < m_opaque.size(); ++i) {
        const Item& item = m_opaque[i];
        const int queue = item.material->renderQueue;
        Group* group = nullptr;
        // Static and other items never share a group, even with the same look, since one is drawn
        // by spans of the stream and the other from this frame's index list.
        for (Group& g : m_groups)
            if (g.queue == queue && g.fromStatic == item.fromStatic && g.items.front()->look.SameAs(item.look)) group = &g;
        if (!group) {
            m_groups.push_back({queue, item.fromStatic, 0.0f, i, {}});
            group = &m_groups.back();
        }
        group->largest = std::max(group->largest, item.size);
        group->items.push_back(&item);
    }
    // The queue decides first, then the largest object in the group. The place of the group's
    // first item settles ties, which keeps the order steady between frames.
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const Group& a, const Group& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.largest != b.largest) return a.largest < b.largest;
        return a.first < b.first;
    });
    for (Group& g : m_groups) {
        if (g.fromStatic) {
            EmitStaticGroup(g, out, frame);
            continue;
        }
        std::stable_sort(g.items.begin(), g.items.end(), [](const Item* a, const Item* b) { return a->distance < b->distance; });
        const uint32_t first = m_indexCursor;
        for (const Item* item : g.items) EmitItem(*item, out, frame);
        CloseBatch(frame, RenderPass::Opaque, g.items.front()->look, first, static_cast<int>(g.items.size()));
    }

    // Shadows come after the opaque batches they darken and before anything transparent.
    AddShadows(casters, out, frame);

    // Transparent: by queue, then far to near, merging neighbours that look the same.
    std::stable_sort(m_transparent.begin(), m_transparent.end(), [](const Item& a, const Item& b) {
        if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
        return a.distance > b.distance;
    });
    // Only neighbours merge, so looks A, B, A make three batches. Joining the two A items would
    // draw one of them out of its far-to-near place.
    for (size_t i = 0; i < m_transparent.size();) {
        const uint32_t first = m_indexCursor;
        size_t j = i;
        while (j < m_transparent.size() && m_transparent[j].look.SameAs(m_transparent[i].look))
            EmitItem(m_transparent[j++], out, frame);
        CloseBatch(frame, RenderPass::Transparent, m_transparent[i].look, first, static_cast<int>(j - i));
        i = j;
    }

    AddParticles(*world, out, frame);
    AddLabels(*world, out, frame);
}

// Closes the stretch from firstIndex to the cursor. An empty stretch adds nothing, so callers need
// not check whether their items produced triangles. Whatever was emitted in between must belong to
// this one look.
void FrameBuilder::CloseBatch(CameraFrame& frame, RenderPass pass, const BatchLook& look, uint32_t firstIndex,
                              int objects) {
    if (m_indexCursor <= firstIndex) return;
    SceneBatch b;
    b.pass = pass;
    b.look = look;
    b.firstIndex = firstIndex;
    b.indexCount = m_indexCursor - firstIndex;
    b.objects = objects;
    frame.triangles += static_cast<int>(b.indexCount / 3);
    frame.batches.push_back(b);
}

// Skins a renderer's mesh once per build attempt and hands the result to its other submeshes and
// to later cameras. Use the returned pointers before the next call, which may grow the list.
const std::vector<Vector3>* FrameBuilder::SkinnedPositions(const Renderer& r, const Mesh& mesh,
                                                           std::vector<Vector3>** normals) {
    for (size_t i = 0; i < m_skinnedUsed; ++i) {
        if (m_skinned[i].renderer == &r && m_skinned[i].mesh == &mesh) {
            *normals = &m_skinned[i].normals;
            return &m_skinned[i].positions;
        }
    }
    if (m_skinnedUsed == m_skinned.size()) m_skinned.emplace_back();
    // Entries past m_skinnedUsed are left from earlier builds; taking them over reuses their
    // buffers.
    Skinned& s = m_skinned[m_skinnedUsed++];
    s.renderer = &r;
    s.mesh = &mesh;
    // The cast is unchecked: callers must already know that r is a SkinnedMeshRenderer, as Gather
    // does.
    static_cast<const SkinnedMeshRenderer&>(r).SkinWorld(s.positions, &s.normals, &mesh);
    *normals = &s.normals;
    return &s.positions;
}

void FrameBuilder::EmitItem(const Item& item, RenderFrameData& out, CameraFrame&) {
    const Mesh& mesh = *item.mesh;
    if (!m_withGeometry) {
        // Counting alone still moves the cursor, so CloseBatch yields batches and triangle totals
        // without any geometry.
        m_indexCursor += mesh.GetSubMesh(item.submesh).indexCount;
        return;
    }
    // Tint and phase are looked up per object and stored in its vertices, which is why they do not
    // split a batch.
    const Color tint = EffectiveColor(*item.material, item.block, MaterialProperty::Color);
    const float phase = EffectiveFloat(*item.material, item.block, MaterialProperty::AnimStart, 0.0f);
    Gather(*item.renderer, mesh, item.submesh, tint, phase, out.vertices, out.indices);
    m_indexCursor = static_cast<uint32_t>(out.indices.size());
}

// Appends one submesh in world space. The indices count from the start of the vertex list passed
// in: the frame's shared list for ordinary items, an empty scratch list for static pieces, which
// EnsureStatic then shifts to their place in the stream.
void FrameBuilder::Gather(const Renderer& r, const Mesh& mesh, int submesh, const Color& tint, float phase,
                          std::vector<SceneVertex>& vertices, std::vector<uint32_t>& indices) {
    const SubMesh sm = mesh.GetSubMesh(submesh);
    const auto* skinnedRenderer = dynamic_cast<const SkinnedMeshRenderer*>(&r);
    const std::vector<Vector3>* worldPositions = nullptr;
    std::vector<Vector3>* worldNormals = nullptr;
    if (skinnedRenderer && mesh.isSkinned()) worldPositions = SkinnedPositions(r, mesh, &worldNormals);
    const Matrix4& m = r.transform().localToWorldMatrix();
    // Normals need the inverse transpose to stay perpendicular under uneven scale: with x doubled,
    // a normal's x part is halved rather than doubled. The length is put right by Normalized.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));

    // An attribute counts only with exactly one entry per position. Otherwise the vertex gets an
    // upward normal, a zero uv or the bare tint.
    const bool hasNormals = mesh.normals.size() == mesh.positions.size();
    const bool hasUvs = mesh.uvs.size() == mesh.positions.size();
    const bool hasColors = mesh.colors.size() == mesh.positions.size();

    // Maps mesh vertices to output vertices, -1 meaning not copied yet. Only vertices the submesh
    // uses are copied, each once: indices 7, 9, 7 into an empty list give two vertices and indices
    // 0, 1, 0.
    m_remap.assign(mesh.positions.size(), -1);
    const size_t end = std::min(mesh.indices.size(), static_cast<size_t>(sm.indexStart) + sm.indexCount);
    for (size_t k = sm.indexStart; k < end; ++k) {
        const uint32_t v = mesh.indices[k];
        if (v >= mesh.positions.size()) {
            // An index out of range still takes up its place. ForVisibleRuns cuts a piece by index
            // offset, so the output must match the submesh one for one.
            indices.push_back(0);
            continue;
        }
        int& mapped = m_remap[v];
        if (mapped < 0) {
            SceneVertex sv;
            if (worldPositions) {
                sv.position = (*worldPositions)[v];
                sv.normal = worldNormals->size() == worldPositions->size() ? (*worldNormals)[v] : Vector3(0, 1, 0);
            } else {
                sv.position = Vector3(m * Vector4(mesh.positions[v], 1.0f));
                sv.normal = hasNormals ? Normalized(normalMatrix * mesh.normals[v]) : Vector3(0, 1, 0);
            }
            sv.uv = hasUvs ? mesh.uvs[v] : Vector2(0.0f);
            sv.color = hasColors ? Mul(mesh.colors[v], tint) : tint;
            sv.animPhase = phase;
            mapped = static_cast<int>(vertices.size());
            vertices.push_back(sv);
        }
        indices.push_back(static_cast<uint32_t>(mapped));
    }
}

void FrameBuilder::ReleaseStaticWrites() {
    StaticStream& s = m_static;
    s.writes.clear();
    // Swapping with an empty vector gives the memory back, whereas clear() keeps the capacity. The
    // vertex capacity decides for both lists.
    if (s.vertices.capacity() * sizeof(SceneVertex) > kKeptWriteBytes) {
        std::vector<SceneVertex>().swap(s.vertices);
        std::vector<uint32_t>().swap(s.indices);
    }
    s.vertices.clear();
    s.indices.clear();
}

// Skinned renderers are left out even when marked static, because their vertices follow a pose and
// not just the transform.
bool FrameBuilder::InStaticStream(const Renderer& r) const {
    return r.isStatic && m_staticEnabled && !dynamic_cast<const SkinnedMeshRenderer*>(&r);
}

// Calls visit(mesh, level, slot, submesh) for the source mesh as level 0 and, if there is a
// different one, the mesh used at infinite distance as level 1. BuildCamera counts any mesh other
// than the source as level 1, so this relies on there being just two levels. The source mesh must
// not be null.
template <class Visit>
void FrameBuilder::ForStaticSlots(const Renderer& r, Visit visit) const {
    const Mesh* full = r.sourceMesh();
    const Mesh* coarse = m_lodEnabled ? r.MeshAt(std::numeric_limits<float>::infinity()) : full;
    for (int level = 0; level < (coarse != full ? 2 : 1); ++level) {
        const Mesh& mesh = level == 0 ? *full : *coarse;
        for (int slot = 0; slot < r.materialCount(); ++slot) visit(mesh, level, slot, std::min(slot, mesh.subMeshCount() - 1));
    }
}

void FrameBuilder::ReserveStatic(const RenderWorld* world) {
    if (!world) return;
    // At most a vertex per index of each slot's submesh, and no more than the mesh has, at both levels.
    size_t vertices = 0, indices = 0;
    for (const Renderer* r : world->renderers()) {
        if (!InStaticStream(*r) || !r->isActiveAndEnabled() || r->IsDestroyRequested()) continue;
        if (!r->sourceMesh() || r->sourceMesh()->indices.empty()) continue;
        // Transparent slots are counted too although they are not stored, so this is an upper
        // estimate that spares the lists from growing during a full layout.
        ForStaticSlots(*r, [&](const Mesh& mesh, int, int, int sub) {
            const size_t count = mesh.GetSubMesh(sub).indexCount;
            indices += count;
            vertices += std::min(count, mesh.positions.size());
        });
    }
    m_static.vertices.reserve(vertices);
    m_static.indices.reserve(indices);
}

// Starts a new round: pieces met from now on are marked with this frame number, and EndStaticFrame
// drops those that were not.
void FrameBuilder::BeginStaticFrame() {
    ++m_staticFrame;
    // Last frame's writes are in the backend's buffers by now.
    ReleaseStaticWrites();
    StaticStream& s = m_static;
    // Lays everything out again: with the pieces forgotten and the counts at zero, EnsureStatic
    // places each one anew from the start. The generation goes up because old positions in the
    // stream no longer mean the same thing.
    if (m_relayStatic) {
        m_relayStatic = false;
        m_pieces.clear();
        s.vertexCount = s.indexCount = 0;
        ++s.generation;
    }
}

void FrameBuilder::EndStaticFrame() {
    // Pieces of renderers that are gone or switched off stay in the stream, unused, until they outweigh
    // the live ones; then everything is laid out afresh in one upload.
    size_t live = 0;
    // Visibility plays no part here: BuildCamera marks static pieces before it culls, so looking
    // away does not drop them.
    for (auto it = m_pieces.begin(); it != m_pieces.end();) {
        if (it->second.seen != m_staticFrame) {
            it = m_pieces.erase(it);
        } else {
            live += it->second.indexCount;
            ++it;
        }
    }
    // With 30000 live indices, a stream of 70000 asks for a new layout and one of 60000 does not.
    // It waits for the next BeginStaticFrame because this frame's spans still refer to the present
    // layout.
    m_relayStatic = m_static.indexCount > 2 * live;
}

// Returns the piece for one renderer, level and slot, gathering it again only if something that
// goes into its vertices or indices has changed.
const StaticPiece* FrameBuilder::EnsureStatic(const Renderer& r, const Mesh& mesh, int key, const Material& m,
                                              int submesh) {
    const MaterialPropertyBlock* block = r.propertyBlock();
    const Matrix4& matrix = r.transform().localToWorldMatrix();
    const Color tint = EffectiveColor(m, block, MaterialProperty::Color);
    const float phase = EffectiveFloat(m, block, MaterialProperty::AnimStart, 0.0f);
    // Items keep this address while more pieces are added, so the container must not move its
    // elements on insertion.
    StaticPiece& p = m_pieces[StaticKey{&r, key}];
    p.seen = m_staticFrame;
    // Compares what the gathered data depends on. The mesh needs its version besides its address,
    // since it can be edited in place. Other look values, such as emission, are not in the
    // vertices and are resolved for each frame anyway.
    if (p.mesh == &mesh && p.meshVersion == mesh.version() && p.material == &m && p.submesh == submesh &&
        p.matrix == matrix && p.tint == tint && p.phase == phase)
        return &p;

    // New, moved or changed: gathered again, in place when it keeps its size (an obstacle knocked over).
    m_pieceVertices.clear();
    m_pieceIndices.clear();
    Gather(r, mesh, submesh, tint, phase, m_pieceVertices, m_pieceIndices);
    const uint32_t vertexCount = static_cast<uint32_t>(m_pieceVertices.size());
    const uint32_t indexCount = static_cast<uint32_t>(m_pieceIndices.size());
    StaticStream& s = m_static;
    // A piece that is new or has changed size goes to the end of the stream, and its former
    // stretch lies unused until the next layout. With equal counts it keeps its place and is
    // overwritten there.
    if (p.mesh == nullptr || p.vertexCount != vertexCount || p.indexCount != indexCount) {
        p.firstVertex = s.vertexCount;
        p.firstIndex = s.indexCount;
        s.vertexCount += vertexCount;
        s.indexCount += indexCount;
    }
    // These lists hold just this frame's writes, back to back in the order of s.writes, not the
    // whole stream.
    s.vertices.insert(s.vertices.end(), m_pieceVertices.begin(), m_pieceVertices.end());
    // Gathered indices start at 0 within the piece: with firstVertex 500, index 2 becomes 502.
    for (uint32_t i : m_pieceIndices) s.indices.push_back(i + p.firstVertex);
    // Pieces laid out one after another (a new layout) make one write.
    StaticWrite* last = s.writes.empty() ? nullptr : &s.writes.back();
    // Both the vertex and the index range must continue where the last write ended. The data is
    // already adjacent in the lists, so longer counts are enough.
    if (last && last->firstVertex + last->vertexCount == p.firstVertex && last->firstIndex + last->indexCount == p.firstIndex) {
        last->vertexCount += vertexCount;
        last->indexCount += indexCount;
    } else {
        s.writes.push_back({p.firstVertex, vertexCount, p.firstIndex, indexCount});
    }
    // Recorded after gathering, so that the next comparison is made against what the stream really
    // holds.
    p.mesh = &mesh;
    p.meshVersion = mesh.version();
    p.material = &m;
    p.submesh = submesh;
    p.matrix = matrix;
    p.tint = tint;
    p.phase = phase;
    p.vertexCount = vertexCount;
    p.indexCount = indexCount;
    return &p;
}

// Calls visit(offset, count) for the stretches of an item's indices that may be in view, counted
// from the start of its piece. A stretch is a whole number of runs, except that the last one ends
// with the piece.
template <class Visit>
void FrameBuilder::ForVisibleRuns(const Item& item, const CameraView& view, Visit visit) {
    const SubMesh sm = item.mesh->GetSubMesh(item.submesh);
    // As gathered: a submesh running past the index list stops at its end.
    const uint32_t count = static_cast<uint32_t>(
        std::min(static_cast<size_t>(sm.indexCount), item.mesh->indices.size() - std::min(item.mesh->indices.size(), static_cast<size_t>(sm.indexStart))));
    const uint32_t run = kCullRunTriangles * 3;
    // One run is 768 indices. Up to two runs, 512 triangles, are passed whole, as the renderer's
    // own bounds have already been tested.
    if (count <= 2 * run) {
        visit(0u, count);
        return;
    }
    // A big piece (a cell of merged scenery, the ground along the track) reaches far out of the view: its
    // runs of triangles outside it are left out. A piece's indices follow its submesh's one for one.
    const std::vector<Bounds>& runs = item.mesh->RunBounds(item.submesh, kCullRunTriangles);
    const Matrix4& m = item.renderer->transform().localToWorldMatrix();
    for (size_t j = 0; j < runs.size(); ++j) {
        // Run bounds are kept in mesh space, so they are brought to world space before the test.
        const Bounds world = TransformBounds(runs[j], m);
        if (!BoxInFrustum(view.viewProjection, world.center, world.extents())) continue;
        const uint32_t offset = static_cast<uint32_t>(j) * run;
        // The last run may be short: 2000 indices split into 768, 768 and 464.
        visit(offset, std::min(run, count - offset));
    }
}

// Makes one batch for a group of static items, drawn through spans of the stream instead of a
// range in the frame's index list.
void FrameBuilder::EmitStaticGroup(const Group& g, RenderFrameData& out, CameraFrame& frame) {
    SceneBatch b;
    b.pass = RenderPass::Opaque;
    b.look = g.items.front()->look;
    b.fromStatic = true;
    b.objects = static_cast<int>(g.items.size());
    b.firstSpan = static_cast<uint32_t>(out.staticSpans.size());
    if (!m_withGeometry) {
        // Pieces are null in this mode, so only the visible indices are counted, and their order
        // does not matter.
        for (const Item* item : g.items)
            ForVisibleRuns(*item, frame.camera, [&](uint32_t, uint32_t count) { b.indexCount += count; });
    } else {
        // What stands on the ground goes first, near to far, so the pixels of whatever it hides fail the depth
        // test before they are shaded; then what lies flat, from the highest layer down (markings, the track's
        // ground, the field under it), so each layer hides the pixels of those beneath. Opaque pixels take the
        // nearest depth whatever the order; only exact ties go to the later piece, so ties keep stream order.
        // Pieces laid out one after the other in the stream still draw as one span.
        m_spanOrder.assign(g.items.begin(), g.items.end());
        std::sort(m_spanOrder.begin(), m_spanOrder.end(), [](const Item* a, const Item* c) {
            // If just one of the two is flat, a goes first exactly when c is the flat one.
            if (a->flat != c->flat) return c->flat;
            if (a->flat && a->top != c->top) return a->top > c->top;
            if (!a->flat && a->nearest != c->nearest) return a->nearest < c->nearest;
            // Stream order settles ties, which puts adjacent pieces next to each other so that
            // their spans can join.
            return a->piece->firstIndex < c->piece->firstIndex;
        });
        for (const Item* item : m_spanOrder) {
            const StaticPiece& p = *item->piece;
            if (p.indexCount == 0) continue;
            ForVisibleRuns(*item, frame.camera, [&](uint32_t offset, uint32_t count) {
                const uint32_t first = p.firstIndex + offset;
                b.indexCount += count;
                // A span grows when the next run starts right where it ends: 0 to 768 followed by
                // 768 to 1536 becomes one. The size check keeps a batch from extending the last
                // span of the batch before it.
                if (out.staticSpans.size() > b.firstSpan && out.staticSpans.back().first + out.staticSpans.back().count == first)
                    out.staticSpans.back().count += count;
                else
                    out.staticSpans.push_back({first, count});
            });
        }
        b.spanCount = static_cast<uint32_t>(out.staticSpans.size()) - b.firstSpan;
    }
    // If no run was in view, neither spans nor indices were added, and the batch is dropped.
    if (b.indexCount == 0) return;
    frame.triangles += static_cast<int>(b.indexCount / 3);
    frame.batches.push_back(b);
}

// Corners go lower left, upper left, upper right, lower right, with uvs in the same order; the two
// triangles share the diagonal from 0 to 2.
void FrameBuilder::AddQuad(RenderFrameData& out, const Vector3 corners[4], const Vector3& normal, const Vector2 uvs[4],
                           const Color& color) {
    if (m_withGeometry) {
        const uint32_t base = static_cast<uint32_t>(out.vertices.size());
        for (int i = 0; i < 4; ++i) {
            SceneVertex v;
            v.position = corners[i];
            v.normal = normal;
            v.uv = uvs[i];
            v.color = color;
            out.vertices.push_back(v);
        }
        out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // Moves by 6 in both modes, which keeps the cursor equal to the index list's size when
    // geometry is written.
    m_indexCursor += 6;
}

// Lays one horizontal quad under each caster and closes them as a single batch, since they share
// one look and differ only in alpha.
void FrameBuilder::AddShadows(const std::vector<const Renderer*>& casters, RenderFrameData& out, CameraFrame& frame) {
    if (casters.empty()) return;
    BatchLook look;
    look.shader = ShaderKind::TransparentUnlit;
    look.doubleSided = true;
    look.texture = TextureView::Of(ShadowDisc());
    const uint32_t first = m_indexCursor;
    const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const Renderer* r : casters) {
        Bounds b = r->bounds();
        // By default a little wider than the footprint, so the blob shows around the object and not only under it.
        float radius = r->blobShadowRadius > 0.0f ? r->blobShadowRadius : std::max(b.extents().x, b.extents().z) * 1.3f;
        Vector3 c = b.center;
        // Without a ground height function the blob lies at the bottom of the object's bounds, so
        // it rises with an object that leaves the ground.
        c.y = (out.settings.groundHeight ? out.settings.groundHeight(c) : b.min().y) + kShadowLift;
        const Vector3 corners[4] = {c + Vector3(-radius, 0, -radius), c + Vector3(-radius, 0, radius),
                                    c + Vector3(radius, 0, radius), c + Vector3(radius, 0, -radius)};
        AddQuad(out, corners, Vector3(0, 1, 0), uvs, Color(0, 0, 0, Mathf::Clamp01(r->blobShadowOpacity)));
        ++frame.shadows;
    }
    CloseBatch(frame, RenderPass::Shadow, look, first, frame.shadows);
}

// Draws particles as squares facing the camera. They are split by blend mode across all systems,
// so each camera gets at most two particle batches.
void FrameBuilder::AddParticles(RenderWorld& world, RenderFrameData& out, CameraFrame& frame) {
    struct Sprite {
        float distance;
        Vector3 position;
        float size;
        Color color;
    };
    std::vector<Sprite> blended, added;
    const CameraView& view = frame.camera;
    for (const ParticleSystem* ps : world.particleSystems()) {
        if (!ps->isActiveAndEnabled()) continue;
        std::vector<Sprite>& into = ps->blend == ParticleBlend::Additive ? added : blended;
        for (const Particle& p : ps->particles()) {
            float size = ps->SizeOf(p);
            Color c = ps->ColorOf(p);
            // Faded or shrunken particles are dropped before their position is worked out.
            if (size <= 0.0f || c.a <= 0.0f) continue;
            Vector3 wp = ps->WorldPosition(p);
            if (!BoxInFrustum(view.viewProjection, wp, Vector3(size * 0.5f))) continue;
            into.push_back({glm::length(wp - view.position), wp, size, c});
        }
    }
    auto farFirst = [](const Sprite& a, const Sprite& b) { return a.distance > b.distance; };
    // Only blended sprites are sorted, across systems and not within each. Additive ones sum to
    // the same result in any order.
    std::stable_sort(blended.begin(), blended.end(), farFirst);
    const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    auto emit = [&](const std::vector<Sprite>& sprites, ShaderKind shader) {
        if (sprites.empty()) return;
        BatchLook look;
        look.shader = shader;
        look.doubleSided = true;
        look.texture = TextureView::Of(SoftDisc());
        const uint32_t first = m_indexCursor;
        for (const Sprite& s : sprites) {
            // Half the size along the camera's own right and up axes turns each sprite to the view
            // whatever its system's rotation.
            const Vector3 r = view.right * (s.size * 0.5f), u = view.up * (s.size * 0.5f);
            const Vector3 corners[4] = {s.position - r - u, s.position - r + u, s.position + r + u, s.position + r - u};
            AddQuad(out, corners, -view.forward, uvs, s.color);
        }
        frame.particles += static_cast<int>(sprites.size());
        CloseBatch(frame, RenderPass::Particles, look, first, static_cast<int>(sprites.size()));
    };
    // Blended sprites go first, so the additive ones add their light on top of them.
    emit(blended, ShaderKind::TransparentUnlit);
    emit(added, ShaderKind::Additive);
}

// Draws world labels far to near as quads from the shared glyph atlas, merged into one batch
// because text colour sits in the vertices.
void FrameBuilder::AddLabels(RenderWorld& world, RenderFrameData& out, CameraFrame& frame) {
    const CameraView& view = frame.camera;
    GlyphAtlas& atlas = GlyphAtlas::Shared();
    struct Visible {
        float distance;
        const WorldLabel* label;
    };
    std::vector<Visible> visible;
    for (const WorldLabel* l : world.labels()) {
        if (!l->isActiveAndEnabled() || l->text.empty() || l->size <= 0.0f) continue;
        Vector3 c = l->transform().position();
        // The label's direction is ignored for culling: a cube as wide as its longer side stands
        // in for it.
        float reach = std::max(l->Width(), l->size) * 0.5f;
        if (!BoxInFrustum(view.viewProjection, c, Vector3(reach))) continue;
        visible.push_back({glm::length(c - view.position), l});
    }
    if (visible.empty()) return;
    std::stable_sort(visible.begin(), visible.end(), [](const Visible& a, const Visible& b) { return a.distance > b.distance; });

    BatchLook look;
    look.shader = ShaderKind::TransparentUnlit;
    look.doubleSided = true;
    // Get may add letters further down, so this view can fall behind; Build replaces it with the
    // final atlas in every batch that has the same key.
    look.texture = atlas.texture();
    const uint32_t first = m_indexCursor;
    const float atlasSize = static_cast<float>(atlas.size());
    for (const Visible& v : visible) {
        const WorldLabel& l = *v.label;
        const int px = std::max(1, l.pixelSize);
        const float line = atlas.LineHeight(l.fontStyle, px);
        if (line <= 0.0f) continue;
        const float width = atlas.MeasureWidth(l.text, l.fontStyle, px);
        const float scale = l.size / line;
        const Vector3 centre = l.transform().position();
        const Vector3 right = l.faceCamera ? view.right : l.transform().right();
        const Vector3 up = l.faceCamera ? view.up : l.transform().up();
        // Pixel coordinates of the line box: x from its left edge, y down from its top edge.
        auto at = [&](float x, float y) { return centre + right * ((x - width * 0.5f) * scale) + up * ((line * 0.5f - y) * scale); };
        float pen = 0.0f;
        for (char32_t cp : DecodeUtf8(l.text)) {
            const Glyph& g = atlas.Get(l.fontStyle, px, cp);
            if (g.visible) {
                const float x0 = pen + static_cast<float>(g.left), x1 = x0 + static_cast<float>(g.width);
                const float y0 = static_cast<float>(g.top), y1 = y0 + static_cast<float>(g.height);
                const Vector3 corners[4] = {at(x0, y1), at(x0, y0), at(x1, y0), at(x1, y1)};
                // The mesh shader reads pictures bottom-up; atlas rows run top-down.
                const float s0 = static_cast<float>(g.x) / atlasSize, s1 = static_cast<float>(g.x + g.width) / atlasSize;
                // A glyph in the atlas' top row has vTop = 1, and vBottom is smaller by its height
                // over the atlas size.
                const float vTop = 1.0f - static_cast<float>(g.y) / atlasSize;
                const float vBottom = 1.0f - static_cast<float>(g.y + g.height) / atlasSize;
                const Vector2 uvs[4] = {{s0, vBottom}, {s0, vTop}, {s1, vTop}, {s1, vBottom}};
                AddQuad(out, corners, -view.forward, uvs, l.color);
            }
            pen += g.advance;
        }
        ++frame.labels;
    }
    CloseBatch(frame, RenderPass::Labels, look, first, frame.labels);
}

}  // namespace engine
