// Provider-based component and data-asset singletons: creation through providers, adoption of placed
// components, duplicates, destruction, and resource-backed assets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/singleton/ProviderMonoSingleton.h"
#include "core/singleton/ScriptableSingleton.h"
#include "platform/app/Application.h"
#include "testkit/EngineFixture.h"

namespace {

// How often each lifecycle callback ran; assigning {} sets all the counters back to zero.
struct Calls {
    int created = 0;
    int woken = 0;
    int destroyed = 0;
};

// Implements all three lifecycle interfaces, so the tests can tell creation, waking and
// destruction apart.
class Console : public Singleton::MonoDefaultSingleton<Console>,
                public Singleton::ISingletonCreateHandler,
                public Singleton::IMonoSingletonWakeHandler,
                public Singleton::IMonoSingletonDestroyHandler {
public:
    // Static because the destroy count is read after the component itself is gone.
    static inline Calls calls;
    void OnSingletonCreated() override { ++calls.created; }
    void OnSingletonWake() override { ++calls.woken; }
    void OnSingletonDestroy() override { ++calls.destroyed; }
};

// Opts out of being global, so its object belongs to the loaded scene and not to the persistent
// one.
class SceneLocalConsole : public Singleton::MonoDefaultSingleton<SceneLocalConsole> {
public:
    bool IsGlobal() const override { return false; }
};

// As a duplicate it removes only its component and leaves the object that carries it.
class KeepObjectConsole : public Singleton::MonoDefaultSingleton<KeepObjectConsole> {
public:
    bool DestroyObjectIfDuplicate() const override { return false; }
};

// Made from a template resource and not from an empty object, so its creation can fail when no
// template is registered.
class Jukebox : public Singleton::MonoResourceDefaultSingleton<Jukebox>, public Singleton::ISingletonCreateHandler {
public:
    static inline int created = 0;
    void OnSingletonCreated() override { ++created; }
};

class ProviderSingletonTest : public testkit::EngineFixture {
protected:
    // Static counters outlive a fixture, so without this each test would see the counts of earlier
    // ones.
    ProviderSingletonTest() {
        Console::calls = {};
        Jukebox::created = 0;
    }
    // Adding the component wakes it before this returns, so a placed singleton has already
    // registered itself, or found itself a duplicate, when the caller gets the pointer.
    template <class T>
    T* Place(const std::string& name) {
        return engine::GameObject::Create(name)->AddComponent<T>();
    }
    // Not called by the constructor, because one test needs the template to be missing. The path
    // is the one the provider derives from the type name.
    void RegisterJukeboxTemplate() {
        engine.resources().RegisterPrefab("singleton/Jukebox", [](engine::Transform* parent) {
            engine::GameObject* go = engine::GameObject::Create("JukeboxTemplate", parent);
            // A height other than zero shows later that the instance really came from this
            // template.
            go->transform().SetLocalPosition({0, 3, 0});
            go->AddComponent<Jukebox>();
            return go;
        });
    }
};

TEST_F(ProviderSingletonTest, FirstAccessMakesAGlobalObjectThroughTheProvider) {
    Console* console = Console::Instance();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->gameObject().name(), "_Singleton_Console");
    EXPECT_EQ(engine.world().SceneOf(console->gameObject()), engine::World::kPersistentScene);
    // Get only looks up what is bound and creates nothing, so it confirms that Instance()
    // registered the component.
    EXPECT_EQ(Singleton::SingletonUtil::Get<Console>(), console);
    EXPECT_EQ(Console::calls.created, 1);
    // Both callbacks have run by the time Instance() returns, with no frame step in between.
    EXPECT_EQ(Console::calls.woken, 1);
    EXPECT_EQ(Console::Instance(), console);
    // A repeated access finds the bound instance and does not announce it again.
    EXPECT_EQ(Console::calls.created, 1);
    EXPECT_EQ(engine.world().ObjectCount(), 1u);
}

