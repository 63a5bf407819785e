// Lifecycle order of the engine's calls, activation, deferred destruction and scene loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::GameObject;

// Records every call it receives as "<name>.<Call>".
struct Recorder : engine::Component {
    explicit Recorder(std::vector<std::string>* calls, std::string tag = "") : calls(calls), id(std::move(tag)) {}
    // Borrowed, not owned. Recorders on different objects can write into the same vector, which is
    // what makes the order of calls between two objects visible.
    std::vector<std::string>* calls;
    std::string id;
    void Note(const char* what) { calls->push_back(id + "." + what); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

class SceneTest : public testkit::EngineFixture {
protected:
    std::vector<std::string> calls;
    // Hands over the calls noted since the last Take and leaves the list empty, so each check sees
    // just the calls made between two points of a test.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    using V = std::vector<std::string>;
};

TEST_F(SceneTest, CreationCallsRunAtOnceAndStartPrecedesFirstUpdate) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>(&calls, "a");
    // Both calls come from inside AddComponent, before any frame has run. Start is left to the
    // first frame.
    EXPECT_EQ(Take(), (V{"a.Awake", "a.OnEnable"}));
    Step();  // first frame: 1/60 s, no physics step yet
    EXPECT_EQ(Take(), (V{"a.Start", "a.Update", "a.LateUpdate"}));
    Step();  // 2/60 s passes the first 0.02 s step
    // Start does not come again, and the physics step runs ahead of Update within the frame.
    EXPECT_EQ(Take(), (V{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(SceneTest, PhysicsStepsFollowGameTime) {
    GameObject* go = GameObject::Create("a");
    struct Counter : engine::Component {
        int steps = 0;
        void FixedUpdate() override { ++steps; }
    };
    auto* c = go->AddComponent<Counter>();
    // Sixty frames of 1/60 s make 1 s of game time, and 1 / 0.02 = 50.
    Step(60);  // one second: fifty 0.02 s steps
    EXPECT_EQ(c->steps, 50);
    engine::Time::SetTimeScale(0.0f);
    Step(60);
    EXPECT_EQ(c->steps, 50) << "time scale 0 stops physics steps";
    engine::Time::SetTimeScale(0.5f);
    Step(60);
    // At half speed the sixty frames bring 0.5 s of game time, which is 25 more steps on top of
    // the 50.
    EXPECT_EQ(c->steps, 75);
}

TEST_F(SceneTest, InactiveObjectsGetNoCallsAndWakeOnActivation) {
    GameObject* parent = GameObject::Create("p");
    parent->SetActive(false);
    // The child is active itself, but its parent is not. It counts as inactive in the hierarchy,
    // so its Awake is held back as well.
    GameObject* child = GameObject::Create("c", &parent->transform());
    child->AddComponent<Recorder>(&calls, "c");
    EXPECT_TRUE(Take().empty()) << "no Awake on an inactive object";
    Step(3);
    EXPECT_TRUE(Take().empty());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (V{"c.Awake", "c.OnEnable"}));
    // This is the fourth frame. Game time goes from 3/60 = 0.05 s to 4/60 = 0.067 s and passes the
    // step at 0.06 s, so a physics step falls into the child's first active frame, and Start has
    // to come before it.
    Step();
    EXPECT_EQ(Take(), (V{"c.Start", "c.FixedUpdate", "c.Update", "c.LateUpdate"}));
    parent->SetActive(false);
    EXPECT_EQ(Take(), (V{"c.OnDisable"}));
    // Switching off a parent changes what the child is in the hierarchy, not the child's own flag.
    // That flag is what lets it come back together with the parent.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
}

TEST_F(SceneTest, DisabledComponentIsSkippedAndStartWaitsForEnable) {
    GameObject* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>(&calls, "a");
    // The component was enabled when it was added, so it has already had Awake and OnEnable. Take
    // throws those calls away, and Start is still owed because no frame has run yet.
    r->SetEnabled(false);
    Take();
    Step(2);
    EXPECT_TRUE(Take().empty());
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (V{"a.OnEnable"}));
    Step();
    // Two frames passed while the component was disabled, yet Start is not lost: it opens the
    // first frame in which the component is enabled.
    EXPECT_EQ(Take().front(), "a.Start");
}

TEST_F(SceneTest, DestructionIsDeferredToTheEndOfTheFrame) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    a->AddComponent<Recorder>(&calls, "a");
    b->AddComponent<Recorder>(&calls, "b");
    // A Ref turns false once its object is freed, so it can be asked after the destruction, when
    // the plain pointer b must no longer be used.
    engine::Ref<GameObject> ref(b);
    Step();
    Take();
    engine::Destroy(b);
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    Step();
    // b still existed when this frame began, but it was already marked for destruction. It
    // therefore gets no FixedUpdate or Update, while a runs through its normal second frame.
    V got = Take();
    // A destroyed object hears nothing more but its farewell calls.
    EXPECT_EQ(got, (V{"a.FixedUpdate", "a.Update", "a.LateUpdate", "b.OnDisable", "b.OnDestroy"}));
    EXPECT_FALSE(ref) << "freed at the end of the frame";
    EXPECT_EQ(engine.world().Find("b"), nullptr);
}

TEST_F(SceneTest, DestroyingAParentDestroysItsChildrenAndDelayedDestroyWaitsGameTime) {
    GameObject* p = GameObject::Create("p");
    GameObject* c = GameObject::Create("c", &p->transform());
    c->AddComponent<Recorder>(&calls, "c");
    engine::Ref<GameObject> child(c), parent(p);
    // Only the parent is given to Destroy. 0.45 s is 27 frames, short of the delay; 0.1 s more
    // makes 33 frames or 0.55 s, which is past it.
    engine::Destroy(p, 0.5f);
    Simulate(0.45);
    EXPECT_TRUE(child);
    Simulate(0.1);
    EXPECT_FALSE(child);
    EXPECT_FALSE(parent);
    V got = Take();
    // The child ran normally until the delay was over, so the list is full of ordinary calls. Just
    // the last two matter here.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], "c.OnDisable");
    EXPECT_EQ(got.back(), "c.OnDestroy");
}

TEST_F(SceneTest, ComponentDestroyRemovesOnlyThatComponent) {
    GameObject* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>(&calls, "r");
    go->AddComponent<Recorder>(&calls, "s");
    Step();
    Take();
    // Passing a component instead of its object removes that component alone. The object and the
    // second recorder must live on.
    engine::Destroy(r);
    Step();
    V got = Take();
    // Searched for rather than compared as a whole list, because the surviving recorder adds its
    // own calls in the same frame.
    EXPECT_NE(std::find(got.begin(), got.end(), "r.OnDestroy"), got.end());
    EXPECT_EQ(go->GetComponents<Recorder>().size(), 1u);
    EXPECT_EQ(go->GetComponent<Recorder>()->id, "s");
}

TEST_F(SceneTest, ConstructionScopeDefersAwakeUntilTheTemplateIsBuilt) {
    struct NeedsField : engine::Component {
        int value = 0;
        // Stays -1 if Awake has not run at all, which sets that case apart from an Awake that came
        // too early and saw 0.
        int seenAtAwake = -1;
        void Awake() override { seenAtAwake = value; }
    };
    engine.resources().RegisterPrefab("test/thing", [](engine::Transform* parent) {
        GameObject* go = GameObject::Create("thing", parent);
        // The field is set after AddComponent has returned. Outside a template Awake would already
        // have run by then and seen 0; here it has to wait until the builder is done, so it sees
        // 42.
        go->AddComponent<NeedsField>()->value = 42;
        return go;
    });
    GameObject* made = engine.resources().Instantiate("test/thing");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComponent<NeedsField>()->seenAtAwake, 42);
    EXPECT_EQ(made->prefabPath(), "test/thing");
    // An unknown path gives null and a logged error, so callers have to check the result.
    EXPECT_EQ(engine.resources().Instantiate("test/missing"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Resources: missing template \"test/missing\""));
}

TEST_F(SceneTest, ObjectsCreatedDuringUpdateStartNextFrame) {
    struct Spawner : engine::Component {
        std::vector<std::string>* calls;
        explicit Spawner(std::vector<std::string>* c) : calls(c) {}
        bool done = false;
        void Update() override {
            // Without this guard a new object would appear in each frame, and the second frame
            // would hold more than the calls of the first "n".
            if (done) return;
            done = true;
            GameObject::Create("n")->AddComponent<Recorder>(calls, "n");
        }
    };
    GameObject::Create("s")->AddComponent<Spawner>(&calls);
    Step();
    // Awake and OnEnable run at once, in the middle of the spawner's Update. The rest of that
    // frame passes the new object by, LateUpdate included.
    EXPECT_EQ(Take(), (V{"n.Awake", "n.OnEnable"})) << "no Update in the frame it was made";
    Step();
    V got = Take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "n.Start");
}

