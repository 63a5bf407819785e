// The racer's rig: its bone hierarchy, the skinned body parts bound to it, the hoof points at the soles,
// the gallop's footfalls at every speed, grounded hooves when standing, and a dress rebound onto it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SkinnedMeshBuilder.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "racer/AvatarAnimation.h"
#include "racer/AvatarMoveBase.h"
#include "racer/AvatarScript.h"
#include "racer/PellCharacterDress.h"
#include "racer/RacerClips.h"
#include "racer/RacerRig.h"
#include "racer/RacerTemplates.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::SkinnedMeshRenderer;
using engine::Transform;
using engine::Vector3;
using RacerRig::Body;

// Helpers for racers made straight from their prefab, with no stage or race around them. The tests
// drive the animation root themselves, so a pose depends only on the speed and flags they set.
class RigTest : public testkit::EngineFixture {
protected:
    AvatarScript* Racer(const std::string& path = RacerTemplates::kPlayerPath) {
        // The prefabs must be registered with this engine before a path can be instantiated. An
        // unknown path fails here and returns null, so callers assert on the result before using
        // it.
        RacerTemplates::RegisterRacerPrefabs(engine.resources());
        GameObject* go = engine.resources().Instantiate(path);
        EXPECT_NE(go, nullptr) << path;
        return go ? go->GetComponent<AvatarScript>() : nullptr;
    }

    static Transform* BodyNode(AvatarScript& a, const char* name) {
        for (const auto& item : a.animationRoot->items)
            if (item->gameObject().name() == name) return &item->transform();
        return nullptr;
    }

    // The search runs down from the horse. Because the jockey hangs under the saddle bone, it can
    // reach the jockey's bones too; that is unambiguous only as long as names are unique within a
    // racer.
    static Transform* Bone(AvatarScript& a, const char* name) {
        Transform* horse = BodyNode(a, "Horse");
        return horse ? FindBelow(*horse, name) : nullptr;
    }

    // Goes depth first and returns the first match. The starting node itself is not tested, so a
    // body node is not returned when its own name is asked for.
    static Transform* FindBelow(Transform& t, std::string_view name) {
        for (int i = 0; i < t.childCount(); ++i) {
            Transform* c = t.GetChild(i);
            if (c->gameObject().name() == name) return c;
            if (Transform* found = FindBelow(*c, name)) return found;
        }
        return nullptr;
    }

    // A hoof point's height over the ground as the racer's own frame sees it.
    static float HoofHeight(AvatarScript& a, int hoof) {
        return a.transform().InverseTransformPoint(a.horseLegTras[static_cast<size_t>(hoof)]->transform().position()).y;
    }

    // A slot with no renderer is returned as null rather than dropped, so that the caller can
    // report the missing part.
    static std::vector<SkinnedMeshRenderer*> Parts(AvatarScript& a) {
        std::vector<SkinnedMeshRenderer*> out;
        for (auto* slot : {&a.smrJockeyBody, &a.smrJockeyCloths, &a.smrJockeyEye, &a.smrJockeyHair, &a.smrJockeyHat, &a.smrJockeyShoes,
                           &a.smrHorseBody, &a.smrHorseEye, &a.smrHorseHair})
            out.push_back(slot->get());
        for (const auto& seat : a.smrHorseSeats) out.push_back(seat.get());
        return out;
    }

    static void Gallop(AvatarScript& a, float speed) {
        // The idle delay holds an animator at a speed of its own, so it is ended before the gallop
        // is set; otherwise the stride would not match the ground speed.
        a.animationRoot->StopIdleDelay();
        a.animationRoot->SetSpeed(speed);
        // The ground a racer of speed step 1 covers at that speed, which the legs keep pace with.
        a.animationRoot->SetGroundSpeed(speed * AvatarMoveBase::kStepTime / engine::Time::fixedDeltaTime());
    }
};

