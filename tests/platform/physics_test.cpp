// Physics: trigger events and their timing, ray casts, collider bounds, rigid bodies, joints and determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::ForceMode;
using engine::GameObject;
using engine::Physics;
using engine::QueryTriggerInteraction;
using engine::Ray;
using engine::RaycastHit;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vector3;
using V = std::vector<std::string>;

// Builds small scenes from colliders, bodies and joints, runs them and compares what the physics
// reports with expected values. Listener components append lines to one vector owned by the
// fixture, so the order of events across objects and steps is checked as a list of strings. Time
// advances in two ways: Step and Simulate run engine frames, while Steps calls the physics world
// directly in slices of kStep. Parameterised suites keep the scene in the test body and the
// varying numbers in a table of cases. The determinism test stands apart: it builds an engine of
// its own, twice, and compares the results.
constexpr float kStep = 0.02f;
constexpr float kGravity = 9.81f;

// Writes "<object> enter <other>" / "<object> exit <other>" for every trigger event it hears.
struct TriggerLog : engine::Component {
    // The log is borrowed, not owned: it points at the fixture's vector, which has to stay alive
    // for as long as events can arrive.
    explicit TriggerLog(V* lines) : log(lines) {}
    void OnTriggerEnter(Collider& other) override { log->push_back(name() + " enter " + other.gameObject().name()); }
    void OnTriggerExit(Collider& other) override { log->push_back(name() + " exit " + other.gameObject().name()); }
    V* log;
};

// Numbers the physics steps in the same log, from its FixedUpdate.
struct StepClock : engine::Component {
    explicit StepClock(V* lines) : log(lines) {}
    // The count goes up before it is written, so the first line is "step 1". Event lines found
    // between "step 36" and "step 37" belong to step 36.
    void FixedUpdate() override { log->push_back("step " + std::to_string(++steps)); }
    V* log;
    int steps = 0;
};

// Moves its object by code every physics step, as the racers are moved along the track.
struct Mover : engine::Component {
    explicit Mover(Vector3 velocity_) : velocity(velocity_) {}
    // Writes the transform directly, so the object needs no Rigidbody. A velocity of 5 gives 5 *
    // 0.02 = 0.1 per physics step, whatever the frame rate.
    void FixedUpdate() override { transform().Translate(velocity * engine::Time::fixedDeltaTime()); }
    Vector3 velocity;
};

enum class Shape { Box, Sphere, Capsule };

// A collider reaching `half` from the centre along x (and at least as far along y and z).
Collider* AddShape(GameObject* go, Shape shape, float half, bool trigger) {
    Collider* c = nullptr;
    switch (shape) {
        case Shape::Box: {
            auto* box = go->AddComponent<BoxCollider>();
            // The box takes full edge lengths, so the reach from the centre is doubled.
            box->SetSize(Vector3(2.0f * half));
            c = box;
            break;
        }
        case Shape::Sphere: {
            auto* sphere = go->AddComponent<SphereCollider>();
            sphere->SetRadius(half);
            c = sphere;
            break;
        }
        case Shape::Capsule: {
            auto* capsule = go->AddComponent<CapsuleCollider>();
            capsule->SetRadius(half);
            // The height includes both round caps. With half = 0.5 the capsule is 2 tall and 1
            // wide: it reaches 1 along y but still only 0.5 along x, which is the reach the
            // crossing test counts on.
            capsule->SetHeight(4.0f * half);
            capsule->SetDirection(1);
            c = capsule;
            break;
        }
    }
    // The switch covers every Shape, so c is set by now. A new shape needs its own case, or this
    // line would go through a null pointer.
    c->SetIsTrigger(trigger);
    return c;
}

class PhysicsTest : public testkit::EngineFixture {
protected:
    // The position is a world position as long as the object has no parent. Tests that later call
    // SetParent with false keep these numbers as the local position instead.
    GameObject* MakeObject(const std::string& name, const Vector3& position) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(position);
        return go;
    }
    GameObject* MakeBox(const std::string& name, const Vector3& position, const Vector3& size, bool trigger = false,
                        int layer = 0) {
        GameObject* go = MakeObject(name, position);
        go->SetLayer(layer);
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return go;
    }
    // All listeners of one test write to the same vector, so the order of its lines is the order
    // of the calls across objects.
    TriggerLog* Listen(GameObject* go) { return go->AddComponent<TriggerLog>(&lines); }
    // Only the trigger lines, without the step numbers.
    V Events() const {
        // Keeps each line that does not start with "step ". An object whose name began with that
        // text would have its events filtered out too.
        V out;
        for (const auto& line : lines)
            if (line.rfind("step ", 0) != 0) out.push_back(line);
        return out;
    }
    engine::PhysicsWorld& world() { return engine::PhysicsWorld::Of(engine); }

    V lines;
};

// ---- trigger events ----

struct CrossingCase {
    const char* name;
    Shape mover;
    bool moverTrigger;
    Shape zone;
    bool zoneTrigger;
    // False only when both sides are solid; one trigger on either side is enough for events.
    bool expectEvents;
};

class TriggerCrossingTest : public PhysicsTest, public ::testing::WithParamInterface<CrossingCase> {};

// A body 1 wide crosses a zone 2 wide at 0.1 per step, starting 5.05 left of it: it first overlaps after
// step 36 (x = -1.45) and is clear of it again after step 66 (x = 1.55).
TEST_P(TriggerCrossingTest, EntersOnceAndLeavesOnceAndBothSidesHearAfterTheStep) {
    const CrossingCase& c = GetParam();
    // The clock writes to the same log as the listeners. That mix of step numbers and events is
    // what lets the checks at the end tie each event to a step.
    GameObject::Create("clock")->AddComponent<StepClock>(&lines);
    GameObject* zone = MakeObject("zone", Vector3(0.0f));
    AddShape(zone, c.zone, 1.0f, c.zoneTrigger);
    Listen(zone);
    // The extra 0.05 puts the touching positions, x = -1.5 and x = 1.5, halfway between two steps:
    // step 35 ends at -1.55 and step 36 at -1.45. Rounding over a hundred small moves then cannot
    // shift an event to a neighbouring step.
    GameObject* mover = MakeObject("mover", Vector3(-5.05f, 0.0f, 0.0f));
    AddShape(mover, c.mover, 0.5f, c.moverTrigger);
    Listen(mover);
    mover->AddComponent<Mover>(Vector3(5.0f, 0.0f, 0.0f));

    Simulate(2.0);  // 100 steps: through and well past the zone

    if (!c.expectEvents) {
        EXPECT_TRUE(Events().empty()) << "two solid colliders make no trigger events";
        return;
    }
    // The zone was created before the mover, and its line comes first in both pairs. The exact
    // list also shows that nothing repeats during the thirty steps spent inside.
    EXPECT_EQ(Events(), (V{"zone enter mover", "mover enter zone", "zone exit mover", "mover exit zone"}));
    // Gives the index of the first line equal to the text, or lines.size() if there is none.
    auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    EXPECT_EQ(at("zone enter mover"), at("step 36") + 1) << "enter follows the FixedUpdate of its step";
    // The mover's line is the second of the pair, so "step 37" must follow it directly: both sides
    // have heard before the next step begins.
    EXPECT_EQ(at("step 37"), at("mover enter zone") + 1);
    EXPECT_EQ(at("zone exit mover"), at("step 66") + 1);
}

// The mover travels along x through the middle of the zone, so only the reach along x matters, and
// steps 36 and 66 hold for round shapes as well as boxes. The table puts the trigger on the zone,
// on the mover, on both and on neither.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerCrossingTest,
    ::testing::Values(CrossingCase{"BoxThroughBoxTrigger", Shape::Box, false, Shape::Box, true, true},
                      CrossingCase{"SphereThroughBoxTrigger", Shape::Sphere, false, Shape::Box, true, true},
                      CrossingCase{"CapsuleThroughSphereTrigger", Shape::Capsule, false, Shape::Sphere, true, true},
                      CrossingCase{"TriggerCapsuleThroughSolidBox", Shape::Capsule, true, Shape::Box, false, true},
                      CrossingCase{"TriggerThroughTrigger", Shape::Box, true, Shape::Capsule, true, true},
                      CrossingCase{"SolidThroughSolid", Shape::Box, false, Shape::Box, false, false}),
    [](const ::testing::TestParamInfo<CrossingCase>& info) { return std::string(info.param.name); });

struct SilencedCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table may not capture anything; all they get
    // to work on is the zone.
    void (*silence)(GameObject* zone);
    V expected;
};

class TriggerSilencedTest : public PhysicsTest, public ::testing::WithParamInterface<SilencedCase> {};

TEST_P(TriggerSilencedTest, OnlyActiveEnabledPartsTakePart) {
    const SilencedCase& c = GetParam();
    GameObject* zone = MakeBox("zone", Vector3(0.0f), Vector3(2.0f), true);
    Listen(zone);
    GameObject* mover = MakeBox("mover", Vector3(-5.05f, 0, 0), Vector3(1.0f));
    Listen(mover);
    mover->AddComponent<Mover>(Vector3(5.0f, 0.0f, 0.0f));
    // Called once the zone has its collider and its listener, since some cases look those up, and
    // before the first step, so no event can slip out earlier.
    c.silence(zone);
    Simulate(2.0);
    EXPECT_EQ(Events(), c.expected);
}

