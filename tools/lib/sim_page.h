// The simulator report's index.html: the run's settings, the summary table, the chart and
// the pictures of the two cameras' shared view after each light step.
#pragma once

#include <string>

#include "simulator.h"

namespace vyr3a_tools {

std::string sim_index_html(const SimConfig& cfg, const SimResult& res);

}  // namespace vyr3a_tools