// Names must be unique because bones are looked up by name, in clips as well as when a dress is
// bound. A second node of the same name anywhere in the racer could take the motion meant for the
// bone.
TEST_F(RigTest, EveryTemplateCarriesBothSkeletonsWithUniqueBoneNames) {
    for (const std::string& path : RacerTemplates::Paths()) {
        SCOPED_TRACE(path);
        AvatarScript* a = Racer(path);
        ASSERT_NE(a, nullptr);
        Transform* horse = BodyNode(*a, "Horse");
        Transform* jockey = BodyNode(*a, "Jockey");
        ASSERT_TRUE(horse && jockey);
        // The jockey rides on the horse's back.
        EXPECT_EQ(jockey->parent()->gameObject().name(), RacerRig::kSaddleBone);
        std::map<std::string, int> seen;
        std::vector<Transform*> all;
        // The walk starts at the racer's root, not at a body, so a bone name is also caught when
        // an unrelated node or the other body uses it. It keeps its own stack, and the order of
        // visits does not matter for counting.
        std::vector<Transform*> stack = {&a->transform()};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            ++seen[t->gameObject().name()];
            for (int i = 0; i < t->childCount(); ++i) stack.push_back(t->GetChild(i));
        }
        for (RacerRig::Body body : {Body::Horse, Body::Jockey}) {
            Transform* owner = body == Body::Horse ? horse : jockey;
            for (const RacerRig::BoneDef& def : RacerRig::Bones(body)) {
                SCOPED_TRACE(def.name);
                EXPECT_EQ(seen[def.name], 1) << "bone names are unique within a racer";
                Transform* bone = FindBelow(*owner, def.name);
                ASSERT_NE(bone, nullptr);
                // A bone without a parent in the table hangs directly on its body's node.
                EXPECT_EQ(bone->parent()->gameObject().name(), def.parent ? def.parent : owner->gameObject().name());
                // Built in the rest pose: unrotated, where the shared rest space puts it.
                EXPECT_LT(engine::Angle(bone->rotation(), a->transform().rotation()), 0.01f);
                // Rest positions of both bodies are given in the horse's space, so the jockey's
                // bones are converted with the horse's transform as well. Using the jockey's own
                // would be off by the place of its seat.
                const Vector3 rest = horse->InverseTransformPoint(bone->position());
                EXPECT_LT(glm::length(rest - def.rest), 1e-4f);
            }
        }
    }
}

// This pins the bone names that other code and the ragdolls spell out: 8 trunk bones and 12 leg
// bones for the horse, 5 and 12 for the jockey. Further bones may be added freely, but renaming
// one of these fails here.
TEST_F(RigTest, TheSkeletonsHaveTheLimbsARiderAndAHorseNeed) {
    const char* horse[] = {"Horse_Hips",  "Horse_Spine1", "Horse_Spine2", "Horse_Neck1",
                           "Horse_Neck2", "Horse_Head",   "Horse_Tail1",  "Horse_Tail2"};
    const char* jockey[] = {"Jockey_Pelvis", "Jockey_Spine", "Jockey_Chest", "Jockey_Neck", "Jockey_Head"};
    // BoneIndex answers with a negative number for a name the body does not have, so 0 and above
    // means found.
    for (const char* name : horse) EXPECT_GE(RacerRig::BoneIndex(Body::Horse, name), 0) << name;
    for (const char* name : jockey) EXPECT_GE(RacerRig::BoneIndex(Body::Jockey, name), 0) << name;
    for (const char* leg : {"FL", "FR", "BL", "BR"})
        for (const char* part : {"Upper", "Lower", "Hoof"}) {
            const std::string name = std::string("Horse_") + leg + "_" + part;
            EXPECT_GE(RacerRig::BoneIndex(Body::Horse, name), 0) << name;
        }
    for (const char* side : {"L", "R"})
        for (const char* part : {"UpperArm", "Forearm", "Hand", "Thigh", "Shin", "Foot"}) {
            const std::string name = std::string("Jockey_") + side + "_" + part;
            EXPECT_GE(RacerRig::BoneIndex(Body::Jockey, name), 0) << name;
        }
    // Legs hang in chains: hoof under lower under upper.
    for (int i = 0; i < RacerRig::kLegCount; ++i) {
        const RacerRig::Leg& leg = RacerRig::LegAt(i);
        // The parents are compared as text, not as pointers, because equal names may be stored in
        // different places.
        EXPECT_STREQ(RacerRig::Bones(Body::Horse)[static_cast<size_t>(RacerRig::BoneIndex(Body::Horse, leg.hoof))].parent, leg.lower);
        EXPECT_STREQ(RacerRig::Bones(Body::Horse)[static_cast<size_t>(RacerRig::BoneIndex(Body::Horse, leg.lower))].parent, leg.upper);
    }
}