TEST_F(SceneTest, TransformHierarchyWorldValues) {
    GameObject* p = GameObject::Create("p");
    p->transform().SetLocalPosition({10, 0, 0});
    p->transform().SetLocalRotation(engine::QuaternionEuler({0, 90, 0}));
    p->transform().SetLocalScale({2, 2, 2});
    GameObject* c = GameObject::Create("c", &p->transform());
    c->transform().SetLocalPosition({0, 0, 1});
    // The child's offset (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by 10,
    // which gives x = 12.
    engine::Vector3 w = c->transform().position();
    EXPECT_NEAR(w.x, 12.0f, 1e-4f);  // yaw 90 turns +z into +x, scale 2
    EXPECT_NEAR(w.z, 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(c->transform().forward(), engine::Vector3(1, 0, 0)), 1.0f, 1e-4f);
    // Reparenting keeps the world pose.
    c->transform().SetParent(nullptr);
    EXPECT_NEAR(glm::length(c->transform().position() - w), 0.0f, 1e-4f);
    // Keeping the world pose without a parent means that the parent's scale of 2 has to move into
    // the child's own scale, which was 1.
    EXPECT_NEAR(c->transform().localScale().x, 2.0f, 1e-4f);
    // From (12, 0, 0) the target (12, 0, 10) lies straight along +z, so the expected forward is
    // exactly that axis.
    c->transform().LookAt({12, 0, 10});
    EXPECT_NEAR(glm::dot(c->transform().forward(), engine::Vector3(0, 0, 1)), 1.0f, 1e-4f);
    EXPECT_EQ(p->transform().Find("c"), nullptr);
    c->transform().SetParent(&p->transform());
    EXPECT_EQ(p->transform().Find("c"), &c->transform());
}

