// vyr3a-log: reads a device log (adb logcat output, threadtime or brief format, other lines
// among the library's) and writes a report of each frame's results for both cameras.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <exception>
#include <fstream>
#include <iostream>

#include "lib/cli.h"
#include "lib/device_log.h"
#include "lib/log_report.h"
#include "lib/output_paths.h"

using namespace vyr3a_tools;

namespace {

const std::string kTool = "vyr3a-log";

// Checks the input and makes the report directory before reading, so an unusable -o is reported
// without first going through a long log. The log is then read whole into `log`, from which both
// the report and the summary are made.
int run(int argc, char** argv) {
    std::string file, out_dir = "log-report";
    bool quiet = false;
    CLI::App app{
        "vyr3a-log: reads a device log as adb logcat writes it (threadtime or brief format, other processes' "
        "lines among the library's, several sessions) and writes a report directory of each frame's AE and "
        "AWB results for both cameras: frames.csv, summary.json, chart.svg, index.html. Lines it cannot "
        "parse are counted and reported."};
    app.footer(std::string(exit_codes_help()) +
               "\nMemory: 64 KiB for a line (a longer one is skipped and counted as not understood) and about 1 KB "
               "for each frame the log holds (about 25 MB for 20,000 frames).");
    app.add_option("FILE", file, "log file, or - for standard input")->required();
    app.add_option("-o,--out", out_dir, "report directory")->capture_default_str();
    app.add_flag("-q,--quiet", quiet, "no summary on standard output");
    int rc = kExitOk;
    if (!parse_command_line(app, argc, argv, kTool, rc)) return rc;
    std::string why;
    if (file != "-" && !(why = check_input_file(file, true)).empty()) return fail_line(kTool, file, why), kExitFailure;
    struct stat st;
    // S_ISCHR is asked about a named path only; standard input may well be a terminal. When stat
    // itself fails the test is passed over, and opening the file below gives the reason.
    if (file != "-" && ::stat(file.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
        return fail_line(kTool, file, "a character device, not a log (a pipe or - for standard input is read)"),
               kExitFailure;
    if (!(why = ensure_directory(out_dir)).empty()) return fail_line(kTool, "-o " + out_dir, why), kExitFailure;

    LogRead log;
    std::string err;
    const std::string source = file == "-" ? "standard input" : file;
    bool ok = false;
    if (file == "-") {
        ok = read_device_log(std::cin, log, err);
    } else {
        std::ifstream in(file, std::ios::binary);
        // The && keeps the reader away from a stream that did not open. In that case `err` is
        // still empty and the next line fills it from errno; a reason given by the reader is kept.
        ok = in && read_device_log(in, log, err);
        if (!in && err.empty()) err = "cannot open: " + errno_text(errno);
    }
    if (!ok) return fail_line(kTool, source, err), kExitFailure;
    // Unlike the failures above, this one is printed without a subject in front, since the text in
    // `err` is about the output and not about `source`.
    if (!write_log_report(out_dir, source, log, err)) {
        std::cerr << kTool << ": " << err << "\n";
        return kExitFailure;
    }
    // --quiet drops the summary alone; the report is already written, and the exit code still
    // comes from stdout_written.
    if (!quiet)
        std::cout << log_summary_text(source, log) << "Report: " << out_dir
                  << "/ (frames.csv, summary.json, chart.svg, index.html)\n";
    return stdout_written(kTool) ? kExitOk : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) { return run_tool(kTool, run, argc, argv); }