// The first three cases take the zone's collider out of play, so neither side hears anything. A
// disabled listener silences only itself: the collider still works, and the mover logs its own
// enter and exit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerSilencedTest,
    ::testing::Values(
        SilencedCase{"InactiveObject", [](GameObject* zone) { zone->SetActive(false); }, V{}},
        SilencedCase{"InactiveParent",
                     [](GameObject* zone) {
                         // The zone itself stays active here; it drops out only because its parent
                         // is inactive.
                         GameObject* parent = GameObject::Create("parent");
                         zone->transform().SetParent(&parent->transform());
                         parent->SetActive(false);
                     },
                     V{}},
        SilencedCase{"DisabledCollider", [](GameObject* zone) { zone->GetComponent<Collider>()->SetEnabled(false); },
                     V{}},
        SilencedCase{"DisabledListener",
                     [](GameObject* zone) { zone->GetComponent<TriggerLog>()->SetEnabled(false); },
                     V{"mover enter zone", "mover exit zone"}}),
    [](const ::testing::TestParamInfo<SilencedCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, SwitchingAColliderOffInsideAZoneSendsNoExitAndOnAgainEntersAgain) {
    GameObject* zone = MakeBox("zone", Vector3(0.0f), Vector3(2.0f), true);
    Listen(zone);
    GameObject* racer = MakeBox("racer", Vector3(0.0f), Vector3(1.0f));
    Listen(racer);
    // Step counts frames of 1/60 s, not physics steps of 0.02 s. Two frames last about 0.033 s,
    // enough for one physics step.
    Step(2);
    ASSERT_EQ(Events(), (V{"zone enter racer", "racer enter zone"}));
    lines.clear();

    // Switching off forgets the overlap without an exit, and switching on again reports a new
    // enter although nothing moved. A listener that counts enters against exits therefore does not
    // come out even here.
    racer->GetComponent<Collider>()->SetEnabled(false);
    Step(6);
    EXPECT_TRUE(Events().empty()) << "a finished racer's collider is switched off, not moved out";
    racer->GetComponent<Collider>()->SetEnabled(true);
    Step(3);
    EXPECT_EQ(Events(), (V{"zone enter racer", "racer enter zone"}));
    lines.clear();

    // The log was cleared just before, so the list checked at the end covers both the hiding and
    // the return. Only the new pair of enters may be in it, with no exit for either side.
    zone->SetActive(false);
    Step(3);
    zone->SetActive(true);
    Step(3);
    EXPECT_EQ(Events(), (V{"zone enter racer", "racer enter zone"})) << "reactivated zone is entered anew";
}

// Reacts to the first racer it hears about by destroying or hiding another object.
struct Spoiler : engine::Component {
    Spoiler(GameObject* victim_, bool destroy_) : victim(victim_), destroy(destroy_) {}
    void OnTriggerEnter(Collider&) override {
        // Acts once. Without this guard a later enter would reach for a victim that has already
        // been destroyed.
        if (done) return;
        done = true;
        if (destroy) {
            engine::Destroy(victim);
        } else {
            victim->SetActive(false);
        }
    }
    GameObject* victim;
    bool destroy;
    bool done = false;
};

TEST_F(PhysicsTest, EventsOfAnObjectDestroyedOrHiddenEarlierInTheStepAreDropped) {
    // Both rounds run in the same engine, so each has to clear the log and remove its own objects.
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "hidden");
        lines.clear();
        GameObject* zone = MakeBox("zone", Vector3(0.0f), Vector3(2.0f), true);
        Listen(zone);
        GameObject* first = MakeBox("first", Vector3(-5.05f, 0, 0), Vector3(1.0f));
        Listen(first);
        first->AddComponent<Mover>(Vector3(5.0f, 0.0f, 0.0f));
        // At z = 1 the box covers 0.5 to 1.5, which still overlaps the zone's -1 to 1, while it
        // moves level with "first". The two movers are both solid, so they make no trigger events
        // with each other.
        GameObject* second = MakeBox("second", Vector3(-5.05f, 0, 1.0f), Vector3(1.0f));
        Listen(second);
        second->AddComponent<Mover>(Vector3(5.0f, 0.0f, 0.0f));
        // Both reach the zone in the same step; the zone hears "first" first (created earlier).
        zone->AddComponent<Spoiler>(second, destroy);
        Simulate(2.0);
        // When the spoiler acts, the enter between the zone and "second" is due in the same step.
        // It must be dropped for both sides, while "first", whose event is being delivered, still
        // hears its own enter and later its exit.
        EXPECT_EQ(Events(), (V{"zone enter first", "first enter zone", "zone exit first", "first exit zone"}));
        engine::Destroy(zone);
        engine::Destroy(first);
        // In the destroy round the spoiler has already removed this object. The frame run
        // afterwards lets the round finish before the next one builds a zone in the same place.
        if (!destroy) engine::Destroy(second);
        Step();
    }
}

TEST_F(PhysicsTest, ExitsComeBeforeEntersAndEachInColliderCreationOrder) {
    // Created in the order b, a, c; the racer jumps from "c" into both "b" and "a" in one step.
    MakeBox("b", Vector3(10, 0, 0), Vector3(2.0f), true);
    MakeBox("a", Vector3(10, 0, 0.5f), Vector3(2.0f), true);
    MakeBox("c", Vector3(0, 0, 0), Vector3(2.0f), true);
    GameObject* racer = MakeBox("racer", Vector3(0.0f), Vector3(1.0f));
    Listen(racer);
    Step(2);
    ASSERT_EQ(Events(), (V{"racer enter c"}));
    lines.clear();
    // One jump ends one overlap and begins two in the same step. "b" was created before "a", so
    // sorting by name instead of by creation would swap the two enters and fail the check.
    racer->transform().SetPosition(Vector3(10, 0, 0));
    Step(2);
    EXPECT_EQ(Events(), (V{"racer exit c", "racer enter b", "racer enter a"}));
}

TEST_F(PhysicsTest, ABodyHearsTheEventsOfTheCollidersItCarries) {
    GameObject* zone = MakeBox("zone", Vector3(0.0f), Vector3(2.0f), true);
    GameObject* horse = MakeObject("horse", Vector3(-3.05f, 0, 0));
    auto* body = horse->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    Listen(horse);
    GameObject* hoof = MakeBox("hoof", Vector3(0.0f), Vector3(1.0f));
    // With false the hoof keeps its local position of zero, which puts it at the horse's origin, x
    // = -3.05. From then on it moves with the horse.
    hoof->transform().SetParent(&horse->transform(), false);
    Listen(hoof);
    horse->AddComponent<Mover>(Vector3(5.0f, 0.0f, 0.0f));
    // Half a second is 25 steps. The hoof overlaps the zone after step 16, at -3.05 + 1.6 = -1.45,
    // and ends at -0.55, still inside, so no exit is expected.
    Simulate(0.5);
    // The horse has no collider of its own and hears the event through its Rigidbody. The object
    // holding the collider is told first, then the body.
    EXPECT_EQ(Events(), (V{"hoof enter zone", "horse enter zone"}));
    EXPECT_EQ(hoof->GetComponent<Collider>()->attachedRigidbody(), body);
    EXPECT_EQ(zone->GetComponent<Collider>()->attachedRigidbody(), nullptr);
}

TEST_F(PhysicsTest, LayersSetToIgnoreEachOtherRaiseNoTriggerEvents) {
    Physics::IgnoreLayerCollision(8, 9);
    // Asked with the layers the other way round, because the setting belongs to the pair and not
    // to an order.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    MakeBox("zone", Vector3(0.0f), Vector3(2.0f), true, 8);
    GameObject* ignored = MakeBox("ignored", Vector3(0.0f), Vector3(1.0f), false, 9);
    Listen(ignored);
    // The control: same place and size on layer 10, which is not ignored. Its event shows that the
    // zone works and that only the layer pair kept the other box silent.
    GameObject* seen = MakeBox("seen", Vector3(0.0f), Vector3(1.0f), false, 10);
    Listen(seen);
    Step(2);
    EXPECT_EQ(Events(), (V{"seen enter zone"}));
}

// ---- ray casts ----

class RaycastTest : public PhysicsTest {
protected:
    void SetUp() override {
        // The name has to be registered before NameToLayer is asked for it below; an unknown name
        // gives -1, which is no layer.
        ASSERT_TRUE(engine::LayerMask::SetLayerName(8, "ENV"));
        // Four boxes lie along +z, and a ray from the origin would enter them at 1.25 (unseen),
        // 2.5 (trigger), 4.5 (near) and 9.5 (far). They are not created in that order, so a result
        // in distance order cannot come from creation order.
        MakeBox("trigger", Vector3(0, 0, 3), Vector3(1.0f), true);
        MakeBox("near", Vector3(0, 0, 5), Vector3(1.0f));
        MakeBox("far", Vector3(0, 0, 10), Vector3(1.0f), false, engine::LayerMask::NameToLayer("ENV"));
        MakeBox("unseen", Vector3(0, 0, 1.5f), Vector3(0.5f), false, engine::LayerMask::kIgnoreRaycastLayer);
        GameObject* ball = MakeObject("ball", Vector3(5, 0, 0));
        // Radius 2 around x = 5 puts the near side at x = 3, the distance the sphere case expects.
        ball->AddComponent<SphereCollider>()->SetRadius(2.0f);
        GameObject* pill = MakeObject("pill", Vector3(0, 5, 0));
        auto* capsule = pill->AddComponent<CapsuleCollider>();
        capsule->SetDirection(0);  // lying along x: from below, the ray meets its side at y = 5 - 0.5
        // The full length is 4, caps included, so the ends are at x = -2 and x = 2. A ray along x
        // from -10 meets the cap after 8.
        capsule->SetHeight(4.0f);
    }
};

