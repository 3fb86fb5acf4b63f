// Process set-up shared by the fuzz targets: logs are formatted and dropped, dumps go to a
// scratch directory that is emptied between inputs so a long run does not fill the disk.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input.h"
#include "tests/support/record_builders.h"

namespace vyr3a_fuzz {
namespace {

std::string& dump_path() {
    static std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vyr3a-fuzz-dumps-" + std::to_string(::getpid());
        ::mkdir(p.c_str(), 0755);
        ::setenv("VYR3A_DUMP_DIR", p.c_str(), 1);
        return p;
    }();
    return path;
}

}  // namespace

void quiet_logs() { vyr3a_test::discard_logs(); }

void scratch_dumps() {
    const std::string& dir = dump_path();
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            ::unlink((dir + "/" + e->d_name).c_str());
        }
        closedir(d);
    }
}

}  // namespace vyr3a_fuzz
