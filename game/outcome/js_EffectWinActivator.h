// The victory sequence on "fx_effectWin": sound, the flying "Victory!!!" announcement, the HUD
// switched off, then one big button that leads on (next level, the progress level, or a random
// cleared level after the last one) and whose text alternates every 2 s.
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

class js_EffectWinActivator : public pf::Behaviour {
public:
    pf::Asset<pf::AudioClip> winSound;
    pf::ObjRef announcement;
    bool locker = true;
    pf::GuiStyle customGuiStyle;
    float bttnH = 0.0f;
    float bttnW = 0.0f;
    bool drawWinButton = false;
    pf::Ref<js_LevelRestart> guiMusicScript;
    pf::Ref<js_MusicManager> musicManagerScript;
    float _showingTime = 0.0f;
    std::string _textVictory = "Victory!!!";
    std::string _textLevelCleared = "LEVEL CLEARED!";
    std::string _textNextLevel = "NEXT LEVEL";
    // Shown instead of the button by the victory that clears the last level not yet cleared: a
    // js_panelBox whose text may hold "<cleared>" and "<levels>". None in the scene: the button.
    pf::ObjRef endingPanel;
    // The stars of this win (set by the level judge before the sequence starts; 0 = no par),
    // shown under the announcement once it has landed.
    int starsEarned = 0;

    // Started by the level judge's CallWin; runs once per level.
    pf::Routine AW();
    void ActivateWin();
    std::string GetNextLevelButtonText() const;
    // Bound to the ending panel's buttons.
    void ReplayFromFirstLevel();
    // How many levels the progress counts as cleared: the progress and the levels cleared ahead.
    static int LevelsCleared(int progress, bool firstPreview, bool secondPreview, int levels);
    // Where the stars of the win are shown on a W x H screen: on top of the button, or under
    // the ending panel when it is up.
    static pf::Rect StarsRect(float W, float H, const pf::Rect* panel);

    void onStart() override;
    void onUpdate() override;
    void onGui(pf::Gui& gui) override;

    static void reflect(pf::TypeBuilder<js_EffectWinActivator>& t);

private:
    int progressAtStart_ = 0;
    bool showStars_ = false;  // the announcement has landed
};
