// The comparison runs of vyr3a-sim --compare and their table (text and CSV).
#include "compare.h"

#include <cmath>

#include <cstdio>
#include <sstream>

#include "criteria_report.h"

namespace vyr3a_tools {

// Runs the simulator several times from one base configuration, condenses each run into a
// CompareRow, and prints the rows as an aligned text table or as CSV. run_comparison has to fill
// the Comparison first, because both printers work only from its rows and its colour and criteria
// settings. The first run supplies those settings and the free-running row as well as its own.
// That row keeps -1 in both mode fields, which the CSV printer turns into empty cells.
const char* ae_mode_name(int mode) {
    static const char* kNames[4] = {"index", "exptime", "gain", "copy"};
    return mode >= 0 && mode < 4 ? kNames[mode] : "?";
}

// On a failed run this returns false at once with err as run_simulation left it; out then holds
// just the rows finished so far, so callers must not print it as a full comparison.
bool run_comparison(const SimConfig& base, Comparison& out, std::string& err) {
    out = Comparison{};
    std::vector<std::pair<int, int>> runs;
    for (int m = 0; m < 4; ++m) runs.push_back({m, base.awb_method});
    // The base AWB method was already run with every AE mode above, so it is skipped. With ae_mode
    // 1 and awb_method 2 the pairs are (0,2) (1,2) (2,2) (3,2) (1,0) (1,1) (1,3).
    for (int a = 0; a < 4; ++a)
        if (a != base.awb_method) runs.push_back({base.ae_mode, a});
    bool first = true;
    for (const auto& r : runs) {
        SimConfig cfg = base;
        cfg.ae_mode = r.first;
        cfg.awb_method = r.second;
        cfg.record.clear();
        cfg.table = false;
        SimResult res;
        std::ostringstream ignored;
        if (!run_simulation(cfg, ignored, res, err)) return false;
        if (first) {
            // The free world does not depend on the library's settings: every run has the same.
            out.colour = res.colour;
            out.criteria = res.criteria;
            // Pushed before this run's synchronised row, so back() below means the free-running
            // row and it comes first in the table.
            out.rows.push_back(
                {"free-running", -1, -1, res.settled_frames, res.brightness_free, res.colour_free, {}, {}});
            for (const FrameMetrics& f : res.frames) {
                // The sign is dropped so that too dark and too bright weigh the same: -0.3 EV and
                // +0.3 EV both store 0.3.
                out.rows.back().brightness_ev.push_back(std::fabs(f.free.brightness_ev));
                out.rows.back().colour_diff.push_back(f.free.colour_diff);
            }
            out.rows.back().steps = static_cast<int>(res.step_ends.size());
            for (int k = 0; k < kCriterionCount; ++k) out.rows.back().passed[k] = steps_passed(res, k, 1);
            first = false;
        }
        CompareRow row;
        row.run = std::string("ae=") + ae_mode_name(r.first) + " awb=" + std::to_string(r.second);
        row.ae_mode = r.first;
        row.awb_method = r.second;
        row.settled_frames = res.settled_frames;
        row.brightness = res.brightness_sync;
        row.colour = res.colour_sync;
        for (const FrameMetrics& f : res.frames) {
            row.brightness_ev.push_back(std::fabs(f.sync.brightness_ev));
            row.colour_diff.push_back(f.sync.colour_diff);
        }
        row.steps = static_cast<int>(res.step_ends.size());
        for (int k = 0; k < kCriterionCount; ++k) row.passed[k] = steps_passed(res, k, 0);
        out.rows.push_back(row);
    }
    return true;
}

std::string comparison_text(const Comparison& c) {
    std::ostringstream o;
    char b[256];
    std::snprintf(b, sizeof b, "%-18s %7s | %-15s | %-15s |", "run", "settled", "brightness |EV|", "colour diff [%]");
    o << b;
    if (c.criteria.any()) o << " light steps passing";
    o << "\n";
    std::snprintf(b, sizeof b, "%-18s %7s | %7s %7s | %7s %7s |", "", "frames", "median", "p90", "median", "p90");
    o << b;
    for (int k = 0; k < kCriterionCount; ++k)
        if (c.criteria.applies[k]) std::snprintf(b, sizeof b, " %13s", criterion_name(k)), o << b;
    o << "\n";
    for (const CompareRow& r : c.rows) {
        char col[32];
        // Two 7-wide cells and a space fill the 15 characters of the group's heading; the dashes
        // keep that width.
        if (c.colour) std::snprintf(col, sizeof col, "%7.2f %7.2f", r.colour.median, r.colour.p90);
        else
            std::snprintf(col, sizeof col, "%7s %7s", "-", "-");
        std::snprintf(b, sizeof b, "%-18s %7d | %7.3f %7.3f | %s |", r.run.c_str(), r.settled_frames,
                      r.brightness.median, r.brightness.p90, col);
        o << b;
        for (int k = 0; k < kCriterionCount; ++k)
            if (c.criteria.applies[k]) {
                const std::string cell = std::to_string(r.passed[k]) + "/" + std::to_string(r.steps);
                std::snprintf(b, sizeof b, " %13s", cell.c_str());
                o << b;
            }
        o << "\n";
    }
    return o.str();
}

// Unlike the text table, every criterion keeps its column here, empty where it does not apply, so
// the columns are the same for every rig.
std::string comparison_csv(const Comparison& c) {
    std::ostringstream o;
    o << "run,ae_mode,awb_method,settled_frames,brightness_median_ev,brightness_p90_ev,colour_median_percent,"
         "colour_p90_percent,steps";
    for (int k = 0; k < kCriterionCount; ++k) o << "," << criterion_name(k) << "_passed";
    o << "\n";
    char b[256];
    for (const CompareRow& r : c.rows) {
        std::string mode = r.ae_mode < 0 ? "" : std::to_string(r.ae_mode);
        std::string method = r.awb_method < 0 ? "" : std::to_string(r.awb_method);
        std::snprintf(b, sizeof b, "%s,%s,%s,%d,%.5f,%.5f,", r.run.c_str(), mode.c_str(), method.c_str(),
                      r.settled_frames, r.brightness.median, r.brightness.p90);
        o << b;
        if (c.colour) {
            std::snprintf(b, sizeof b, "%.4f,%.4f", r.colour.median, r.colour.p90);
            o << b;
        } else {
            // The row format already ended in a comma, so this one leaves both colour cells empty.
            o << ",";
        }
        o << "," << r.steps;
        for (int k = 0; k < kCriterionCount; ++k)
            o << "," << (c.criteria.applies[k] ? std::to_string(r.passed[k]) : std::string());
        o << "\n";
    }
    return o.str();
}

}  // namespace vyr3a_tools