struct RayCase {
    const char* name;
    Vector3 origin;
    Vector3 direction;
    float maxDistance;
    int mask;
    QueryTriggerInteraction triggers;
    const char* expected;  // "" for a miss
    // Measured in world units along the normalised direction, not in multiples of the direction
    // given.
    float distance;
    Vector3 normal;
};

class RaycastCaseTest : public RaycastTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastCaseTest, NearestHitWithinDistanceOnTheMaskedLayers) {
    const RayCase& c = GetParam();
    RaycastHit hit;
    bool found = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask, c.triggers);
    if (std::string(c.expected).empty()) {
        EXPECT_FALSE(found);
        // The overload that returns no hit data has to agree that nothing is there.
        EXPECT_FALSE(Physics::Raycast(Ray(c.origin, c.direction), c.maxDistance, c.mask, c.triggers));
        return;
    }
    ASSERT_TRUE(found);
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-5f);
    // The direction is normalised first: {0, 0, 7} still meets "near" at 4.5, not at 4.5 / 7. The
    // case with a zero direction expects a miss and has already returned, so no zero vector gets
    // here.
    Vector3 expectedPoint = c.origin + engine::Normalized(c.direction) * c.distance;
    EXPECT_NEAR(engine::Distance(hit.point, expectedPoint), 0.0f, 1e-5f);
    EXPECT_NEAR(engine::Distance(hit.normal, c.normal), 0.0f, 1e-5f);
    EXPECT_EQ(hit.transform(), &hit.collider->transform());
}

constexpr float kInf = Physics::kInfinity;
constexpr int kDefault = Physics::kDefaultRaycastLayers;
constexpr auto kUseGlobal = QueryTriggerInteraction::UseGlobal;
constexpr auto kNoTriggers = QueryTriggerInteraction::Ignore;

// The two distance limits sit either side of the face of "near" at 4.5: 4.51 hits and 4.49 misses.
// Mask 1 << 8 leaves only ENV, so the ray passes the nearer boxes and meets "far" at 10 - 0.5 =
// 9.5. A ray that starts inside a collider skips it: from z = 5.49 the next face is 9.5 - 5.49 =
// 4.01 away, and backwards from 4.51 the trigger's face at 3.5 is 1.01 away.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastCaseTest,
    ::testing::Values(
        RayCase{"TriggersAreHitByDefault", {0, 0, 0}, {0, 0, 1}, kInf, kDefault, kUseGlobal, "trigger", 2.5f,
                {0, 0, -1}},
        RayCase{"NearestSolid", {0, 0, 0}, {0, 0, 1}, kInf, kDefault, kNoTriggers, "near", 4.5f, {0, 0, -1}},
        RayCase{"UnnormalisedDirection", {0, 0, 0}, {0, 0, 7}, kInf, kDefault, kNoTriggers, "near", 4.5f, {0, 0, -1}},
        RayCase{"JustWithinMaxDistance", {0, 0, 0}, {0, 0, 1}, 4.51f, kDefault, kNoTriggers, "near", 4.5f, {0, 0, -1}},
        RayCase{"ShortOfMaxDistance", {0, 0, 0}, {0, 0, 1}, 4.49f, kDefault, kNoTriggers, "", 0, {}},
        RayCase{"LayerMaskSkipsNearer", {0, 0, 0}, {0, 0, 1}, kInf, 1 << 8, kUseGlobal, "far", 9.5f, {0, 0, -1}},
        RayCase{"IgnoreRaycastLayerHitWhenAsked", {0, 0, 0}, {0, 0, 1}, kInf, Physics::kAllLayers, kUseGlobal, "unseen",
                1.25f, {0, 0, -1}},
        RayCase{"StartingInsideSkipsThatCollider", {0, 0, 5}, {0, 0, 1}, kInf, kDefault, kUseGlobal, "far", 4.5f,
                {0, 0, -1}},
        RayCase{"StartingInsideASphere", {5, 0, 0}, {1, 0, 0}, kInf, kDefault, kUseGlobal, "", 0, {}},
        RayCase{"StartingInsideACapsule", {1.5f, 5, 0}, {0, 1, 0}, kInf, kDefault, kUseGlobal, "", 0, {}},
        RayCase{"StartingJustInsideTheFarFace", {0, 0, 5.49f}, {0, 0, 1}, kInf, kDefault, kUseGlobal, "far", 4.01f,
                {0, 0, -1}},
        RayCase{"StartingJustInsideTheNearFace", {0, 0, 4.51f}, {0, 0, -1}, kInf, kDefault, kUseGlobal, "trigger",
                1.01f, {0, 0, 1}},
        RayCase{"BackFromBeyond", {0, 0, 20}, {0, 0, -1}, kInf, kDefault, kUseGlobal, "far", 9.5f, {0, 0, 1}},
        RayCase{"Sphere", {0, 0, 0}, {1, 0, 0}, kInf, kDefault, kUseGlobal, "ball", 3.0f, {-1, 0, 0}},
        RayCase{"CapsuleSide", {0, 0, 0}, {0, 1, 0}, kInf, kDefault, kUseGlobal, "pill", 4.5f, {0, -1, 0}},
        RayCase{"CapsuleCap", {-10, 5, 0}, {1, 0, 0}, kInf, kDefault, kUseGlobal, "pill", 8.0f, {-1, 0, 0}},
        RayCase{"Miss", {0, 0, 0}, {0, 0, -1}, kInf, kDefault, kUseGlobal, "", 0, {}},
        RayCase{"ZeroDirection", {0, 0, 0}, {0, 0, 0}, kInf, kDefault, kUseGlobal, "", 0, {}},
        RayCase{"ZeroDistance", {0, 0, 0}, {0, 0, 1}, 0.0f, kDefault, kUseGlobal, "", 0, {}}),
    [](const ::testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

TEST_F(RaycastTest, GlobalTriggerSwitchAndRaycastAllInDistanceOrder) {
    Ray ray(Vector3(0.0f), Vector3(0, 0, 1));
    V names;
    // The mask with every layer brings in "unseen", which the default mask leaves out, and the
    // trigger counts because the global switch is still on.
    for (const RaycastHit& h : Physics::RaycastAll(ray, kInf, Physics::kAllLayers))
        names.push_back(h.collider->gameObject().name());
    EXPECT_EQ(names, (V{"unseen", "trigger", "near", "far"}));

    Physics::SetQueriesHitTriggers(false);
    RaycastHit hit;
    // With no mask or trigger argument the defaults apply: "unseen" is masked out and the global
    // switch, now off, removes the trigger. The explicit Collide in the next cast overrides that
    // switch for one call.
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "near");
    ASSERT_TRUE(Physics::Raycast(ray, hit, kInf, kDefault, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider->gameObject().name(), "trigger");
}

TEST_F(RaycastTest, QueriesSeeObjectsMovedOrSwitchedOffByCodeSinceTheLastStep) {
    // Lets the physics take in the scene at its old places first. No frame runs after this, so
    // each cast below has to notice the change made just before it.
    Step(2);
    GameObject* near = GameObject::Find("near");
    near->transform().SetPosition(Vector3(0, 0, 7));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f), Vector3(0, 0, 1), hit, kInf, kDefault, kNoTriggers));
    EXPECT_NEAR(hit.distance, 6.5f, 1e-4f) << "moved in this frame, before any physics step";

    near->GetComponent<Collider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f), Vector3(0, 0, 1), hit, kInf, kDefault, kNoTriggers));
    // "near" stands at z = 7 but is switched off, so the ray goes on to "far". The same answer is
    // expected again once "fresh" has come and gone.
    EXPECT_EQ(hit.collider->gameObject().name(), "far");

    GameObject* fresh = MakeBox("fresh", Vector3(0, 0, 2), Vector3(1.0f));
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f), Vector3(0, 0, 1), hit, kInf, kDefault, kNoTriggers));
    EXPECT_EQ(hit.collider->gameObject().name(), "fresh") << "made in this frame";
    engine::Destroy(fresh);
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f), Vector3(0, 0, 1), hit, kInf, kDefault, kNoTriggers));
    EXPECT_EQ(hit.collider->gameObject().name(), "far") << "destroyed in this frame";
}

