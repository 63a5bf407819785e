// The track-building tools: reversing a spline and filling one from marker objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/SplineTool.h"
#include "platform/resources/Resources.h"
#include "platform/spline/SplineComponent.h"
#include "testkit/EngineFixture.h"

namespace {

// Builds small tracks in a test engine and checks what the track tools leave behind, both in the
// spline's control points and in the child objects beneath it. Points turns a list of x values
// into control points and Xs reads the x values back, so an order can be compared as a plain list
// of numbers. The reversal tests feed points in directly or through children, then run SplineTool.
// The GenSplineSeg test fills a spline from marker objects and needs a Step before the old points
// are gone.
std::vector<engine::SplineControlPoint> Points(std::initializer_list<float> xs) {
    std::vector<engine::SplineControlPoint> points;
    for (float x : xs) points.push_back({engine::Vector3(x, 0, x * x), engine::Vector3(0, 1, 0)});
    return points;
}

std::vector<float> Xs(const engine::Spline& spline) {
    std::vector<float> xs;
    for (const auto& p : spline.ControlPoints()) xs.push_back(p.position.x);
    return xs;
}

class SplineToolTest : public testkit::EngineFixture {};

// Reversal pins the first point, so a track keeps its start: {0, 1, 2, 3} becomes {0, 3, 2, 1},
// not {3, 2, 1, 0}. With two points, one or none, the order stays as it was.
TEST_F(SplineToolTest, ReverseKeepsTheFirstPointAndReversesTheRest) {
    struct Case {
        const char* name;
        std::vector<engine::SplineControlPoint> points;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"four points", Points({0, 1, 2, 3}), {0, 3, 2, 1}},
        {"two points", Points({0, 1}), {0, 1}},
        {"one point", Points({5}), {5}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject* go = engine::GameObject::Create("track");
        engine::Spline* spline = go->AddComponent<engine::Spline>();
        spline->SetControlPoints(c.points, false);
        go->AddComponent<SplineTool>()->ReverseSpline();
        EXPECT_EQ(Xs(*spline), c.expected);
        // The points went in with false as the second argument, and the curve must still be open
        // after the reversal.
        EXPECT_FALSE(spline->curve().IsClosed());
        EXPECT_TRUE(spline->enabled());
    }
}

// Here the control points come from child objects, so the order of the children has to change
// along with the points.
TEST_F(SplineToolTest, ReversingChildPointsReordersTheChildrenToo) {
    engine::GameObject* go = engine::GameObject::Create("track");
    for (const char* name : {"a", "b", "c", "d"}) {
        engine::GameObject* child = engine::GameObject::Create(name, &go->transform());
        // The letter gives the place: 'a' sits at x = 0 and 'd' at x = 3, so names and x values
        // tell the same order.
        child->transform().SetLocalPosition({static_cast<float>(name[0] - 'a'), 0, 0});
    }
    engine::Spline* spline = go->AddComponent<engine::Spline>();
    spline->RefreshFromChildren();
    go->AddComponent<SplineTool>()->ReverseSpline();
    EXPECT_EQ(Xs(*spline), (std::vector<float>{0, 3, 2, 1}));
    std::string order;
    for (engine::Transform* child : go->transform().children()) order += child->gameObject().name();
    EXPECT_EQ(order, "adcb");
    // Reading the children again must give the reversed order. Had only the control points been
    // swapped, this refresh would bring back {0, 1, 2, 3}.
    spline->RefreshFromChildren();
    EXPECT_EQ(Xs(*spline), (std::vector<float>{0, 3, 2, 1}));
}

TEST_F(SplineToolTest, ReverseWithoutASplineDoesNothing) {
    engine::GameObject* go = engine::GameObject::Create("not a track");
    engine::GameObject::Create("child", &go->transform());
    go->AddComponent<SplineTool>()->ReverseSpline();
    EXPECT_EQ(go->transform().childCount(), 1);
}

TEST_F(SplineToolTest, GenSplineReplacesTheTargetsPointsWithCopiesAtTheMarkers) {
    engine.resources().RegisterPrefab("track/control_point", [](engine::Transform* parent) {
        return engine::GameObject::Create("ControlPoint", parent);
    });
    engine::GameObject* segment = engine::Resources::Instantiate("track/control_point");

    engine::GameObject* target = engine::GameObject::Create("target");
    // Target and markers stand at different places, so mixing up world and local positions would
    // show.
    target->transform().SetPosition({0, 0, 50});
    engine::Spline* spline = target->AddComponent<engine::Spline>();
    // These are held as Ref, which tests false once its object is destroyed; a raw pointer could
    // not be asked that.
    engine::Ref<engine::GameObject> old1 = engine::GameObject::Create("old1", &target->transform());
    engine::Ref<engine::GameObject> old2 = engine::GameObject::Create("old2", &target->transform());

    engine::GameObject* tool = engine::GameObject::Create("markers");
    tool->transform().SetPosition({100, 0, 0});
    const std::vector<engine::Vector3> markers{{0, 0, 0}, {10, 0, 5}, {20, 1, 0}};
    for (const auto& local : markers)
        engine::GameObject::Create("marker", &tool->transform())->transform().SetLocalPosition(local);

    GenSplineSeg* gen = tool->AddComponent<GenSplineSeg>();
    gen->targetSpline = target;
    gen->segment = segment;
    gen->GenSpline();
    Step();

    EXPECT_FALSE(old1);
    EXPECT_FALSE(old2);
    ASSERT_EQ(target->transform().childCount(), 3);
    ASSERT_EQ(spline->ControlPoints().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        engine::Transform* point = target->transform().GetChild(i);
        // The second marker, local {10, 0, 5}, is at {110, 0, 5} in the world. Under a target at z
        // = 50 its copy has local z = -45, and that local position is what the spline must hold.
        const engine::Vector3 world = markers[static_cast<size_t>(i)] + engine::Vector3(100, 0, 0);
        EXPECT_EQ(point->gameObject().name(), "ControlPoint");
        EXPECT_LT(glm::length(point->position() - world), 1e-4f);
        EXPECT_LT(glm::length(spline->ControlPoints()[static_cast<size_t>(i)].position - point->localPosition()), 1e-4f);
    }
}

}  // namespace
