// The player's shot: while "Fire1" is held over the board the blast marker, aim indicator and
// crosshair quads follow the snapped grid point; the release sets off the blast. Also owns the
// global time scale (slow motion while "Fire2" is held).
#pragma once
#include "platform/audio/Audio.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/render/ParticleEffect.h"
#include "platform/time/Routine.h"

#include <glm/glm.hpp>

class js_Click : public pf::Behaviour {
public:
    pf::ObjRef blastObject;
    pf::Asset<pf::Template> blastFX;
    pf::Asset<pf::Template> blastDecalFX;
    pf::ObjRef QuadX;
    pf::ObjRef QuadZ;
    float radius = 2.0f;
    float power = 50.0f;
    pf::Ref<pf::ParticleEffect> fx_crosshair_h;
    pf::Ref<pf::ParticleEffect> fx_crosshair_v;
    pf::Asset<pf::AudioClip> snd_blast;
    bool sw_click = false;
    bool sw_InputAllowed = false;
    pf::ObjRef MildRepeatingExplosion;
    static inline pf::Ref<js_Click> instance;

    void onStart() override;
    void onUpdate() override;

    void PauseInput(float pauseTime) { PI(pauseTime); }
    pf::Routine PI(float pauseTime);
    void SimulateExplosion(float x, float y);

    static void reflect(pf::TypeBuilder<js_Click>& t);

private:
    void aim(const glm::vec3& point);
    void detonate();
    // A panel, menu, dialog or tutorial is showing: the board takes no press.
    static bool boardCovered();
    // Bombs are left and no verdict has been given: a shot may still go off.
    static bool shotsLeft();

    // The press that Fire1's release would end began on the board's side of the screen with
    // input allowed and nothing covering it; a press that started on a dialog never fires.
    bool pressArmed_ = false;
    bool coveredLastFrame_ = false;
};
