// The in-level HUD column (landscape, left edge) or row (portrait, bottom): music, sound,
// rotation lock and pause. Owns the pause toggle DPM and closes the pause menu when the player
// taps its backdrop "bgQuad".
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/gui/Gui.h"
#include "platform/time/Routine.h"

class js_MusicManager;

class js_LevelRestart : public pf::Behaviour {
public:
    std::vector<pf::Asset<pf::Skin>> customSkin;
    int customSkinIndex = 0;
    pf::ObjRef musicManager;
    pf::Ref<js_MusicManager> musicManagerScript;
    pf::ObjRef pauseMenu;
    static inline pf::Ref<js_LevelRestart> instance;
    // The buttons' hover labels (text keys).
    std::string _textMusic = "Music";
    std::string _textSound = "Sound";
    std::string _textRotationLock = "Rotation lock";
    std::string _textPause = "Pause";
    std::string _textResume = "Resume";  // the pause button's while the menu is open

    void displayPauseMenu();
    pf::Routine DPM();

    // Button sizes (bttnH, bttnW) and the rectangles of "M", "S", "R", "^" (slot 0 to 3).
    static glm::vec2 ButtonSize(bool landscape, float W, float H);
    static pf::Rect ButtonRect(int slot, bool landscape, float W, float H);
    // The portrait row: slots 0 to 3 are this HUD's buttons, slot 4 the restart button; the
    // slots are spread evenly between the margins, at least a gap apart on any shape.
    static pf::Rect RowRect(int slot, float W, float H);
    static constexpr float kRowMargin = 0.02f;  // of the width, at both ends
    static constexpr float kRowGap = 0.02f;     // of the width, the least space between buttons

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onGui(pf::Gui& gui) override;
    static void reflect(pf::TypeBuilder<js_LevelRestart>& t);

private:
    float bttnH = 0.0f;
    float bttnW = 0.0f;
};
