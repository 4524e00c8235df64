// First-run help of the first two levels: three panels (and the out-of-bombs panel) in scene 0,
// one panel in scene 1. While a panel is open TutuorialIsActive holds the shot back.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

class Tutorial1 : public pf::Behaviour {
public:
    pf::ObjRef Object1;
    pf::ObjRef Object2;
    pf::ObjRef Object3;
    pf::ObjRef OutOfBombs;  // shown by the bomb counter when scene 0 runs out of bombs
    pf::ObjRef Level2Object;

    // True while a tutorial panel is open; read by the blast controller and the HUD.
    static inline bool TutuorialIsActive = false;
    static inline pf::Ref<Tutorial1> instance;

    // Bound to the panels' buttons.
    void CloseFirstTutorial();
    void CloseSecondTutorial();
    void CloseThirdTutorial();
    void CloseLevel2Tuturial();
    // The out-of-bombs panel of scene 0 explains a defeat to come: a level that is won closes it.
    static void HideOutOfBombs();

    // Decides the flag when the level is created, before any blast controller starts.
    void onCreate() override;
    void onDisable() override;

    static void reflect(pf::TypeBuilder<Tutorial1>& t);
};
