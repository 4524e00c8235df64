// Helpers shared by the shot, piece and judge tests: scenes built from the furniture fixture,
// pointer placement over world points, and the components of a level.
#pragma once
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "game/blast/js_Click.h"
#include "game/outcome/js_uiBomb.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "platform/render/TextMesh.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace shot {

// A board of 7 × 7 units, top at y = 0, centred on the origin.
inline nlohmann::json board(glm::vec3 centre = {0, -0.2f, 0}, glm::vec3 size = {7, 0.4f, 7}) {
    return {{"name", "bBoard_phys"},
            {"position", {centre.x, centre.y, centre.z}},
            {"scale", {size.x, size.y, size.z}},
            {"collider", {{"shape", "box"}}}};
}

inline nlohmann::json piece(const std::string& name, const std::string& colour, glm::vec3 at) {
    return {{"name", name}, {"template", "templates/piece_" + colour + ".json"}, {"position", {at.x, at.y, at.z}}};
}

// The furniture fixture plus the given objects, with `bombs` on the counter.
inline std::string level(const nlohmann::json& objects, int bombs = 3) {
    nlohmann::json doc = {
        {"include",
         {{{"template", "outcome/furniture.json"},
           {"overrides", {{"uiBombs", {{"components", {{"js_uiBomb", {{"bombAmmount", bombs}}}}}}}}}}}},
        {"objects", objects}};
    return doc.dump();
}

inline js_Click& click() {
    pf::Object* o = pf::world().findPath("_Varnholt/blast");
    EXPECT_NE(o, nullptr);
    return *o->get<js_Click>();
}

inline js_uiBomb& bombs() {
    pf::Object* o = pf::world().find("uiBombs");
    EXPECT_NE(o, nullptr);
    return *o->get<js_uiBomb>();
}

inline std::string bombText() {
    pf::Object* o = pf::world().findPath("_Varnholt/3DBombs");
    return o && o->get<pf::TextMesh>() ? o->get<pf::TextMesh>()->getText() : "<none>";
}

inline glm::vec3 markerPosition() { return click().object().transform().position(); }

// The pointer over the screen point of a world point.
inline void pointAt(const glm::vec3& world) {
    pf::Camera* cam = pf::Camera::main();
    ASSERT_NE(cam, nullptr);
    glm::vec3 s = cam->worldToScreenPoint(world);
    pf::Input::get().setPointerPixels({s.x, static_cast<float>(pf::Screen::height()) - s.y});
}

inline void hold(const std::string& button, bool held) { pf::Input::get().setButton(button, held); }

inline pf::RigidBody* bodyOf(const std::string& name) {
    pf::Object* o = pf::world().find(name);
    return o ? o->get<pf::RigidBody>() : nullptr;
}

}  // namespace shot

namespace shot {

class World : public pf::test::TestWorld {
protected:
    // Builds the scene and lets its first frame run (onStart of everything).
    void start(const nlohmann::json& objects, int bombs = 3) {
        load(level(objects, bombs));
        frames(1);
    }
    // Frames until `seconds` of game time have passed since now.
    void run(double seconds) {
        double until = pf::time().time + seconds;
        while (pf::time().time < until - 1e-9) frames(1);
    }
};

}  // namespace shot
