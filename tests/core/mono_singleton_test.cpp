// The scene-object singleton: creation on first access, survival across scene loads, the quit guard, and
// per-engine state.
#include <gtest/gtest.h>

#include <string>
#include <typeindex>

#include "core/MonoSingleton.h"
#include "core/TypeName.h"
#include "platform/app/Application.h"
#include "testkit/EngineFixture.h"

namespace coretest {

// Service under test. It counts its own wakes and keeps what Instance() returned during Awake, so
// a test can tell a re-entrant access from a later one.
class ProbeService : public MonoSingleton<ProbeService> {
public:
    void Awake() override {
        ++awakes;
        // On first access this call runs inside the outer Instance() call that is still creating
        // the component.
        seenInAwake = Instance();
    }
    int awakes = 0;
    ProbeService* seenInAwake = nullptr;
};

}  // namespace coretest

namespace {

using coretest::ProbeService;

class MonoSingletonTest : public testkit::EngineFixture {};

TEST_F(MonoSingletonTest, FirstAccessCreatesOnePersistentObjectNamedAfterTheType) {
    ProbeService* first = ProbeService::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "coretest::ProbeService");
    EXPECT_EQ(engine.world().SceneOf(first->gameObject()), engine::World::kPersistentScene);
    // Awake already sees the instance, so a service that asks for itself while waking makes no second one.
    EXPECT_EQ(first->seenInAwake, first);
    EXPECT_EQ(first->awakes, 1);
    EXPECT_EQ(ProbeService::Instance(), first);
    // One object after three calls to Instance(): the first access, the one in Awake and the
    // repeat.
    EXPECT_EQ(engine.world().ObjectCount(), 1u);
}

TEST_F(MonoSingletonTest, SurvivesASceneLoad) {
    engine.scenes().SetBuildList({engine::SceneDefinition{"a", {}, {}}, engine::SceneDefinition{"b", {}, {}}});
    engine.scenes().LoadSceneNow(0);
    ProbeService* first = ProbeService::Instance();
    // Held through a Ref because it turns false once the object is destroyed; a raw pointer would
    // only dangle.
    engine::Ref<engine::GameObject> sceneObject = engine::GameObject::Create("scenery");
    engine.scenes().LoadScene(1);
    // LoadScene(1) does not switch on the spot as LoadSceneNow does, so frames must run before the
    // new scene is checked.
    Step(2);
    ASSERT_EQ(engine.scenes().activeScene()->name, "b");
    EXPECT_FALSE(sceneObject);  // the load really replaced the scene
    EXPECT_EQ(ProbeService::Instance(), first);
    EXPECT_EQ(first->awakes, 1);
}

TEST_F(MonoSingletonTest, AComponentPlacedInTheSceneIsNotAdopted) {
    engine::GameObject* placed = engine::GameObject::Create("placed");
    // The Awake of this placed component also calls Instance(), so the separate singleton can
    // exist before the next line asks for it.
    ProbeService* placedService = placed->AddComponent<ProbeService>();
    ProbeService* instance = ProbeService::Instance();
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, placedService);
    EXPECT_EQ(instance->gameObject().name(), engine::FullTypeName<ProbeService>());
    // Two objects: the placed one and the singleton's own.
    EXPECT_EQ(engine.world().ObjectCount(), 2u);
}

TEST_F(MonoSingletonTest, AfterTheApplicationQuitsAccessReturnsNullAndCreatesNothing) {
    ASSERT_NE(ProbeService::Instance(), nullptr);
    EXPECT_FALSE(ProbeService::ApplicationIsQuitting());
    engine::Application::Quit();
    Step();
    EXPECT_TRUE(ProbeService::ApplicationIsQuitting());

    // Counted after the quit, so the comparison covers just the refused access, whatever the quit
    // did to the objects.
    const size_t objects = engine.world().ObjectCount();
    // Anything logged while quitting must not pass for the warning of the access below.
    log.Clear();
    EXPECT_EQ(ProbeService::Instance(), nullptr);
    EXPECT_EQ(engine.world().ObjectCount(), objects);
    const std::string warning = "[Singleton] coretest::ProbeService already destroyed on application quit. "
                                "Won't create again - returning null.";
    // Comparing with isDebugBuild() tests both ways: the warning must appear in a debug build and
    // must be missing in any other.
    EXPECT_EQ(log.Contains(engine::LogLevel::Warning, warning), engine::Application::isDebugBuild());
}

TEST_F(MonoSingletonTest, TheQuitGuardCanBeSetDirectly) {
    ProbeService::SetApplicationIsQuitting(true);
    EXPECT_EQ(ProbeService::Instance(), nullptr);
    // The guard is checked before creation, so a refused access leaves no half-made object behind.
    EXPECT_EQ(engine.world().ObjectCount(), 0u);
    ProbeService::SetApplicationIsQuitting(false);
    EXPECT_NE(ProbeService::Instance(), nullptr);
}

TEST_F(MonoSingletonTest, ANewEngineStartsWithoutInstanceOrQuitGuard) {
    ProbeService* outer = ProbeService::Instance();
    ProbeService::SetApplicationIsQuitting(true);
    {
        // A new engine becomes the current one until it leaves this block, so the static calls on
        // ProbeService below act on its state.
        engine::Engine inner;
        inner.scenes().SetBuildList({engine::SceneDefinition{"inner", {}, {}}});
        inner.scenes().LoadSceneNow(0);
        EXPECT_FALSE(ProbeService::ApplicationIsQuitting());
        ProbeService* innerInstance = ProbeService::Instance();
        ASSERT_NE(innerInstance, nullptr);
        // The outer instance is still alive here, so a different address proves a second object.
        EXPECT_NE(innerInstance, outer);
        EXPECT_EQ(&innerInstance->gameObject().world(), &inner.world());
    }
    // Back on the outer engine, its own state is untouched.
    EXPECT_TRUE(ProbeService::ApplicationIsQuitting());
    // The guard must come down first, because while it is up Instance() returns null even though
    // the outer object exists.
    ProbeService::SetApplicationIsQuitting(false);
    EXPECT_EQ(ProbeService::Instance(), outer);
}

struct LocalType {};

// Only qualifiers in front of the outermost name are cut. Cutting after the last "::" would turn
// MonoSingleton<coretest::ProbeService> into "ProbeService>", which the second case rules out.
TEST(TypeNameTest, ShortNamesDropTheQualifiersOfTheOutermostTypeOnly) {
    struct Case {
        std::type_index type;
        const char* full;
        const char* shortName;
    };
    const Case cases[] = {
        {typeid(ProbeService), "coretest::ProbeService", "ProbeService"},
        {typeid(MonoSingleton<ProbeService>), "MonoSingleton<coretest::ProbeService>",
         "MonoSingleton<coretest::ProbeService>"},
        {typeid(LocalType), "(anonymous namespace)::LocalType", "LocalType"},
        {typeid(int), "int", "int"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        EXPECT_EQ(engine::FullTypeName(c.type), c.full);
        EXPECT_EQ(engine::ShortTypeName(c.type), c.shortName);
    }
}

}  // namespace
