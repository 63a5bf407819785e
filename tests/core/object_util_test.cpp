// Copies of templates under a parent with each stay option, copies of live template objects, and the
// dictionary helpers.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/singleton/DictionaryUtil.h"
#include "core/singleton/ObjectUtil.h"
#include "core/singleton/TransformUtil.h"
#include "testkit/EngineFixture.h"

namespace {

// Records where its object stood when it woke.
class PlacementProbe : public engine::Component {
public:
    // Static, so wakes can be counted even when the copy was dropped and no pointer to it was
    // returned. It counts over all probes, and the fixture sets it back to zero.
    static inline int awakes = 0;
    void Awake() override {
        ++awakes;
        wokeAt = transform().position();
    }
    engine::Vector3 wokeAt{0.0f};
};
// Added to no object in these tests, so asking a copy for it must fail.
class Missing : public engine::Component {};

// Positions and scales count as equal when they lie less than 0.0001 apart, which absorbs float
// rounding from the parent's rotation.
bool Near(const engine::Vector3& a, const engine::Vector3& b) { return glm::length(a - b) < 1e-4f; }
// A quaternion and its negative are the same rotation, hence the absolute value. The dot product
// is the cosine of half the angle between them, so this limit allows about half a degree.
bool Near(const engine::Quaternion& a, const engine::Quaternion& b) { return std::fabs(glm::dot(a, b)) > 1.0f - 1e-5f; }

class ObjectUtilTest : public testkit::EngineFixture {
protected:
    // The fixture is built anew for each test, but the static counter is not, so it is cleared
    // here.
    ObjectUtilTest() {
        PlacementProbe::awakes = 0;
        // A template is a function that builds the object under the given parent. Its position,
        // rotation and scale all differ from the defaults, so a copy that lost one of them shows
        // up.
        engine.resources().RegisterPrefab("test/probe", [](engine::Transform* parent) {
            engine::GameObject* go = engine::GameObject::Create("Probe", parent);
            go->transform().SetLocalPosition(kPosition);
            go->transform().SetLocalRotation(kRotation);
            go->transform().SetLocalScale(engine::Vector3(2.0f));
            go->AddComponent<PlacementProbe>();
            return go;
        });
        // Moved and turned so that local and world values differ; with a parent at the origin the
        // stay options could not be told apart.
        parent = &engine::GameObject::Create("parent")->transform();
        parent->SetPosition({10, 0, 0});
        parent->SetRotation(engine::QuaternionEuler({0, 180, 0}));
    }
    static inline const engine::Vector3 kPosition{1, 2, 3};
    static inline const engine::Quaternion kRotation = engine::QuaternionEuler({0, 90, 0});
    engine::Transform* parent;
};

TEST_F(ObjectUtilTest, FromAResourcePathEachStayOptionPlacesTheCopy) {
    using Stay = TransformUtil::StayOption;
    // One row per option, with the expected pose of the copy both relative to the parent and in
    // the world.
    struct Case {
        const char* name;
        Stay option;
        engine::Vector3 localPosition;
        engine::Vector3 worldPosition;
        engine::Vector3 localScale;
    };
    // The parent stands at x = 10 turned half round, so local (1, 2, 3) is world (9, 2, -3).
    const Case cases[] = {
        {"local", Stay::Local, kPosition, {9, 2, -3}, engine::Vector3(2.0f)},
        {"world", Stay::World, {9, 2, -3}, kPosition, engine::Vector3(2.0f)},
        {"reset", Stay::Reset, engine::Vector3(0.0f), {10, 0, 0}, engine::Vector3(1.0f)},
    };
    // Under World the template's (1, 2, 3) is kept as the world position. Seen from the parent
    // that is (-9, 2, 3), turned half round to (9, 2, -3), so the two columns swap compared with
    // Local.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacementProbe* copy = ObjectUtil::Instantiate<PlacementProbe>("test/probe", parent, c.option);
        ASSERT_NE(copy, nullptr);
        engine::Transform& t = copy->transform();
        EXPECT_EQ(t.parent(), parent);
        EXPECT_TRUE(Near(t.localPosition(), c.localPosition));
        EXPECT_TRUE(Near(t.position(), c.worldPosition));
        EXPECT_TRUE(Near(t.localScale(), c.localScale));
        EXPECT_TRUE(Near(copy->wokeAt, c.worldPosition));  // it woke where it was placed
    }
    // World keeps the template's rotation in world space, although the parent itself is turned by
    // 180 degrees.
    EXPECT_TRUE(Near(ObjectUtil::Instantiate<PlacementProbe>("test/probe", parent, Stay::World)->transform().rotation(),
                     kRotation));
    // The constructor takes w first, so (1, 0, 0, 0) is the identity rotation.
    EXPECT_TRUE(Near(ObjectUtil::Instantiate<PlacementProbe>("test/probe", parent, Stay::Reset)->transform().localRotation(),
                     engine::Quaternion(1, 0, 0, 0)));
}

TEST_F(ObjectUtilTest, ACopyWithoutTheAskedComponentIsDroppedBeforeItWakes) {
    // Baseline with only the fixture's objects in the world; the rejected copy must not raise it.
    const size_t objects = engine.world().ObjectCount();
    EXPECT_EQ(ObjectUtil::Instantiate<Missing>("test/probe", parent), nullptr);
    // The template does carry a PlacementProbe, so zero wakes means that the component check came
    // before waking.
    EXPECT_EQ(PlacementProbe::awakes, 0);
    // Destruction takes effect at the end of a frame, so one has to pass before objects are
    // counted.
    Step();
    EXPECT_EQ(engine.world().ObjectCount(), objects);
    EXPECT_EQ(ObjectUtil::Instantiate<PlacementProbe>("test/nothing-here", parent), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Resources: missing template \"test/nothing-here\""));
}

