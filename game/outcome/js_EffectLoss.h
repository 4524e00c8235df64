// A defeat effect below "fx_effectLoss": on LossMoveToPoint it starts one zigzag over the board
// (at most once per level: gate); the scene reload usually cuts it short.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Registry.h"
#include "platform/time/Routine.h"

class js_EffectLoss : public pf::Behaviour {
public:
    float posX = 0, posZ = 0, pos2X = 0, pos2Z = 0, pos3X = 0, pos3Z = 0;
    float travelTime = 1.0f;
    bool gate = true;

    void LossMoveToPoint();
    pf::Routine LMTP();

    static void reflect(pf::TypeBuilder<js_EffectLoss>& t);
};
