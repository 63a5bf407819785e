// The perspective camera: projections there and back, rays, aspect from the screen, and the main camera.
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "testkit/EngineFixture.h"

using namespace engine;

namespace {

class CameraProjectionTest : public testkit::EngineFixture {
protected:
    Camera* MakeCamera(const char* name, const char* tag, Vector3 pos, Vector3 euler) {
        GameObject* go = GameObject::Create(name);
        go->SetTag(tag);
        go->transform().SetPosition(pos);
        go->transform().SetEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraProjectionTest, PointsAheadProjectToTheScreenAndBack) {
    engine.SetScreenSize(1080, 1920);
    Camera* cam = MakeCamera("cam", "MainCamera", {0, 5, -10}, {20, 30, 0});
    EXPECT_NEAR(cam->aspect(), 1080.0f / 1920.0f, 1e-6f);
    // What is straight ahead lands in the middle of the screen at its distance.
    Vector3 ahead = cam->transform().position() + cam->transform().forward() * 12.0f;
    ExpectNear(cam->WorldToScreenPoint(ahead), {540, 960, 12});
    // The top edge of the view is half the field of view up.
    Vector3 up = cam->transform().position() +
                 cam->transform().rotation() * (Vector3(0, std::tan(30.0f * Mathf::Deg2Rad), 1) * 10.0f);
    ExpectNear(cam->WorldToScreenPoint(up), {540, 1920, 10}, 1e-2f);
    struct Case {
        Vector3 screen;
    } cases[] = {{{0, 0, 3}}, {{1080, 1920, 50}}, {{200, 1500, 0.5f}}, {{540, 100, 999}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y << "," << c.screen.z);
        Vector3 world = cam->ScreenToWorldPoint(c.screen);
        ExpectNear(cam->WorldToScreenPoint(world), c.screen, 2e-2f);
        // A ray through the screen point passes through that world point.
        Ray ray = cam->ScreenPointToRay(c.screen);
        Vector3 toPoint = world - ray.origin;
        EXPECT_NEAR(glm::length(glm::cross(toPoint, ray.direction)), 0.0f, 1e-2f);
        EXPECT_GT(glm::dot(toPoint, ray.direction), 0.0f);
    }
    // Behind the camera: negative depth.
    EXPECT_LT(cam->WorldToScreenPoint(cam->transform().position() - cam->transform().forward()).z, 0.0f);
}

TEST_F(CameraProjectionTest, TheFieldOfViewAndAspectShapeTheView) {
    engine.SetScreenSize(1000, 1000);
    Camera* cam = MakeCamera("cam", "MainCamera", {0, 0, 0}, {0, 0, 0});
    cam->fieldOfView = 90.0f;
    // 45 degrees to the right at 90 degrees vertical on a square screen is the right edge.
    ExpectNear(cam->WorldToViewportPoint({1, 0, 1}), {1.0f, 0.5f, 1.0f});
    ExpectNear(cam->WorldToViewportPoint({0, -1, 1}), {0.5f, 0.0f, 1.0f});
    cam->SetAspect(2.0f);
    ExpectNear(cam->WorldToViewportPoint({1, 0, 1}), {0.75f, 0.5f, 1.0f});
    cam->ResetAspect();
    EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);
    Ray r = cam->ViewportPointToRay({0.5f, 0.5f, 0});
    ExpectNear(r.direction, {0, 0, 1});
    EXPECT_NEAR(r.origin.z, cam->nearClipPlane, 1e-4f);
}

TEST_F(CameraProjectionTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* other = MakeCamera("ui", "Untagged", {}, {});
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = MakeCamera("race", "MainCamera", {}, {});
    Camera* second = MakeCamera("spare", "MainCamera", {}, {});
    EXPECT_EQ(Camera::main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    second->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::main(), first);
    Destroy(&first->gameObject());
    Step();
    EXPECT_EQ(Camera::main(), nullptr);
    other->depth = -1;
    second->gameObject().SetActive(true);
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], other);
}

}  // namespace
