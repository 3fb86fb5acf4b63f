// Runs the benchmark frames without the benchmark library, for counting instructions where that
// library is not at hand (the AArch64 build under qemu-aarch64):
//   vyr3a_frames NAME:N   one warm-up frame of case NAME, then N frames
//   vyr3a_frames --list   the case names
#include <cstdio>
#include <cstring>

#include "bench/frames.h"

int main(int argc, char** argv) {
    vyr3a_bench::quiet_platform();
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        vyr3a_bench::print_case_names();
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: vyr3a_frames NAME:N | --list\n");
        return 2;
    }
    return vyr3a_bench::run_frames_named(argv[1]);
}