TEST_F(RigTest, EveryBodyPartIsSkinnedToItsOwnBodysBones) {
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    Transform* horse = BodyNode(*a, "Horse");
    Transform* jockey = BodyNode(*a, "Jockey");
    size_t vertices = 0;
    std::set<const engine::Mesh*> meshes;
    for (SkinnedMeshRenderer* part : Parts(*a)) {
        ASSERT_NE(part, nullptr);
        SCOPED_TRACE(part->gameObject().name());
        const engine::Mesh& mesh = *part->sharedMesh;
        std::string error;
        EXPECT_TRUE(mesh.Validate(&error)) << error;
        ASSERT_TRUE(mesh.isSkinned());
        // Skinning pairs bind pose i with bone i, so the two lists must have the same length.
        ASSERT_EQ(mesh.bindPoses.size(), static_cast<size_t>(part->boneCount()));
        const bool ofJockey = part->transform().IsChildOf(*jockey);
        for (Transform* bone : part->bones()) {
            ASSERT_NE(bone, nullptr) << "every bone is a real node of the rig";
            // The jockey hangs below the horse, so this holds for its bones whichever body is
            // asked about. A horse part therefore needs the second check, that none of its bones
            // belongs to the rider.
            EXPECT_TRUE(bone->IsChildOf(ofJockey ? *jockey : *horse));
            if (!ofJockey) {
                EXPECT_FALSE(bone->IsChildOf(*jockey)) << bone->gameObject().name();
            }
        }
        for (const engine::BoneWeight& w : mesh.boneWeights) {
            float total = 0.0f;
            for (size_t k = 0; k < 4; ++k) {
                total += w.weight[k];
                // Unused influences carry a weight of 0 and their index is ignored, so only the
                // indices that count must be in range.
                if (w.weight[k] > 0.0f) {
                    EXPECT_LT(w.boneIndex[k], part->boneCount());
                }
            }
            // Weights that sum to less or more than 1 would pull a vertex toward the origin or
            // push it away from it as the bones move.
            EXPECT_NEAR(total, 1.0f, 1e-5f);
        }
        // Bound in the pose the rig was built in: skinning at rest leaves the mesh where it was made.
        std::vector<Vector3> skinned;
        // SkinWorld gives positions through the bones, and the line below computes the same
        // positions through the renderer's own transform. In the rest pose the two must agree,
        // which proves that the bind poses belong to this rig.
        part->SkinWorld(skinned, nullptr);
        const engine::Matrix4& toWorld = part->transform().localToWorldMatrix();
        float worst = 0.0f;
        for (size_t v = 0; v < skinned.size(); ++v)
            worst = std::max(worst, glm::length(skinned[v] - Vector3(toWorld * engine::Vector4(mesh.positions[v], 1.0f))));
        EXPECT_LT(worst, 1e-4f);
        // Several parts may share a mesh, and the insert succeeds only the first time, so its
        // vertices are counted once.
        if (meshes.insert(&mesh).second) vertices += mesh.vertexCount();
    }
    // A racer stays cheap to skin every frame.
    EXPECT_LE(vertices, 1500u);
    EXPECT_GT(vertices, 600u) << "more than a handful of boxes";
    // Saddle and cloth share the one saddle material.
    ASSERT_GE(a->smrHorseSeats.size(), 2u);
    // The pieces share a material but must be two different meshes, or one of them would simply be
    // drawn twice.
    EXPECT_NE(a->smrHorseSeats[0]->sharedMesh, a->smrHorseSeats[1]->sharedMesh);
}