TEST_F(RaycastTest, ColliderRaycastTestsThatColliderAlone) {
    // Two slots end to end; a ray straight up the joint between them meets both, each by its own test.
    auto* slotA = MakeBox("slotA", Vector3(0, -20, 0), Vector3(2, 0.2f, 2))->GetComponent<Collider>();
    auto* slotB = MakeBox("slotB", Vector3(2, -20, 0), Vector3(2, 0.2f, 2))->GetComponent<Collider>();
    // Slot A covers x from -1 to 1 and slot B from 1 to 3, so x = 1 lies exactly on the face they
    // share. The undersides are at y = -20.1, which is 9.9 above the start of the ray.
    Ray up(Vector3(1, -30, 0), Vector3(0, 1, 0));
    RaycastHit hit;
    ASSERT_TRUE(slotA->Raycast(up, hit, 100.0f));
    EXPECT_EQ(hit.collider, slotA);
    EXPECT_NEAR(hit.distance, 9.9f, 1e-5f) << "the joint itself belongs to both";
    ASSERT_TRUE(slotB->Raycast(up, hit, 100.0f));
    EXPECT_EQ(hit.collider, slotB);
    EXPECT_FALSE(slotA->Raycast(up, hit, 9.0f)) << "beyond its length";
    EXPECT_FALSE(slotA->Raycast(Ray(Vector3(5, -30, 0), Vector3(0, 1, 0)), hit, 100.0f));
    slotA->SetEnabled(false);
    EXPECT_FALSE(slotA->Raycast(up, hit, 100.0f)) << "a disabled collider";
}

TEST_F(RaycastTest, AJointOnATurnedFarOffTrackStillMeetsBothSlots) {
    // The park area's slots hang under a frame turned with the track, far from the origin; the joint point,
    // carried through that frame in floats, lies a hair off either slot's face.
    GameObject* frame = MakeObject("frame", Vector3(312.7f, 4.1f, -208.3f));
    frame->transform().SetRotation(engine::QuaternionEuler(Vector3(0, 37.3f, 0)));
    std::vector<Collider*> slots;
    for (int i = 0; i < 6; ++i) {
        GameObject* slot = MakeBox("slot", Vector3(0.0f), Vector3(11, 0.2f, 2.728581f));
        slot->transform().SetParent(&frame->transform(), false);
        // Slot i covers local z from -L * i to -L * (i + 1), where L = 2.728581, and its centre is
        // half a slot further on than its start. Slot 0 is therefore centred at about -1.364 and
        // ends at -L, where slot 1 begins.
        slot->transform().SetLocalPosition(Vector3(0, 0, -(2.728581f * static_cast<float>(i) + 2.728581f / 2)));
        slots.push_back(slot->GetComponent<Collider>());
    }
    for (int joint = 1; joint < 6; ++joint) {
        SCOPED_TRACE(joint);
        // Joint n lies at local z = -L * n, between slots n - 1 and n. Near 312 neighbouring
        // floats are about 0.00003 apart, so the point computed in world space can land just
        // outside either slot. Both still have to report a hit; a strict comparison at the edge
        // could miss on both sides.
        Vector3 point = frame->transform().TransformPoint(Vector3(0.3f, 0, -2.728581f * static_cast<float>(joint)));
        // The frame is turned about y only, so up in the slots is up in the world: 10 below the
        // joint, less half the thickness of 0.1, gives the 9.9 expected below.
        Ray up(point - Vector3(0, 10, 0), Vector3(0, 1, 0));
        RaycastHit hit;
        EXPECT_TRUE(slots[static_cast<size_t>(joint - 1)]->Raycast(up, hit, 100.0f));
        EXPECT_NEAR(hit.distance, 9.9f, 1e-4f);
        EXPECT_TRUE(slots[static_cast<size_t>(joint)]->Raycast(up, hit, 100.0f));
        EXPECT_NEAR(hit.distance, 9.9f, 1e-4f);
    }
}

TEST_F(PhysicsTest, RayMeetsARotatedScaledBoxOnItsTurnedFace) {
    GameObject* go = MakeBox("turned", Vector3(0, 0, 10), Vector3(1.0f));
    go->transform().SetLocalScale(Vector3(1, 1, 4));  // 4 deep along its own z
    go->transform().SetRotation(engine::QuaternionEuler(Vector3(0, 90, 0)));  // its z now lies along world x
    RaycastHit hit;
    // Turned, the box reaches from x = -2 to 2, so the ray from -10 travels 8; across it the half
    // width is 0.5, hence 10 - 0.5 = 9.5. If the scale were applied along the world axes instead,
    // the two distances would change places.
    ASSERT_TRUE(Physics::Raycast(Vector3(-10, 0, 10), Vector3(1, 0, 0), hit));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
}

// ---- bounds ----

struct BoundsCase {
    const char* name;
    void (*build)(GameObject* go);
    Vector3 rotationDegrees;
    Vector3 scale;
    Vector3 center;
    Vector3 size;
};

class BoundsTest : public PhysicsTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BoundsTest, WorldBoxAroundTheScaledTurnedShape) {
    const BoundsCase& c = GetParam();
    GameObject* go = MakeObject("shape", Vector3(1, 2, 3));
    go->transform().SetRotation(engine::QuaternionEuler(c.rotationDegrees));
    go->transform().SetLocalScale(c.scale);
    // The collider is added after the turn and the scale, and its bounds are read with no physics
    // step in between, so they have to come from the transform as it stands.
    c.build(go);
    engine::Bounds b = go->GetComponent<Collider>()->bounds();
    EXPECT_NEAR(engine::Distance(b.center, c.center), 0.0f, 1e-4f)
        << b.center.x << " " << b.center.y << " " << b.center.z;
    EXPECT_NEAR(engine::Distance(b.size, c.size), 0.0f, 1e-4f) << b.size.x << " " << b.size.y << " " << b.size.z;
}

// A square of side 2 turned by 45 degrees is as wide as its diagonal, 2 * sqrt(2), about 2.83.
const float kDiag = std::sqrt(2.0f);

