/*
 * Runs a test body in a forked child whose mounts stay invisible to the rest of the system. The
 * child first gets its own mount table, then runs the mount step, then the body. A pipe carries
 * the reason back when either of the first two fails, and the exit status carries the body's
 * result. The mount helpers return an empty string on success, which is how the child decides
 * whether to go on.
 */
#include "Isolated.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace pf::test {

namespace {

// Reads errno, so it must run before another call can change it.
std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// A mount table of this process's own, whose changes reach no other process.
std::string ownMountTable() {
    if (::unshare(CLONE_NEWNS) != 0) {
        if (errno != EPERM) return failed("unshare of the mount table");
        // Not root: a user namespace in which this user is root may mount small file systems.
        const uid_t uid = ::getuid();
        // Both ids are read before the unshare, because inside the new user namespace they show as
        // unmapped until the maps are written.
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return failed("no mount table of our own (not root, no user namespaces)");
        // The kernel lets an unprivileged process write gid_map only after setgroups is denied. A
        // map of "0 1000 1" makes user 1000 outside appear as root inside.
        if (!writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "the user namespace's id maps cannot be written";
    }
    // A new table can still share mount events with its parent, so the whole tree is made private
    // before anything is mounted.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("making the mounts private");
    return "";
}

}  // namespace

Isolated isolated(const std::function<std::string()>& mount, const std::function<int()>& body) {
    Isolated r;
    int pipeFd[2];
    if (::pipe2(pipeFd, O_CLOEXEC) != 0) {
        r.skip = failed("pipe");
        return r;
    }
    // Output still buffered at the fork would be printed by both processes.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFd[0]);
        std::string why = ownMountTable();
        if (why.empty()) why = mount();
        if (!why.empty()) {
            [[maybe_unused]] auto n = ::write(pipeFd[1], why.data(), why.size());
            ::_exit(77);
        }
        ::close(pipeFd[1]);
        const int status = body();
        // _exit skips the stdio flush along with the exit handlers copied from the parent, so the
        // body's output is flushed by hand.
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(pipeFd[1]);
    if (pid < 0) {
        ::close(pipeFd[0]);
        r.skip = failed("fork");
        return r;
    }
    // Reading ends when no write end is open, which is why the parent closed its own copy first.
    // It also comes before waitpid, so the child cannot block on a full pipe.
    char buf[512];
    ssize_t n;
    while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0) r.skip.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFd[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    // A child killed by a signal gives 128 plus its number, so signal 9 becomes 137.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
    if (r.status != 77) r.skip.clear();
    return r;
}

// Takes two mounts, because the kernel ignores the read-only flag while a bind mount is first
// made. Binding the folder onto itself confines the change to that folder.
std::string mountReadOnly(const std::string& dir) {
    if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return failed("bind mount of " + dir);
    // A remount must keep the flags the original mount has locked.
    struct statvfs sv {};
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
    if (::statvfs(dir.c_str(), &sv) == 0) {
        if (sv.f_flag & ST_NOSUID) flags |= MS_NOSUID;
        if (sv.f_flag & ST_NODEV) flags |= MS_NODEV;
        if (sv.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
        if (sv.f_flag & ST_NOATIME) flags |= MS_NOATIME;
        if (sv.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
        if (sv.f_flag & ST_RELATIME) flags |= MS_RELATIME;
    }
    if (::mount(nullptr, dir.c_str(), nullptr, flags, nullptr) != 0) return failed("read-only remount of " + dir);
    return "";
}

std::string mountSmall(const std::string& dir, std::size_t bytes) {
    const std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opts.c_str()) != 0)
        return failed("a small tmpfs on " + dir);
    return "";
}

// Detached: descriptors still open on it must not keep it in place.
void unmount(const std::string& dir) { ::umount2(dir.c_str(), MNT_DETACH); }

void fillUp(const std::string& dir) {
    const std::string path = dir + "/filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'f');
    // Whole blocks fill most of the space, then single bytes take what is left. A short or failed
    // write ends each pass.
    for (std::size_t size : {block.size(), std::size_t{1}})
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    ::close(fd);
}

int openDescriptors() {
    int n = 0;
    std::error_code ec;
    // The iterator's own descriptor is counted too, so compare two results rather than rely on
    // one.
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

}  // namespace pf::test
