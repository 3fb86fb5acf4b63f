// A/B comparison of two runs: two simulator reports, two what-if replay reports or two
// batches. Every summary metric of A and B side by side with its change and a verdict, the
// settings that differ, and A and B overlaid on the same charts; written as a page and
// compare.csv.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "compare.h"

namespace vyr3a_tools {

// The verdict rule: a metric in EV is the same within 0.005 EV, one in percent (colour points)
// within 0.1, an improvement ratio within 0.005; otherwise B is better when it is lower (a
// mismatch or a change; higher for an improvement ratio), worse when higher. A count is the
// same or differs.
constexpr double kSameEv = 0.005, kSamePercent = 0.1, kSameRatio = 0.005;

struct AbMetric {
    std::string key, unit;  // unit: "EV", "%", "ratio" or "count"
    double a = 0, b = 0;
    bool in_a = true, in_b = true;
    std::string verdict;  // "better", "worse", "same", "differs", or "only in A" / "only in B"
};

// One report directory as read for a comparison.
struct AbRun {
    std::string dir, kind;  // kind: "simulator", "what-if" or "batch"
    nlohmann::ordered_json summary;
    std::vector<std::string> csv_header;
    std::vector<std::vector<std::string>> csv_rows;  // frames.csv (batch.csv of a batch)
};

// Reads DIR/summary.json and its table; false with `err` ("FILE : why").
bool read_ab_run(const std::string& dir, AbRun& out, std::string& err);
std::string ab_verdict(const std::string& unit, double a, double b);
std::vector<AbMetric> ab_metrics(const AbRun& a, const AbRun& b);
// "KEY: A -> B" for every setting (configuration, tuning key, property, capture) that differs.
std::vector<std::string> ab_settings(const AbRun& a, const AbRun& b);
std::string ab_csv(const std::vector<AbMetric>& m);
// Writes DIR/index.html, DIR/compare.csv and DIR/chart.svg; "" or "FILE : why".
std::string write_ab_report(const std::string& dir, const AbRun& a, const AbRun& b);

// vyr3a-sim --compare's page: every run of the sweep against the run with the chosen settings
// (A), with the same verdicts, and every run's brightness mismatch and colour difference on
// the same charts. Writes DIR/index.html and DIR/chart.svg; "" or "FILE : why".
std::string write_sweep_page(const std::string& dir, const SimConfig& cfg, const Comparison& cmp);

}  // namespace vyr3a_tools