TEST_F(ProviderSingletonTest, AComponentPlacedInTheSceneBecomesTheInstance) {
    Console* placed = Place<Console>("placed console");
    // Registration happens while the component wakes, so the created callback runs although no
    // provider was involved and Instance() has not been called yet.
    EXPECT_EQ(Console::calls.created, 1);
    EXPECT_EQ(Console::calls.woken, 1);
    EXPECT_EQ(Console::Instance(), placed);
    EXPECT_EQ(Singleton::SingletonUtil::Get<Console>(), placed);
    // Still only the placed object, so Instance() did not go to the provider.
    EXPECT_EQ(engine.world().ObjectCount(), 1u);
}

TEST_F(ProviderSingletonTest, IsGlobalDecidesWhetherTheInstanceSurvivesSceneLoads) {
    engine::GameObject& global = Console::Instance()->gameObject();
    engine::GameObject& local = SceneLocalConsole::Instance()->gameObject();
    EXPECT_EQ(engine.world().SceneOf(global), engine::World::kPersistentScene);
    // Only the opt-out is checked; which scene the object belongs to is left open.
    EXPECT_NE(engine.world().SceneOf(local), engine::World::kPersistentScene);
}

TEST_F(ProviderSingletonTest, TheSecondComponentToWakeDestroysItselfAsADuplicate) {
    // keepObject chooses the type whose duplicates leave their object standing; type is the name
    // expected in the warning.
    struct Case {
        bool keepObject;
        const char* type;
    };
    for (const Case& c : {Case{false, "Console"}, Case{true, "KeepObjectConsole"}}) {
        SCOPED_TRACE(c.type);
        log.Clear();
        // One branch is cast to the base class so that both have a common type for the conditional
        // operator.
        engine::Component* first = c.keepObject ? static_cast<engine::Component*>(Place<KeepObjectConsole>("first"))
                                                : Place<Console>("first");
        // The Refs to the object and its component turn false separately, which is how the two
        // cases are told apart after the step.
        engine::Ref<engine::GameObject> secondObject = engine::GameObject::Create("second");
        engine::Ref<engine::Component> second =
            c.keepObject ? static_cast<engine::Component*>(secondObject->AddComponent<KeepObjectConsole>())
                         : secondObject->AddComponent<Console>();
        // The warning is checked before the step because the duplicate reports itself as it wakes,
        // while its removal waits for the end of the frame.
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                                 std::string(c.type) + "->DestroyDuplicate: destroy self [second] because instance "
                                                       "[first] ALREADY exists."));
        Step();
        EXPECT_FALSE(second);
        // The object goes with the component for Console and outlives it for KeepObjectConsole.
        EXPECT_EQ(static_cast<bool>(secondObject), c.keepObject);
        engine::Component* instance = c.keepObject ? static_cast<engine::Component*>(KeepObjectConsole::Instance())
                                                   : Console::Instance();
        EXPECT_EQ(instance, first);
    }
    // Only the first pass uses Console, and there only "first" was bound, so the duplicate did not
    // run the created callback.
    EXPECT_EQ(Console::calls.created, 1);
    EXPECT_EQ(Console::calls.destroyed, 0);  // the duplicate's end is not the instance's
}

TEST_F(ProviderSingletonTest, AfterDestructionInstanceIsAbsentUntilAnotherComponentWakes) {
    Console* console = Console::Instance();
    engine::Destroy(&console->gameObject());
    EXPECT_EQ(Console::Instance(), console);  // still there until the frame ends
    Step();
    EXPECT_EQ(Console::calls.destroyed, 1);
    EXPECT_EQ(Singleton::SingletonUtil::Get<Console>(), nullptr);
    // Taken after the object is gone, so a replacement made by the next access would show as one
    // more.
    const size_t objects = engine.world().ObjectCount();
    // Once an instance has been destroyed, access does not turn to the provider again, unlike the
    // very first access.
    EXPECT_EQ(Console::Instance(), nullptr);
    EXPECT_EQ(engine.world().ObjectCount(), objects);  // and nothing was made

    // Waking is what binds a new instance, so placing a component ends the absent state without
    // any explicit reset.
    Console* next = Place<Console>("next console");
    EXPECT_EQ(Console::Instance(), next);
    EXPECT_EQ(Singleton::SingletonUtil::Get<Console>(), next);
    // One for the first console and one for its successor: each newly bound instance gets its own
    // created callback.
    EXPECT_EQ(Console::calls.created, 2);
}

