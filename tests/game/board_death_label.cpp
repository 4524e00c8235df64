// The death label: where it stands on screen for a target in view, off to a side and behind the
// camera, with and without clamping, through the main or its own camera; its texts and their
// timing; a lost target and a missing text element.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/board/js_deathLabel.h"
#include "platform/core/Object.h"
#include "platform/display/Display.h"
#include "platform/render/ScreenText.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace pf::test {
namespace {

// A camera at the origin looking along +z (60° vertical, 16:9), a second one looking along +x,
// a target and a label with a screen text.
constexpr const char* kScene = R"({"objects": [
  {"name": "cam", "tag": "MainCamera", "camera": {"fov": 60}},
  {"name": "sideCam", "rotation": [0, 90, 0], "camera": {"fov": 60}},
  {"name": "piece", "position": [0, 0, 10]},
  {"name": "label", "screenText": {"text": "scene text"},
   "components": [{"type": "js_deathLabel", "fields": {"target": "piece",
     "startText": "mind me", "deathText": "gone", "deathText2": "gone for good"}}]}]})";

// Half the view's height (and width) at one unit in front, in world units.
const float kHalfH = std::tan(glm::radians(30.0f));
const float kHalfW = kHalfH * 1280.0f / 720.0f;

class DeathLabel : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        Screen::setSize(1280, 720);
        made = load(kScene);
        label = made[3]->get<js_deathLabel>();
        ASSERT_NE(label, nullptr);
    }
    glm::vec3 labelAt() const { return made[3]->transform().position(); }
    std::string text() const { return made[3]->get<ScreenText>()->text; }
    std::vector<Object*> made;
    js_deathLabel* label = nullptr;
};

struct PlaceCase {
    const char* name;
    glm::vec3 target;
    bool clamp;
    bool sideCamera;
    glm::vec3 offset;
    glm::vec3 expected;  // viewport x, y and the distance in front
};

class DeathLabelPlace : public DeathLabel, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(DeathLabelPlace, StandsWhereTheTargetIsSeen) {
    const auto& c = GetParam();
    made[2]->transform().setPosition(c.target);
    label->clampToScreen = c.clamp;
    label->offset = c.offset;
    if (c.sideCamera) {
        label->useMainCamera = false;
        label->cameraToUse = Ref<Camera>(made[1]->get<Camera>());
    }
    frames(1);
    const glm::vec3 p = labelAt();
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Views, DeathLabelPlace,
    ::testing::Values(
        // One unit above a target in the middle of the view: just above the screen centre.
        PlaceCase{"centre", {0, 0, 10}, false, false, {0, 1, 0}, {0.5f, 0.5f + 0.05f / kHalfH, 10}},
        PlaceCase{"centreClamped", {0, 0, 10}, true, false, {0, 1, 0}, {0.5f, 0.5f + 0.05f / kHalfH, 10}},
        // Unclamped, a label may leave the view.
        PlaceCase{"farLeft", {-100, 0, 10}, false, false, {0, 1, 0}, {0.5f - 5.0f / kHalfW, 0.5f + 0.05f / kHalfH, 10}},
        PlaceCase{"farLeftClamped", {-100, 0, 10}, true, false, {0, 1, 0}, {0.05f, 0.5f + 0.05f / kHalfH, 10}},
        // Behind the camera: treated as one unit in front, then kept inside the margins.
        PlaceCase{"behindClamped", {0, 0, -10}, true, false, {0, 1, 0}, {0.5f, 0.95f, 1}},
        PlaceCase{"behindLeftClamped", {-3, -0.2f, -10}, true, false, {0, 0, 0}, {0.05f, 0.5f - 0.1f / kHalfH, 1}},
        // The offset is in world axes unclamped and in the camera's axes clamped: for a camera
        // looking along +x, world +x is "further away" but the camera's +x is to its right.
        PlaceCase{"sideCameraWorldOffset", {10, 0, 0}, false, true, {1, 0, 0}, {0.5f, 0.5f, 11}},
        PlaceCase{"sideCameraOwnAxes", {10, 0, 0}, true, true, {1, 0, 0}, {0.5f + 0.05f / kHalfW, 0.5f, 10}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DeathLabel, FollowsItsTargetAndStaysWhenItIsGone) {
    frames(1);
    const glm::vec3 first = labelAt();
    made[2]->transform().setPosition({2, 0, 10});
    frames(1);
    EXPECT_NEAR(labelAt().x, first.x + 0.1f / kHalfW, 1e-4f);
    const glm::vec3 last = labelAt();
    label->EnableDeathLabel();
    world().destroy(*made[2]);
    frames(3);
    EXPECT_EQ(labelAt(), last);
    EXPECT_EQ(text(), "gone");
}

TEST_F(DeathLabel, TextsAndTheirTiming) {
    EXPECT_EQ(text(), "scene text");
    frames(1);
    EXPECT_EQ(text(), "mind me") << "the start text comes before the first frame";

    label->EnableDeathLabel();
    EXPECT_EQ(text(), "gone") << "at once";
    frames(29);
    EXPECT_EQ(text(), "gone");
    frames(2);
    EXPECT_EQ(text(), "gone for good") << "half a second later";

    // Slow motion stretches the half second five-fold; a second call soon after ends the same.
    time().timeScale = 0.2f;
    label->EnableDeathLabel();
    frames(10);
    label->EnableDeathLabel();
    frames(130);
    EXPECT_EQ(text(), "gone") << "0.5 s at 0.2 takes 2.5 real seconds";
    frames(40);
    EXPECT_EQ(text(), "gone for good");
}

TEST_F(DeathLabel, WithoutTextElementItStillMovesAndIgnoresDeath) {
    auto bare = load(R"({"objects": [{"name": "bare", "components": [{"type": "js_deathLabel",
        "fields": {"target": "piece", "clampToScreen": true, "startText": "x", "deathText": "y"}}]}]})");
    frames(1);
    bare[0]->get<js_deathLabel>()->EnableDeathLabel();
    frames(40);
    EXPECT_NEAR(bare[0]->transform().position().x, 0.5f, 1e-4f);
    EXPECT_NEAR(bare[0]->transform().position().z, 10.0f, 1e-3f);
    EXPECT_EQ(bare[0]->get<ScreenText>(), nullptr);
}

TEST_F(DeathLabel, NoCameraLeavesTheLabelWhereItStands) {
    auto lone = load(R"({"objects": [{"name": "lone", "position": [0.3, 0.3, 0], "screenText": {},
        "components": [{"type": "js_deathLabel", "fields": {"target": "piece", "useMainCamera": false}}]}]})");
    frames(2);
    EXPECT_EQ(lone[0]->transform().position(), glm::vec3(0.3f, 0.3f, 0.0f));
}

}  // namespace
}  // namespace pf::test