// The meshes are compared by identity, not by shape: two racers from different templates must hold
// the very same object. A change to a shared mesh therefore shows on both.
TEST_F(RigTest, MeshesAreMadeOncePerEngineAndShared) {
    AvatarScript* first = Racer(RacerTemplates::kPlayerPath);
    AvatarScript* second = Racer(RacerTemplates::kGirl1Path);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->smrHorseBody->sharedMesh, second->smrHorseBody->sharedMesh);
    EXPECT_EQ(first->smrJockeyCloths->sharedMesh, second->smrJockeyCloths->sharedMesh);
    // Hair comes in lengths: the player's short hair is not the rider's ponytail.
    EXPECT_NE(first->smrJockeyHair->sharedMesh, second->smrJockeyHair->sharedMesh);
}

// The same four nodes serve three uses: the racer's leg list, the animation item's LegSizeTrans
// and the parents of the hoof effects. They must stay in the order of LegAt, because the code
// pairs them by index.
TEST_F(RigTest, HoofPointsSitAtTheSolesUnderTheHoofBones) {
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->horseLegTras.size(), 4u);
    ASSERT_EQ(a->horseLegEffect.size(), 4u);
    const auto& legPoints = a->animationRoot->items[0]->LegSizeTrans;
    ASSERT_EQ(legPoints.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(RacerRig::LegAt(i).code);
        Transform& sole = a->horseLegTras[static_cast<size_t>(i)]->transform();
        EXPECT_EQ(sole.parent()->gameObject().name(), RacerRig::LegAt(i).hoof);
        // Identity matters here. A copy at the same place would pass a comparison of positions and
        // then drift apart from the leg once the horse moves.
        EXPECT_EQ(legPoints[static_cast<size_t>(i)].get(), a->horseLegTras[static_cast<size_t>(i)].get());
        EXPECT_EQ(a->horseLegEffect[static_cast<size_t>(i)]->transform().parent(), &sole);
        EXPECT_NEAR(HoofHeight(*a, i), 0.0f, 1e-4f);
    }
}

// ---- Poses ------------------------------------------------------------------------------------------------

struct GallopCase {
    const char* name;
    float speed;
};

class GallopTest : public RigTest, public ::testing::WithParamInterface<GallopCase> {};

// Hysteresis keeps one touchdown from counting twice: a hoof is down at 0.1 or lower, and up again only
// once clearly lifted.
constexpr float kDown = 0.1f, kUp = 0.25f;

// Heights are sampled while the gallop plays and turned into landing times in strides. The
// landings are then checked for number, spacing, lift between them and phase, at each speed of the
// suite.
TEST_P(GallopTest, EachHoofLandsOncePerStrideInTurn) {
    const GallopCase& c = GetParam();
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    Gallop(*a, c.speed);
    engine::Animator& anim = *a->animationRoot->items[0]->anim;
    // Past the fade into the gallop.
    Simulate(0.3);
    ASSERT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("Run"));
    // Normalised time counts strides: its whole part is the number of finished loops and its
    // fraction the place in the current one. The loop below can thus run for four strides at any
    // playback speed.
    const float start = anim.GetCurrentAnimatorStateInfo(0).normalizedTime;
    const int strides = 4;
    struct Track {
        bool down = false;
        float highest = 0.0f;
        std::vector<float> landings;  // normalised time
        std::vector<float> lifts;     // highest point of each swing
    };
    std::vector<Track> hooves(4);
    // A hoof already on the ground when sampling begins starts as down, so its stance in progress
    // is not counted as a landing.
    for (int i = 0; i < 4; ++i) hooves[static_cast<size_t>(i)].down = HoofHeight(*a, i) <= kDown;
    // Sampled four times a frame: at top speed a hoof is down for little more than a frame.
    for (int samples = 0; anim.GetCurrentAnimatorStateInfo(0).normalizedTime < start + strides; ++samples) {
        // 4800 samples are 1200 frames, far more than four strides need. A gallop that does not
        // advance fails here instead of looping for good.
        ASSERT_LT(samples, 4800) << "the gallop stands still";
        // Only the horse's animator is moved on, by a quarter of a frame; the rest of the engine
        // does not step. Calling Step here would be too coarse to catch the short stances at top
        // speed.
        anim.Advance(static_cast<float>(engine::Engine::kHeadlessFrameTime) / 4.0f);
        const float t = anim.GetCurrentAnimatorStateInfo(0).normalizedTime;
        for (int i = 0; i < 4; ++i) {
            Track& h = hooves[static_cast<size_t>(i)];
            const float y = HoofHeight(*a, i);
            h.highest = std::max(h.highest, y);
            if (!h.down && y <= kDown) {
                h.down = true;
                h.landings.push_back(t);
                h.lifts.push_back(h.highest);
            } else if (h.down && y > kUp) {
                h.down = false;
                // The peak is started afresh at the lift, so the height recorded at the next
                // landing belongs to this swing and not to an earlier, higher one.
                h.highest = y;
            }
        }
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(RacerRig::LegAt(i).code);
        const Track& h = hooves[static_cast<size_t>(i)];
        // Four strides normally hold four landings, but one that falls right at the edge of the
        // window may be missed, so three are accepted too. More than four would mean a hoof
        // touched down twice in a stride.
        ASSERT_GE(h.landings.size(), static_cast<size_t>(strides - 1));
        EXPECT_LE(h.landings.size(), static_cast<size_t>(strides));
        for (size_t k = 1; k < h.landings.size(); ++k)
            EXPECT_NEAR(h.landings[k] - h.landings[k - 1], 1.0f, 0.12f) << "one footfall a stride";
        // The first swing is skipped: sampling may have begun with the hoof in the air and past
        // its highest point, which would record too low a peak.
        for (size_t k = 1; k < h.lifts.size(); ++k) EXPECT_GT(h.lifts[k], kUp + 0.05f) << "clear of the ground in the swing";
        // Each hoof lands at its own moment of the stride.
        for (float landing : h.landings) {
            // Phases lie on a circle, so the shorter way round counts. A landing at 5.98 against a
            // phase of 0.02 differs by 0.96 here, and the next line turns that into 0.04.
            float off = std::fabs(landing - std::floor(landing) - RacerClips::FootfallPhase(i));
            off = std::min(off, 1.0f - off);
            EXPECT_LT(off, 0.1f);
        }
    }
}