// A sphere stays round under uneven scale and takes the largest factor: radius 0.5 * 3 gives a box
// of side 3, while its centre offset of 1 along y is scaled by y's own 2, from 2 to 4. A capsule
// shorter than its two caps counts as a sphere, so a height of 0.2 with radius 0.5 still measures
// 1.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BoundsTest,
    ::testing::Values(
        // Half edges (2, 0.5, 1.5) after scale; turned 90 degrees about y, local x runs along world -z.
        BoundsCase{"BoxScaledTurned90",
                   [](GameObject* go) {
                       auto* box = go->AddComponent<BoxCollider>();
                       box->SetSize(Vector3(2, 1, 1));
                       // The offset of 0.5 is scaled by 2 to 1, and the turn sends it along -z, so
                       // the centre moves from z = 3 to z = 2. The edges 4, 1 and 3 become 3, 1
                       // and 4.
                       box->SetCenter(Vector3(0.5f, 0, 0));
                   },
                   {0, 90, 0}, {2, 1, 3}, {1, 2, 2}, {3, 1, 4}},
        BoundsCase{"BoxTurned45",
                   [](GameObject* go) { go->AddComponent<BoxCollider>()->SetSize(Vector3(2, 1, 2)); },
                   {0, 45, 0}, {1, 1, 1}, {1, 2, 3}, {2 * kDiag, 1, 2 * kDiag}},
        BoundsCase{"SphereTakesTheLargestScale",
                   [](GameObject* go) { go->AddComponent<SphereCollider>()->SetCenter(Vector3(0, 1, 0)); },
                   {0, 0, 0}, {1, 2, 3}, {1, 4, 3}, {3, 3, 3}},
        BoundsCase{"CapsuleAlongX",
                   [](GameObject* go) {
                       auto* capsule = go->AddComponent<CapsuleCollider>();
                       capsule->SetDirection(0);
                       // The scale along the capsule's axis stretches its length, 3 * 2 = 6. The
                       // radius follows the other two axes, which are 1 here, so the width stays
                       // 1.
                       capsule->SetHeight(3.0f);
                   },
                   {0, 0, 0}, {2, 1, 1}, {1, 2, 3}, {6, 1, 1}},
        BoundsCase{"ShortCapsuleIsASphere",
                   [](GameObject* go) { go->AddComponent<CapsuleCollider>()->SetHeight(0.2f); },
                   {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 1, 1}}),
    [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

TEST(BoundsValueTest, ContainsIsInclusiveAndEncapsulateGrows) {
    // Takes a centre and a full size: 2 reaches from -1 to 1 on each axis.
    engine::Bounds b(Vector3(0.0f), Vector3(2.0f));
    EXPECT_TRUE(b.Contains(Vector3(1, -1, 1)));
    EXPECT_FALSE(b.Contains(Vector3(1.001f, 0, 0)));
    EXPECT_EQ(b.min(), Vector3(-1.0f));
    EXPECT_EQ(b.max(), Vector3(1.0f));
    // Only the side that has to reach the point moves: x now runs from -1 to 3. The box starting
    // at 4 - 1 = 3 just touches it and counts as intersecting; the one starting at 3.1 does not.
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_EQ(b.min(), Vector3(-1.0f));
    EXPECT_EQ(b.max(), Vector3(3, 1, 1));
    EXPECT_TRUE(b.Intersects(engine::Bounds(Vector3(4, 0, 0), Vector3(2.0f))));
    EXPECT_FALSE(b.Intersects(engine::Bounds(Vector3(4.1f, 0, 0), Vector3(2.0f))));
}

// ---- layers ----

TEST(LayerMaskTest, BuiltInsRegistryAndMasks) {
    // This test has no fixture, so it switches stderr off and on itself. The checks here are
    // EXPECTs, so a failed one does not stop the test before the last line switches it on again.
    engine::Log::SetStderrEnabled(false);
    EXPECT_EQ(engine::LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(engine::LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(engine::LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(engine::LayerMask::NameToLayer("NoSuchLayer"), -1);
    EXPECT_EQ(engine::LayerMask::LayerToName(32), "");

    // Records from here on, so the lookups above are not part of the warning count.
    engine::LogCapture log;
    EXPECT_TRUE(engine::LayerMask::SetLayerName(12, "TrackEdge"));
    // RaycastTest counts on this: its SetUp registers "ENV" before every test of the suite and
    // asserts that it succeeds.
    EXPECT_TRUE(engine::LayerMask::SetLayerName(12, "TrackEdge")) << "naming it the same again is harmless";
    EXPECT_EQ(engine::LayerMask::NameToLayer("TrackEdge"), 12);
    EXPECT_EQ(engine::LayerMask::LayerToName(12), "TrackEdge");
    EXPECT_EQ(engine::LayerMask::GetMask({"TrackEdge"}), 4096);
    // Layer 0 gives 1 and layer 12 gives 4096, together 4097. The unknown name adds no bit, and it
    // adds no warning to the count below either.
    EXPECT_EQ(engine::LayerMask::GetMask({"Default", "TrackEdge", "NoSuchLayer"}), 4097);

    EXPECT_FALSE(engine::LayerMask::SetLayerName(13, "TrackEdge")) << "one name, one layer";
    EXPECT_FALSE(engine::LayerMask::SetLayerName(5, "Menus")) << "built-in";
    EXPECT_FALSE(engine::LayerMask::SetLayerName(40, "Far"));
    EXPECT_FALSE(engine::LayerMask::SetLayerName(14, ""));
    EXPECT_EQ(engine::LayerMask::NameToLayer("Menus"), -1);
    int warnings = 0;
    for (const auto& r : log.records)
        if (r.level == engine::LogLevel::Warning && r.text.rfind("physics: ", 0) == 0) ++warnings;
    // One warning for each of the four refused names: a name already in use, a built-in layer, a
    // number out of range and an empty name.
    EXPECT_EQ(warnings, 4);
    engine::Log::SetStderrEnabled(true);
}

// ---- rigid bodies ----

class BodyTest : public PhysicsTest {
protected:
    Rigidbody* MakeBody(const std::string& name, const Vector3& position, float mass = 1.0f) {
        // Each body made here is a unit cube. Later numbers rest on that: 0.5 from centre to face,
        // and an inertia of mass / 6 about an axis through the centre.
        GameObject* go = MakeBox(name, position, Vector3(1.0f));
        auto* body = go->AddComponent<Rigidbody>();
        body->SetMass(mass);
        return body;
    }
    // Here n counts physics steps, whereas Step counts frames and Simulate takes seconds. The
    // world is stepped directly, with no engine frame around it.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world().Step(kStep);
    }
};

TEST_F(BodyTest, FallsUnderGravityByHalfGTSquared) {
    Rigidbody* body = MakeBody("stone", Vector3(0, 100, 0));
    Simulate(1.0);
    ASSERT_EQ(world().stats().steps, 50);
    float t = 1.0f;
    float fallen = 100.0f - body->transform().position().y;
    // Stepping the velocity before the position adds half a step's worth: g t dt / 2.
    EXPECT_NEAR(fallen, 0.5f * kGravity * t * t, kGravity * t * kStep);
    EXPECT_NEAR(body->velocity().y, -kGravity * t, 1e-3f);
    EXPECT_NEAR(body->transform().position().x, 0.0f, 1e-6f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 200, 0), Vector3(0, -1, 0), hit));
    EXPECT_NEAR(hit.distance, 200.0f - (body->transform().position().y + 0.5f), 1e-4f) << "where the step left it";
}

TEST_F(BodyTest, KinematicAndGravityFreeBodiesStayAndAKinematicSwitchLetsGo) {
    Rigidbody* kinematic = MakeBody("kinematic", Vector3(0, 10, 0));
    kinematic->SetIsKinematic(true);
    Rigidbody* floating = MakeBody("floating", Vector3(5, 10, 0));
    floating->SetUseGravity(false);
    Simulate(1.0);
    EXPECT_EQ(kinematic->transform().position(), Vector3(0, 10, 0));
    EXPECT_EQ(floating->transform().position(), Vector3(5, 10, 0));
    kinematic->AddForce(Vector3(0, 100, 0), ForceMode::VelocityChange);
    EXPECT_EQ(kinematic->velocity(), Vector3(0.0f)) << "forces do not move a kinematic body";

    kinematic->SetIsKinematic(false);
    Steps(10);
    // Ten steps are 0.2 s, for which the formula gives a fall of 0.196; stepping gives slightly
    // more, about 0.216, so the body must be below that line.
    EXPECT_LT(kinematic->transform().position().y, 10.0f - 0.5f * kGravity * 0.2f * 0.2f + 1e-3f);
    EXPECT_LT(kinematic->velocity().y, -1.9f);
    kinematic->SetIsKinematic(true);
    EXPECT_EQ(kinematic->velocity(), Vector3(0.0f)) << "becoming kinematic stops the body";
    Vector3 held = kinematic->transform().position();
    Steps(10);
    EXPECT_EQ(kinematic->transform().position(), held);
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    // Impulse and VelocityChange show in velocity() as soon as AddForce returns. Force and
    // Acceleration wait for the next step, so their velocity is read only after it.
    bool immediate;
    Vector3 velocityAfterOneStep;  // mass 2, force (0, 0, 10), no gravity
};

class ForceModeTest : public BodyTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, VelocityAfterOneStep) {
    const ForceCase& c = GetParam();
    Rigidbody* body = MakeBody("cart", Vector3(0.0f), 2.0f);
    body->SetUseGravity(false);
    body->AddForce(Vector3(0, 0, 10), c.mode);
    if (c.immediate) {
        EXPECT_EQ(body->velocity(), c.velocityAfterOneStep) << "changes the velocity at once";
    }
    Steps(1);
    EXPECT_NEAR(engine::Distance(body->velocity(), c.velocityAfterOneStep), 0.0f, 1e-5f);
    // No force is added again, so the velocity must stay as it was; a force kept from the first
    // step would double it.
    Steps(1);
    EXPECT_NEAR(engine::Distance(body->velocity(), c.velocityAfterOneStep), 0.0f, 1e-5f) << "acts once";
    // Velocity is updated before position, so even a waiting force moves the body in its first
    // step. For Force that is 0.1 * 0.02 * 2 = 0.004 after two steps.
    EXPECT_NEAR(body->transform().position().z, 2.0f * kStep * c.velocityAfterOneStep.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, false, {0, 0, 10.0f / 2.0f * kStep}},
                      ForceCase{"Acceleration", ForceMode::Acceleration, false, {0, 0, 10.0f * kStep}},
                      ForceCase{"Impulse", ForceMode::Impulse, true, {0, 0, 5.0f}},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, true, {0, 0, 10.0f}}),
    [](const ::testing::TestParamInfo<ForceCase>& info) { return std::string(info.param.name); });

TEST_F(BodyTest, VelocityChangeAtAPointAboveTheCentreSetsLinearAndSpinsAboutX) {
    // A box obstacle knocked at (0, 0.35, 0) of its own, as when a racer runs into it.
    Rigidbody* box = MakeBody("box", Vector3(3, 1, 2), 2.0f);
    // Starts held in place and is released after one step, so the push lands on a body that has
    // only just turned dynamic.
    box->SetIsKinematic(true);
    box->SetUseGravity(false);
    Steps(1);
    box->SetUseGravity(true);
    box->SetIsKinematic(false);
    Vector3 point = box->transform().TransformPoint(Vector3(0, 0.35f, 0));
    box->AddForceAtPosition(Vector3(0, 0, 4), point, ForceMode::VelocityChange);
    // The mass of 2 plays no part: VelocityChange adds the vector as it is.
    EXPECT_EQ(box->velocity(), Vector3(0, 0, 4));
    // Unit cube: inertia m/6 about x; the angular impulse 0.35 * 4 * m gives 8.4 rad/s.
    EXPECT_NEAR(engine::Distance(box->angularVelocity(), Vector3(8.4f, 0, 0)), 0.0f, 1e-4f);
    // The spin adds to the speed at the point: 8.4 * 0.35 = 2.94 on top of 4.
    EXPECT_NEAR(engine::Distance(box->GetPointVelocity(point), Vector3(0, 0, 4 + 8.4f * 0.35f)), 0.0f, 1e-4f);
    Steps(1);
    EXPECT_NEAR(box->velocity().z, 4.0f, 1e-4f);
    EXPECT_NEAR(box->velocity().y, -kGravity * kStep, 1e-4f);
    EXPECT_NEAR(box->transform().position().z, 2.0f + 4.0f * kStep, 1e-4f);
}

TEST_F(BodyTest, CentreOfMassFollowsOffsetColliders) {
    GameObject* go = MakeObject("lopsided", Vector3(0, 0, 0));
    auto* box = go->AddComponent<BoxCollider>();
    box->SetCenter(Vector3(1, 0, 0));
    auto* body = go->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    // No centre of mass is set anywhere; it comes from the collider, so it sits at x = 1 while the
    // object's origin stays at 0.
    EXPECT_NEAR(engine::Distance(body->worldCenterOfMass(), Vector3(1, 0, 0)), 0.0f, 1e-5f);
    // Pushed through its centre of mass it only slides; the object's origin keeps its offset.
    body->AddForceAtPosition(Vector3(0, 0, 1), Vector3(1, 0, 0), ForceMode::VelocityChange);
    EXPECT_NEAR(glm::length(body->angularVelocity()), 0.0f, 1e-6f);
    Steps(5);
    EXPECT_NEAR(engine::Distance(go->transform().position(), Vector3(0, 0, 5 * kStep)), 0.0f, 1e-5f);
}

