// Sets the camera's vertical field of view each frame from the screen's orientation and shape
// (narrower portrait screens see more), blends the projection matrix towards another one on
// request, and draws one styled box.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/gui/Gui.h"
#include "platform/render/Camera.h"
#include "platform/time/Routine.h"

class js_tromboneFX : public pf::Behaviour {
public:
    pf::Ref<pf::Camera> cam;  // the camera on this object, taken before the first frame
    // Nothing in the game fills it: a scene that binds ToggleTrombone to a control sets it.
    glm::mat4 perspective{0.0f};
    pf::GuiStyle style;

    void onStart() override;
    void onUpdate() override;
    void onGui(pf::Gui& g) override;

    // Blends to `perspective` over 3 seconds.
    void ToggleTrombone();
    // Stops this component's routines (a blend under way stays where it is) and blends from the
    // camera's current projection to targetMatrix over duration seconds of game time.
    pf::Routine BlendToMatrix(glm::mat4 targetMatrix, float duration);
    pf::Routine LerpFromTo(glm::mat4 src, glm::mat4 dest, float duration);

    // The field of view the camera gets each frame: 45 degrees in landscape, 40 / min(aspect,
    // _maxAspect) in portrait.
    float FieldOfViewFor(bool landscape, float aspect) const;

    static void reflect(pf::TypeBuilder<js_tromboneFX>& t);

private:
    float _maxAspect = 0.67f;  // portrait screens at least this wide share one view

    static glm::mat4 MatrixLerp(const glm::mat4& from, const glm::mat4& to, float time);
    pf::Camera* camera();
};
