/*
 * Holds the settings in a sorted map and carries them to and from one JSON file through files_.
 * open resets all state, tries for the folder's lock and loads; setters change values_ and raise
 * dirty_; flush and flushIfDue lead to write, which lowers dirty_ once the data is stored or when
 * the store is in memory. A false saving_ stops writing until the store is opened again, whereas
 * failing_, backoff_ and nextTry_ only delay flushIfDue. Kinds must be declared before open,
 * because they are checked only while text is being read.
 */
#include "platform/settings/Settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"

namespace pf {

using nlohmann::json;

namespace {

constexpr const char* kFile = "settings.json";
// A settings file is a few hundred bytes; anything far larger is not ours to parse.
constexpr std::size_t kMaxFileBytes = 1u << 20;
constexpr double kFirstRetry = 1.0;
constexpr double kLongestRetry = 60.0;

// Built on first use, so declare works from static initialisers in any source file, whatever order
// they run in.
std::map<std::string, Settings::Kind>& declared() {
    static std::map<std::string, Settings::Kind> kinds;
    return kinds;
}

std::vector<std::pair<std::string, Settings::Kind>>& declaredPrefixes() {
    static std::vector<std::pair<std::string, Settings::Kind>> prefixes;
    return prefixes;
}

// Among prefixes the first declared wins, not the longest: with "a." declared before "a.b.", the
// key "a.b.c" gets the kind of "a.". The pointer leads into the static containers, so use it
// before declaring more.
const Settings::Kind* declaredKind(const std::string& key) {
    if (auto it = declared().find(key); it != declared().end()) return &it->second;
    for (const auto& [prefix, kind] : declaredPrefixes())
        if (key.rfind(prefix, 0) == 0) return &kind;
    return nullptr;
}

// The reason a stored value cannot be used under key, or "" when it can.
std::string unusable(const std::string& key, const json& v) {
    // The parser stores non-negative integers as unsigned and negative ones as signed, hence the
    // two range tests. 2147483647 passes, 2147483648 does not, and 1.0 fails as a floating-point
    // number. This is what lets read call get<int> without losing digits.
    const bool isInt = v.is_number_integer() && (v.is_number_unsigned() ? v.get<std::uint64_t>() <= INT32_MAX
                                                                        : v.get<std::int64_t>() >= INT32_MIN &&
                                                                              v.get<std::int64_t>() <= INT32_MAX);
    const Settings::Kind* kind = declaredKind(key);
    // An undeclared key is kept with either kind; booleans, null, floats, arrays and objects are
    // refused.
    if (!kind) return isInt || v.is_string() ? "" : "expected an integer or a string";
    if (*kind == Settings::Kind::Int) return isInt ? "" : "expected an integer";
    return v.is_string() ? "" : "expected a string";
}

// JSON escaping keeps a key with a line break or quotes within one log line.
std::string quoted(const std::string& key) { return json(key).dump(); }

}  // namespace

Settings& Settings::get() {
    static Settings s;
    return s;
}

bool Settings::declare(const std::string& key, Kind kind) {
    declared()[key] = kind;
    return true;
}

bool Settings::declarePrefix(const std::string& prefix, Kind kind) {
    // Repeating a prefix has no effect, since lookup stops at the first match; repeating a key in
    // declare replaces its kind.
    declaredPrefixes().emplace_back(prefix, kind);
    return true;
}

std::string Settings::filePath() const { return (std::filesystem::path(files_.path()) / kFile).string(); }

Result<Settings::Reading> Settings::read(const std::string& text) {
    // The false turns parse exceptions into a discarded value, tested next.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return Error{"not valid JSON"};
    if (!doc.is_object()) return Error{"expected an object of keys"};
    Reading out;
    for (auto& [k, v] : doc.items()) {
        if (std::string why = unusable(k, v); !why.empty()) {
            out.dropped.push_back(quoted(k) + ": " + why);
        } else if (v.is_string()) {
            out.values[k] = v.get<std::string>();
        } else {
            out.values[k] = v.get<int>();
        }
    }
    return out;
}

Result<std::map<std::string, Settings::Value>> Settings::parse(const std::string& text) {
    auto r = read(text);
    if (!r) return Error{r.error()};
    if (!r->dropped.empty()) return Error{"key " + r->dropped.front()};
    return std::move(r->values);
}

// Sorted keys make equal maps give equal text; an empty map gives "{}" and a line break. Strings
// must be valid UTF-8, or dump throws.
std::string Settings::serialise(const std::map<std::string, Value>& values) {
    json doc = json::object();
    for (auto& [k, v] : values) {
        if (std::holds_alternative<int>(v)) {
            doc[k] = std::get<int>(v);
        } else {
            doc[k] = std::get<std::string>(v);
        }
    }
    return doc.dump(2) + "\n";
}

// Unsaved changes are discarded and the folder's lock is released, so flush first if they matter.
void Settings::openMemory() {
    values_.clear();
    files_.setPath("");
    memory_ = true;
    dirty_ = false;
    saving_ = true;
    failing_ = false;
    backoff_ = nextTry_ = lastNow_ = 0.0;
}

void Settings::open(const std::string& dir) {
    openMemory();
    files_.setPath(dir);
    memory_ = dir.empty();
    if (memory_) return;
    std::string why;
    switch (files_.lock(why)) {
        case DataDir::Lock::Busy:
            saving_ = false;
            log::info(why + "; this one plays on without saving");
            break;
        // Safe to delete only under the lock: otherwise a temporary file could belong to a writer
        // still at work.
        case DataDir::Lock::Held: files_.removeStaleTemporaries(kFile); break;
        // Not usable yet: the first save reports it, and later saves try again.
        case DataDir::Lock::Unavailable: break;
    }
    // Runs whatever the lock said, so a copy that cannot save still starts from the stored values.
    load();
}

void Settings::load() {
    const std::string path = filePath();
    std::string text, why;
    switch (files_.read(kFile, text, why)) {
        case DataDir::Read::Missing: return;
        case DataDir::Read::Unreadable:
            // Not damaged, only out of reach: progress in it must survive this run.
            saving_ = false;
            log::error(path + ": cannot be read (" + why + "); it is left as it is and this run saves nothing");
            return;
        case DataDir::Read::Ok: break;
    }
    auto reading = text.size() > kMaxFileBytes ? Result<Reading>(Error{"larger than 1 MiB"}) : read(text);
    if (!reading) {
        // Moving the file frees its name for the next save. If that fails, saving_ goes false,
        // because a save would overwrite the only copy.
        auto aside = files_.keepAside(kFile, false);
        if (!aside) {
            saving_ = false;
            log::error(path + ": " + reading.error() + "; it cannot be kept aside (" + aside.error() +
                       "), so it is left as it is and this run saves nothing");
            return;
        }
        log::error(path + ": " + reading.error() + "; kept aside as " + aside.value() + ", starting from defaults");
        return;
    }
    values_ = std::move(reading->values);
    if (reading->dropped.empty()) return;
    std::string keys;
    for (const auto& d : reading->dropped) keys += (keys.empty() ? "" : ", ") + d;
    // A copy this time, as the original still holds the good keys until the next write replaces
    // it.
    auto copy = files_.keepAside(kFile, true);
    if (!copy) {
        // Without a copy the dropped values stay in the file until something else changes.
        log::error(path + ": " + keys + "; dropped, the other keys kept (no copy could be kept: " + copy.error() +
                   ")");
        return;
    }
    log::error(path + ": " + keys + "; dropped, the other keys kept (the file is kept as " + copy.value() + ")");
    // Makes the next write store the cleaned set; otherwise each launch would drop the same keys
    // and add another .bad copy.
    dirty_ = true;
}

bool Settings::has(const std::string& key) const { return values_.count(key) != 0; }

int Settings::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    // A value of the other kind counts as absent; the string "5" is not converted to 5.
    if (it == values_.end() || !std::holds_alternative<int>(it->second)) return fallback;
    return std::get<int>(it->second);
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return fallback;
    return std::get<std::string>(it->second);
}

