// Drawing of the GUI pass's widgets with Dear ImGui's draw lists and its OpenGL 3 back end.
// Runs only where a GL context exists; the GUI logic never depends on it.
#pragma once

namespace pf {
struct EngineConfig;
}

namespace pf::gui_draw {
void init(const EngineConfig& config);
void shutdown();
}  // namespace pf::gui_draw