TEST_F(BodyTest, DragSlowsByOneOverOnePlusStepTimesDrag) {
    Rigidbody* body = MakeBody("sled", Vector3(0.0f));
    body->SetUseGravity(false);
    body->SetDrag(2.0f);
    body->SetVelocity(Vector3(10, 0, 0));
    Steps(1);
    // Dividing gives 10 / 1.04, about 9.615. In this form even a huge drag only brings the speed
    // towards zero, where subtracting a share could turn it round: drag 100 gives 10 / 3 and not
    // -10.
    EXPECT_NEAR(body->velocity().x, 10.0f / (1.0f + kStep * 2.0f), 1e-4f);
}

// Notes, at each step's FixedUpdate (where the last step left the body), whether its box already overlaps
// the zone's, and on entering whether it did so before the step that brought the enter event.
struct EnterTiming : engine::Component {
    explicit EnterTiming(Collider* zone_) : zone(zone_) {}
    void FixedUpdate() override { overlappedBefore = GetComponent<Collider>()->bounds().Intersects(zone->bounds()); }
    void OnTriggerEnter(Collider& other) override {
        if (&other != zone || entered) return;  // the first enter is the crate's own box
        entered = true;
        // overlappedBefore was noted in the FixedUpdate of this same step, before the body moved.
        // True here would mean that the boxes already overlapped one step ago and the event came
        // late.
        enteredLate = overlappedBefore;
    }
    Collider* zone;
    bool overlappedBefore = false;
    bool entered = false;
    // Starts as true, so the test also fails if no enter ever arrives.
    bool enteredLate = true;
};

TEST_F(BodyTest, ComesToRestOnStaticGroundAndCarriesItsTriggers) {
    MakeBox("ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    GameObject* puddle = MakeBox("puddle", Vector3(0, 0.3f, 0), Vector3(4, 0.5f, 4), true);
    Listen(puddle);
    Rigidbody* crate = MakeBody("crate", Vector3(0, 5, 0));
    Listen(&crate->gameObject());
    // The sensor sits inside the crate's own solid box all the time, yet the expected list has no
    // event between them: colliders of one body do not meet. It is smaller, so it reaches the
    // puddle's top at 0.55 after the crate does, with the crate's centre at 0.8 instead of 1.05.
    GameObject* sensor = MakeBox("sensor", Vector3(0.0f), Vector3(0.5f), true);
    sensor->transform().SetParent(&crate->transform(), false);
    Listen(sensor);
    auto* timing = crate->gameObject().AddComponent<EnterTiming>(puddle->GetComponent<Collider>());
    Simulate(3.0);
    EXPECT_FALSE(timing->enteredLate) << "entered in the step that moved it in, not one later";
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f) << "resting on the ground's top face";
    EXPECT_NEAR(glm::length(crate->velocity()), 0.0f, 0.05f);
    EXPECT_NEAR(sensor->transform().position().y, crate->transform().position().y, 1e-5f);
    // The crate's own box and then the sensor it carries reach the puddle; the crate hears both.
    EXPECT_EQ(Events(), (V{"puddle enter crate", "crate enter puddle", "puddle enter sensor", "sensor enter puddle",
                           "crate enter puddle"}));
}

// Writes "<object> touch <other>" / "<object> part <other>" and keeps the last collision it heard.
struct CollisionLog : engine::Component {
    explicit CollisionLog(V* lines) : log(lines) {}
    void OnCollisionEnter(const engine::Collision& c) override {
        log->push_back(name() + " touch " + c.gameObject().name());
        // Stored by value, so the test can look at the contacts after the callback has returned.
        last = c;
    }
    void OnCollisionExit(const engine::Collision& c) override {
        log->push_back(name() + " part " + c.gameObject().name());
    }
    V* log;
    engine::Collision last;
};

TEST_F(BodyTest, SolidContactsBeginAndEndOnceForBothSidesAndTriggersNeverTouch) {
    GameObject* ground = MakeBox("ground", Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
    auto* groundLog = ground->AddComponent<CollisionLog>(&lines);
    GameObject* mist = MakeBox("mist", Vector3(0, 2, 0), Vector3(4, 1, 4), true);
    mist->AddComponent<CollisionLog>(&lines);
    Rigidbody* crate = MakeBody("crate", Vector3(0, 4, 0));
    auto* crateLog = crate->gameObject().AddComponent<CollisionLog>(&lines);
    Simulate(2.0);
    ASSERT_EQ(lines, (V{"ground touch crate", "crate touch ground"})) << "the trigger it fell through is not a contact";
    ASSERT_FALSE(crateLog->last.contacts.empty());
    // The normal points from the other object towards the one that hears: up for the crate, down
    // for the ground. The ground's copy is checked the same way further on.
    for (const engine::ContactPoint& p : crateLog->last.contacts) {
        EXPECT_NEAR(engine::Distance(p.normal, Vector3(0, 1, 0)), 0.0f, 1e-3f) << "from the ground up to the crate";
        EXPECT_NEAR(p.point.y, 0.0f, 0.05f) << "on the ground's face, give or take the impact's overlap";
        EXPECT_EQ(p.thisCollider, crate->GetComponent<Collider>());
    }
    // Each side is given the other one's body. The ground has no Rigidbody, so the crate gets
    // null.
    EXPECT_EQ(crateLog->last.rigidbody, nullptr);
    EXPECT_EQ(groundLog->last.rigidbody, crate);
    // The crate's underside falls 3.5, which gives about sqrt(2 * 9.81 * 3.5) = 8.3. Each side
    // sees the other's velocity relative to itself, hence minus for the ground and plus for the
    // crate.
    EXPECT_LT(groundLog->last.relativeVelocity.y, -5.0f) << "the speed of the impact, from 3.5 m up";
    EXPECT_GT(crateLog->last.relativeVelocity.y, 5.0f);
    EXPECT_NEAR(engine::Distance(groundLog->last.contacts[0].normal, Vector3(0, -1, 0)), 0.0f, 1e-3f);

    lines.clear();
    // Held and lifted clear, the crate ends the contact once for each side, even though it was
    // moved by code and not by the physics.
    crate->SetIsKinematic(true);
    crate->transform().SetPosition(Vector3(0, 10, 0));
    Step(3);
    EXPECT_EQ(lines, (V{"ground part crate", "crate part ground"}));
}

TEST_F(BodyTest, ResizedAndRescaledCollidersTakeTheirNewShape) {
    GameObject* area = MakeBox("area", Vector3(0, 0, 0), Vector3(1.0f), true);
    Listen(area);
    MakeBox("racer", Vector3(0, 0, -5), Vector3(1.0f));
    Step(2);
    EXPECT_TRUE(Events().empty());
    // Laid out by code after creation, as the park area sizes its box to its slots.
    auto* box = area->GetComponent<BoxCollider>();
    box->SetCenter(Vector3(0, 0, -3));
    // The box now covers z from -6 to 0 and so takes in the racer at -5, which it missed at its
    // old size. Nothing moved; the overlap comes from the new shape alone.
    box->SetSize(Vector3(11, 0.2f, 6));
    Step(2);
    EXPECT_EQ(Events(), (V{"area enter racer"}));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, -5, -1), Vector3(0, 1, 0), hit));
    EXPECT_NEAR(hit.distance, 4.9f, 1e-4f);
    // Half the thickness grows from 0.1 to 0.1 * 10 = 1, so the ray from y = -5 travels 4. It is
    // cast without a step in between.
    area->transform().SetLocalScale(Vector3(1, 10, 1));
    ASSERT_TRUE(Physics::Raycast(Vector3(0, -5, -1), Vector3(0, 1, 0), hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f) << "the object's scale stretches the box";
    EXPECT_NEAR(box->bounds().size.y, 2.0f, 1e-5f);
}

TEST_F(BodyTest, AColliderTakenOffItsBodyStaysWhereItIsAndAChildBodyKeepsFalling) {
    Rigidbody* horse = MakeBody("horse", Vector3(0, 10, 0));
    horse->SetIsKinematic(true);
    GameObject* saddle = MakeBox("saddle", Vector3(2, 11, 0), Vector3(0.5f));
    // Without the second argument the world position is kept, so the saddle stays at (2, 11, 0).
    // It has no body of its own, and its collider therefore counts as the horse's.
    saddle->transform().SetParent(&horse->transform());
    GameObject* jockey = MakeBox("jockey", Vector3(0, 12, 0), Vector3(0.5f));
    jockey->transform().SetParent(&horse->transform());
    auto* jockeyBody = jockey->AddComponent<Rigidbody>();
    jockeyBody->SetIsKinematic(true);
    Steps(2);
    EXPECT_EQ(saddle->GetComponent<Collider>()->attachedRigidbody(), horse);

    // The fall: the jockey's body leaves for the scene root and drops; the saddle is detached and stays.
    jockey->transform().SetParent(nullptr);
    jockeyBody->SetIsKinematic(false);
    // Unparented before the horse is let go. The saddle then has no body above it, becomes a
    // static collider and does not follow the fall.
    saddle->transform().SetParent(nullptr);
    horse->SetIsKinematic(false);
    Steps(25);
    // 25 steps are 0.5 s, and the formula gives a fall of about 1.23, with 0.2 allowed. The
    // jockey's body has to fall on its own after leaving its parent.
    EXPECT_LT(jockey->transform().position().y, 12.0f - 0.5f * kGravity * 0.25f + 0.2f);
    EXPECT_LT(horse->transform().position().y, 9.0f);
    EXPECT_EQ(saddle->transform().position(), Vector3(2, 11, 0));
    EXPECT_EQ(saddle->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(2, 20, 0), Vector3(0, -1, 0), hit, kInf, kDefault, kNoTriggers));
    EXPECT_EQ(hit.collider->gameObject().name(), "saddle");
}