void Settings::setInt(const std::string& key, int value) {
    auto it = values_.find(key);
    // An equal value leaves dirty_ alone, so setting it every frame causes no writes. The
    // comparison includes the type: a stored "3" differs from 3 and is replaced. The declared kind
    // is not checked here, and a mismatch would be dropped at the next load.
    if (it != values_.end() && it->second == Value(value)) return;
    values_[key] = value;
    dirty_ = true;
}

void Settings::setString(const std::string& key, const std::string& value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == Value(value)) return;
    values_[key] = value;
    dirty_ = true;
}

void Settings::remove(const std::string& key) {
    if (values_.erase(key)) dirty_ = true;
}

void Settings::removePrefix(const std::string& prefix) {
    // Keys sharing a prefix lie side by side in the sorted map. With "a", "lv1", "lv2", "m" and
    // the prefix "lv", the walk starts at "lv1" and stops at "m". An empty prefix removes
    // everything.
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.rfind(prefix, 0) == 0;) {
        it = values_.erase(it);
        dirty_ = true;
    }
}

void Settings::clear() {
    if (!values_.empty()) dirty_ = true;
    values_.clear();
}

// Ignores the retry delay, but passes the last frame's time so that a failure here schedules the
// next try on the same clock.
bool Settings::flush() { return write(lastNow_); }

bool Settings::flushIfDue(double now) {
    lastNow_ = now;
    // Without a write the answer is true when nothing is pending and false while waiting to retry.
    if (!dirty_ || (failing_ && now < nextTry_)) return !dirty_;
    return write(now);
}

bool Settings::write(double now) {
    if (!dirty_) return true;
    if (memory_) {
        dirty_ = false;
        return true;
    }
    if (!saving_) return false;
    std::string why;
    Status done = Error{""};
    // Taken before lock changes the answer: a lock first gained here still owes the cleanup that
    // open could not do.
    const bool hadLock = files_.locked();
    switch (files_.lock(why)) {
        case DataDir::Lock::Busy:
            // Another copy took the folder while it was out of reach: it is the writer now.
            saving_ = false;
            log::info(why + "; this one plays on without saving");
            return false;
        case DataDir::Lock::Unavailable: done = Error{filePath() + ": cannot be saved: " + why}; break;
        case DataDir::Lock::Held:
            if (!hadLock) files_.removeStaleTemporaries(kFile);
            done = files_.replace(kFile, serialise(values_));
            break;
    }
    if (done) {
        if (failing_) log::info(filePath() + ": saved again");
        failing_ = false;
        backoff_ = 0.0;
        dirty_ = false;
        return true;
    }
    // Tested before failing_ is set, so only the first failure in a row is logged.
    if (!failing_) log::error(done.error() + "; the game plays on and tries again later");
    failing_ = true;
    // Failures in a row wait 1, 2, 4, 8, 16, 32 and then 60 seconds, as 64 is capped. After a
    // failure at 10 the next try is due at 11; if that fails at 11, at 13.
    backoff_ = backoff_ == 0.0 ? kFirstRetry : std::min(backoff_ * 2.0, kLongestRetry);
    nextTry_ = now + backoff_;
    return false;
}

// A variable set to an empty string counts as unset. The empty result makes open keep the store in
// memory only.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/piecefall";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/piecefall";
    return {};
}

}  // namespace pf
