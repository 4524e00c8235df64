#include <malloc.h>

#include <string>
#include <vector>

#include "app/Driver.h"

int main(int argc, char** argv) {
    // Blocks of 128 KiB and more (files read at load, decoded images, font atlases before upload,
    // the GL driver's shader compiles) go back to the system when freed, and so does the heap's
    // free top past 128 KiB: glibc's self-raising thresholds would keep a few mebibytes of
    // start-up garbage resident for the whole run. Nothing that large is allocated per frame.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    std::vector<std::string> args(argv + 1, argv + argc);
    return pf::app::run(args);
}
