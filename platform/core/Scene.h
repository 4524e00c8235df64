// Scene and template files. A scene or template file holds {"objects": [...], "include": [...]}.
// Scenes are listed in content/build.json; loadScene is carried out at the start of the next
// frame: every non-persistent object goes, the file is instantiated, every onCreate of the scene
// runs before any onStart.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Codec.h"
#include "platform/core/Object.h"
#include "platform/core/Result.h"

namespace pf {

using nlohmann::json;

// A stored object tree copied into the scene on demand.
struct Template {
    std::string name;  // content name, e.g. "templates/fx_blast.json"
    std::string file;  // path on disk, for error lines
    json doc;          // the whole file
};

namespace content {
// Directories searched for content names, in order (the content folder, then generated assets).
void setRoots(std::vector<std::string> roots);
const std::vector<std::string>& roots();
// The file for a content name, or "" when none exists.
std::string resolve(const std::string& name);
// Parses a document; every fault (syntax, numbers out of range, nesting deeper than a few
// hundred levels) is one error line naming the file, line and column.
Result<json> parseJson(const std::string& text, const std::string& path);
Result<json> readJson(const std::string& path);
Result<std::string> readText(const std::string& path);
}  // namespace content

// Instantiates every object of a parsed scene or template document. Objects are created and
// their fields set; references are resolved; nothing is awakened yet.
Result<std::vector<Object*>> buildObjects(const json& doc, const std::string& file, Object* parent = nullptr);

// Copies a template into the scene at a world position and rotation and awakens it.
// Returns the template's first root (nullptr on error, which is logged).
Object* instantiate(const Asset<Template>& tmpl, const glm::vec3& position, const glm::quat& rotation,
                    Object* parent = nullptr);
Object* instantiate(const Asset<Template>& tmpl);

class SceneManager {
public:
    static SceneManager& get();
    // Reads content/build.json: "scenes", and "par" (optional; when given, one whole number of at
    // least 1 per scene: the fewest bombs that win it).
    Status loadBuildList();
    void setBuildList(std::vector<std::string> scenes, std::vector<int> pars = {}) {
        scenes_ = std::move(scenes);
        pars_ = std::move(pars);
    }
    int sceneCount() const { return static_cast<int>(scenes_.size()); }
    // The par of a build index, or 0 when the build list gives none.
    int par(int index) const;
    int activeIndex() const { return active_; }
    const std::string& activeFile() const { return activeFile_; }
    const std::vector<std::string>& scenes() const { return scenes_; }

    // Requests a load by build index; carried out at the start of the next frame.
    void loadScene(int index);
    bool loadPending() const { return pending_ >= 0; }
    // Carries out a pending load now. Errors (unreadable scene) are returned.
    Status performPendingLoad();
    // Loads a scene file directly (tests and tools); index -1 when not in the build list.
    Status loadNow(int index);
    Status loadFile(const std::string& contentName, int index = -1);
    void reset();

private:
    std::vector<std::string> scenes_;
    std::vector<int> pars_;  // empty, or one per scene
    int active_ = -1;
    int pending_ = -1;
    std::string activeFile_;
};

}  // namespace pf