// The speeds run from 4 to 28, a sevenfold range. One set of footfall phases has to hold over all
// of it, since the test compares with the same phases at each speed.
INSTANTIATE_TEST_SUITE_P(Speeds, GallopTest,
                         ::testing::Values(GallopCase{"slow", 4.0f}, GallopCase{"canter", 8.0f}, GallopCase{"base", 12.0f},
                                           GallopCase{"fast", 20.0f}, GallopCase{"flat_out", 28.0f}),
                         [](const ::testing::TestParamInfo<GallopCase>& info) { return std::string(info.param.name); });

TEST_F(RigTest, TheRotaryGallopGoesHindLeftHindRightForeRightForeLeft) {
    const int order[] = {2, 3, 1, 0};  // BL, BR, FR, FL in LegAt order
    for (int k = 1; k < 4; ++k) EXPECT_LT(RacerClips::FootfallPhase(order[k - 1]), RacerClips::FootfallPhase(order[k]));
    // Then a moment with every hoof off the ground.
    EXPECT_LT(RacerClips::FootfallPhase(order[3]) + RacerClips::kStanceShare, 1.0f);
}

// Both cases end with the horse standing; braking only reaches it by way of a gallop.
struct StandCase {
    const char* name;
    bool braking;
};

class StandTest : public RigTest, public ::testing::WithParamInterface<StandCase> {};

TEST_P(StandTest, AllFourHoovesStayOnTheGround) {
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    const StandCase& c = GetParam();
    if (c.braking) {
        Gallop(*a, 6.0f);
        a->animationRoot->SetBreaking(true);
        // Two steps are enough for the animator to enter the brake state. The wait after it lets
        // the blend from the gallop pass, during which a hoof may still be in the air.
        Step(2);
        ASSERT_TRUE(a->animationRoot->GetCurrentAnimatorStateInfo(0).IsName("Brake"));
        Simulate(0.3);
    }
    Transform* neck = Bone(*a, RacerRig::kHorseNeck1);
    ASSERT_NE(neck, nullptr);
    const engine::Quaternion before = neck->localRotation();
    float turned = 0.0f;
    // The frames are checked one at a time, and the first lifted hoof stops the test with its leg
    // and frame. Looking only at the end would miss a short hop in the loop.
    for (int frame = 0; frame < 150; ++frame) {
        Step();
        for (int i = 0; i < 4; ++i) ASSERT_LE(HoofHeight(*a, i), kDown) << RacerRig::LegAt(i).code << " at frame " << frame;
        // The largest turn is kept because the clip can bring the neck back to where it began.
        // Without any motion the hooves would stay down trivially and the test would prove
        // nothing.
        turned = std::max(turned, engine::Angle(before, neck->localRotation()));
    }
    EXPECT_GT(turned, 1.0f) << "the neck moves: the clip plays";
}

