// Runs a fuzz target's entry point over files and directories given on the command line,
// without libFuzzer: the regression runs of the seed corpus and of every past finding use
// this in the ordinary (gcc, sanitizer) test builds.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int run_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> data;
    uint8_t buf[4096];
    size_t r;
    while ((r = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + r);
    std::fclose(f);
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int files = 0, errors = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        if (::stat(argv[i], &st) != 0) {
            std::fprintf(stderr, "missing %s\n", argv[i]);
            ++errors;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            std::vector<std::string> names;
            if (DIR* d = opendir(argv[i])) {
                while (dirent* e = readdir(d))
                    if (e->d_name[0] != '.') names.push_back(std::string(argv[i]) + "/" + e->d_name);
                closedir(d);
            }
            for (const std::string& n : names) {
                errors += run_file(n);
                ++files;
            }
        } else {
            errors += run_file(argv[i]);
            ++files;
        }
    }
    std::printf("replayed %d input(s)\n", files);
    return errors == 0 ? 0 : 1;
}
