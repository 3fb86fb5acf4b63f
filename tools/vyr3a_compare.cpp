// vyr3a-compare: puts two runs side by side (two vyr3a-sim reports, two vyr3a-replay what-if
// reports or two batches): every summary metric with its change and a verdict, the settings
// that differ and A and B on the same charts, as a page and compare.csv.
#include <CLI/CLI.hpp>
#include <iostream>

#include "lib/ab_compare.h"
#include "lib/cli.h"
#include "lib/output_paths.h"

using namespace vyr3a_tools;

namespace {

const std::string kTool = "vyr3a-compare";

// Both runs are read and their kinds compared before the output directory is made, so unreadable
// or mismatched runs leave nothing on disk. The report is written next, and the metrics are gone
// through last for the summary on standard output.
int run(int argc, char** argv) {
    std::string run_a, run_b, out_dir = "compare";
    CLI::App app{
        "vyr3a-compare: compares two report directories of vyr3a-sim or vyr3a-replay (-o) and writes a page and "
        "compare.csv."};
    app.footer(exit_codes_help());
    app.add_option("RUN_A", run_a, "the first report directory (A)")->required();
    app.add_option("RUN_B", run_b, "the second report directory (B)")->required();
    app.add_option("-o,--out", out_dir, "directory for the comparison")->capture_default_str();
    int rc = kExitOk;
    if (!parse_command_line(app, argc, argv, kTool, rc)) return rc;
    AbRun a, b;
    std::string err;
    // The error text has the form "subject : reason"; it is split here for fail_line, and the 3 is
    // the length of the separator. B is not read when A fails.
    if (!read_ab_run(run_a, a, err) || !read_ab_run(run_b, b, err))
        return fail_line(kTool, err.substr(0, err.find(" : ")), err.substr(err.find(" : ") + 3)), kExitFailure;
    if (a.kind != b.kind)
        return fail_line(kTool, run_b, "a " + b.kind + " report cannot be compared with a " + a.kind + " report"),
               kExitUsage;
    CreatedPaths created;
    const std::string why = ensure_directory(out_dir, &created);
    // The comma expression runs left to right: the message, then the removal of what
    // ensure_directory noted in `created`, then the exit code as the value returned.
    if (!why.empty()) return fail_line(kTool, "-o " + out_dir, why), created.undo(), kExitFailure;
    const std::string failed = write_ab_report(out_dir, a, b);
    if (!failed.empty())
        return fail_line(kTool, failed.substr(0, failed.find(" : ")), failed.substr(failed.find(" : ") + 3)),
               kExitFailure;
    // The slots are better, worse, same and total. A metric with another verdict raises the total
    // alone, so 10 metrics may show as 4, 3 and 2.
    int counts[4] = {0, 0, 0, 0};
    for (const AbMetric& m : ab_metrics(a, b)) {
        counts[0] += m.verdict == "better";
        counts[1] += m.verdict == "worse";
        counts[2] += m.verdict == "same";
        ++counts[3];
    }
    std::cout << "vyr3a-compare: B against A, " << counts[3] << " metrics: " << counts[0] << " better, " << counts[1]
              << " worse, " << counts[2] << " the same; " << ab_settings(a, b).size() << " settings differ\n"
              << "Report: " << out_dir << "/index.html (compare.csv)\n";
    return stdout_written(kTool) ? kExitOk : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) { return run_tool(kTool, run, argc, argv); }
