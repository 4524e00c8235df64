// Where the level's boards stand on the screen: the box around each board's collider (else the
// unit cube of its mesh) as the main camera shows it. The linter checks it against the GUI; the
// teaching cards use it to find room beside the board.
#pragma once
#include <functional>
#include <string>

#include "platform/gui/Gui.h"

namespace board {

// The name every board's physics object carries.
inline constexpr const char* kBoardName = "bBoard_phys";

struct ScreenBox {
    pf::Rect rect;          // pixels, from the top-left
    bool wholly = true;     // every corner in front of the camera and inside the view
};

// Calls `each` with every active board's path and box on a W × H screen; false without a camera.
bool eachBoardOnScreen(int W, int H, const std::function<void(const std::string& path, const ScreenBox&)>& each);

}  // namespace board