INSTANTIATE_TEST_SUITE_P(States, StandTest, ::testing::Values(StandCase{"idle", false}, StandCase{"braking", true}),
                         [](const ::testing::TestParamInfo<StandCase>& info) { return std::string(info.param.name); });

// The rider has no motion of the world's own to follow: its node hangs on the saddle bone. The
// test asks for two things at once, that the saddle really moves and that the pelvis keeps its
// distance from it.
TEST_F(RigTest, TheJockeyRidesTheHorsesMotion) {
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    Gallop(*a, 12.0f);
    Simulate(0.5);
    Transform* saddle = Bone(*a, RacerRig::kSaddleBone);
    Transform* pelvis = FindBelow(*BodyNode(*a, "Jockey"), RacerRig::kJockeyPelvis);
    ASSERT_TRUE(saddle && pelvis);
    float lowest = 1e9f, highest = -1e9f, gapMin = 1e9f, gapMax = -1e9f;
    for (int frame = 0; frame < 40; ++frame) {
        Step();
        // The height is taken in the racer's frame, so it shows only the rise and fall the clip
        // gives to the back.
        const float y = a->transform().InverseTransformPoint(saddle->position()).y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
        // The distance itself is not limited, only how much it varies over the frames, so the seat
        // height can be changed without touching this test.
        const float gap = glm::length(pelvis->position() - saddle->position());
        gapMin = std::min(gapMin, gap);
        gapMax = std::max(gapMax, gap);
    }
    EXPECT_GT(highest - lowest, 0.03f) << "the back rises and falls in the stride";
    EXPECT_LT(gapMax - gapMin, 0.05f) << "the rider stays in the saddle";
}

// A track that names a bone of the other body would move nothing, or report a missing bone while
// playing. The table check finds it in the clip itself, and the played states then confirm it on a
// real racer.
TEST_F(RigTest, EveryClipKeysOnlyItsOwnBodysBones) {
    for (RacerRig::Body body : {Body::Horse, Body::Jockey}) {
        for (const std::string& state : RacerClips::States()) {
            SCOPED_TRACE(state);
            engine::AnimationClipPtr clip = RacerClips::ForState(body, state);
            ASSERT_TRUE(clip);
            // An empty text from Problem means the clip has nothing to report; otherwise the text
            // appears in the failure.
            EXPECT_EQ(clip->Problem(), "");
            EXPECT_FALSE(clip->tracks.empty());
            for (const engine::BoneTrack& track : clip->tracks) EXPECT_GE(RacerRig::BoneIndex(body, track.bone), 0) << track.bone;
        }
    }
    // A state without motion has no clip, and asking for it answers null instead of an empty clip.
    EXPECT_EQ(RacerClips::ForState(Body::Horse, "Empty"), nullptr);
    // A racer in every state poses without asking for a bone it does not have.
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    for (const std::string& state : RacerClips::States()) {
        // Horse and jockey are put into the same state, as the two animators share their state
        // names. Three steps let the pose be applied, which is when a missing bone would be
        // logged.
        for (const auto& item : a->animationRoot->items) item->anim->Play(state);
        Step(3);
    }
    // The log is read once, after all states have played, and the text of an offending message
    // names the bone.
    for (const auto& r : log.records) EXPECT_EQ(r.text.find("does not exist"), std::string::npos) << r.text;
}

// ---- Dressing ---------------------------------------------------------------------------------------------

