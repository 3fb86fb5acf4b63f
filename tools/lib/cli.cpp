// The tools' command-line helpers (cli.h).
#include "cli.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

namespace vyr3a_tools {

const char* exit_codes_help() {
    return "Exit status: 0 success, 1 a runtime failure (I/O, a bad input file), 2 a usage error.";
}

void fail_line(const std::string& tool, const std::string& what, const std::string& why) {
    std::cerr << tool << ": " << what << " : " << why << "\n";
}

// On success rc is left untouched, so a caller may read it only after false. The help text goes to
// standard output, errors to standard error through fail_line.
bool parse_command_line(CLI::App& app, int argc, char** argv, const std::string& tool, int& rc) {
    try {
        app.parse(argc, argv);
        // The two help exceptions derive from CLI::ParseError, so their handlers must stay above
        // it; otherwise --help would end as a usage error.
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

// `out` is written only on success; after a non-empty reason it keeps its old value.
std::string parse_integer(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    if (text.empty()) return "not a number (empty)";
    size_t i = 0;
    const bool neg = text[0] == '-';
    if (text[0] == '+' || neg) i = 1;
    if (i == text.size()) return "not a number";
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return "not a number";
    if (text[0] == '+') return "not a number (no sign allowed)";
    // This looks at the sign, not the value, so "-0" is refused too when lo is 0.
    if (neg && lo >= 0) return "must not be negative";
    uint64_t v = 0;
    // The magnitude of INT64_MIN is one more than INT64_MAX, so a negative number gets a limit one
    // higher.
    const uint64_t limit = neg ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
    for (size_t k = i; k < text.size(); ++k) {
        const uint64_t d = static_cast<uint64_t>(text[k] - '0');
        // Tested before multiplying, so v never wraps. With limit 9223372036854775807 and v =
        // 922337203685477580, a next digit 7 gives a bound equal to v and passes; 8 gives a bound
        // one lower and is refused.
        if (v > (limit - d) / 10) return "too large (at most " + std::to_string(hi) + ")";
        v = v * 10 + d;
    }
    // A magnitude of 2^63 does not fit int64_t, so it is mapped to INT64_MIN directly instead of
    // being cast and negated.
    const int64_t s = neg ? (v == limit ? INT64_MIN : -static_cast<int64_t>(v)) : static_cast<int64_t>(v);
    if (s < lo || s > hi) return "out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
    out = s;
    return "";
}

std::string parse_u64(const std::string& text, uint64_t& out) {
    if (text.empty()) return "not a number (empty)";
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return "not a number";
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return "not a number";
    if (text[0] == '-') return "must not be negative";
    if (text[0] == '+') return "not a number (no sign allowed)";
    uint64_t v = 0;
    // Both signs were refused above, so starting at index 0 meets digits only.
    for (size_t k = 0; k < text.size(); ++k) {
        const uint64_t d = static_cast<uint64_t>(text[k] - '0');
        if (v > (UINT64_MAX - d) / 10) return "too large (at most 18446744073709551615)";
        v = v * 10 + d;
    }
    out = v;
    return "";
}

// Names stand without their prefix. The check and the list in its error message both read this
// table, so one entry here changes both.
const std::vector<std::string>& known_properties() {
    static const std::vector<std::string> v{"enable", "dumptable",  "dumpstat", "forceae",  "mode",
                                            "evdiff", "regression", "forceexp", "forceawb", "awbmode"};
    return v;
}

std::string known_properties_list() {
    std::string s;
    for (const std::string& n : known_properties()) s += (s.empty() ? "debug.sync2a." : ", debug.sync2a.") + n;
    return s;
}

std::string check_property_assignment(const std::string& kv) {
    auto eq = kv.find('=');
    // 13 is the length of "debug.sync2a.". A matching prefix holds no '=', so eq is at least 13
    // and eq - 13 below cannot underflow; eq == 13 means an empty name.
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

// The name is not looked up in known_properties() here; check_property_assignment does that.
bool set_property_assignment(const std::string& kv) {
    auto eq = kv.find('=');
    if (eq == std::string::npos || kv.compare(0, 13, "debug.sync2a.") != 0 || eq == 13) return false;
    std::string key;
    for (char c : kv.substr(0, eq))
        key += (c == '.') ? '_' : static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ::setenv(key.c_str(), kv.substr(eq + 1).c_str(), 1) == 0;
}

void default_log(const std::string& path) {
    const char* cur = std::getenv("VYR3A_LOG");
    // An empty variable counts as unset, which is why setenv must overwrite.
    if (cur == nullptr || cur[0] == '\0') ::setenv("VYR3A_LOG", path.c_str(), 1);
}

std::string errno_text(int e) { return std::strerror(e); }

bool stdout_written(const std::string& tool) {
    // Cleared so that an older, unrelated error is not reported as the reason.
    errno = 0;
    std::cout.flush();
    // The order matters: std::cout hands its data to stdout before stdout is flushed. ferror also
    // catches a write that failed earlier, when errno may be 0 here.
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    const int e = errno;
    fail_line(tool, "standard output", e != 0 ? "cannot write: " + errno_text(e) : std::string("cannot write"));
    return false;
}

void report_file_size_limit_as_error() { std::signal(SIGXFSZ, SIG_IGN); }

int run_tool(const std::string& tool, int (*run)(int, char**), int argc, char** argv) {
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

}  // namespace vyr3a_tools
