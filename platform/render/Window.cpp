// The render facility's system: the SDL window and GL context, the event pump, the frame's
// drawing and the screenshot of the last frame.
#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <chrono>
#include <cstdlib>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/log/Log.h"
#include "platform/render/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/GlDraw.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenText.h"
#include "platform/render/TextMesh.h"
#include "platform/time/Time.h"

namespace pf::render {
namespace {

// State shared by the system and the free functions at the end. A null window means that nothing
// can be drawn, and most functions test it first.
struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool headless = true;
    bool offscreen = false;  // drawing into our framebuffer object (headless screenshots)
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    int fbW = 0, fbH = 0;
    std::string screenshot;
    std::function<void()> overlay;
    std::function<void(const void*)> listener;
    FrameStats stats;
    bool drewThisFrame = false;
} W;

// Makes the off-screen target, or resizes it. The objects are created once and only their storage
// follows the size. An unchanged size returns early without binding anything, so the caller binds
// the framebuffer itself.
void makeFramebuffer(int w, int h) {
    if (W.fbo && W.fbW == w && W.fbH == h) return;
    if (!W.fbo) {
        glGenFramebuffers(1, &W.fbo);
        glGenRenderbuffers(1, &W.colorRb);
        glGenRenderbuffers(1, &W.depthRb);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, W.colorRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, W.depthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, W.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, W.colorRb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, W.depthRb);
    W.fbW = w;
    W.fbH = h;
}

// Reads SDL's last error, so call it before any clean-up that could replace the text.
std::string sdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// Opens video, window, GL 3.3 core context and renderer resources in that order. Failures are
// reported through Engine's init error, and a missing window or context also closes the video
// subsystem again.
bool openContext(const EngineConfig& cfg) {
    const bool hidden = cfg.headless;
    // Picks SDL's offscreen driver only when the environment names neither a driver nor a display,
    // so a choice made there, such as xvfb, is kept.
    if (hidden && !std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Engine::get().setInitError(sdlError("no video device for the window"));
        return false;
    }
    // SDL reads these attributes when the window and context are created, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
    W.window = SDL_CreateWindow("Piecefall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Screen::width(),
                                Screen::height(), flags);
    if (!W.window) {
        Engine::get().setInitError(sdlError(hidden ? "no GL context for the screenshot (try xvfb-run or SDL_VIDEODRIVER=offscreen)"
                                                   : "the window could not be opened"));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    W.context = SDL_GL_CreateContext(W.window);
    if (!W.context) {
        Engine::get().setInitError(sdlError("no OpenGL 3.3 context"));
        SDL_DestroyWindow(W.window);
        W.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_MakeCurrent(W.window, W.context);
    // Waits for the display's refresh on each swap; a hidden window is never swapped.
    if (!hidden) SDL_GL_SetSwapInterval(1);
    if (!gl::initResources()) {
        Engine::get().setInitError("the renderer's shaders could not be built (see the log)");
        return false;
    }
    W.offscreen = hidden;
    return true;
}

// Releases in reverse order: GL objects need their context to be current, the context goes before
// its window, and the video subsystem last. Does nothing when no window is open.
void closeContext() {
    if (!W.window) return;
    SDL_GL_MakeCurrent(W.window, W.context);
    gl::releaseResources();
    if (W.fbo) {
        glDeleteFramebuffers(1, &W.fbo);
        glDeleteRenderbuffers(1, &W.colorRb);
        glDeleteRenderbuffers(1, &W.depthRb);
        // Zeroed names and sizes make makeFramebuffer() start afresh if a context is opened again.
        W.fbo = W.colorRb = W.depthRb = 0;
        W.fbW = W.fbH = 0;
    }
    SDL_GL_DeleteContext(W.context);
    SDL_DestroyWindow(W.window);
    W.context = nullptr;
    W.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Empties SDL's queue once per frame. Events handled here still go on to the input code and then
// to the listener, apart from the quit event.
void pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            Engine::get().quit();
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            int w = 0, h = 0;
            // The drawable size is in pixels and can be larger than the window size on
            // high-density displays.
            SDL_GL_GetDrawableSize(W.window, &w, &h);
            Screen::setSize(w, h);
        }
        // Key releases made while another window has the focus do not arrive here, so held keys
        // would otherwise stay down.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input::resetDevices();
        if (e.type == SDL_APP_WILLENTERBACKGROUND) Engine::get().appPause(true);
        if (e.type == SDL_APP_DIDENTERFOREGROUND) Engine::get().appPause(false);
        input::handleSdlEvent(e);
        // The listener gets a pointer to an SDL_Event that is valid only during the call.
        if (W.listener) W.listener(&e);
    }
}

// Adds what an object shows to its dump. The first match wins: TextMesh, then ScreenText, then a
// plain mesh, so a text object with a renderer reports its text box and no mesh box.
void textOf(const Object& o, nlohmann::json& out) {
    if (auto* t = o.get<TextMesh>()) {
        out["text"] = t->text;
        // Where the text is drawn this frame, for layout checks (pixels from the top-left).
        glm::vec4 box;
        glm::vec2 anchor;
        // The rectangle is left out when there is no main camera, the object is inactive or the
        // box cannot be projected.
        if (Camera* cam = Camera::main(); cam && o.activeInHierarchy() &&
            textScreenBox(*t, *cam, o.transform().worldMatrix(),
                          {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}, box, anchor))
            out["screenRect"] = {box.x, box.y, box.z, box.w};
    } else if (auto* s = o.get<ScreenText>()) {
        out["text"] = s->text;
    } else if (auto* r = o.get<MeshRenderer>(); r && r->enabled() && o.activeInHierarchy()) {
        // Where a mesh stands on the screen (the box around its projected bounds), so layout
        // checks can tell what a panel covers.
        Camera* cam = Camera::main();
        // Holds a share of the mesh while its bounds are read.
        const std::shared_ptr<const Mesh> mesh = r->mesh();
        if (cam && mesh && !mesh->indices.empty()) {
            const glm::vec2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
            const Camera::BoxOnScreen b =
                cam->boxOnScreen(o.transform().worldMatrix(), mesh->boundsMin, mesh->boundsMax, screen);
            // Written as position and size: corners (100, 50) and (180, 90) become 100, 50, 80,
            // 40. A box that is not in front of the camera is left out.
            if (b.inFront) out["meshScreenRect"] = {b.lo.x, b.lo.y, b.hi.x - b.lo.x, b.hi.y - b.lo.y};
        }
    }
    // The colour it is drawn in this frame (own copy or shared material), for colour checks.
    if (auto* r = o.get<MeshRenderer>())
        if (Material* m = r->drawMaterial()) out["drawColor"] = Codec<Color>::write(m->color);
}

// Draws the world into the window's back buffer, or into the off-screen framebuffer.
void drawIntoTarget() {
    // GL calls go to whichever context is current, so ours is chosen before each draw.
    SDL_GL_MakeCurrent(W.window, W.context);
    int w = Screen::width(), h = Screen::height();
    if (W.offscreen) {
        makeFramebuffer(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, W.fbo);
    } else {
        // Replaces the Screen size with the real pixel size of the window, which the viewport has
        // to match.
        SDL_GL_GetDrawableSize(W.window, &w, &h);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    gl::drawFrame(w, h);
}

// What the last draw cost, timed from t0.
FrameStats statsSince(std::chrono::steady_clock::time_point t0) {
    // The time covers issuing the GL commands; the GPU may still be working unless the caller
    // waited with glFinish().
    return {gl::counters().drawCalls, gl::counters().triangles,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()};
}

// Per frame, render() draws and sets drewThisFrame, and endFrame() uses that flag to decide on
// overlay, screenshot and swap.
class RenderSystem : public System {
public:
    const char* name() const override { return "render"; }

    void init(const EngineConfig& cfg) override {
        installAssetLoaders();
        W.headless = cfg.headless;
        W.screenshot = cfg.screenshot;
        // Handles size changes asked for through Screen. A visible window is resized along with
        // it; off-screen runs only change the stored size, and the framebuffer follows at the next
        // draw.
        Screen::setResizeHandler([](int w, int h) {
            if (W.window && !W.offscreen) SDL_SetWindowSize(W.window, w, h);
            Screen::setSize(w, h);
        });
        // Headless runs draw only when a picture is asked for; the camera maths need no context.
        if (!cfg.headless || !cfg.screenshot.empty()) openContext(cfg);
    }

    void shutdown() override { closeContext(); }

    void reset() override {
        clearAssetCaches();
        W.drewThisFrame = false;
    }

    void sampleInput() override {
        // Off-screen runs leave SDL's queue alone, so no device input enters them here.
        if (W.window && !W.offscreen) pumpEvents();
    }

    void render() override {
        const float dt = time().delta;
        // Without a picture to draw, particles only age (so effects end and clean up on time).
        const bool drawn = W.window != nullptr;
        // Runs before the early returns below, so effects age on frames that are not drawn too.
        for (ParticleEffect* p : world().live<ParticleEffect>())
            if (p->enabled()) p->simulate(dt, drawn);
        // Cleared before the returns, otherwise endFrame() would present a frame that was not
        // drawn.
        W.drewThisFrame = false;
        if (!W.window) return;
        // Off-screen runs draw only the frame that becomes the screenshot.
        if (W.offscreen && !Engine::get().isLastFrame()) return;
        const auto t0 = std::chrono::steady_clock::now();
        drawIntoTarget();
        W.stats = statsSince(t0);
        W.drewThisFrame = true;
    }

    void endFrame() override {
        if (!W.drewThisFrame) return;
        // Drawn over the finished scene and before the pixels are read, so the screenshot contains
        // it.
        if (W.overlay) W.overlay();
        // Pixels are read before the swap: afterwards the back buffer is undefined.
        if (!W.screenshot.empty() && Engine::get().isLastFrame()) {
            // A failed write is logged and the frame still ends normally.
            if (Status s = writeScreenshot(W.screenshot); !s) log::error(s.error());
        }
        if (!W.offscreen) SDL_GL_SwapWindow(W.window);
    }

    void dump(nlohmann::json& out) override {
        Camera* c = Camera::main();
        if (!c) {
            // Writes an explicit null, so a reader can tell a scene without a camera from a
            // missing entry.
            out["camera"] = nullptr;
            return;
        }
        const Transform& t = c->object().transform();
        out["camera"] = {{"position", Codec<glm::vec3>::write(t.position())},
                         {"rotation", Codec<glm::vec3>::write(t.eulerAngles())},
                         {"fov", c->fieldOfView},
                         {"aspect", c->aspect()},
                         {"background", Codec<Color>::write(c->backgroundColor)}};
    }

    void dumpObject(const Object& o, nlohmann::json& out) override { textOf(o, out); }
};

PF_SYSTEM(RenderSystem, 8);

}  // namespace

bool hasContext() { return W.context != nullptr; }
void* sdlWindow() { return W.window; }
void* glContext() { return W.context; }
// The function runs in endFrame(), on frames that were drawn, with the frame's target still in
// use. An empty function turns it off.
void setOverlayDraw(std::function<void()> draw) { W.overlay = std::move(draw); }
// The pointer passed to the listener is an SDL_Event. Setting a new listener replaces the old one.
void setEventListener(std::function<void(const void*)> listener) { W.listener = std::move(listener); }
// Numbers of the last frame that was drawn; skipped frames leave them as they were.
FrameStats lastFrameStats() { return W.stats; }

// Draws at once, outside the frame cycle: no overlay, no swap and no change to drewThisFrame.
// Without a window the result is a default FrameStats.
FrameStats drawFrameNow() {
    if (!W.window) return {};
    const auto t0 = std::chrono::steady_clock::now();
    drawIntoTarget();
    // Waits for the GPU, so the time includes the drawing itself and not just the queued commands.
    glFinish();
    W.stats = statsSince(t0);
    return W.stats;
}

// Returns RGBA rows from the top down, 4 bytes per pixel. An empty result, with no context or a
// target without a size, is the sign of failure.
std::vector<std::uint8_t> readPixels(int& width, int& height) {
    std::vector<std::uint8_t> px;
    width = height = 0;
    if (!W.context) return px;
    if (W.offscreen) {
        // Both stay 0 until the first off-screen draw has made the framebuffer, which then gives
        // the empty result below.
        width = W.fbW;
        height = W.fbH;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, W.fbo);
    } else {
        SDL_GL_GetDrawableSize(W.window, &width, &height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
    }
    if (width <= 0 || height <= 0) return px;
    px.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows run bottom-up; images run top-down.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // Swaps rows from both ends towards the middle. With 5 rows, 0 and 4 change places, then 1 and
    // 3, and row 2 stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(px.begin() + static_cast<std::ptrdiff_t>(y * row),
                         px.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         px.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    // Blending can leave alpha below 255 in the target, which would make parts of the PNG
    // see-through.
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    return px;
}

// Reads whatever the current target holds, so for a visible window it has to run before the swap.
Status writeScreenshot(const std::string& path) {
    int w = 0, h = 0;
    auto px = readPixels(w, h);
    if (px.empty()) return Error{path + ": no frame to write (no GL context)"};
    // The last argument is the length of a row in bytes; the rows are packed without gaps.
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) return Error{path + ": the screenshot could not be written"};
    return {};
}

}  // namespace pf::render
