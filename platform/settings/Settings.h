// The persistent key-value store of the player's state: integers and strings by key, kept as
// one JSON object in settings.json of the data folder. Writes are atomic (temporary file, fsync,
// rename), so a crash mid-write leaves the old file or the new one, never a torn one.
#pragma once
#include <map>
#include <string>
#include <variant>

#include "platform/core/Result.h"

namespace pf {

class Settings {
public:
    static Settings& get();
    using Value = std::variant<int, std::string>;

    // Reads dir/settings.json. A missing file is a first launch; an unreadable one is moved
    // aside as settings.json.bad and logged, and the store starts empty.
    void open(const std::string& dir);
    // An in-memory store that never writes (unit tests of other facilities).
    void openMemory();
    const std::string& dir() const { return dir_; }
    std::string filePath() const;

    bool has(const std::string& key) const;
    int getInt(const std::string& key, int fallback = 0) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    void setInt(const std::string& key, int value);
    void setString(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    void clear();
    const std::map<std::string, Value>& values() const { return values_; }

    bool dirty() const { return dirty_; }
    // Writes now when anything changed since the last write. Returns false (logged) on failure.
    bool flush();

    // Parses the file's text; errors say what is wrong.
    static Result<std::map<std::string, Value>> parse(const std::string& text);
    static std::string serialise(const std::map<std::string, Value>& values);

private:
    std::map<std::string, Value> values_;
    std::string dir_;
    bool memory_ = true;
    bool dirty_ = false;
};

// The per-user data folder (SDL's pref path on desktop); "" when none can be had.
std::string defaultDataDir();

}  // namespace pf