TEST_F(ProviderSingletonTest, OnceTheApplicationQuitsInstanceIsAbsent) {
    ASSERT_NE(Console::Instance(), nullptr);
    engine::Application::Quit();
    // The quit is checked after a frame has run; from then on even an instance that existed is no
    // longer handed out.
    Step();
    EXPECT_EQ(Console::Instance(), nullptr);
}

TEST_F(ProviderSingletonTest, AResourceProviderCopiesTheTemplateUnderNoParent) {
    RegisterJukeboxTemplate();
    Jukebox* jukebox = Jukebox::Instance();
    ASSERT_NE(jukebox, nullptr);
    // The object remembers the path it was copied from, which tells it from one built by hand.
    EXPECT_EQ(jukebox->gameObject().prefabPath(), "singleton/Jukebox");
    EXPECT_EQ(jukebox->transform().parent(), nullptr);
    // With no parent given, the template's local position is kept as it stands.
    EXPECT_EQ(jukebox->transform().localPosition(), engine::Vector3(0, 3, 0));
    EXPECT_EQ(Singleton::SingletonUtil::Get<Jukebox>(), jukebox);
    EXPECT_EQ(Jukebox::created, 1);
}

TEST_F(ProviderSingletonTest, AProviderThatGivesNothingLogsAndLeavesTheWayOpen) {
    // No template is registered in this test, so the provider has nothing to copy and the access
    // gives null.
    EXPECT_EQ(Jukebox::Instance(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "SingletonUtil->Create: can NOT create singleton [Jukebox] by provider "
                             "[ComponentResourceSingletonProvider<(anonymous namespace)::Jukebox>]"));
    // A component placed afterwards registers itself as any first one would.
    Jukebox* placed = Place<Jukebox>("placed jukebox");
    EXPECT_EQ(Jukebox::Instance(), placed);
    EXPECT_EQ(Singleton::SingletonUtil::Get<Jukebox>(), placed);
    // The failed attempt ran no created callback; the single count belongs to the placed
    // component.
    EXPECT_EQ(Jukebox::created, 1);
}

TEST_F(ProviderSingletonTest, CreateReturnsWhatIsAlreadyBound) {
    Console* placed = Place<Console>("placed");
    const size_t objects = engine.world().ObjectCount();
    // The provider is ignored because a console is already bound. The extra parentheses protect
    // the comma between the template arguments from the macro.
    EXPECT_EQ((Singleton::SingletonUtil::Create<Console, Singleton::ComponentSingletonProvider<Console>>()), placed);
    EXPECT_EQ(engine.world().ObjectCount(), objects);
    // The default path is "singleton/" followed by the short type name, without the namespace.
    EXPECT_EQ(Singleton::SingletonUtil::DefaultResourcePath<Console>(), "singleton/Console");
}

// Data assets.
class Palette : public Singleton::ScriptableDefaultSingleton<Palette>, public Singleton::ISingletonCreateHandler {
public:
    int shade = 4;
    // A plain member and not a static one, so it counts the callbacks on this very asset.
    int created = 0;
    void OnSingletonCreated() override { ++created; }
};

class Tuning : public Singleton::ScriptableResourceDefaultSingleton<Tuning> {
public:
    // These initial values are what remains when the JSON leaves a field out or cannot be read.
    int laps = 3;
    float grip = 0.5f;
    template <class V>
    void Reflect(V& v) {
        // The names given here are the JSON keys, so renaming one breaks existing asset files.
        v("laps", laps);
        v("grip", grip);
    }
};

// Declared ahead because the two types need each other: the provider takes Weather as a template
// argument, and the base class of Weather names the provider.
class Weather;
class CustomPathProvider : public Singleton::ScriptableResourceSingletonProvider<Weather> {
public:
    // Replaces the path that would be derived from the type name.
    std::string SingletonResourcePath() const override { return "config/weather"; }
};
class Weather : public Singleton::ScriptableSingleton<Weather, CustomPathProvider> {
public:
    bool rain = false;
    template <class V>
    void Reflect(V& v) {
        v("rain", rain);
    }
};