// Knocked away by the first racer that runs into it, as an obstacle box is.
struct KnockedBox : engine::Component {
    void OnTriggerEnter(Collider& other) override {
        // Only the first racer counts; later racers and other objects leave the box alone.
        if (played || other.gameObject().name() != "racer") return;
        played = true;
        auto* body = GetComponent<Rigidbody>();
        body->SetUseGravity(true);
        // Has to come before the push, because a kinematic body ignores forces and the box would
        // merely drop.
        body->SetIsKinematic(false);
        body->AddForceAtPosition(Vector3(0, 0, 4), transform().TransformPoint(Vector3(0, 0.35f, 0)),
                                 ForceMode::VelocityChange);
        gameObject().SetLayer(11);
    }
    bool played = false;
};

TEST_F(BodyTest, ABodySwitchedToDynamicInsideATriggerEventFliesFromTheNextStep) {
    GameObject* boxObject = MakeBox("box", Vector3(0, 0.5f, 0), Vector3(1.0f), true);
    auto* box = boxObject->AddComponent<Rigidbody>();
    box->SetIsKinematic(true);
    box->SetUseGravity(false);
    auto* knock = boxObject->AddComponent<KnockedBox>();
    GameObject* racer = MakeBox("racer", Vector3(0, 0.5f, -3.05f), Vector3(1.0f));
    Listen(racer);
    racer->AddComponent<Mover>(Vector3(0, 0, 5));
    // The racer gains 0.1 per step and overlaps after step 21, at z = -0.95. That leaves four of
    // the 25 steps for the box to fly at 4 per second, about 0.32, so 0.1 is a modest demand.
    Simulate(0.5);
    ASSERT_TRUE(knock->played);
    EXPECT_EQ(boxObject->layer(), 11);
    EXPECT_GT(box->transform().position().z, 0.1f);
    EXPECT_LT(box->transform().position().y, 0.5f);
    EXPECT_GT(std::fabs(box->angularVelocity().x), 1.0f) << "knocked above its centre, it tumbles";
    // The racer follows at 5 against the box's 4, so they still overlap at the end. Turning
    // dynamic and changing layer inside the event must not cause a second enter or an exit.
    EXPECT_EQ(Events(), (V{"racer enter box"}));
}

// Drops a heap of bodies onto a floor and knocks some of them; returns every pose bit for bit.

// A bar hung by a joint from a fixed kinematic anchor, swung hard sideways and forwards: the pivot holds and
// the bar stays inside the joint's limits.
struct JointCase {
    const char* name;
    engine::JointKind kind;
    float limit;        // radians: the cone's swing or the hinge's turn either way
    Vector3 push;       // velocity given to the bar's end
    float sideAllowed;  // how far (radians) the bar may leave the hinge's plane
};

class JointTest : public BodyTest, public ::testing::WithParamInterface<JointCase> {};

TEST_P(JointTest, HoldsThePivotAndTheLimits) {
    const JointCase& c = GetParam();
    Rigidbody* anchor = MakeBody("anchor", Vector3(0, 5, 0));
    anchor->SetIsKinematic(true);
    GameObject* barGo = GameObject::Create("bar");
    // The bar's origin is its upper end, since the capsule's centre hangs 0.5 below it. It lies on
    // the underside of the anchor cube, 5 - 0.5 = 4.5, so the object's own position shows how far
    // the pivot has slipped.
    barGo->transform().SetPosition(Vector3(0, 4.5f, 0));
    auto* shape = barGo->AddComponent<CapsuleCollider>();
    shape->SetRadius(0.1f);
    shape->SetHeight(1.0f);
    shape->SetCenter(Vector3(0, -0.5f, 0));
    auto* bar = barGo->AddComponent<Rigidbody>();
    auto* joint = barGo->AddComponent<engine::Joint>();
    joint->kind = c.kind;
    // The hinge turns about x, so the bar swings in the y-z plane. For the cone the axis runs down
    // along the bar.
    joint->axis = c.kind == engine::JointKind::Hinge ? Vector3(1, 0, 0) : Vector3(0, -1, 0);
    // One number from the table fills the swing limits and the turn range, so both kinds share
    // this setup.
    joint->swingLimit1 = joint->swingLimit2 = c.limit;
    joint->lowLimit = -c.limit;
    joint->highLimit = c.limit;
    joint->Connect(anchor);
    EXPECT_EQ(joint->connectedBody(), anchor);
    bar->SetVelocity(c.push);
    float worstPivot = 0.0f, worstSwing = 0.0f, worstSide = 0.0f;
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        Vector3 pivot = barGo->transform().position();
        Vector3 down = barGo->transform().rotation() * Vector3(0, -1, 0);
        worstPivot = std::max(worstPivot, glm::length(pivot - Vector3(0, 4.5f, 0)));
        // The angle between the bar and straight down. Rounding can take the cosine slightly past
        // 1, where acos gives NaN, and std::max would then silently keep the old value; the clamp
        // prevents that.
        worstSwing = std::max(worstSwing, std::acos(std::clamp(-down.y, -1.0f, 1.0f)));
        // down.x is the part of the bar's direction along the hinge's axis, so its arcsine is the
        // lean out of the swing plane.
        worstSide = std::max(worstSide, std::fabs(std::asin(std::clamp(down.x, -1.0f, 1.0f))));
    }
    EXPECT_TRUE(joint->IsActing());
    EXPECT_EQ(world().stats().actingJoints, 1);
    // A hard swing stretches a joint a little at its limit before the solver pulls it back.
    EXPECT_LT(worstPivot, 0.1f) << "the bar stays on its pivot";
    EXPECT_LT(worstSwing, c.limit + 0.2f) << "and inside its limit";
    EXPECT_GT(worstSwing, c.limit * 0.5f) << "the push did swing it";
    EXPECT_LT(worstSide, c.sideAllowed);
}

// The hinge is pushed partly along its own axis, 3 along x, and may give way by only 0.05 there. A
// cone may swing to any side, so its allowance is the limit of 0.5 plus 0.12.
INSTANTIATE_TEST_SUITE_P(Kinds, JointTest,
                         ::testing::Values(JointCase{"Cone", engine::JointKind::ConeTwist, 0.5f, Vector3(6, 0, 4), 0.62f},
                                           JointCase{"Hinge", engine::JointKind::Hinge, 0.7f, Vector3(3, 0, 6), 0.05f}),
                         [](const ::testing::TestParamInfo<JointCase>& info) { return std::string(info.param.name); });

// Two boxes hung on hinges from fixed pivots at one point, on a layer that ignores itself: one hangs straight
// down, the other swings down from the side onto it. Whether the swinging box stops on the hanging one says
// whether the pair collides.
struct FigureCase {
    const char* name;
    int swingingFigure, hangingFigure;
    bool oneHub;             // both hinged to the same body: neighbours in the figure
    bool hangingKinematic;
    float startAngle;        // radians from straight down where the swinging box starts (1.57: level)
    bool meets;
};

class FigureTest : public BodyTest, public ::testing::WithParamInterface<FigureCase> {};