// A dress made apart from the rig, skinned to some of its bones by name in an order of its own.
TEST_F(RigTest, ADressMadeApartIsReboundOntoTheRigInItsOwnBoneOrder) {
    AvatarScript* a = Racer();
    ASSERT_NE(a, nullptr);
    auto* dress = a->gameObject().AddComponent<PellCharacterDress>();
    // Init comes before the binding, so the dress component is set up on this racer when BindBone
    // looks for bones.
    dress->Init();
    // The order is deliberately not the rig's own, and it mixes both bodies. A binding that
    // assumed the rig's order, or searched only one body, would put a piece on the wrong bone.
    const char* names[] = {RacerRig::kJockeyHead, RacerRig::kHorseNeck2, "Jockey_R_Hand"};
    GameObject* figure = GameObject::Create("Scarf", nullptr);
    engine::SkinnedMeshBuilder b("Scarf");
    std::vector<Transform*> loose;
    for (const char* name : names) {
        // A name the horse does not know must be the jockey's, since BoneIndex is negative for the
        // body that lacks it.
        const Body body = RacerRig::BoneIndex(Body::Horse, name) >= 0 ? Body::Horse : Body::Jockey;
        const Vector3 rest = RacerRig::Bones(body)[static_cast<size_t>(RacerRig::BoneIndex(body, name))].rest;
        GameObject* bone = GameObject::Create(name, &figure->transform());
        // The loose bones lie flat under the figure, without the rig's hierarchy. Rest positions
        // are in one shared space, so setting them directly places the copies where the rig has
        // its bones.
        bone->transform().SetLocalPosition(rest);
        loose.push_back(&bone->transform());
        // Each ball of vertices hangs on a single bone, just above it. AddBone is called in the
        // order of names, so the mesh's bone index is also the index into names, which the check
        // at the end relies on.
        b.AddEllipsoid(rest + Vector3(0, 0.05f, 0), Vector3(0.05f),
                       engine::SkinSpan::Bone(b.AddBone(name, glm::translate(engine::Matrix4(1.0f), rest))));
    }
    auto* smr = figure->AddComponent<SkinnedMeshRenderer>();
    smr->sharedMesh = b.Build();
    // The loose bones are handed over in the mesh's order. BindBone must exchange them one for
    // one, for the weights go on referring to bones by position in this list.
    smr->SetBones(loose);
    dress->BindBone(smr);
    ASSERT_EQ(smr->boneCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        Transform* bone = smr->bones()[static_cast<size_t>(i)];
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->gameObject().name(), names[i]);
        EXPECT_TRUE(bone->IsChildOf(a->transform())) << "the rig's own bone, not the loose copy";
    }
    // The renderer itself moves under the racer, so it no longer depends on the figure it was made
    // in.
    EXPECT_EQ(&smr->transform().parent()->gameObject(), &a->gameObject());

    // Galloping, each piece rides on its bone.
    Gallop(*a, 12.0f);
    Simulate(0.7);
    std::vector<Vector3> skinned;
    smr->SkinWorld(skinned, nullptr);
    const engine::Mesh& mesh = *smr->sharedMesh;
    for (size_t v = 0; v < skinned.size(); ++v) {
        // The first influence is enough, as a vertex of this mesh follows one bone only.
        const int bone = mesh.boneWeights[v].boneIndex[0];
        Transform* rigBone = FindBelow(a->transform(), names[bone]);
        ASSERT_NE(rigBone, nullptr);
        // This is skinning worked out by hand: the bind pose takes the vertex into the bone's
        // space and the bone's matrix brings it back to the world. The rig's bone is found by
        // name, independently of the list that BindBone filled.
        const Vector3 expected =
            Vector3(rigBone->localToWorldMatrix() * mesh.bindPoses[static_cast<size_t>(bone)] * engine::Vector4(mesh.positions[v], 1.0f));
        ASSERT_LT(glm::length(skinned[v] - expected), 1e-4f);
    }
    // The head has moved away from where it was bound, and the scarf went with it.
    Transform* head = smr->bones()[0];
    // Had the head stayed at its rest position, the comparison above would also pass for a scarf
    // that does not follow. A shift of more than 5 mm shows that the pose had really changed.
    EXPECT_GT(
        glm::length(a->transform().InverseTransformPoint(head->position()) -
                    RacerRig::Bones(Body::Jockey)[static_cast<size_t>(RacerRig::BoneIndex(Body::Jockey, RacerRig::kJockeyHead))].rest),
        0.005f);
}

}  // namespace
