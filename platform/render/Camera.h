// A perspective camera. Its object's transform places it; it looks along its forward axis (+z),
// x right, y up. The main camera is the one tagged "MainCamera", else the first active camera.
#pragma once
#include <glm/glm.hpp>
#include <optional>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Registry.h"
#include "platform/physics/Ray.h"

namespace pf {

class Camera : public Component {
public:
    static Camera* main();

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.1f;
    float farClipPlane = 200.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    // Width over height of the screen.
    float aspect() const;

    // OpenGL-style projection (camera space looks down -z). Built from the field of view, aspect
    // and clip planes unless code set its own, which then holds until resetProjectionMatrix().
    glm::mat4 projectionMatrix() const;
    void setProjectionMatrix(const glm::mat4& m);
    void resetProjectionMatrix();
    bool hasCustomProjection() const { return custom_.has_value(); }
    // World to OpenGL camera space (the z flip from our forward = +z is folded in here).
    glm::mat4 viewMatrix() const;

    // pixels: from the bottom-left of the screen. The ray starts on the near plane.
    physics::Ray screenPointToRay(glm::vec2 pixels) const;
    physics::Ray viewportPointToRay(glm::vec2 viewport) const;
    // x, y from 0 to 1 from the bottom-left; z = distance in front of the camera along forward.
    glm::vec3 worldToViewportPoint(const glm::vec3& world) const;
    // x, y in pixels from the bottom-left; z as above.
    glm::vec3 worldToScreenPoint(const glm::vec3& world) const;
    // The inverse of worldToViewportPoint (z = distance in front).
    glm::vec3 viewportToWorldPoint(const glm::vec3& viewport) const;

    // Where a box, corners lo and hi in the space of `model`, stands on a screen of `screen`
    // pixels: the bounds of its projected corners in pixels from the top-left, whether every
    // corner is in front of the camera, and whether every corner is also inside the view.
    struct BoxOnScreen {
        glm::vec2 lo{0.0f}, hi{0.0f};
        bool inFront = true, inView = true;
    };
    BoxOnScreen boxOnScreen(const glm::mat4& model, const glm::vec3& lo, const glm::vec3& hi, glm::vec2 screen) const;
    // The camera's matrices taken once, for many boxes in one frame.
    struct Projector {
        glm::mat4 viewProj, toLocal;
        glm::vec2 screen;
        BoxOnScreen box(const glm::mat4& model, const glm::vec3& lo, const glm::vec3& hi) const;
    };
    Projector projector(glm::vec2 screen) const;

    static void reflect(TypeBuilder<Camera>& t);

private:
    std::optional<glm::mat4> custom_;
};

}  // namespace pf
