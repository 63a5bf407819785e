// The null renderer keeps the scene's objects and counts what a real renderer would draw, headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QuadBatch.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Renderer.h"
#include "platform/render/WorldLabel.h"
#include "platform/scene/GameObject.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Color;
using engine::Vector3;

// Vertices a gathered mesh brings into a stream: those its triangles use.
size_t UsedVertices(const engine::Mesh& mesh) { return std::set<uint32_t>(mesh.indices.begin(), mesh.indices.end()).size(); }

class NullRendererTest : public testkit::EngineFixture {
protected:
    void SetUp() override {
        engine.SetScreenSize(540, 960);
        renderer = engine::InstallRenderer(engine, std::make_shared<engine::NullRenderer>());
        engine::GameObject* go = engine::GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform().SetPosition({0.0f, 2.0f, -10.0f});
        go->transform().LookAt({0.0f, 0.0f, 0.0f});
        camera = go->AddComponent<engine::Camera>();
    }

    engine::MeshRenderer* Add(engine::MeshPtr mesh, std::vector<engine::MaterialPtr> materials, Vector3 at) {
        engine::GameObject* go = engine::GameObject::Create("Shape");
        go->transform().SetPosition(at);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->mesh = std::move(mesh);
        r->SetSharedMaterials(std::move(materials));
        return r;
    }

    static engine::MaterialPtr Mat(engine::ShaderKind kind, Color c = Color::White()) {
        auto m = std::make_shared<engine::Material>("m", kind);
        m->SetColor(c);
        return m;
    }

