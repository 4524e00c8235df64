// A victory effect below "fx_effectWin": on MoveToPoint it zigzags over the board along six
// axis-parallel legs to random whole-number waypoints, then bursts with an effect and a sound.
#pragma once
#include "platform/audio/Audio.h"
#include "platform/core/Component.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/time/Routine.h"

class js_EffectWin : public pf::Behaviour {
public:
    float posX = 0, posZ = 0, pos2X = 0, pos2Z = 0, pos3X = 0, pos3Z = 0;
    float travelTime = 1.0f;
    pf::Asset<pf::Template> introBlastFX;
    pf::Asset<pf::AudioClip> introBlastSound;

    void MoveToPoint();
    pf::Routine MTP();

    static void reflect(pf::TypeBuilder<js_EffectWin>& t);
};
