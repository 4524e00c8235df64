// The dolly zoom: after a one-second drop of the camera it keeps the height of the view at the
// target's distance by changing the field of view as the camera moves along its forward axis
// (axis "Vertical", 5 units per second).
#pragma once
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/render/Camera.h"
#include "platform/time/Routine.h"

class js_tromboneFXnew : public pf::Behaviour {
public:
    pf::ObjRef target;             // what the camera looks at
    float initHeightAtDist = 0.0f; // view height to keep at the target's distance
    bool dzEnabled = false;        // the field-of-view compensation is running

    void onStart() override;
    void onUpdate() override;

    void StartDZ();
    void StopDZ();
    // View height at a distance for the camera's current field of view.
    float FrustumHeightAtDistance(float distance);
    // Field of view (degrees) that gives that view height at that distance.
    float FOVForHeightAndDistance(float height, float distance) const;

    pf::Routine SDZ();

    static void reflect(pf::TypeBuilder<js_tromboneFXnew>& t);

private:
    // The camera on this object, else the main camera.
    pf::Camera* camera();
    // Distance from the camera to the target; false when the target is gone.
    bool targetDistance(float& out);
};
