// The match criteria in the simulator's report: patches.csv (every region of both cameras'
// views, every frame, both worlds), the criteria block of summary.json, the verdict lines of
// the text summary and the page's verdict table of each settled light step.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulator.h"

namespace vyr3a_tools {

std::string patches_csv(const SimResult& res);
nlohmann::ordered_json criteria_json(const SimResult& res);
// "match_y 5/5 ..." per world: how many settled light steps pass each applying criterion.
std::string criteria_text(const SimResult& res);
// The verdict of one world's criterion as a table cell: "pass +1.23 (grey)".
std::string verdict_cell(const Verdict& v);
// Settled light steps (of res.step_ends) where the criterion passes, per world (0 sync, 1 free).
int steps_passed(const SimResult& res, int criterion, int world);
const FrameMetrics::World& world_of(const FrameMetrics& f, int world);  // 0 sync, 1 free

}  // namespace vyr3a_tools
