/*
 * Reads input scripts, one JSON object per line, into a list of actions in frame order, and
 * records a run in that same line form. Parsing looks up each action's kind in ScriptActions, so
 * handlers must be registered before parseScript is called. The Recorder gathers lines in memory
 * between start() and stop(), and the file is written only at stop().
 */
#include "platform/input/Script.h"

#include <fstream>

#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace pf {

using nlohmann::json;

ScriptActions& ScriptActions::get() {
    static ScriptActions a;
    return a;
}

std::vector<std::string> ScriptActions::kinds() const {
    std::vector<std::string> out;
    for (auto& [k, h] : handlers_) out.push_back(k);
    return out;
}

Result<std::vector<ScriptAction>> parseScript(const std::string& text, const std::string& file) {
    std::vector<ScriptAction> out;
    std::size_t pos = 0;
    int lineNo = 0;
    // For "a\nb" (size 3), the first line ends at 1 and pos becomes 2; the second has no '\n', so
    // end becomes 3 and the loop breaks. A closing '\n' leaves one blank last line, which ends the
    // loop too.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) {
            if (end == text.size()) break;
            continue;
        }
        const std::string at = file + ": line " + std::to_string(lineNo);
        auto parsed = content::parseJson(line, at);
        if (!parsed) return Error{parsed.error()};
        const json& j = parsed.value();
        if (!j.is_object()) return Error{at + ": expected an object {\"frame\": F, action: value}"};
        if (!j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<std::int64_t>() < 0)
            return Error{at + ": \"frame\": expected a whole number from 0"};
        const auto frame = j["frame"].get<std::int64_t>();
        // Actions are applied as frames come; one written after a later frame would come late.
        if (!out.empty() && frame < out.back().frame)
            return Error{at + ": \"frame\": " + std::to_string(frame) + " comes after frame " +
                         std::to_string(out.back().frame) + " (line " + std::to_string(out.back().line) +
                         "); expected frames in order"};
        // "frame" is known to be present, so two keys mean exactly one action for the loop below.
        if (j.size() != 2) return Error{at + ": expected exactly one action besides \"frame\""};
        for (auto& [k, v] : j.items()) {
            if (k == "frame") continue;
            const auto* h = ScriptActions::get().find(k);
            if (!h) {
                std::string known;
                for (auto& n : ScriptActions::get().kinds()) known += (known.empty() ? "" : ", ") + n;
                return Error{at + ": unknown action " + quote(k) + " (expected one of: " + known + ")"};
            }
            // A handler without a check accepts any value at this point.
            if (h->check) {
                Status s = h->check(v);
                if (!s) return Error{at + ": " + quote(k) + ": " + s.error()};
            }
            out.push_back({frame, k, v, lineNo});
        }
        if (end == text.size()) break;
    }
    return out;
}

Recorder& Recorder::get() {
    static Recorder r;
    return r;
}

// Drops lines of a recording still under way.
void Recorder::start(const std::string& path) {
    path_ = path;
    active_ = true;
    lines_.clear();
}

void Recorder::record(std::int64_t frame, const std::string& kind, const json& value) {
    if (!active_) return;
    // "frame" first, as scripts are written by hand.
    const auto text = [](const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); };
    lines_.push_back("{\"frame\":" + std::to_string(frame) + "," + text(kind) + ":" + text(value) + "}");
}

void Recorder::recordInput(const std::string& kind, const json& value) {
    // quiet_ silences input only; direct calls to record() still add lines.
    if (active_ && !quiet_) record(time().frame, kind, value);
}

bool Recorder::stop() {
    if (!active_) return true;
    active_ = false;
    quiet_ = false;
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    for (auto& l : lines_) out << l << '\n';
    // Flushed before the stream is tested, so that a failed write of buffered text is noticed. The
    // lines are dropped even then.
    out.flush();
    lines_.clear();
    if (!out) {
        log::error(path_ + ": the recording could not be written");
        return false;
    }
    return true;
}

}  // namespace pf
