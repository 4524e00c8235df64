/*
 * Computes a camera's view and projection and converts points between world, viewport (0 to 1 from
 * the bottom-left) and pixels. Both directions go through projectionMatrix() and viewMatrix(), so
 * a custom projection also changes rays and unprojected points. The z of a viewport or screen
 * point is the distance along the camera's forward axis in world units, not a depth buffer value.
 * It is measured in a camera frame without scale.
 */
#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/Screen.h"

namespace pf {

PF_REGISTER(Camera);

namespace {
// The comma expression registers the key during static initialisation and then yields true.
const bool kCameraKey = (Registry::get().addObjectKey("camera", "Camera"), true);

// Camera placement without scale: scaling a camera object must not skew its view.
glm::mat4 cameraToWorld(const Camera& c) {
    const Transform& t = c.object().transform();
    return glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
}
}  // namespace

void Camera::reflect(TypeBuilder<Camera>& t) {
    t.field("fov", &Camera::fieldOfView)
        .field("near", &Camera::nearClipPlane)
        .field("far", &Camera::farClipPlane)
        .field("background", &Camera::backgroundColor);
}

// The first enabled camera tagged MainCamera wins; otherwise the first enabled one is used.
// Returns null when none is enabled.
Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : world().live<Camera>()) {
        if (!c->enabled()) continue;
        if (c->object().tag == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

float Camera::aspect() const {
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

glm::mat4 Camera::projectionMatrix() const {
    // A custom matrix is returned as it is, so field of view, clip planes and aspect have no
    // effect until resetProjectionMatrix().
    if (custom_) return *custom_;
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

void Camera::setProjectionMatrix(const glm::mat4& m) { custom_ = m; }
void Camera::resetProjectionMatrix() { custom_.reset(); }

glm::mat4 Camera::viewMatrix() const {
    // Cameras look along their local +z, while the projection expects -z to be ahead, hence the
    // flip. A point 5 in front goes from z = 5 to z = -5 and ends with clip w = 5.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld(*this));
}

Camera::Projector Camera::projector(glm::vec2 screen) const {
    // The matrices are worked out once here, so many boxes can be tested without repeating the
    // inverses. Changes to the camera after this call are not seen.
    return {projectionMatrix() * viewMatrix(), glm::inverse(cameraToWorld(*this)), screen};
}

Camera::BoxOnScreen Camera::Projector::box(const glm::mat4& model, const glm::vec3& lo, const glm::vec3& hi) const {
    BoxOnScreen out;
    // Starts inside out, so the first corner sets both bounds.
    out.lo = glm::vec2(1e30f);
    out.hi = glm::vec2(-1e30f);
    const glm::mat4 clipOf = viewProj * model, localOf = toLocal * model;
    // The bits of c choose lo or hi per axis: c = 6 is (lo.x, hi.y, hi.z).
    for (int c = 0; c < 8; ++c) {
        const glm::vec4 corner{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z, 1.0f};
        // As worldToViewportPoint: x, y from 0 to 1 from the bottom-left, z the distance in front.
        const glm::vec4 clip = clipOf * corner;
        const float z = (localOf * corner).z;
        const glm::vec2 ndc = clip.w == 0.0f ? glm::vec2(0.0f) : glm::vec2(clip) / clip.w;
        const glm::vec3 v{(ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, z};
        // One corner at or behind the camera clears the flag for good. inView likewise asks for
        // all eight corners, so a box larger than the view does not count as in view.
        out.inFront = out.inFront && v.z > 0.0f;
        out.inView = out.inView && v.z > 0.0f && v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f;
        // Here y runs down from the top edge, unlike in worldToScreenPoint(), where it runs up
        // from the bottom.
        const glm::vec2 p{v.x * screen.x, (1.0f - v.y) * screen.y};
        out.lo = glm::min(out.lo, p);
        out.hi = glm::max(out.hi, p);
    }
    return out;
}

Camera::BoxOnScreen Camera::boxOnScreen(const glm::mat4& model, const glm::vec3& lo, const glm::vec3& hi,
                                        glm::vec2 screen) const {
    return projector(screen).box(model, lo, hi);
}

glm::vec3 Camera::worldToViewportPoint(const glm::vec3& world) const {
    const glm::vec4 clip = projectionMatrix() * viewMatrix() * glm::vec4(world, 1.0f);
    const glm::vec3 local = glm::vec3(glm::inverse(cameraToWorld(*this)) * glm::vec4(world, 1.0f));
    // w is 0 for a point level with the camera, where no projection exists; the middle of the view
    // is returned. Points behind have negative w and come out mirrored, so check z before using x
    // and y.
    if (clip.w == 0.0f) return {0.5f, 0.5f, local.z};
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, local.z};
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 v = worldToViewportPoint(world);
    return {v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z};
}

namespace {
struct NearFar {
    glm::vec3 nearPoint, farPoint;
};
// Takes a viewport position back to the world on both clip planes, at depths -1 and 1 in
// normalised coordinates. The division by w undoes the perspective.
NearFar unprojectViewport(const Camera& c, glm::vec2 viewport) {
    const glm::mat4 inv = glm::inverse(c.projectionMatrix() * c.viewMatrix());
    const glm::vec2 ndc = viewport * 2.0f - 1.0f;
    glm::vec4 n = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 f = inv * glm::vec4(ndc, 1.0f, 1.0f);
    return {glm::vec3(n) / n.w, glm::vec3(f) / f.w};
}
}  // namespace

physics::Ray Camera::viewportPointToRay(glm::vec2 viewport) const {
    const NearFar nf = unprojectViewport(*this, viewport);
    // The ray starts on the near plane, not at the camera's position.
    return {nf.nearPoint, glm::normalize(nf.farPoint - nf.nearPoint)};
}

// Pixels count from the bottom-left, as worldToScreenPoint() returns them.
physics::Ray Camera::screenPointToRay(glm::vec2 pixels) const {
    return viewportPointToRay({pixels.x / static_cast<float>(Screen::width()),
                               pixels.y / static_cast<float>(Screen::height())});
}

glm::vec3 Camera::viewportToWorldPoint(const glm::vec3& viewport) const {
    const NearFar nf = unprojectViewport(*this, glm::vec2(viewport));
    const glm::mat4 toLocal = glm::inverse(cameraToWorld(*this));
    const float zn = (toLocal * glm::vec4(nf.nearPoint, 1.0f)).z;
    const float zf = (toLocal * glm::vec4(nf.farPoint, 1.0f)).z;
    if (zf == zn) return nf.nearPoint;
    // Camera depth changes evenly along the line from near to far, so the wanted distance is a
    // simple fraction of it: planes at 1 and 101 with z = 51 give t = 0.5. A z outside the planes
    // extends the line beyond them.
    const float t = (viewport.z - zn) / (zf - zn);
    return nf.nearPoint + (nf.farPoint - nf.nearPoint) * t;
}

}  // namespace pf
