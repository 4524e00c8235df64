// Storage faults that chmod cannot make for root: a read-only or a full file system, mounted in a
// child process's own mount table so that nothing outside the test ever sees it.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace pf::test {

struct Isolated {
    std::string skip;  // why the mount could not be made here; empty when body ran
    int status = -1;   // body's result
};

// Forks; the child gets its own mount table (as root, or as root of a new user namespace), runs
// mount (which returns "" or what failed), then body, and exits with body's result. body runs in
// the child: it reports through its result and through files outside the mount.
Isolated isolated(const std::function<std::string()>& mount, const std::function<int()>& body);

// For isolated's mount step: dir made read-only in place (its files stay visible), or an empty
// file system of the given size on dir.
std::string mountReadOnly(const std::string& dir);
std::string mountSmall(const std::string& dir, std::size_t bytes);
void unmount(const std::string& dir);

// Fills the file system that holds dir until no byte more fits.
void fillUp(const std::string& dir);

// The number of descriptors this process has open.
int openDescriptors();

}  // namespace pf::test
