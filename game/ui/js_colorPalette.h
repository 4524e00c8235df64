// Picks one of three colour palettes at every scene start, recolours the camera background and
// four texts with it, and hands the palette number to the selector, the HUD and the restart
// button, which keep one skin or style per palette. The colours come from the palette files
// (content/palettes/*.json, field "palettes"); lists set directly are used when none is named.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"

// One palette file: {"name": "Slate", "camera": [r,g,b,a], "announcement", "defeat", "bombs", "pause",
// "levelName"}.
struct Palette {
    std::string name;
    pf::Color camera{0, 0, 0, 1}, announcement{1}, defeat{1}, bombs{1}, pause{1}, levelName{1};
};

class js_colorPalette : public pf::Behaviour {
public:
    int ActivePaletteIndex = 0;
    std::vector<pf::Asset<Palette>> palettes;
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
    void ReadPalettes();
};
