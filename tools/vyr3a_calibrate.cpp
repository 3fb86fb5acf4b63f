// vyr3a-calibrate: the production line's calibration of a dual-camera module from captures
// (vyr3a-sim --record): a 5000 K flat field of the unit and of the golden sample give the
// calibration values and the BV offsets, the chart under 2800, 4000 and 6500 K the white-point
// windows. Writes them as a partial tuning file for --tuning.
#include <CLI/CLI.hpp>
#include <iostream>

#include "lib/calibration.h"
#include "lib/cli.h"
#include "lib/output_paths.h"
#include "lib/report.h"
#include "lib/tuning.h"

using namespace vyr3a_tools;

namespace {

const std::string kTool = "vyr3a-calibrate";

int run(int argc, char** argv) {
    CalibrationInput in;
    std::string out, flat_bv = "70";
    CLI::App app{
        "vyr3a-calibrate: reads a module's calibration captures (vyr3a-sim --record) and writes the calibration "
        "values, BV offsets and white-point windows as a tuning file (tools/TUNING_FORMAT.md)."};
    app.footer(std::string(exit_codes_help()) +
               "\nMemory: about 20 MB (the last 11 frames of each capture are kept while it is read).");
    app.add_option("--flat", in.flat, "the unit's flat field under 5000 K")->required()->type_name("CAPTURE");
    app.add_option("--golden", in.golden, "the golden sample's flat field under the same light")
        ->required()
        ->type_name("CAPTURE");
    app.add_option("--flat-bv", flat_bv, "the flat field's brightness, tenths of an EV")->capture_default_str();
    app.add_option("--chart", in.charts,
                   "the chart under 2800, 4000 and 6500 K (three captures; not needed for a mono second camera)")
        ->type_name("CAPTURE");
    app.add_option("-o,--out", out, "the tuning file to write")->required()->type_name("FILE");
    int rc = kExitOk;
    if (!parse_command_line(app, argc, argv, kTool, rc)) return rc;
    int64_t bv = 0;
    const std::string why = parse_integer(flat_bv, -100, 200, bv);
    if (!why.empty()) return fail_line(kTool, "--flat-bv " + flat_bv, why), kExitUsage;
    in.flat_bv = static_cast<int>(bv);
    for (const std::string* p : {&in.flat, &in.golden}) {
        const std::string bad = check_input_file(*p, false);
        if (!bad.empty()) return fail_line(kTool, *p, bad), kExitUsage;
    }
    nlohmann::ordered_json tuning;
    std::string err;
    if (!calibrate(in, tuning, err)) {
        const size_t sep = err.find(" : ");
        return fail_line(kTool, err.substr(0, sep), err.substr(sep + 3)), kExitUsage;
    }
    if (!write_text_file(out, tuning_text(tuning), err)) return fail_line(kTool, out, err), kExitFailure;
    std::cout << "Tuning: " << out << "\n";
    return stdout_written(kTool) ? kExitOk : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) { return run_tool(kTool, run, argc, argv); }