TEST_F(ObjectUtilTest, ALiveTemplateIsRebuiltWithItsCurrentTransformAndActiveState) {
    PlacementProbe* original = ObjectUtil::Instantiate<PlacementProbe>("test/probe");
    // These values differ from the template's (1, 2, 3) and scale 2, so a copy that showed only
    // the resource's state would fail.
    original->transform().SetLocalPosition({5, 0, 0});
    original->transform().SetLocalScale(engine::Vector3(3.0f));
    original->gameObject().SetActive(false);
    // The original woke when it was made; clearing the counter leaves only wakes caused by the
    // copy.
    PlacementProbe::awakes = 0;

    PlacementProbe* copy = ObjectUtil::Instantiate<PlacementProbe>(&original->gameObject(), parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_TRUE(Near(copy->transform().localPosition(), {5, 0, 0}));
    EXPECT_TRUE(Near(copy->transform().localScale(), engine::Vector3(3.0f)));
    EXPECT_FALSE(copy->gameObject().activeSelf());
    EXPECT_EQ(PlacementProbe::awakes, 0);  // inactive, like its original

    // This overload takes a component instead of its object and copies the object the component
    // sits on.
    PlacementProbe* fromComponent =
        ObjectUtil::Instantiate<PlacementProbe>(original, parent, TransformUtil::StayOption::World);
    ASSERT_NE(fromComponent, nullptr);
    EXPECT_TRUE(Near(fromComponent->transform().position(), {5, 0, 0}));
}

TEST_F(ObjectUtilTest, AbsentOrHandMadeTemplatesGiveNothing) {
    // The casts choose the overload, since a bare nullptr would fit more than one pointer type.
    EXPECT_EQ(ObjectUtil::Instantiate<PlacementProbe>(static_cast<engine::GameObject*>(nullptr)), nullptr);
    EXPECT_EQ(ObjectUtil::Instantiate<PlacementProbe>(static_cast<PlacementProbe*>(nullptr)), nullptr);
    // Built directly and not from a registered path, so there is no template from which a copy
    // could be rebuilt.
    PlacementProbe* handMade = engine::GameObject::Create("hand made")->AddComponent<PlacementProbe>();
    EXPECT_EQ(ObjectUtil::Instantiate<Missing>(&handMade->gameObject()), nullptr);  // no such component
    // A null template or an absent component is refused silently. This has to be checked before
    // the next call, which does log an error.
    EXPECT_TRUE(log.records.empty());
    EXPECT_EQ(ObjectUtil::Instantiate<PlacementProbe>(handMade), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "ObjectUtil->Instantiate: can NOT copy [hand made], it was not made from a template "
                             "resource"));
}

TEST_F(ObjectUtilTest, ResetClearsTheLocalTransform) {
    // Placed under the moved parent, so clearing the local values is not the same as going to the
    // world origin.
    engine::Transform& t = engine::GameObject::Create("t", parent)->transform();
    t.SetLocalPosition({1, 1, 1});
    t.SetLocalRotation(kRotation);
    t.SetLocalScale({2, 3, 4});
    TransformUtil::Reset(t);
    // Compared exactly and not with Near, because reset values are assigned and not calculated.
    EXPECT_EQ(t.localPosition(), engine::Vector3(0.0f));
    EXPECT_EQ(t.localRotation(), engine::Quaternion(1, 0, 0, 0));
    EXPECT_EQ(t.localScale(), engine::Vector3(1.0f));
    EXPECT_EQ(t.parent(), parent);
}

struct Named {
    std::string key;
    int value;
};

TEST(DictionaryUtilTest, CreateKeepsTheFirstValueOfEachKey) {
    const std::vector<Named> values{{"a", 1}, {"b", 2}, {"a", 3}};
    // The lambda picks the key for each element. "a" occurs twice: the entry with 1 goes in first
    // and the one with 3 is dropped, leaving two entries.
    auto map = DictionaryUtil::Create<std::string, Named>(&values, [](const Named& n) { return n.key; });
    ASSERT_TRUE(map);
    EXPECT_EQ(map->size(), 2u);
    EXPECT_EQ(map->at("a").value, 1);
    EXPECT_EQ(map->at("b").value, 2);
    // A null vector gives no map at all, which differs from an empty map. The extra parentheses
    // keep the macro from splitting at the template's comma.
    EXPECT_FALSE((DictionaryUtil::Create<std::string, Named>(nullptr, [](const Named& n) { return n.key; })));
}

// The result can be compared with a value or tested for absence, so a missing key needs no
// reserved value.
TEST(DictionaryUtilTest, GetValueIsAbsentForAnAbsentMapOrKey) {
    const std::unordered_map<std::string, int> map{{"x", 4}};
    EXPECT_EQ(DictionaryUtil::GetValue(&map, "x"), 4);
    EXPECT_FALSE(DictionaryUtil::GetValue(&map, "y"));
    // The cast supplies the key and value types, which could not be deduced from a bare nullptr.
    EXPECT_FALSE(DictionaryUtil::GetValue(static_cast<const std::unordered_map<std::string, int>*>(nullptr), "x"));
    // The DictionaryExtensions form takes the map by reference, so only the key can be absent.
    EXPECT_EQ(DictionaryExtensions::GetValue(map, "x"), 4);
    EXPECT_FALSE(DictionaryExtensions::GetValue(map, "z"));
}

}  // namespace
