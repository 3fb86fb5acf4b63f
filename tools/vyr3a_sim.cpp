// vyr3a-sim: runs the built-in dual-camera rig through both halves of the library and
// reports how closely the two cameras agree with the library's settings and free-running.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>

#include "lib/cli_common.h"
#include "lib/report.h"
#include "lib/sim_model.h"
#include "lib/simulator.h"

using namespace vyr3a_tools;

int main(int argc, char** argv) {
    SimConfig cfg;
    std::string out_dir = "report";
    std::string ae_mode = "index";
    std::string regression = "auto";
    std::string log_path, dump_dir;
    std::vector<std::string> props;
    bool quiet = false, no_progress = false;

    CLI::App app{"vyr3a-sim: dual-camera simulator for libvyr3a. With no arguments it runs the built-in rig and "
                 "scene and writes a report directory."};
    app.add_option("-n,--frames", cfg.frames, "number of frames")->check(CLI::Range(1, 1000000))->capture_default_str();
    app.add_option("--rig", cfg.rig, "rig preset: tele (Bayer second camera, 1.5x narrower view) or mono")
        ->check(CLI::IsMember(rig_presets()))
        ->capture_default_str();
    app.add_option("--scene", cfg.scene, "scene preset: studio or flat")
        ->check(CLI::IsMember(scene_presets()))
        ->capture_default_str();
    app.add_option("--ae-mode", ae_mode, "AE sync mode: index, exptime, gain, copy (or 0-3)")->capture_default_str();
    app.add_option("--ae-policy", cfg.ae_policy,
                   "AE sync policy: 1 chooses the master each frame (fewest P-line entries), 0 keeps the main camera")
        ->check(CLI::Range(0, 1))
        ->capture_default_str();
    app.add_option("--awb-method", cfg.awb_method,
                   "AWB sync method: 0 advanced (colour matrices), 1 + blending, 2 + white point, 3 free run")
        ->check(CLI::Range(0, 3))
        ->capture_default_str();
    app.add_option("--regression", regression, "AE luminance regression: auto (the rig's choice), on, off")
        ->check(CLI::IsMember({"auto", "on", "off"}))
        ->capture_default_str();
    app.add_option("--seed", cfg.seed, "seed of the sensor noise")->capture_default_str();
    app.add_option("-o,--out", out_dir, "report directory")->capture_default_str();
    app.add_option("--record", cfg.record, "write every frame's library inputs to this capture file");
    app.add_option("--prop", props, "set a debug property as on a device, e.g. --prop debug.sync2a.enable=1");
    app.add_option("--log", log_path, "library log file (default: OUT/sync.log; VYR3A_LOG wins when set)");
    app.add_option("--dump-dir", dump_dir, "directory for the library's dumps (sets VYR3A_DUMP_DIR)");
    app.add_flag("-q,--quiet", quiet, "no per-second table");
    app.add_flag("--no-progress", no_progress, "no progress line, even on a terminal");
    CLI11_PARSE(app, argc, argv);

    static const std::map<std::string, int> kModes = {{"index", 0}, {"exptime", 1}, {"gain", 2}, {"copy", 3},
                                                      {"0", 0},     {"1", 1},       {"2", 2},    {"3", 3}};
    auto m = kModes.find(ae_mode);
    if (m == kModes.end()) {
        std::cerr << "vyr3a-sim: --ae-mode must be index, exptime, gain, copy or 0-3\n";
        return 2;
    }
    cfg.ae_mode = m->second;
    cfg.regression = regression == "auto" ? -1 : (regression == "on" ? 1 : 0);
    for (const std::string& p : props) {
        if (!set_property_assignment(p)) {
            std::cerr << "vyr3a-sim: --prop needs debug.sync2a.NAME=VALUE, got '" << p << "'\n";
            return 2;
        }
    }
    std::string err;
    SimResult res;
    if (!make_report_dir(out_dir, err)) {  // before the log goes there
        std::cerr << "vyr3a-sim: " << err << "\n";
        return 1;
    }
    if (!log_path.empty()) {
        ::setenv("VYR3A_LOG", log_path.c_str(), 1);
    } else {
        const char* cur = std::getenv("VYR3A_LOG");
        if (cur == nullptr || cur[0] == '\0') {
            std::string own = out_dir + "/sync.log";
            std::remove(own.c_str());  // a fresh log per run
            default_log(own);
        }
    }
    if (!dump_dir.empty()) ::setenv("VYR3A_DUMP_DIR", dump_dir.c_str(), 1);
    cfg.table = !quiet;
    cfg.progress = !no_progress && ::isatty(2);

    if (!quiet) {
        std::cout << "vyr3a-sim: rig " << cfg.rig << ", scene " << cfg.scene << ", " << cfg.frames << " frames at "
                  << cfg.fps << " fps\n";
    }
    if (!run_simulation(cfg, std::cout, res, err)) {
        std::cerr << "vyr3a-sim: " << err << "\n";
        return 1;
    }
    if (!write_report(out_dir, cfg, res, err)) {
        std::cerr << "vyr3a-sim: " << err << "\n";
        return 1;
    }
    std::cout << summary_text(cfg, res);
    std::cout << "Report: " << out_dir << "/ (frames.csv, summary.json, chart.svg, outputs.txt; library log "
              << std::getenv("VYR3A_LOG") << ")\n";
    if (!cfg.record.empty()) std::cout << "Capture: " << cfg.record << "\n";
    return 0;
}
