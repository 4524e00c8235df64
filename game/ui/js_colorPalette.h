// Picks one of three colour palettes at every scene start, recolours the camera background and
// four texts with it, and hands the palette number to the selector, the HUD and the restart
// button, which keep one skin or style per palette.
#pragma once
#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

class js_colorPalette : public pf::Behaviour {
public:
    int ActivePaletteIndex = 0;
    std::vector<pf::Color> cameraColor;
    pf::ObjRef AnnouncementTxt;
    std::vector<pf::Color> AnnouncementColor;
    pf::ObjRef BombsTxt;
    std::vector<pf::Color> BombsColor;
    pf::ObjRef pauseTxt;
    std::vector<pf::Color> pauseColor;
    pf::ObjRef LevelNameTxt;
    std::vector<pf::Color> LevelNameColor;
    // The defeat announcement's colour, one per palette: defeat must not look like victory.
    std::vector<pf::Color> DefeatColor;
    pf::ObjRef SlidingMenu;
    pf::ObjRef guiMusic;
    pf::ObjRef guiRestart;

    // The defeat colour of the palette in use; none when the list has no entry for it.
    const pf::Color* DefeatColour() const;
    void onStart() override;
    static void reflect(pf::TypeBuilder<js_colorPalette>& t);

private:
    void GameColorsUpdate();
};