TEST_P(FigureTest, BodiesOfOneFigureMeetUnlessJoinedThroughABodyOrStartedInside) {
    const FigureCase& c = GetParam();
    constexpr int kLayer = 12;
    // The layer ignores itself, so by layers alone the two boxes would pass through each other.
    // Where they do collide, it is their common figure that makes them.
    world().IgnoreLayerCollision(kLayer, kLayer, true);
    const Vector3 pivot(0, 3, 0);
    auto hinged = [&](const std::string& name, float length, float angle, Rigidbody* hub) {
        // Angle 0 puts the centre straight below the pivot; 1.57 puts it level with the pivot on
        // the +z side. The length runs from the pivot to the centre of the box.
        Vector3 at = pivot + length * Vector3(0, -std::cos(angle), std::sin(angle));
        GameObject* go = MakeBox(name, at, Vector3(1.0f), false, kLayer);
        go->transform().SetRotation(glm::angleAxis(-angle, Vector3(1, 0, 0)));  // its +y towards the pivot
        auto* body = go->AddComponent<Rigidbody>();
        body->SetAngularDrag(5.0f);
        auto* joint = go->AddComponent<engine::Joint>();
        joint->kind = engine::JointKind::Hinge;
        joint->axis = Vector3(1, 0, 0);
        // In the box's own space the pivot is length above the centre, and the turn above points
        // +y at it. The anchor therefore lands on the pivot for any start angle.
        joint->anchor = Vector3(0, length, 0);
        joint->lowLimit = -2.5f;
        // 2.5 rad is about 143 degrees, well beyond the quarter turn down from level, so the limit
        // does not stop the box before it reaches the hanging one.
        joint->highLimit = 2.5f;
        joint->Connect(hub);
        return body;
    };
    auto hub = [&](const std::string& name) {
        Rigidbody* b = MakeBody(name, pivot);
        b->gameObject().SetLayer(kLayer);
        b->SetIsKinematic(true);
        return b;
    };
    Rigidbody* hubA = hub("hubA");
    // With one hub both boxes are joined to the same body, which makes them neighbours; otherwise
    // the second hub stands at the same point as a separate body.
    Rigidbody* hubB = c.oneHub ? hubA : hub("hubB");
    Rigidbody* hanging = hinged("hanging", 2.0f, 0.0f, hubB);
    hanging->SetMass(30.0f);  // barely moved by the light box
    hanging->SetFigure(c.hangingFigure);
    hanging->SetIsKinematic(c.hangingKinematic);
    // The lengths 2.0 and 1.6 make the boxes overlap in height at the bottom of the swing: the
    // hanging one covers y from 0.5 to 1.5 and this one would cover 0.9 to 1.9.
    Rigidbody* swinging = hinged("swinging", 1.6f, c.startAngle, hubA);
    swinging->SetFigure(c.swingingFigure);
    // How far the swinging box got towards and past the hanging one (its side is +z).
    float nearest = 1e9f, hangingMoved = 0.0f;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        nearest = std::min(nearest, swinging->transform().position().z);
        hangingMoved = std::max(hangingMoved, std::fabs(hanging->transform().position().z));
    }
    // The limits leave a wide gap between the outcomes: a box that is stopped stays above z = 0.4,
    // and one that passes gets beyond -0.15 on the other side. The hanging box's own movement
    // confirms which happened.
    if (c.meets) {
        EXPECT_GT(nearest, 0.4f) << "held off by the hanging box";
        EXPECT_GT(hangingMoved, 0.002f) << "and it pushed the hanging box";
    } else {
        EXPECT_LT(nearest, -0.15f) << "swung on through the hanging box";
        EXPECT_LT(hangingMoved, 1e-3f);
    }
}

// Only the first pair meets: one figure other than 0, separate hubs, both dynamic, and apart at
// the start. Each further row changes one of these. An angle of 0.25 puts the swinging box at z =
// 1.6 * sin(0.25), about 0.4, already inside the hanging one, and such a pair is left alone.
INSTANTIATE_TEST_SUITE_P(
    Pairs, FigureTest,
    ::testing::Values(FigureCase{"OneFigure", 7, 7, false, false, 1.57f, true},
                      FigureCase{"TwoFigures", 7, 8, false, false, 1.57f, false},
                      FigureCase{"NoFigure", 0, 0, false, false, 1.57f, false},
                      FigureCase{"JoinedThroughOneBody", 7, 7, true, false, 1.57f, false},
                      FigureCase{"AgainstAKinematicMate", 7, 7, false, true, 1.57f, false},
                      FigureCase{"StartedInside", 7, 7, false, false, 0.25f, false}),
    [](const ::testing::TestParamInfo<FigureCase>& info) { return std::string(info.param.name); });

TEST_F(BodyTest, GripSlowsASlidingBoxAndARestingBodySleepsUntilPushed) {
    MakeBox("ground", Vector3(0, -0.5f, 0), Vector3(200, 1, 200));
    std::vector<float> slid;
    for (float friction : {0.1f, 0.5f, 1.6f}) {
        Rigidbody* box = MakeBody("box", Vector3(0, 0.5f, 0));
        box->SetFriction(friction);
        box->SetVelocity(Vector3(0, 0, 6));
        Steps(150);
        slid.push_back(box->transform().position().z);
        // The next box starts in the same place, so this one is destroyed and a frame is run
        // first. Only the order of the three distances is compared, not their values.
        engine::Destroy(&box->gameObject());
        Step();
    }
    EXPECT_GT(slid[0], slid[1]);
    EXPECT_GT(slid[1], slid[2]) << "a firmer grip stops it sooner";
    Rigidbody* sleeper = MakeBody("sleeper", Vector3(0, 0.6f, 0));
    sleeper->SetSleepThreshold(0.3f);
    Rigidbody* awake = MakeBody("awake", Vector3(5, 0.6f, 0));
    Steps(200);
    // Compared exactly, not with a tolerance: a body that was still simulated could keep a tiny
    // leftover velocity.
    EXPECT_EQ(sleeper->velocity(), Vector3(0.0f)) << "asleep: not simulated at all";
    sleeper->SetVelocity(Vector3(2, 0, 0));
    // Five steps at 2 per second cover at most 0.2, so 0.1 leaves room for friction with the
    // ground.
    Steps(5);
    EXPECT_GT(sleeper->transform().position().x, 0.1f) << "a push wakes it";
    EXPECT_NEAR(awake->transform().position().y, 0.5f, 0.02f);
}

TEST_F(BodyTest, AJointRestsWhileBothBodiesAreKinematicAndLetsGoOfADestroyedBody) {
    Rigidbody* a = MakeBody("a", Vector3(0, 5, 0));
    Rigidbody* b = MakeBody("b", Vector3(0, 3.9f, 0));
    a->SetIsKinematic(true);
    b->SetIsKinematic(true);
    auto* joint = b->gameObject().AddComponent<engine::Joint>();
    joint->Connect(a);
    Steps(2);
    EXPECT_FALSE(joint->IsActing()) << "nothing moves: the joint waits";
    // One body able to move is enough for the joint to act, even though the other stays kinematic.
    b->SetIsKinematic(false);
    Steps(2);
    EXPECT_TRUE(joint->IsActing());
    engine::Destroy(&a->gameObject());
    Step(2);
    EXPECT_FALSE(joint->IsActing());
    EXPECT_EQ(world().stats().actingJoints, 0);
    // Read only after the anchor is gone. Ten further steps from rest would be a fall of about
    // 0.2, and the check asks for just 0.05.
    float y = b->transform().position().y;
    Steps(10);
    EXPECT_LT(b->transform().position().y, y - 0.05f) << "the body left on its own falls";
}

std::vector<float> RunHeap() {
    // GameObject::Create takes no engine, so this one has to exist before the first object is
    // made. Being local, it also gives each run a fresh start.
    engine::Engine e;
    GameObject* floor = GameObject::Create("floor");
    floor->transform().SetPosition(Vector3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->SetSize(Vector3(30, 1, 30));
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 12; ++i) {
        std::string name = "b";
        name += std::to_string(i);  // (prefix + to_string trips a false -Wrestrict in g++ 12)
        GameObject* go = GameObject::Create(name);
        float f = static_cast<float>(i);
        float row = static_cast<float>(i % 3);
        float side = static_cast<float>(i % 2);
        // The small sideways offsets and the tilts make the heap topple and not stack neatly,
        // which brings many uneven contacts into the comparison. Body 11 starts at 1 + 12.1 =
        // 13.1.
        go->transform().SetPosition(Vector3(0.3f * row, 1.0f + 1.1f * f, 0.2f * side));
        go->transform().SetEulerAngles(Vector3(7.0f * f, 13.0f * f, 0));
        // The shapes take turns: sphere, box, capsule. Capsules lie along z for even i and along x
        // for odd i.
        if (i % 3 == 0) {
            go->AddComponent<SphereCollider>()->SetRadius(0.45f);
        } else if (i % 3 == 1) {
            go->AddComponent<BoxCollider>();
        } else {
            go->AddComponent<CapsuleCollider>()->SetDirection(i % 2 == 0 ? 2 : 0);
        }
        auto* body = go->AddComponent<Rigidbody>();
        body->SetMass(1.0f + 0.25f * f);
        bodies.push_back(body);
    }
    e.RunHeadlessFrames(60);
    // Pushed above its origin, so it spins as well as moves. Both this and the torque come partway
    // through the run, so forces are part of what must repeat.
    bodies[4]->AddForceAtPosition(Vector3(3, 2, 1), bodies[4]->transform().position() + Vector3(0, 0.4f, 0),
                                  ForceMode::Impulse);
    bodies[7]->AddTorque(Vector3(0, 5, 0), ForceMode::VelocityChange);
    e.RunHeadlessFrames(120);
    std::vector<float> out;
    for (Rigidbody* b : bodies) {
        Vector3 p = b->transform().position();
        engine::Quaternion q = b->transform().rotation();
        // Seven floats for each body, in creation order: position, then rotation with w first. The
        // index in the last check relies on this layout.
        out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
}

TEST(PhysicsDeterminismTest, TheSameRunTwiceGivesBitIdenticalPoses) {
    engine::Log::SetStderrEnabled(false);
    std::vector<float> first = RunHeap();
    std::vector<float> second = RunHeap();
    engine::Log::SetStderrEnabled(true);
    ASSERT_EQ(first.size(), second.size());
    // Compares bits, which is stricter than ==: 0.0 and -0.0 would count as different. The sizes
    // are asserted first because the length is taken from the first run alone.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // The heap really moved: the top body, dropped from 13.1, has come down.
    EXPECT_LT(first[11 * 7 + 1], 12.0f);
}

}  // namespace
