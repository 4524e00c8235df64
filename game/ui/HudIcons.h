// The HUD's icon buttons and their hover labels. The buttons keep their letters ("M", "S", "R",
// "^", "e", "?", "<", ">", "X"); the skin's "icon" style draws them with the generated icon font.
// On the desktop, the mouse resting on one shows what it does as a short translated label beside
// it; a finger never hovers, so touch screens show none.
#pragma once
#include <string>

#include "platform/gui/Gui.h"

namespace hud {

// "icon" when the current skin has that style, else "button".
const char* IconStyle(pf::Gui& gui);

// Where a hover label of that size goes: beside the button towards the middle of the screen
// (right of a left-hand column, left of a right-hand one in landscape; above a bottom row, below
// a top one in portrait), centred on it and kept inside the screen.
pf::Rect HoverLabelRect(const pf::Rect& button, float labelW, float labelH, float W, float H);

// After drawing the button at `button`: while the mouse is over it, shows `text` (an English
// text key, translated here) beside it, over every other widget, in the skin's "hint" style.
void HoverLabel(pf::Gui& gui, const pf::Rect& button, const std::string& text);

// An icon button with its hover label (`label`, an English text key); true when pressed.
bool IconButton(pf::Gui& gui, const pf::Rect& rect, const char* text, const std::string& label);

}  // namespace hud
