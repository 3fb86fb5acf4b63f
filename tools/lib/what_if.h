// What-if replay: a capture's recorded frames re-run under another tuning (open loop: every
// input as recorded but each camera's u4SyncGain, fed from the new outputs as a HAL feeds it),
// compared frame by frame with the recorded outputs, and written as a report directory with a
// page; a batch of captures gives one row per capture and a page linking each report.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture.h"
#include "tuning.h"

namespace vyr3a_tools {

// The paths the library took on one frame, as its debug records show them.
struct FramePath {
    bool regression = false;  // the AE regression moved the EV difference (regr_offset non-zero)
    bool free_run = false;    // the AWB pass left main2 unsynchronised (result.pass.free_run)
    int awb_method = 0;       // the AWB method in use (sync_method)
    bool pline_end = false;   // the second camera's output index is its table's first or last entry
    bool operator==(const FramePath& o) const {
        return regression == o.regression && free_run == o.free_run && awb_method == o.awb_method &&
               pline_end == o.pline_end;
    }
    std::string text() const;
};

struct ReplayedFrame {
    uint32_t index = 0;
    SYNC_AE_OUTPUT_STRUCT ae{};
    SYNC_AWB_OUTPUT_INFO_STRUCT awb{};
    FramePath path;
    bool has_recorded = false;
    SYNC_AE_OUTPUT_STRUCT rec_ae{};
    SYNC_AWB_OUTPUT_INFO_STRUCT rec_awb{};
};

// How one replay of a capture is set up: the tuning files over the capture's own, and the
// property layers (tools/TUNING_FORMAT.md).
struct ReplaySetup {
    std::vector<TuningFile> tunings;
    bool keep_env = false;
    const Properties* env = nullptr;  // the environment's properties, used with keep_env
    std::vector<std::string> props;   // --prop assignments
};

struct ReplayRun {
    std::string capture;
    std::vector<ReplayedFrame> frames;
    std::vector<PropertySource> properties;
    nlohmann::ordered_json own, tuning;       // the capture's own tuning, the one replayed under
    std::vector<std::string> changed;         // keys that differ between the two
    std::vector<std::string> dumps_left_off;  // the capture's dump switches not applied, NAME=VALUE
};

// Replays a whole capture; false with `err` (naming the capture) on a read failure or a refused
// initialisation. Under tuning files, u4SyncGain comes from the previous new output.
bool replay_capture(const std::string& path, const ReplaySetup& setup, ReplayRun& out, std::string& err);

// Per-frame differences of B against A (the recorded outputs, else A's replay), and their summary.
struct WhatIfFrame {
    uint32_t index = 0;
    bool changed = false, path_changed = false;
    double sub_ev = 0;       // second camera's exposure x AFE x ISP gain, B against A, EV
    double wb_pct[3] = {0};  // second camera's white-balance gain, each channel, B against A, %
};
struct WhatIfSummary {
    std::string capture;
    int frames = 0, frames_changed = 0, frames_path_changed = 0;
    double median[4] = {0}, p90[4] = {0};  // of |sub_ev|, |wb_pct r, g, b|
};
std::vector<WhatIfFrame> what_if_frames(const ReplayRun& a, const ReplayRun& b);
WhatIfSummary what_if_summary(const std::string& capture, const std::vector<WhatIfFrame>& f);

// Writes DIR/index.html, DIR/summary.json and DIR/frames.csv of one capture; "" or "FILE : why".
std::string write_what_if_report(const std::string& dir, const ReplayRun& a, const ReplayRun& b,
                                 const std::vector<TuningFile>& tunings);
// Writes DIR/index.html, DIR/batch.csv, DIR/chart.svg and DIR/summary.json of a batch, each row linking
// `links[i]` (relative to DIR); "" or "FILE : why".
std::string write_batch_report(const std::string& dir, const std::vector<WhatIfSummary>& rows,
                               const std::vector<std::vector<WhatIfFrame>>& frames,
                               const std::vector<std::string>& links, const std::vector<TuningFile>& tunings);

// vyr3a-replay CAPTURE... --tuning B -o DIR: each capture replayed under its own tuning (A, or
// its recorded outputs) and under `setup` (B); one report in DIR, or with several captures one
// in DIR/<name> each and the batch page in DIR. Prints a line per capture; the exit status.
int run_what_if(const std::string& tool, const std::vector<std::string>& captures, const ReplaySetup& setup,
                const std::string& dir);

}  // namespace vyr3a_tools
