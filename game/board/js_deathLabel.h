// A line of screen text that hangs over an object (usually a piece) and follows it on screen,
// showing startText; EnableDeathLabel announces the object's death with deathText and, half a
// second later, deathText2. With clampToScreen it stays inside the view whatever the target does.
// The text is drawn by a ScreenText on the same object; this component only places it (the
// object's position is read as a viewport point) and sets its text, untranslated.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/render/Camera.h"
#include "platform/time/Routine.h"

class js_deathLabel : public pf::Behaviour {
public:
    pf::ObjRef target;                 // the object the label follows
    glm::vec3 offset{0.0f, 1.0f, 0.0f};  // world axes unclamped, the camera's axes when clamped
    bool clampToScreen = false;
    float clampBorderSize = 0.05f;     // viewport units kept free at each edge when clamped
    bool useMainCamera = true;
    pf::Ref<pf::Camera> cameraToUse;   // projects through this one when useMainCamera is false
    std::string startText;
    std::string deathText;
    std::string deathText2;            // 0.5 s of game time after deathText

    void onStart() override;
    void onUpdate() override;

    // Shows deathText now and deathText2 half a second later; for level content to call.
    void EnableDeathLabel();
    pf::Routine edl();

    // Where the label goes for the target's current place: a viewport point (z = distance in
    // front of the camera). Needs cam; used by onUpdate.
    glm::vec3 LabelPosition(const glm::vec3& targetPosition) const;

    static void reflect(pf::TypeBuilder<js_deathLabel>& t);

private:
    pf::Ref<pf::Camera> cam;   // chosen before the first frame
    pf::ObjRef thisTransform;  // the label's own object
    pf::ObjRef camTransform;   // cam's object
};
