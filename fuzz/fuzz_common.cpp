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
#include "tests/builders/record_builders.h"

namespace vyr3a_fuzz {
namespace {

void empty_dir(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            ::unlink((dir + "/" + e->d_name).c_str());
        }
        closedir(d);
    }
}

void remove_dump_dir();

// Never destroyed: the exit handler below still needs it after static destructors have run.
std::string& dump_path() {
    static std::string& path = *new std::string([] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vyr3a-fuzz-dumps-" + std::to_string(::getpid());
        ::mkdir(p.c_str(), 0755);
        ::setenv("VYR3A_DUMP_DIR", p.c_str(), 1);
        std::atexit(remove_dump_dir);
        return p;
    }());
    return path;
}

// The scratch directory goes with the process, so runs do not pile directories up in /tmp.
void remove_dump_dir() {
    empty_dir(dump_path());
    ::rmdir(dump_path().c_str());
}

}  // namespace

void quiet_logs() { vyr3a_test::discard_logs(); }

void scratch_dumps() { empty_dir(dump_path()); }

}  // namespace vyr3a_fuzz