TEST_F(SceneTest, EulerRoundTrip) {
    struct Case { float x, y, z; };
    for (Case k : {Case{0, 0, 0}, Case{10, 20, 30}, Case{-15, 170, 5}, Case{80, 45, -60}}) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y << "," << k.z);
        engine::Quaternion q = engine::QuaternionEuler({k.x, k.y, k.z});
        engine::Quaternion back = engine::QuaternionEuler(engine::EulerAngles(q));
        // The rotations are compared, not the angles, because different Euler triples can describe
        // the same rotation.
        EXPECT_LT(engine::Angle(q, back), 0.01f);
    }
}

// Scenes: a build list, background loading with held activation, objects kept across loads.
class SceneLoadTest : public testkit::EngineFixture {
protected:
    SceneLoadTest() {
        // The position in this list is the build index: start is 0, race is 1, loading is 2. The
        // last field names the data to read, and the three entries for race make its background
        // load take several frames.
        engine.scenes().SetBuildList({
            {"start", [] { GameObject::Create("start-object"); }, {}},
            {"race", [] { GameObject::Create("race-object"); }, {"missing/a", "missing/b", "missing/c"}},
            {"loading", [] { GameObject::Create("loading-object"); }, {}},
        });
        // Each test of this fixture thus begins with "start-object" in the world, and its
        // disappearance shows that a scene was replaced.
        engine.scenes().LoadSceneNow(0);
    }
};

