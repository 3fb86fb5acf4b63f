// Small helpers the three command-line tools share: exit codes and the one-line failure
// message, strict number parsing, the command-line parse without escaping exceptions, the
// checks of every output path before a tool starts work (taken back when one fails), the
// check of standard output at the end, and the host conventions for the library's debug
// properties, log and dump directory, applied before the library is first used.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace vyr3a_tools {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // a runtime failure: I/O, a bad file
constexpr int kExitUsage = 2;    // a bad command line

inline const char* exit_codes_help() {
    return "Exit status: 0 success, 1 a runtime failure (I/O, a bad input file), 2 a usage error.";
}

// The one-line failure message every tool prints: "vyr3a-TOOL: WHAT : WHY".
inline void fail_line(const std::string& tool, const std::string& what, const std::string& why) {
    std::cerr << tool << ": " << what << " : " << why << "\n";
}

// Parses the command line. False when the tool should stop, with rc set: 0 after --help,
// 2 for a usage error (one line naming the tool). No CLI11 exception escapes.
inline bool parse_command_line(CLI::App& app, int argc, char** argv, const std::string& tool, int& rc) {
    try {
        app.parse(argc, argv);
        return true;
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        rc = kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
        rc = kExitOk;
    } catch (const CLI::ParseError& e) {
        fail_line(tool, "command line", std::string(e.what()) + " (see --help)");
        rc = kExitUsage;
    }
    return false;
}

// A decimal number given on the command line, parsed strictly: digits only (a leading minus
// where negatives are allowed), no overflow, within [lo, hi]. Returns "" or the reason.
inline std::string parse_integer(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    if (text.empty()) return "not a number (empty)";
    size_t i = 0;
    const bool neg = text[0] == '-';
    if (text[0] == '+' || neg) i = 1;
    if (i == text.size()) return "not a number";
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return "not a number";
    if (text[0] == '+') return "not a number (no sign allowed)";
    if (neg && lo >= 0) return "must not be negative";
    uint64_t v = 0;
    const uint64_t limit = neg ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    for (size_t k = i; k < text.size(); ++k) {
        const uint64_t d = static_cast<uint64_t>(text[k] - '0');
        if (v > (limit - d) / 10) return "too large (at most " + std::to_string(hi) + ")";
        v = v * 10 + d;
    }
    const int64_t s = neg ? (v == limit ? INT64_MIN : -static_cast<int64_t>(v)) : static_cast<int64_t>(v);
    if (s < lo || s > hi) return "out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
    out = s;
    return "";
}

// The same for an unsigned 64-bit value (a seed): digits only.
inline std::string parse_u64(const std::string& text, uint64_t& out) {
    if (text.empty()) return "not a number (empty)";
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return "not a number";
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return "not a number";
    if (text[0] == '-') return "must not be negative";
    if (text[0] == '+') return "not a number (no sign allowed)";
    uint64_t v = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const uint64_t d = static_cast<uint64_t>(text[k] - '0');
        if (v > (UINT64_MAX - d) / 10) return "too large (at most 18446744073709551615)";
        v = v * 10 + d;
    }
    out = v;
    return "";
}

// The debug properties the library reads. Anything else under debug.sync2a. is a typing error.
inline const std::vector<std::string>& known_properties() {
    static const std::vector<std::string> v{"enable", "dumptable",  "dumpstat", "forceae",  "mode",
                                            "evdiff", "regression", "forceexp", "forceawb", "awbmode"};
    return v;
}

inline std::string known_properties_list() {
    std::string s;
    for (const std::string& n : known_properties()) s += (s.empty() ? "debug.sync2a." : ", debug.sync2a.") + n;
    return s;
}

// Checks "debug.sync2a.NAME=VALUE": "" when NAME is one the library reads, else the reason.
inline std::string check_property_assignment(const std::string& kv) {
    auto eq = kv.find('=');
    if (eq == std::string::npos || kv.compare(0, 13, "debug.sync2a.") != 0 || eq == 13)
        return "needs debug.sync2a.NAME=VALUE";
    const std::string name = kv.substr(13, eq - 13);
    for (char c : kv)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "a control character in the name or value (a line break would read back as another property)";
    for (const std::string& n : known_properties())
        if (n == name) return "";
    return "unknown property debug.sync2a." + name + "; known: " + known_properties_list();
}

// "debug.sync2a.enable=1" -> DEBUG_SYNC2A_ENABLE=1. False for anything else.
inline bool set_property_assignment(const std::string& kv) {
    auto eq = kv.find('=');
    if (eq == std::string::npos || kv.compare(0, 13, "debug.sync2a.") != 0 || eq == 13) return false;
    std::string key;
    for (char c : kv.substr(0, eq))
        key += (c == '.') ? '_' : static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ::setenv(key.c_str(), kv.substr(eq + 1).c_str(), 1) == 0;
}

// Sends the library's log to `path`, unless VYR3A_LOG is already set by the user.
inline void default_log(const std::string& path) {
    const char* cur = std::getenv("VYR3A_LOG");
    if (cur == nullptr || cur[0] == '\0') ::setenv("VYR3A_LOG", path.c_str(), 1);
}

inline std::string errno_text(int e) { return std::strerror(e); }

