// The defeat sequence on "fx_effectLoss": sound, the flying "Fail!!!" announcement, the HUD
// switched off, and the same scene loaded again 1.25 s of game time later.
#pragma once
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/gui/Gui.h"
#include "platform/time/Routine.h"

class js_LevelRestart;
class js_MusicManager;

class js_EffectLossActivator : public pf::Behaviour {
public:
    pf::Asset<pf::AudioClip> lossSound;
    pf::ObjRef announcement;
    bool locker = true;
    pf::Ref<js_LevelRestart> guiMusicScript;
    pf::Ref<js_MusicManager> musicManagerScript;
    std::string _textFailRestarting = "Fail!!!\n\nRestarting";
    // Why the level was lost, shown as a line under the announcement while the defeat runs.
    std::string _textWhiteLost = "A white piece was lost.";
    std::string _textNoBombs = "Black pieces are left and no bombs remain.";
    pf::GuiStyle reasonStyle;
    std::string reason;  // the line of this defeat; empty until it begins

    // Started by the level judge's CallLoss; runs once per level.
    pf::Routine AL();
    void ActivateLoss();

    void onStart() override;
    void onGui(pf::Gui& gui) override;
    // Where the reason line goes: across the middle, below the announcement's usual place.
    static pf::Rect ReasonRect(bool landscape, int W, int H);

    static void reflect(pf::TypeBuilder<js_EffectLossActivator>& t);
};