TEST_F(SceneLoadTest, AsyncLoadHoldsAtPointNineUntilActivationAllowed) {
    auto op = engine::SceneManager::LoadSceneAsync(1);
    ASSERT_TRUE(op);
    // Has to be set before the frames run: activation is allowed unless a caller holds it, and the
    // scene would switch as soon as its data was read.
    op->allowSceneActivation = false;
    std::vector<float> progress;
    for (int i = 0; i < 6; ++i) {
        Step();
        progress.push_back(op->progress());
        EXPECT_FALSE(op->isDone());
    }
    for (float p : progress) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 0.9f);
    }
    EXPECT_LT(progress.front(), 0.9f) << "a scene with data to read does not report ready at once";
    EXPECT_FLOAT_EQ(progress.back(), 0.9f);
    EXPECT_NE(GameObject::Find("start-object"), nullptr);
    op->allowSceneActivation = true;
    // One frame is enough once activation is allowed. The old scene goes and the new one is built
    // at the end of that same frame.
    Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(GameObject::Find("start-object"), nullptr);
    EXPECT_NE(GameObject::Find("race-object"), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->buildIndex, 1);
}

// Known before the frame's end: whether it replaces the scene (a window leaves such a frame undrawn).
TEST_F(SceneLoadTest, AFrameKnowsWhetherItsEndReplacesTheScene) {
    engine::SceneSystem& scenes = engine.scenes();
    EXPECT_FALSE(scenes.ReplacesSceneAtEndOfFrame());
    auto op = engine::SceneManager::LoadSceneAsync(1);
    op->allowSceneActivation = true;
    EXPECT_FALSE(scenes.ReplacesSceneAtEndOfFrame()) << "its files are not read yet";
    op->allowSceneActivation = false;
    // Three frames read the three entries, and the fourth leaves the load waiting at 0.9.
    for (int i = 0; i < 4; ++i) Step();
    ASSERT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(scenes.ReplacesSceneAtEndOfFrame()) << "ready, but held";
    op->allowSceneActivation = true;
    // The answer follows the flag at once, with no frame in between. It takes both finished
    // reading and permission to activate.
    EXPECT_TRUE(scenes.ReplacesSceneAtEndOfFrame());
    Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(scenes.ReplacesSceneAtEndOfFrame());
    // A direct load has nothing to wait for, so the answer is true as soon as it is requested.
    engine::SceneManager::LoadScene("loading");
    EXPECT_TRUE(scenes.ReplacesSceneAtEndOfFrame());
    Step();
    EXPECT_NE(GameObject::Find("loading-object"), nullptr);
    EXPECT_FALSE(scenes.ReplacesSceneAtEndOfFrame());
}

TEST_F(SceneLoadTest, PreparationRunsAStepAFrameAfterTheFilesAndOnlyForTheFirstLoad) {
    std::vector<std::string> ran;
    // The steps belong to build index 1, the race scene, and run in the order given.
    engine.scenes().SetPreparation(1, {[&] { ran.push_back("sounds"); }, [&] { ran.push_back("pictures"); }});
    auto op = engine::SceneManager::LoadSceneAsync(1);
    ASSERT_TRUE(op);
    op->allowSceneActivation = false;
    std::vector<size_t> stepsByFrame;
    for (int i = 0; i < 6; ++i) {
        Step();
        stepsByFrame.push_back(ran.size());
    }
    EXPECT_EQ(stepsByFrame, (std::vector<size_t>{0, 0, 0, 1, 2, 2})) << "three files first, then a step a frame";
    EXPECT_EQ(ran, (std::vector<std::string>{"sounds", "pictures"}));
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_EQ(GameObject::Find("race-object"), nullptr) << "preparing does not activate";
    op->allowSceneActivation = true;
    Step();
    EXPECT_TRUE(op->isDone());

    // The race scene loaded again (as the loading scene does between races) reads only its files.
    auto again = engine::SceneManager::LoadSceneAsync(1);
    // The loop ends early when the load is done. Four frames are the limit, which leaves room for
    // the three files and no room for two more preparation frames after them.
    for (int i = 0; i < 4 && !again->isDone(); ++i) Step();
    EXPECT_TRUE(again->isDone());
    EXPECT_EQ(ran.size(), 2u);
    engine.scenes().SetPreparation(9, {});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Scene 9 is not in the build list"));
}

