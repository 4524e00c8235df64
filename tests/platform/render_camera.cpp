// Camera maths: projections through the main camera for several fields of view and screen shapes.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "tests/support/TestWorld.h"

namespace pf {
namespace {

class CameraTest : public test::TestWorld {
protected:
    Camera& makeCamera(float fov, glm::vec3 pos, glm::vec3 euler) {
        auto objs = load(R"({"objects": [{"name": "cam", "tag": "MainCamera", "camera": {"fov": 60}}]})");
        Camera* c = objs[0]->get<Camera>();
        c->fieldOfView = fov;
        c->object().transform().setPosition(pos);
        c->object().transform().setEulerAngles(euler);
        return *c;
    }
};

struct Shape {
    float fov;
    int w, h;
};

TEST_F(CameraTest, ViewportRoundTripHitsTheSamePoint) {
    const Shape shapes[] = {{30, 1280, 720}, {60, 1280, 720}, {45, 720, 1280}, {71.11f, 1080, 1920}, {90, 800, 800}};
    const glm::vec3 points[] = {{0, 0, 0}, {2, 0, 1}, {-3, 0, 2.5f}, {1.5f, 0, -1}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE("fov " + std::to_string(s.fov) + " at " + std::to_string(s.w) + "x" + std::to_string(s.h));
        Screen::setSize(s.w, s.h);
        world().clear();
        Camera& cam = makeCamera(s.fov, {0, 9, -7}, {52, 0, 0});
        EXPECT_FLOAT_EQ(cam.aspect(), static_cast<float>(s.w) / static_cast<float>(s.h));
        for (const glm::vec3& p : points) {
            const glm::vec3 v = cam.worldToViewportPoint(p);
            EXPECT_GT(v.x, 0.0f);
            EXPECT_LT(v.x, 1.0f);
            EXPECT_GT(v.z, 0.0f) << "a point in view lies in front";
            // The ray through that viewport point meets the board plane y = 0 at p again.
            const physics::Ray r = cam.viewportPointToRay({v.x, v.y});
            const float t = -r.origin.y / r.direction.y;
            const glm::vec3 hit = r.origin + r.direction * t;
            EXPECT_NEAR(glm::distance(hit, p), 0.0f, 1e-3f);
            // Screen pixels are viewport × screen size, and the pixel ray is the same ray.
            const glm::vec3 px = cam.worldToScreenPoint(p);
            EXPECT_NEAR(px.x, v.x * static_cast<float>(s.w), 1e-2f);
            const physics::Ray rp = cam.screenPointToRay({px.x, px.y});
            EXPECT_NEAR(glm::distance(rp.origin, r.origin), 0.0f, 1e-3f);
            EXPECT_NEAR(glm::distance(cam.viewportToWorldPoint(v), p), 0.0f, 1e-3f);
        }
    }
}

TEST_F(CameraTest, ViewportFacts) {
    Screen::setSize(1280, 720);
    Camera& cam = makeCamera(60, {0, 0, -10}, {0, 0, 0});
    // Straight ahead is the centre, z is the distance along the camera's forward axis.
    const glm::vec3 c = cam.worldToViewportPoint({0, 0, 5});
    EXPECT_NEAR(c.x, 0.5f, 1e-5f);
    EXPECT_NEAR(c.y, 0.5f, 1e-5f);
    EXPECT_NEAR(c.z, 15.0f, 1e-4f);
    // +x is to the right and +y up on screen.
    EXPECT_GT(cam.worldToViewportPoint({1, 0, 0}).x, 0.5f);
    EXPECT_GT(cam.worldToViewportPoint({0, 1, 0}).y, 0.5f);
    // The top edge of the view at distance d is d·tan(fov/2) above the axis.
    const float top = 10.0f * std::tan(glm::radians(30.0f));
    EXPECT_NEAR(cam.worldToViewportPoint({0, top, 0}).y, 1.0f, 1e-4f);
    // Behind the camera z is negative.
    EXPECT_LT(cam.worldToViewportPoint({0, 0, -20}).z, 0.0f);
}

TEST_F(CameraTest, OwnProjectionMatrixHoldsUntilReset) {
    Screen::setSize(1280, 720);
    Camera& cam = makeCamera(60, {0, 0, -10}, {0, 0, 0});
    const glm::mat4 wide = glm::perspective(glm::radians(90.0f), 2.0f, 0.1f, 100.0f);
    cam.setProjectionMatrix(wide);
    cam.fieldOfView = 20;  // ignored while a matrix of its own is set
    EXPECT_EQ(cam.projectionMatrix(), wide);
    EXPECT_NEAR(cam.worldToViewportPoint({0, 10, 0}).y, 1.0f, 1e-4f) << "projection follows the own matrix";
    cam.resetProjectionMatrix();
    EXPECT_FALSE(cam.hasCustomProjection());
    EXPECT_EQ(cam.projectionMatrix(), glm::perspective(glm::radians(20.0f), 1280.0f / 720.0f, 0.1f, 200.0f));
}

TEST_F(CameraTest, MainCameraPrefersTheTag) {
    auto objs = load(R"({"objects": [{"name": "a", "camera": {}},
                                      {"name": "b", "tag": "MainCamera", "camera": {"fov": 45, "background": [1, 0, 0]}}]})");
    ASSERT_EQ(Camera::main(), objs[1]->get<Camera>());
    EXPECT_EQ(Camera::main()->backgroundColor, Color(1, 0, 0, 1));
    objs[1]->setActive(false);
    EXPECT_EQ(Camera::main(), objs[0]->get<Camera>());
    objs[0]->setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace pf
