// The level selector strip (five level buttons, two page arrows, a random-level button) and the
// player's saved progress: restored at launch (jumping to the first uncleared level), stored on
// pause, resume and quit, and at once whenever a cleared level moves it.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Registry.h"
#include "platform/gui/Gui.h"
#include "platform/time/Routine.h"

class js_uiSliding : public pf::Behaviour {
public:
    static inline pf::Ref<js_uiSliding> insnance;  // never assigned; read before the first frame
    std::vector<pf::Asset<pf::Skin>> customSkin;
    int customSkinIndex = 0;
    pf::ObjRef announcement;
    pf::ObjRef colorPalette;
    int sliderIndex = 1;
    bool sw_LoadRandomLevel = true;
    static inline int LevelProgress = 0;
    bool FirstPreview = false;
    bool SecondPreview = false;
    static inline pf::Ref<js_uiSliding> instance;

    static js_uiSliding* GetInstance() { return instance.get(); }
    void LoadRandomLevel();
    pf::Routine LRL();

    // What one level button shows and does, by the first matching row of the level table.
    enum class ButtonColour { Skin, Blue, Yellow, Green, Gray };
    struct LevelButton {
        std::string text;
        ButtonColour colour = ButtonColour::Skin;
        int scene = -1;  // the scene a press loads; -1 = the button does nothing
    };
    static LevelButton LevelButtonFor(int label, int levelCount, int progress, int loadedScene, bool firstPreview,
                                      bool secondPreview);
    static pf::Color ColourOf(ButtonColour c, const pf::Color& skin);
    // Label number of the first button of the page that holds label a.
    static int PageStart(int a);
    // The arrows: "<" stops at the first page, ">" once the page is within four of the last level.
    static int PreviousPage(int sliderIndex);
    static int NextPage(int sliderIndex, int levelCount);
    // Button sizes and the rectangle (x, y, w, h) of slot k, by orientation.
    static glm::vec2 ButtonSize(bool landscape, float W, float H);  // (bttnH, bttnW)
    static pf::Rect SlotRect(float k, bool landscape, float W, float H);
    // Where a level button shows its best stars (inside the button, so it fits wherever the button does).
    static pf::Rect StarsRect(const pf::Rect& button);
    // Moves a stored progress into 0..sceneCount (a damaged settings file), logging once.
    static int ClampedProgress(int stored, int sceneCount);
    // The progress and the preview flags after scene `cleared` is won. Clearing the first
    // uncleared level moves the progress past it and past every level cleared ahead that now
    // follows it; the flags then name the same levels as before, counted from the new progress,
    // so a level cleared ahead is never forgotten or moved onto its neighbour.
    struct Progress {
        int level = 0;
        bool first = false, second = false;
        bool operator==(const Progress&) const = default;
    };
    static Progress AfterClear(Progress p, int cleared, int sceneCount);

    void onCreate() override;
    void onStart() override;
    void onGui(pf::Gui& gui) override;
    void onLateUpdate() override;
    void onAppPause(bool paused) override;
    void onAppQuit() override;

    static void reflect(pf::TypeBuilder<js_uiSliding>& t);

private:
    int currentLevel = 0;
    int levelCount = 0;
    float bttnH = 0.0f;
    float bttnW = 0.0f;
    std::string _textRandomLevel = "Random level";
    // Hover labels of the page arrows and of a locked level (text keys).
    std::string _textPreviousLevels = "Previous levels";
    std::string _textNextLevels = "Next levels";
    std::string _textLockedLevel = "Locked level";

    void SaveProgress();
    // Stores "LevelProgress" in the frame it moved, together with the preview flags.
    void StoreMovedProgress();
    void DrawLevelControlButton(pf::Gui& gui);
    void DrawLevelButton(pf::Gui& gui, int index);

    static inline int storedProgress_ = -1;  // the value last written under "LevelProgress"
};
