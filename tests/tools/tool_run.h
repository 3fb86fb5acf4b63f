// Running the built tools from a test: a command line with its exit code, standard output
// and standard error, scratch directories, and whole-file reads and writes.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace vyr3a_tool_tests {

struct Outcome {
    int rc = -1;
    std::string out, err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void spit(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

// Runs a shell command line with stdout and stderr captured to files.
inline Outcome run(const std::string& cmd) {
    static int n = 0;  // one test binary, one thread
    std::string base = "tools_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
    int st = std::system((cmd + " >" + base + ".out 2>" + base + ".err").c_str());
    Outcome r;
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = slurp(base + ".out");
    r.err = slurp(base + ".err");
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return r;
}

inline std::string scratch(const std::string& name) {
    std::string d = "tools_scratch_" + std::to_string(::getpid()) + "_" + name;
    std::system(("rm -rf " + d + " && mkdir -p " + d).c_str());
    return d;
}

inline const std::string kSim = VYR3A_SIM_EXE;
inline const std::string kReplay = VYR3A_REPLAY_EXE;
inline const std::string kDbg = VYR3A_DBG_EXE;
inline const std::string kLog = VYR3A_LOG_EXE;

}  // namespace vyr3a_tool_tests
