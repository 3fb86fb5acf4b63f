// What the command-line tools (vyr3a-sim, vyr3a-replay, vyr3a-dbg, vyr3a-log, vyr3a-compare,
// vyr3a-calibrate) share on their command line: exit codes and the one-line failure message,
// strict number parsing, the command-line parse without escaping exceptions, the check of
// standard output at the end, a tool's main, and the host conventions for the library's debug
// properties and log, applied before the library is first used. The checks of the paths they
// read and write are in output_paths.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vyr3a_tools {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // a runtime failure: I/O, a bad file
constexpr int kExitUsage = 2;    // a bad command line

const char* exit_codes_help();

// The one-line failure message every tool prints: "vyr3a-TOOL: WHAT : WHY".
void fail_line(const std::string& tool, const std::string& what, const std::string& why);

// Parses the command line. False when the tool should stop, with rc set: 0 after --help,
// 2 for a usage error (one line naming the tool). No CLI11 exception escapes.
bool parse_command_line(CLI::App& app, int argc, char** argv, const std::string& tool, int& rc);

// A decimal number given on the command line, parsed strictly: digits only (a leading minus
// where negatives are allowed), no overflow, within [lo, hi]. Returns "" or the reason.
std::string parse_integer(const std::string& text, int64_t lo, int64_t hi, int64_t& out);

// The same for an unsigned 64-bit value (a seed): digits only.
std::string parse_u64(const std::string& text, uint64_t& out);

// The debug properties the library reads. Anything else under debug.sync2a. is a typing error.
const std::vector<std::string>& known_properties();

std::string known_properties_list();

// Checks "debug.sync2a.NAME=VALUE": "" when NAME is one the library reads, else the reason.
std::string check_property_assignment(const std::string& kv);

// "debug.sync2a.enable=1" -> DEBUG_SYNC2A_ENABLE=1. False for anything else.
bool set_property_assignment(const std::string& kv);

// Sends the library's log to `path`, unless VYR3A_LOG is already set by the user.
void default_log(const std::string& path);

std::string errno_text(int e);

// Standard output once the tool is done with it: true when everything written reached it,
// else the one-line failure is printed (a full disk or device behind a redirection).
bool stdout_written(const std::string& tool);

// A file-size limit (RLIMIT_FSIZE) makes a write fail with EFBIG instead of ending the tool
// by signal, so that it is reported like any other write failure.
void report_file_size_limit_as_error();

// A tool's main: a file-size limit reported as a write failure, and no exception escaping
// (one line "vyr3a-TOOL: internal error : WHY", exit status 1).
int run_tool(const std::string& tool, int (*run)(int, char**), int argc, char** argv);

}  // namespace vyr3a_tools
