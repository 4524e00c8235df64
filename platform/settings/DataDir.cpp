/*
 * Runs file operations in one folder on POSIX calls: locking, whole-file reads, crash-proof
 * replacement and setting a bad file aside. setPath comes first, since every path is built from
 * dir_. lock then settles who the writer is; the other methods do not refuse to run without it, so
 * the caller keeps that order. The folder's descriptor in fd_ carries the lock and also serves
 * replace for syncing the folder. The helpers report failure through errno, which callers must
 * turn into text or copy before the next system call.
 */
#include "platform/settings/DataDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace pf {

namespace {

std::string reason(int err) { return std::strerror(err); }

// Closes on scope exit, whichever way the scope is left.
class Fd {
public:
    // A failed open's -1 may be wrapped too: it tests false and the destructor leaves it alone.
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now and reports close's own failure (a deferred write error surfaces here).
    int close() {
        const int r = ::close(fd_);
        // Cleared even when close failed: Linux has released the number by then, and a second
        // close could hit a file opened since.
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take less than asked. If 200 of 300 bytes go out, the next call starts at
        // offset 200 and asks for 100.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes, syncs and closes a file just created; on failure errno says why.
bool writeSynced(Fd& fd, const std::string& text) {
    // Syncing before the caller's rename keeps the final name from pointing at data that has not
    // reached the disk.
    if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0) return false;
    return fd.close() == 0;
}

// rename without replacing an existing target; errno EEXIST when the name is taken.
bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two mean the flag or the call is unsupported; any other error, EEXIST included, is the
    // final answer.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

void DataDir::setPath(const std::string& dir) {
    // The lock belongs to the old folder, so it goes before the path changes.
    release();
    dir_ = dir;
}

std::string DataDir::file(const std::string& name) const { return (std::filesystem::path(dir_) / name).string(); }

DataDir::Lock DataDir::lock(std::string& why) {
    if (fd_ >= 0) return Lock::Held;
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A failed creation explains more than the open after it, which would often say only that
        // the folder does not exist.
        why = dir_ + ": the data folder cannot be used (" + (ec ? ec.message() : reason(errno)) + ")";
        return Lock::Unavailable;
    }
    // The kernel drops this lock when the descriptor closes, even after a crash, so no stale lock
    // can remain.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        why = dir_ + ": another copy of the game uses this data folder";
        return Lock::Busy;
    }
    // Any other flock failure (a file system without locks) leaves us the only writer we know of.
    fd_ = fd;
    return Lock::Held;
}

void DataDir::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Only Ok makes text usable: a failure midway leaves the part read so far. Missing leaves why
// untouched, which keepAside relies on.
DataDir::Read DataDir::read(const std::string& name, std::string& text, std::string& why) const {
    text.clear();
    const std::string path = file(name);
    // Without O_NONBLOCK, opening a FIFO of this name would wait for a writer before the file type
    // could be checked.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        if (errno == ENOENT || errno == ENOTDIR) return Read::Missing;
        why = reason(errno);
        return Read::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        why = reason(errno);
        return Read::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return Read::Unreadable;
    }
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            why = reason(errno);
            return Read::Unreadable;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    return Read::Ok;
}

Status DataDir::replace(const std::string& name, const std::string& text) const {
    const std::string path = file(name);
    // This writer's own temporary name: another process never truncates it under us.
    const std::string tmp = path + "." + std::to_string(::getpid()) + ".tmp";
    ::unlink(tmp.c_str());
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd) return Error{path + ": cannot be saved (" + reason(errno) + ")"};
    if (!writeSynced(fd, text)) {
        // Copied first, because unlink may overwrite errno.
        const int err = errno;
        ::unlink(tmp.c_str());
        return Error{path + ": cannot be saved (" + reason(err) + ")"};
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return Error{path + ": cannot be replaced (" + reason(err) + ")"};
    }
    // The rename itself is durable once the folder is synced.
    if (fd_ >= 0) {
        ::fsync(fd_);
    } else if (Fd dir(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) {
        ::fsync(dir.get());
    }
    return {};
}

Result<std::string> DataDir::keepAside(const std::string& name, bool copy) const {
    const std::string path = file(name);
    std::string text, why;
    // An empty why here means Missing, as every Unreadable sets a reason.
    if (copy && read(name, text, why) != Read::Ok) return Error{why.empty() ? "it is gone" : why};
    for (int i = 0; i < 1000; ++i) {
        // 0 gives ".bad", 1 gives ".bad.1", and the last try is ".bad.999".
        const std::string bad = path + ".bad" + (i ? "." + std::to_string(i) : "");
        if (!copy) {
            if (renameNoReplace(path, bad)) return bad;
        } else if (Fd fd(::open(bad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644)); fd) {
            if (writeSynced(fd, text)) return bad;
            const int err = errno;
            ::unlink(bad.c_str());
            return Error{reason(err)};
        }
        // Only a taken name is worth another number; other errors would most likely repeat under
        // each name.
        if (errno != EEXIST) return Error{reason(errno)};
    }
    return Error{"a thousand earlier copies are in the way"};
}

void DataDir::removeStaleTemporaries(const std::string& name) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string prefix = name + ".";
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        // The length test below keeps prefix and suffix from overlapping: for "settings.json" a
        // match needs at least 17 characters, just what "settings.json.tmp" has.
        const std::string n = it->path().filename().string();
        // "settings.json.<pid>.tmp", and the shared "settings.json.tmp" of older versions.
        if (n.size() >= prefix.size() + 3 && n.compare(0, prefix.size(), prefix) == 0 &&
            n.compare(n.size() - 3, 3, "tmp") == 0) {
            // Kept apart from ec, so that one failed removal does not end the walk.
            std::error_code rm;
            fs::remove(it->path(), rm);
        }
    }
}

}  // namespace pf