// What the output checks of one tool created (files and directories, in order), so that a
// later failing check can take it all back and leave nothing behind.
class CreatedPaths {
public:
    void file(const std::string& p) { made_.push_back({p, false}); }
    void dir(const std::string& p) { made_.push_back({p, true}); }
    // Removes everything recorded, newest first; a directory only while it is still empty.
    void undo() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            if (it->second) ::rmdir(it->first.c_str());
            else
                ::unlink(it->first.c_str());
        }
        made_.clear();
    }

private:
    std::vector<std::pair<std::string, bool>> made_;
};

// A file the tool will append to (a log): "" when it opens for appending, else the reason.
// A file this check creates is left in place, empty, and recorded in `created`.
// A FIFO with no reader is taken (opened without blocking): the library then writes its lines
// to standard error, as it does for any log file that does not take them.
inline std::string check_appendable(const std::string& path, CreatedPaths* created = nullptr) {
    struct stat st;
    const bool existed = ::stat(path.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) return "is a directory";
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENXIO && existed && S_ISFIFO(st.st_mode)) return "";
    if (fd < 0) return "cannot open for appending: " + errno_text(errno);
    ::close(fd);
    if (!existed && created != nullptr) created->file(path);
    return "";
}

// A file the tool will create or replace (a capture): "" when it can be, else the reason. Its
// directory must not be a symbolic link; a trial file made exclusively in it is removed again.
inline std::string check_creatable(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return "is a directory";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat lst;
    if (dfd < 0)
        return (errno == ELOOP || (errno == ENOTDIR && ::lstat(dir.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)))
                   ? dir + " is a symbolic link (refused: an output directory must be a directory of its own)"
                   : "cannot create: " + errno_text(errno);
    struct stat st;
    std::string why;
    const bool exists = ::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(st.st_mode)) why = "is a directory";
    const std::string trial = ".vyr3a-check-" + std::to_string(::getpid());
    if (why.empty() && exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        // A device or FIFO is written in place (output_file.h): it must open for writing.
        const int fd = ::openat(dfd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) why = "cannot create: " + errno_text(errno);
        else
            ::close(fd);
    } else if (why.empty()) {
        const int fd = ::openat(dfd, trial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) why = "cannot create: " + errno_text(errno);
        else
            ::close(fd), ::unlinkat(dfd, trial.c_str(), 0);
    }
    ::close(dfd);
    return why;
}

// A directory the tool will write into, made with its parents when missing: "" or the reason.
// The directories it makes are recorded in `created`.
inline std::string ensure_directory(const std::string& dir, CreatedPaths* created = nullptr) {
    if (dir.empty()) return "empty path";
    std::string cur;
    size_t at = 0;
    while (at <= dir.size()) {
        size_t slash = dir.find('/', at);
        if (slash == std::string::npos) slash = dir.size();
        cur = dir.substr(0, slash);
        at = slash + 1;
        if (cur.empty()) continue;
        struct stat st;
        if (::stat(cur.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return cur == dir ? "exists and is not a directory" : cur + " is not a directory";
            continue;
        }
        if (::mkdir(cur.c_str(), 0755) == 0) {
            if (created != nullptr) created->dir(cur);
        } else if (errno != EEXIST) {
            return "cannot create " + cur + ": " + errno_text(errno);
        }
    }
    std::string last = dir;
    while (last.size() > 1 && last.back() == '/') last.pop_back();
    struct stat lst;
    if (::lstat(last.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode))
        return "is a symbolic link (refused: an output directory must be a directory of its own)";
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return "not writable: " + errno_text(errno);
    return "";
}

// A directory for the library's dumps given from outside (--dump-dir, VYR3A_DUMP_DIR): "" or
// the reason. The library names its dump files in its log, so a line break would forge lines.
inline std::string check_dump_dir_text(const std::string& dir) {
    for (char c : dir)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "a control character in the directory name (refused: it would go into the library's log)";
    return "";
}

// Standard output once the tool is done with it: true when everything written reached it,
// else the one-line failure is printed (a full disk or device behind a redirection).
inline bool stdout_written(const std::string& tool) {
    errno = 0;
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    const int e = errno;
    fail_line(tool, "standard output", e != 0 ? "cannot write: " + errno_text(e) : std::string("cannot write"));
    return false;
}

// A file-size limit (RLIMIT_FSIZE) makes a write fail with EFBIG instead of ending the tool
// by signal, so that it is reported like any other write failure.
inline void report_file_size_limit_as_error() { std::signal(SIGXFSZ, SIG_IGN); }

// A tool's main: a file-size limit reported as a write failure, and no exception escaping
// (one line "vyr3a-TOOL: internal error : WHY", exit status 1).
inline int run_tool(const std::string& tool, int (*run)(int, char**), int argc, char** argv) {
    report_file_size_limit_as_error();
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        fail_line(tool, "internal error", e.what());
    } catch (...) {
        fail_line(tool, "internal error", "unknown exception");
    }
    return kExitFailure;
}

// An input file the tool reads whole: "" when it is a readable regular file (or a pipe or
// character device where `streams` allows), else the reason.
inline std::string check_input_file(const std::string& path, bool streams) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "cannot open: " + errno_text(errno);
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode) && !(streams && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))))
        return "not a regular file";
    if (::access(path.c_str(), R_OK) != 0) return "cannot read: " + errno_text(errno);
    return "";
}

}  // namespace vyr3a_tools
