// The defeat sequence on "fx_effectLoss": sound, the flying "Fail!!!" announcement, the HUD
// switched off, and the same scene loaded again 1.25 s of game time later.
#pragma once
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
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

    // Started by the level judge's CallLoss; runs once per level.
    pf::Routine AL();
    void ActivateLoss();

    void onStart() override;

    static void reflect(pf::TypeBuilder<js_EffectLossActivator>& t);
};
