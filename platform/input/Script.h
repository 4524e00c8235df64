// Input scripts: JSON lines, one action per line, each with "frame": F (applied at the start of
// frame F, counting from 0). Core actions are handled by the driver; facilities add their own
// (pointer, touch, click, device) with a check that runs at parse time and an apply step.
#pragma once
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace pf {

struct ScriptAction {
    std::int64_t frame = 0;
    std::string kind;      // "down", "pointer", ...
    nlohmann::json value;  // the value under that key
    int line = 0;
};

class ScriptActions {
public:
    struct Handler {
        // Says what is wrong with a value, or nothing.
        std::function<Status(const nlohmann::json&)> check;
        std::function<void(const nlohmann::json&)> apply;
    };
    static ScriptActions& get();
    void add(const std::string& kind, Handler handler) { handlers_[kind] = std::move(handler); }
    const Handler* find(const std::string& kind) const {
        auto it = handlers_.find(kind);
        return it == handlers_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> kinds() const;

private:
    std::map<std::string, Handler> handlers_;
};

// Parses a whole script. Errors name the file, the line and what was expected.
Result<std::vector<ScriptAction>> parseScript(const std::string& text, const std::string& file);

// Sessions recorded as scripts: every input change with its frame. The Input setters record
// themselves, so device back ends only call them; script actions are recorded as written, with
// the setters held quiet meanwhile so nothing is written twice.
class Recorder {
public:
    static Recorder& get();
    void start(const std::string& path);
    bool active() const { return active_; }
    void record(std::int64_t frame, const std::string& kind, const nlohmann::json& value);
    // Records at the current frame, unless held quiet.
    void recordInput(const std::string& kind, const nlohmann::json& value);
    void setQuiet(bool quiet) { quiet_ = quiet; }
    // Writes the file. Returns false (logged) when it cannot be written.
    bool stop();

private:
    bool active_ = false;
    bool quiet_ = false;
    std::string path_;
    std::vector<std::string> lines_;
};

}  // namespace pf