    engine::IRenderer* renderer = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(NullRendererTest, CountsBatchesTrianglesAndWhatIsCulled) {
    auto litRed = Mat(engine::ShaderKind::Lit, Color(1, 0, 0));
    auto litBlue = Mat(engine::ShaderKind::Lit, Color(0, 0, 1));
    auto unlit = Mat(engine::ShaderKind::Unlit);
    auto glass = Mat(engine::ShaderKind::Transparent, Color(1, 1, 1, 0.5f));
    auto box = engine::CreateBox();  // 12 triangles

    Add(box, {litRed}, {-2, 0, 0});
    Add(box, {litBlue}, {2, 0, 0});  // same look but the colour: same batch as the red one
    Add(box, {unlit}, {0, 0, 0});    // another batch
    Add(box, {glass}, {0, 1, 0});
    Add(box, {litRed}, {0, 0, -40});  // behind the camera
    auto* off = Add(box, {litRed}, {0, 0, 3});
    off->SetEnabled(false);  // not drawn, not counted as culled either
    Add(box, {nullptr}, {1, 1, 1});  // a slot without a material draws nothing

    // Two submeshes and three slots: the third slot draws the last submesh again.
    auto twoPart = std::make_shared<engine::Mesh>();
    twoPart->Append(*engine::CreateBox());
    twoPart->Append(*engine::CreateSphere(0.5f, 8, 4));  // 2 x 8 x 3 = 48 triangles
    Add(twoPart, {litRed, unlit, glass}, {0, -1, 0});

    Step();
    const engine::RenderStats& s = renderer->stats();
    EXPECT_EQ(s.frames, 1);
    EXPECT_EQ(s.cameras, 1);
    EXPECT_EQ(s.renderersDrawn, 6);
    EXPECT_EQ(s.renderersCulled, 1);
    EXPECT_EQ(s.opaqueBatches, 2);
    // The glass box and the sphere's glass pass are neighbours after sorting and look alike, so they merge.
    EXPECT_EQ(s.transparentBatches, 1);
    EXPECT_EQ(s.drawCalls, 3);
    // red+blue 24, unlit box 12, glass 12, two-part: box 12 (lit) + sphere 48 (unlit) + sphere 48 (glass).
    EXPECT_EQ(s.triangles, 24 + 12 + 12 + 12 + 48 + 48);
}

TEST_F(NullRendererTest, CountsParticlesLabelsShadowsAndOverlay) {
    auto* racer = Add(engine::CreateCapsule(), {Mat(engine::ShaderKind::Lit)}, {0, 1, 0});
    racer->castBlobShadow = true;

    engine::GameObject* fx = engine::GameObject::Create("Sparks");
    auto* ps = fx->AddComponent<engine::ParticleSystem>();
    ps->rateOverTime = 0.0f;
    ps->bursts = {{0.0f, 12}};
    ps->startSpeedMin = ps->startSpeedMax = 0.0f;
    ps->blend = engine::ParticleBlend::Additive;

    engine::GameObject* labelObject = engine::GameObject::Create("Label");
    labelObject->transform().SetPosition({0, 3, 0});
    labelObject->AddComponent<engine::WorldLabel>()->text = "X 2";
    engine::GameObject::Create("Empty label")->AddComponent<engine::WorldLabel>();  // no text: nothing drawn

    auto picture = std::make_shared<engine::Texture2D>(4, 4, "picture");
    int overlayCalls = 0;
    engine::RenderWorld::Get().AddOverlay(0, [&](engine::QuadBatch& b) {
        ++overlayCalls;
        b.AddRect(engine::Rect{10, 10, 100, 50}, Color(1, 0, 0));
        b.AddRect(engine::Rect{10, 80, 100, 50}, Color(0, 1, 0));  // plain colours share a call
        b.AddRect(engine::Rect{10, 150, 64, 64}, Color::White(), engine::TextureView::Of(picture));
    });

    Step();
    const engine::RenderStats& s = renderer->stats();
    EXPECT_EQ(overlayCalls, 1);
    EXPECT_EQ(s.shadowBlobs, 1);
    EXPECT_EQ(s.particles, 12);
    EXPECT_EQ(s.labels, 1);
    EXPECT_EQ(s.overlayQuads, 3);
    EXPECT_EQ(s.overlayBatches, 2);
    // Capsule, shadow, additive particles, labels, then the two overlay calls.
    EXPECT_EQ(s.drawCalls, 1 + 1 + 1 + 1 + 2);
}

TEST_F(NullRendererTest, StaticSceneryIsGatheredOnceAndOnlyAMovedPieceAgain) {
    auto lit = Mat(engine::ShaderKind::Lit, Color(1, 0, 0));
    auto box = engine::CreateBox();  // 24 vertices, 36 indices
    engine::MeshRenderer* left = Add(box, {lit}, {-2, 0, 0});
    engine::MeshRenderer* right = Add(box, {lit}, {2, 0, 0});
    engine::MeshRenderer* behind = Add(box, {lit}, {0, 0, -30});  // culled, kept all the same
    Add(box, {lit}, {0, 0, 0});                                     // moves every frame: gathered
    for (engine::MeshRenderer* r : {left, right, behind}) r->isStatic = true;

    engine::FrameBuilder builder;
    engine::RenderFrameData frame;
    builder.Build(engine, true, frame);
    ASSERT_NE(frame.statics, nullptr);
    const engine::StaticStream& s = *frame.statics;
    EXPECT_EQ(s.vertexCount, 3u * 24u);
    EXPECT_EQ(s.indexCount, 3u * 36u);
    ASSERT_EQ(s.writes.size(), 1u) << "the first frame lays every piece out in one write";
    EXPECT_EQ(s.writes[0].vertexCount, 3u * 24u);
    EXPECT_EQ(s.vertices.size(), 3u * 24u);
    EXPECT_EQ(s.indices.size(), 3u * 36u);
    EXPECT_EQ(frame.vertices.size(), 24u) << "only the moving box is in the frame's own stream";
    ASSERT_EQ(frame.cameras[0].batches.size(), 2u);
    const engine::SceneBatch& still = frame.cameras[0].batches[0].fromStatic ? frame.cameras[0].batches[0] : frame.cameras[0].batches[1];
    EXPECT_TRUE(still.fromStatic);
    EXPECT_EQ(still.objects, 2);
    EXPECT_EQ(still.indexCount, 72u);
    uint32_t spanned = 0;
    for (uint32_t i = 0; i < still.spanCount; ++i) spanned += frame.staticSpans[still.firstSpan + i].count;
    EXPECT_EQ(spanned, 72u);

    const uint64_t generation = s.generation;
    builder.Build(engine, true, frame);
    EXPECT_TRUE(s.writes.empty()) << "nothing moved, nothing to upload";
    EXPECT_TRUE(s.vertices.empty()) << "the scenery is not kept once handed over";
    EXPECT_TRUE(s.indices.empty());

    right->transform().SetPosition({2, 1, 0});
    builder.Build(engine, true, frame);
    EXPECT_EQ(s.generation, generation);
    EXPECT_EQ(s.vertexCount, 3u * 24u) << "gathered again in place";
    ASSERT_EQ(s.writes.size(), 1u);
    ASSERT_EQ(s.writes[0].vertexCount, 24u);
    ASSERT_EQ(s.vertices.size(), 24u);
    EXPECT_LT(s.writes[0].firstVertex, 3u * 24u);
    float lowest = 1e9f;
    for (const engine::SceneVertex& v : s.vertices) lowest = std::min(lowest, v.position.y);
    EXPECT_NEAR(lowest, 0.5f, 1e-4f) << "the moved box's piece, lifted by one";

    // The null renderer counts static batches the same way, without keeping any geometry.
    engine::RenderFrameData counted;
    builder.Build(engine, false, counted);
    EXPECT_EQ(counted.statics, nullptr);
    ASSERT_EQ(counted.cameras[0].batches.size(), 2u);
    EXPECT_EQ(counted.cameras[0].triangles, frame.cameras[0].triangles);

    // Gone scenery is dropped once the stale pieces outweigh the live ones.
    for (engine::MeshRenderer* r : {left, right, behind}) engine::Destroy(&r->gameObject());
    Step(2);
    auto plane = engine::CreatePlane(1.0f, 1.0f);
    Add(plane, {lit}, {0, 0, 3})->isStatic = true;
    for (int i = 0; i < 3; ++i) builder.Build(engine, true, frame);
    EXPECT_GT(s.generation, generation) << "laid out afresh";
    EXPECT_EQ(s.vertexCount, plane->positions.size());
}

// A big static piece reaching out of the view draws only the runs of its triangles that may show: every
// triangle with a corner in view is still drawn, and the null renderer counts the same.
TEST_F(NullRendererTest, ABigStaticPieceDrawsOnlyItsRunsInView) {
    auto ground = engine::CreatePlane(200.0f, 200.0f, 40, 40);  // 3,200 triangles, most behind or beside the camera
    engine::MeshRenderer* r = Add(ground, {Mat(engine::ShaderKind::Lit)}, {0, 0, 0});
    r->isStatic = true;
    const Vector3 eyes[] = {{0, 2, -10}, {60, 5, 40}, {0, 30, 0}};
    for (const Vector3& eye : eyes) {
        camera->transform().SetPosition(eye);
        camera->transform().LookAt(eye + Vector3(0.3f, -0.4f, 1.0f));
        engine::FrameBuilder builder;
        engine::RenderFrameData frame, counted;
        builder.Build(engine, true, frame);
        ASSERT_EQ(frame.cameras[0].batches.size(), 1u);
        const engine::SceneBatch& b = frame.cameras[0].batches[0];
        EXPECT_LT(b.indexCount, ground->indices.size()) << "eye " << eye.x << "," << eye.y << "," << eye.z;
        std::vector<bool> drawn(ground->indices.size(), false);
        for (uint32_t i = 0; i < b.spanCount; ++i) {
            const engine::IndexSpan& span = frame.staticSpans[b.firstSpan + i];
            for (uint32_t k = span.first; k < span.first + span.count; ++k) drawn[k] = true;  // the piece starts the stream
        }
        const engine::Matrix4 vp = camera->viewProjectionMatrix();
        for (size_t t = 0; t < ground->indices.size(); t += 3) {
            bool inView = false;
            for (size_t k = t; k < t + 3; ++k) {
                const engine::Vector4 c = vp * engine::Vector4(ground->positions[ground->indices[k]], 1.0f);
                inView |= c.w > 0.0f && std::fabs(c.x) <= c.w && std::fabs(c.y) <= c.w && std::fabs(c.z) <= c.w;
            }
            if (inView) {
                ASSERT_TRUE(drawn[t]) << "triangle " << t / 3 << " shows but is left out";
            }
        }
        builder.Build(engine, false, counted);
        EXPECT_EQ(counted.cameras[0].triangles, frame.cameras[0].triangles);
    }
}

// A renderer with a coarse mesh draws it only beyond its distance; the static stream holds both levels, so
// crossing the distance uploads nothing, and the null renderer counts what the gathered frame draws.
TEST_F(NullRendererTest, AFarRendererDrawsItsCoarseMeshAndTheStreamKeepsBothLevels) {
    auto lit = Mat(engine::ShaderKind::Lit);
    auto fine = engine::CreateSphere(0.5f, 16, 8);
    auto coarse = engine::CreateSphere(0.5f, 6, 3);
    const int fineTriangles = static_cast<int>(fine->indices.size() / 3);
    const int coarseTriangles = static_cast<int>(coarse->indices.size() / 3);
    ASSERT_GT(fineTriangles, coarseTriangles);
    engine::MeshRenderer* still = Add(fine, {lit}, {0, 0, 0});
    still->isStatic = true;
    engine::MeshRenderer* moving = Add(fine, {lit}, {1, 0, 0});
    for (engine::MeshRenderer* r : {still, moving}) {
        r->lodMesh = coarse;
        r->lodDistance = 20.0f;  // the camera starts about 10 m away
    }

    engine::FrameBuilder builder;
    engine::RenderFrameData frame, counted;
    struct Case {
        const char* where;
        Vector3 camera;
        int triangles;  // of each renderer
    };
    for (const Case& c : {Case{"near", {0, 2, -10}, fineTriangles}, Case{"far", {0, 2, -40}, coarseTriangles},
                          Case{"near again", {0, 2, -10}, fineTriangles}}) {
        camera->transform().SetPosition(c.camera);
        camera->transform().LookAt({0, 0, 0});
        builder.Build(engine, true, frame);
        EXPECT_EQ(frame.cameras[0].triangles, 2 * c.triangles) << c.where;
        EXPECT_EQ(frame.vertices.size(), UsedVertices(c.triangles == fineTriangles ? *fine : *coarse)) << c.where;
        ASSERT_NE(frame.statics, nullptr);
        EXPECT_EQ(frame.statics->indexCount, fine->indices.size() + coarse->indices.size()) << c.where;
        if (std::string(c.where) != "near") {
            EXPECT_TRUE(frame.statics->writes.empty()) << c.where << ": nothing to upload";
        }
        builder.Build(engine, false, counted);
        EXPECT_EQ(counted.cameras[0].triangles, frame.cameras[0].triangles) << c.where;
    }

    // The benchmarks' reference draws the full detail at any distance.
    engine::FrameBuilder full;
    full.SetLodEnabled(false);
    camera->transform().SetPosition({0, 2, -40});
    full.Build(engine, true, frame);
    EXPECT_EQ(frame.cameras[0].triangles, 2 * fineTriangles);
}

// Early depth rejection only pays when what hides is drawn before what it hides: standing scenery near to far,
// then the flat layers from the top down, and flat layers of one height in the order they were laid out (at
// exactly equal depth the later one shows, as before).
TEST_F(NullRendererTest, StaticSceneryDrawsNearToFarThenTheFlatLayersFromTheTopDown) {
    auto lit = Mat(engine::ShaderKind::Lit);
    auto box = engine::CreateBox();                    // 36 indices
    auto field = engine::CreatePlane(100.0f, 100.0f);  // 6 indices
    auto marking = engine::CreatePlane(1.0f, 1.0f);    // 6 indices
    // Laid out in this order, at stream offsets 0, 36, 42, 48, 84 and 90.
    engine::MeshRenderer* farBox = Add(box, {lit}, {0, 0, 10});
    engine::MeshRenderer* ground = Add(field, {lit}, {0, -0.05f, 0});
    engine::MeshRenderer* leftMark = Add(marking, {lit}, {2, 0, 0});
    engine::MeshRenderer* nearBox = Add(box, {lit}, {0, 0, -5});
    engine::MeshRenderer* rightMark = Add(marking, {lit}, {-2, 0, 0});
    engine::MeshRenderer* midBox = Add(box, {lit}, {3, 0, 0});
    for (engine::MeshRenderer* r : {farBox, ground, leftMark, nearBox, rightMark, midBox}) r->isStatic = true;

    engine::FrameBuilder builder;
    engine::RenderFrameData frame;
    // The spans of the frame's one batch, in drawing order: (first index, index count).
    auto spans = [&] {
        builder.Build(engine, true, frame);
        std::vector<std::pair<uint32_t, uint32_t>> out;
        if (frame.cameras.size() != 1 || frame.cameras[0].batches.size() != 1) return out;
        const engine::SceneBatch& b = frame.cameras[0].batches[0];
        for (uint32_t i = 0; i < b.spanCount; ++i)
            out.emplace_back(frame.staticSpans[b.firstSpan + i].first, frame.staticSpans[b.firstSpan + i].count);
        return out;
    };
    using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(spans(), (Spans{{48, 36}, {90, 36}, {0, 36}, {42, 6}, {84, 6}, {36, 6}}))
        << "near, middle and far box, the two markings in laid-out order, the field";

    // Seen from the other end the boxes swap; the flat layers keep their order.
    camera->transform().SetPosition({0.0f, 2.0f, 20.0f});
    camera->transform().LookAt({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(spans(), (Spans{{0, 36}, {90, 36}, {48, 36}, {42, 6}, {84, 6}, {36, 6}}));
}

TEST_F(NullRendererTest, WithoutACameraOnlyTheOverlayIsCounted) {
    camera->gameObject().SetActive(false);
    Add(engine::CreateBox(), {Mat(engine::ShaderKind::Lit)}, {0, 0, 0});
    engine::RenderWorld::Get().AddOverlay(0, [](engine::QuadBatch& b) { b.AddRect(engine::Rect{0, 0, 10, 10}, Color(1, 1, 1)); });
    Step();
    EXPECT_EQ(renderer->stats().cameras, 0);
    EXPECT_EQ(renderer->stats().triangles, 0);
    EXPECT_EQ(renderer->stats().drawCalls, 1);
}

TEST_F(NullRendererTest, OverlaysRunInOrderAndCanBeRemoved) {
    std::vector<int> calls;
    auto& world = engine::RenderWorld::Get();
    world.AddOverlay(5, [&](engine::QuadBatch&) { calls.push_back(5); });
    int id = world.AddOverlay(-1, [&](engine::QuadBatch&) { calls.push_back(-1); });
    world.AddOverlay(5, [&](engine::QuadBatch&) { calls.push_back(6); });  // same order: after the first 5
    Step();
    EXPECT_EQ(calls, (std::vector<int>{-1, 5, 6}));
    world.RemoveOverlay(id);
    calls.clear();
    Step();
    EXPECT_EQ(calls, (std::vector<int>{5, 6}));
}

TEST_F(NullRendererTest, InstallingAnotherRendererReplacesTheFirst) {
    auto second = std::make_shared<engine::NullRenderer>();
    Step(2);
    EXPECT_EQ(renderer->stats().frames, 2);
    engine::InstallRenderer(engine, second);
    EXPECT_EQ(engine::CurrentRenderer(), second.get());
    Step(3);
    EXPECT_EQ(second->stats().frames, 3);
}

TEST_F(NullRendererTest, AHeadlessRendererGathersTheSceneEveryNthFrameAndTheLettersEveryFrame) {
    auto sparse = std::make_shared<engine::NullRenderer>(3);
    engine::InstallRenderer(engine, sparse);
    std::set<long long> overlayFrames;  // a set: a frame that grew the atlas draws its overlay twice
    engine::RenderWorld::Get().AddOverlay(0, [&](engine::QuadBatch& b) {
        overlayFrames.insert(engine.time().frameCount);
        b.AddRect(engine::Rect{0, 0, 10, 10}, Color(1, 1, 1));
    });
    Step();
    Add(engine::CreateBox(), {Mat(engine::ShaderKind::Lit)}, {0, 0, 0});
    engine::GameObject* labelObject = engine::GameObject::Create("Label");
    labelObject->transform().SetPosition({0, 3, 0});
    auto* label = labelObject->AddComponent<engine::WorldLabel>();
    label->text = "Q";
    label->pixelSize = 77;  // a size nothing else draws, so its letter is new to the shared atlas
    const int glyphsBefore = engine::GlyphAtlas::Shared().glyphCount();
    Step();
    // A letters-only frame: the label's letter went into the atlas, the box was not gathered.
    EXPECT_EQ(engine::GlyphAtlas::Shared().glyphCount(), glyphsBefore + 1);
    Step();
    EXPECT_EQ(overlayFrames.size(), 3u);
    EXPECT_EQ(sparse->stats().frames, 3);
    EXPECT_EQ(sparse->stats().renderersDrawn, 0);
    EXPECT_EQ(sparse->stats().labels, 0);
    Step();  // the fourth frame is whole again
    EXPECT_EQ(sparse->stats().frames, 4);
    EXPECT_EQ(sparse->stats().renderersDrawn, 1);
    EXPECT_EQ(sparse->stats().labels, 1);
    EXPECT_EQ(sparse->lastFrame().overlay.quadCount(), 1);
}

TEST_F(NullRendererTest, DestroyedRenderersLeaveTheFrame) {
    auto* r = Add(engine::CreateBox(), {Mat(engine::ShaderKind::Lit)}, {0, 0, 0});
    Step();
    EXPECT_EQ(renderer->stats().renderersDrawn, 1);
    engine::Destroy(&r->gameObject());
    Step();  // destroyed at the end of this frame
    Step();
    EXPECT_EQ(renderer->stats().renderersDrawn, 0);
    EXPECT_TRUE(engine::RenderWorld::Get().renderers().empty());
}

}  // namespace

namespace {

// What the OpenGL renderer uploads: the frame's world-space vertex stream.
class GatheredFrame : public NullRendererTest {};

TEST_F(GatheredFrame, CarriesSkinnedPositionsAndPerRendererValues) {
    engine::GameObject* rig = engine::GameObject::Create("Rig");
    engine::GameObject* bone = engine::GameObject::Create("Bone", &rig->transform());
    auto* smr = engine::GameObject::Create("Skin", &rig->transform())->AddComponent<engine::SkinnedMeshRenderer>();
    auto mesh = engine::CreateBox();
    mesh->boneWeights.assign(mesh->vertexCount(), engine::BoneWeight{{0, 0, 0, 0}, {1, 0, 0, 0}});
    smr->sharedMesh = mesh;
    smr->SetBones({&bone->transform()});
    smr->RecalculateBindPoses();
    auto shared = Mat(engine::ShaderKind::Lit, Color(0.5f, 0.5f, 0.5f));
    shared->SetFloat(engine::MaterialProperty::AnimLen, 2.0f);
    smr->SetSharedMaterial(shared);
    engine::MaterialPropertyBlock block;
    block.SetColor(engine::MaterialProperty::Color, Color(1, 0, 0));
    block.SetFloat(engine::MaterialProperty::AnimStart, 0.75f);
    smr->SetPropertyBlock(block);
    bone->transform().SetLocalPosition({0, 3, 0});  // the bone lifts the whole box

    engine::FrameBuilder builder;
    engine::RenderFrameData frame;
    builder.Build(engine, true, frame);
    ASSERT_EQ(frame.cameras.size(), 1u);
    ASSERT_EQ(frame.cameras[0].batches.size(), 1u);
    const engine::SceneBatch& b = frame.cameras[0].batches[0];
    EXPECT_EQ(b.indexCount, 36u);
    EXPECT_FLOAT_EQ(b.look.animLength, 2.0f);
    ASSERT_EQ(frame.vertices.size(), 24u);
    for (const engine::SceneVertex& v : frame.vertices) {
        ASSERT_NEAR(std::fabs(v.position.y - 3.0f), 0.5f, 1e-4f);
        ASSERT_EQ(v.color, Color(1, 0, 0));
        ASSERT_FLOAT_EQ(v.animPhase, 0.75f);
    }
    // The null renderer's tally of the same frame agrees, without building any vertices.
    engine::RenderFrameData counted;
    builder.Build(engine, false, counted);
    EXPECT_TRUE(counted.vertices.empty());
    EXPECT_EQ(counted.cameras[0].triangles, frame.cameras[0].triangles);
}


// A far skinned renderer deforms its coarse mesh by the same bones.
TEST_F(GatheredFrame, AFarSkinnedRendererSkinsItsCoarseMesh) {
    engine::GameObject* rig = engine::GameObject::Create("Rig");
    engine::GameObject* bone = engine::GameObject::Create("Bone", &rig->transform());
    auto* smr = engine::GameObject::Create("Skin", &rig->transform())->AddComponent<engine::SkinnedMeshRenderer>();
    auto bound = [](engine::MeshPtr mesh) {
        mesh->boneWeights.assign(mesh->vertexCount(), engine::BoneWeight{{0, 0, 0, 0}, {1, 0, 0, 0}});
        return mesh;
    };
    smr->sharedMesh = bound(engine::CreateSphere(0.5f, 16, 8));
    smr->lodMesh = bound(engine::CreateSphere(0.5f, 6, 3));
    smr->lodDistance = 20.0f;
    smr->SetBones({&bone->transform()});
    smr->RecalculateBindPoses();
    smr->lodMesh->bindPoses = smr->sharedMesh->bindPoses;
    smr->SetSharedMaterial(Mat(engine::ShaderKind::Lit));
    bone->transform().SetLocalPosition({0, 3, 0});
    camera->transform().SetPosition({0, 2, -40});
    camera->transform().LookAt({0, 0, 0});

    engine::FrameBuilder builder;
    engine::RenderFrameData frame;
    builder.Build(engine, true, frame);
    ASSERT_EQ(frame.vertices.size(), UsedVertices(*smr->lodMesh));
    for (const engine::SceneVertex& v : frame.vertices) ASSERT_NEAR(glm::length(v.position - Vector3(0, 3, 0)), 0.5f, 1e-4f);
}

}  // namespace
