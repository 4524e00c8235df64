// The data folder on disk, as the settings store uses it: one writer at a time (an advisory lock
// on the folder), whole-file reads that tell a missing file from an unreadable one, atomic
// replacement through a temporary file of this writer's own, and keeping a bad file aside under
// a name that no earlier copy holds. Every call closes what it opened on every path.
#pragma once
#include <string>

#include "platform/core/Result.h"

namespace pf {

class DataDir {
public:
    DataDir() = default;
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;
    ~DataDir() { release(); }

    void setPath(const std::string& dir);
    const std::string& path() const { return dir_; }

    enum class Lock { Held, Busy, Unavailable };
    // Creates the folder when missing and takes the lock without waiting. Busy: another process
    // holds it. Unavailable: the folder cannot be made or opened (why says so). Once held, later
    // calls return Held at once.
    Lock lock(std::string& why);
    bool locked() const { return fd_ >= 0; }
    void release();

    enum class Read { Ok, Missing, Unreadable };
    // The whole file at name inside the folder; why holds the system's reason for Unreadable.
    Read read(const std::string& name, std::string& text, std::string& why) const;
    // Writes text to a temporary file, syncs it and renames it over name. A failed call leaves
    // name as it was and no temporary file behind.
    Status replace(const std::string& name, const std::string& text) const;
    // Moves name (or, with copy, a copy of it) to name.bad, name.bad.1, ... whichever is free
    // first, and returns the name used.
    Result<std::string> keepAside(const std::string& name, bool copy) const;
    // Removes the temporary files of writers that were cut short. Only the lock holder may.
    void removeStaleTemporaries(const std::string& name) const;

private:
    std::string file(const std::string& name) const;
    std::string dir_;
    int fd_ = -1;  // the folder, open while the lock is held
};

}  // namespace pf
