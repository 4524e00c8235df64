// The persistent key-value store of the player's state: integers and strings by key, kept as
// one JSON object in settings.json of the data folder. Writes are atomic (a temporary file of the
// writer's own, fsync, rename), so a crash mid-write leaves the old file or the new one, never a
// torn one, and only the process holding the data folder's lock writes at all.
#pragma once
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Result.h"
#include "platform/settings/DataDir.h"

namespace pf {

class Settings {
public:
    static Settings& get();
    using Value = std::variant<int, std::string>;
    enum class Kind { Int, String };
    // Names the kind a key must hold (at static initialisation, beside the code that reads it);
    // a stored value of the other kind is dropped when the file is read. Returns true.
    static bool declare(const std::string& key, Kind kind);
    // The same for every key that starts with `prefix` (keys numbered per level); a key declared
    // on its own wins over a prefix.
    static bool declarePrefix(const std::string& prefix, Kind kind);

    // Reads dir/settings.json. A missing file is a first launch. Keys of a wrong kind are dropped
    // (one log line, a numbered .bad copy of the file kept) and the rest used; a file that is no
    // JSON object is moved aside as the first free settings.json.bad, .bad.1, ... and the store
    // starts empty. A file that cannot be read, or a bad one that cannot be kept aside, is never
    // overwritten: the run plays on without saving. So does a second copy of the game on the
    // same folder, which finds the folder locked.
    void open(const std::string& dir);
    // An in-memory store that never writes (unit tests of other facilities).
    void openMemory();
    const std::string& dir() const { return files_.path(); }
    std::string filePath() const;

    bool has(const std::string& key) const;
    int getInt(const std::string& key, int fallback = 0) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    void setInt(const std::string& key, int value);
    void setString(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    // Removes every key that starts with `prefix`.
    void removePrefix(const std::string& prefix);
    void clear();
    const std::map<std::string, Value>& values() const { return values_; }

    bool dirty() const { return dirty_; }
    // False when this run never writes (see open).
    bool saving() const { return saving_; }
    // Writes now when anything changed since the last write (pause, quit). Returns false on
    // failure or when this run does not save. The first failure of a run of failures is logged
    // as one line, the next success as another; the changes are kept for the next try.
    bool flush();
    // The end-of-frame write: flush, except that after a failure it waits before trying again,
    // 1 s at first and twice as long after each further failure, up to a minute, by the caller's
    // clock in seconds.
    bool flushIfDue(double now);

    // What a file's text holds: every key of a usable kind, and one phrase per dropped key.
    struct Reading {
        std::map<std::string, Value> values;
        std::vector<std::string> dropped;
    };
    // Fails only when the text is not a JSON object.
    static Result<Reading> read(const std::string& text);
    // Strict: fails on any key that read would drop.
    static Result<std::map<std::string, Value>> parse(const std::string& text);
    static std::string serialise(const std::map<std::string, Value>& values);

private:
    void load();
    bool write(double now);

    std::map<std::string, Value> values_;
    DataDir files_;
    bool memory_ = true;
    bool dirty_ = false;
    bool saving_ = true;
    bool failing_ = false;
    double backoff_ = 0.0;
    double nextTry_ = 0.0;
    double lastNow_ = 0.0;
};

// The per-user data folder (SDL's pref path on desktop); "" when none can be had.
std::string defaultDataDir();

}  // namespace pf
