#include <malloc.h>

#include <string>
#include <vector>

#include "app/Driver.h"

int main(int argc, char** argv) {
    // Blocks of 128 KiB and more (files read at load, decoded images, font atlases before upload,
    // the GL driver's shader compiles) are mapped on their own and go back to the system when
    // freed: glibc's self-raising threshold would keep a few mebibytes of start-up garbage in the
    // heap for the whole run. The heap's free top is trimmed only past 8 MiB, so the frames'
    // churn does not shrink and grow it (and fault its pages in again) every frame.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    std::vector<std::string> args(argv + 1, argv + argc);
    return pf::app::run(args);
}