class DataAssetSingletonTest : public testkit::EngineFixture {
protected:
    DataAssetSingletonTest() {
        // The directory carries the test's name, so two tests running at the same time do not
        // share files.
        m_root = std::filesystem::path(::testing::TempDir()) /
                 ("core_assets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An aborted run may have left files behind, which would be read as this test's assets.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        engine.resources().SetAssetRoot(m_root.string());
    }
    ~DataAssetSingletonTest() override { std::filesystem::remove_all(m_root); }
    // Takes a resource path without its extension: "singleton/Tuning" becomes
    // singleton/Tuning.json below the test's root, and missing folders are created.
    void WriteAsset(const std::string& path, const std::string& text) {
        const std::filesystem::path file = m_root / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // anything loads it.
        std::ofstream(file) << text;
    }
    std::filesystem::path m_root;
};

TEST_F(DataAssetSingletonTest, AFreshAssetIsMadeOnceAndBound) {
    Palette* palette = Palette::Instance();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->shade, 4);
    EXPECT_EQ(palette->created, 1);
    EXPECT_EQ(Palette::Instance(), palette);
    EXPECT_EQ(Singleton::SingletonUtil::Get<Palette>(), palette);
    {
        // While this engine lives it is the current one, so access makes a second Palette beside
        // the first.
        engine::Engine inner;
        EXPECT_NE(Palette::Instance(), palette);  // another engine, another asset
    }
    EXPECT_EQ(Palette::Instance(), palette);
}

TEST_F(DataAssetSingletonTest, AResourceAssetIsReadFromItsJson) {
    // laps and grip are the values expected after loading; a null warning or error means that none
    // is looked for.
    struct Case {
        const char* name;
        const char* text;  // null: no file
        int laps;
        float grip;
        const char* warning;
        const char* error;
    };
    const Case cases[] = {
        {"present", R"({"laps": 7, "grip": 0.25})", 7, 0.25f, nullptr, nullptr},
        {"partial", R"({"grip": 0.75})", 3, 0.75f, nullptr, nullptr},
        {"missing", nullptr, 3, 0.5f,
         "ScriptableResourceSingletonProvider<(anonymous namespace)::Tuning>->ProvideSingleton: can NOT load from "
         "resource path singleton/Tuning, provide default.",
         nullptr},
        {"malformed", R"({"laps": "many"})", 3, 0.5f, nullptr,
         "ScriptableResourceSingletonProvider<(anonymous namespace)::Tuning>->ProvideSingleton: can NOT read "
         "resource path singleton/Tuning: "},
    };
    // In the partial case only grip is given, so laps stays 3 and grip becomes 0.75. In the
    // malformed case laps holds text, and both fields end at their defaults, 3 and 0.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine fresh;  // a singleton is made once per engine
        fresh.resources().SetAssetRoot(m_root.string());
        // Without this the "missing" case would find the file written for "partial". It has to
        // happen before the case's own asset is written.
        std::filesystem::remove_all(m_root / "singleton");
        if (c.text) WriteAsset("singleton/Tuning", c.text);
        log.Clear();
        Tuning* tuning = Tuning::Instance();
        ASSERT_NE(tuning, nullptr);
        EXPECT_EQ(tuning->laps, c.laps);
        EXPECT_FLOAT_EQ(tuning->grip, c.grip);
        if (c.warning) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.warning));
        }
        bool errorLogged = false;
        // The error is matched only by its beginning, because the reader's own detail follows the
        // final colon. rfind with position 0 tests for exactly that prefix.
        for (const auto& r : log.records)
            if (c.error && r.level == engine::LogLevel::Error && r.text.rfind(c.error, 0) == 0) errorLogged = true;
        EXPECT_EQ(errorLogged, c.error != nullptr);
        EXPECT_EQ(Tuning::Instance(), tuning);
    }
}

TEST_F(DataAssetSingletonTest, AProviderMayNameItsOwnPath) {
    WriteAsset("config/weather", R"({"rain": true})");
    // The asset is found under config/weather, so the provider's path was used in place of the
    // default one.
    ASSERT_NE(Weather::Instance(), nullptr);
    EXPECT_TRUE(Weather::Instance()->rain);
}

}  // namespace