TEST_F(SceneLoadTest, TheWaitBeforeActivationRunsOnceBeforeTheNextSceneIsBuilt) {
    std::vector<std::string> seen;
    engine.scenes().beforeActivation = [&] {
        // Looking for the old scene's object tells when the hook ran: before the old scene was
        // taken down or after it.
        seen.push_back(GameObject::Find("start-object") ? "start still up" : "start gone");
    };
    engine::SceneManager::LoadScene("loading");
    Step();
    engine::SceneManager::LoadScene("race");
    Step();
    // Two loads leave one entry, so the hook does not run for the second. Had it done so, a "start
    // gone" would follow.
    EXPECT_EQ(seen, (std::vector<std::string>{"start still up"}));
    EXPECT_NE(GameObject::Find("race-object"), nullptr);
}

TEST_F(SceneLoadTest, PersistentObjectsSurviveLoadsAndOthersDie) {
    GameObject* keep = GameObject::Create("keep");
    GameObject* child = GameObject::Create("keep-child", &keep->transform());
    // Asked for the child, but the whole tree under its root is kept. Otherwise the child would go
    // down with its parent at the next load.
    engine::DontDestroyOnLoad(child);  // applies to its root
    engine::Ref<GameObject> dies(GameObject::Find("start-object"));
    engine::SceneManager::LoadScene("loading");
    EXPECT_TRUE(dies) << "a load happens at the end of the frame";
    Step();
    EXPECT_FALSE(dies);
    EXPECT_NE(GameObject::Find("keep"), nullptr);
    EXPECT_NE(GameObject::Find("loading-object"), nullptr);
    // A second load shows that being kept lasts beyond one change of scene, while the object made
    // by the scene in between dies.
    engine::SceneManager::LoadScene("race");
    Step();
    EXPECT_NE(GameObject::Find("keep-child"), nullptr);
    EXPECT_EQ(GameObject::Find("loading-object"), nullptr);
}

TEST_F(SceneLoadTest, UnknownScenesAreLoggedErrors) {
    engine::SceneManager::LoadScene("nowhere");
    // A background load that cannot begin returns null, so a caller has to check before it touches
    // the operation.
    EXPECT_EQ(engine::SceneManager::LoadSceneAsync(7), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Scene 'nowhere' is not in the build list"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Scene 7 is not in the build list"));
}

}  // namespace

namespace {

// Farewell calls that change their own object must not break the engine's walk over it.
class SceneFarewellTest : public testkit::EngineFixture {};

TEST_F(SceneFarewellTest, ComponentsAddedInOnDisableAndOnDestroyAreSafe) {
    struct Grows : engine::Component {
        // Points to a counter in the test, because the components are already freed when the final
        // count is read.
        int* disables;
        explicit Grows(int* d) : disables(d) {}
        void OnDisable() override {
            ++*disables;
            // Eight additions in one call can force the object's component list to grow while the
            // engine is walking it. A walk that held on to the old storage would then read freed
            // memory.
            for (int i = 0; i < 8; ++i) gameObject().AddComponent<engine::Component>();
        }
        void OnDestroy() override {
            for (int i = 0; i < 8; ++i) gameObject().AddComponent<engine::Component>();
        }
    };
    int disables = 0;
    GameObject* go = GameObject::Create("grows");
    go->AddComponent<Grows>(&disables);
    go->AddComponent<Grows>(&disables);
    go->SetActive(false);
    EXPECT_EQ(disables, 2);
    go->SetActive(true);
    engine::Ref<GameObject> ref(go);
    engine::Destroy(go);
    Step();
    EXPECT_FALSE(ref);
    // Two components were disabled by SetActive and two again by the destruction. The plain
    // components they added do not count.
    EXPECT_EQ(disables, 4);
}

}  // namespace
