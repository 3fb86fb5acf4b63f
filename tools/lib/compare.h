// Every method worth running on one scene: the same rig, scene and seed once per AE sync mode
// (with the chosen AWB method) and once per AWB method (with the chosen AE mode), and the
// free-running cameras, summarised over the settled frames as the run's summary counts them.
#pragma once

#include <string>
#include <vector>

#include "simulator.h"

namespace vyr3a_tools {

struct CompareRow {
    std::string run;                    // "free-running" or "ae=MODE awb=METHOD"
    int ae_mode = -1, awb_method = -1;  // -1 for free-running
    int settled_frames = 0;
    Stat brightness, colour;                         // |EV| and percent over the settled frames
    std::vector<double> brightness_ev, colour_diff;  // every frame's |EV| and percent, for the page
    int steps = 0;                                   // settled light steps
    int passed[kCriterionCount] = {0, 0, 0, 0, 0};   // of those, where each match criterion passes
};

struct Comparison {
    bool colour = true;      // false on a mono rig
    CriteriaSetup criteria;  // which match criteria apply
    std::vector<CompareRow> rows;
};

const char* ae_mode_name(int mode);
bool run_comparison(const SimConfig& base, Comparison& out, std::string& err);
std::string comparison_text(const Comparison& c);
std::string comparison_csv(const Comparison& c);

}  // namespace vyr3a_tools
