// vyr3a-log: reads a device log (adb logcat output, threadtime or brief format, other lines
// among the library's) and writes a report of each frame's results for both cameras.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sys/stat.h>

#include "lib/device_log.h"
#include "lib/log_report.h"
#include "lib/report.h"

using namespace vyr3a_tools;

int main(int argc, char** argv) {
    std::string file, out_dir = "log-report";
    bool quiet = false;
    CLI::App app{"vyr3a-log: reads a device log as adb logcat writes it (threadtime or brief format) and writes a "
                 "report directory of each frame's AE and AWB results for both cameras.\n"
                 "Exit codes: 0 success, 1 a runtime failure (I/O, an unreadable file), 2 a usage error."};
    app.add_option("FILE", file, "log file, or - for standard input")->required();
    app.add_option("-o,--out", out_dir, "report directory")->capture_default_str();
    app.add_flag("-q,--quiet", quiet, "no summary on standard output");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        std::cerr << "vyr3a-log: " << e.what() << "\n";
        return 2;
    }
    std::string err;
    // The report directory is checked before the log is read.
    struct stat st {};
    if (::stat(out_dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        std::cerr << "vyr3a-log: " << out_dir << " : exists and is not a directory\n";
        return 1;
    }
    if (!make_report_dir(out_dir, err)) {
        std::cerr << "vyr3a-log: " << out_dir << " : " << err << "\n";
        return 1;
    }
    LogRead log;
    const std::string source = file == "-" ? "standard input" : file;
    if (file == "-") {
        if (!read_device_log(std::cin, log, err)) {
            std::cerr << "vyr3a-log: standard input : " << err << "\n";
            return 1;
        }
    } else {
        if (::stat(file.c_str(), &st) != 0) {
            std::cerr << "vyr3a-log: " << file << " : " << std::strerror(errno) << "\n";
            return 1;
        }
        if (S_ISDIR(st.st_mode)) {
            std::cerr << "vyr3a-log: " << file << " : is a directory\n";
            return 1;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << "vyr3a-log: " << file << " : " << std::strerror(errno) << "\n";
            return 1;
        }
        if (!read_device_log(in, log, err)) {
            std::cerr << "vyr3a-log: " << file << " : " << err << "\n";
            return 1;
        }
    }
    if (!write_log_report(out_dir, source, log, err)) {
        std::cerr << "vyr3a-log: " << out_dir << " : " << err << "\n";
        return 1;
    }
    if (!quiet) std::cout << log_summary_text(source, log) << "Report: " << out_dir << "/ (frames.csv, summary.json, chart.svg, index.html)\n";
    return 0;
}
