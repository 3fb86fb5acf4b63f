// The simulator's report directory: per-frame CSV, a JSON summary, an SVG chart, and the
// library's per-frame outputs in the replay tool's text form.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "simulator.h"

namespace vyr3a_tools {

nlohmann::ordered_json summary_json(const SimConfig& cfg, const SimResult& res);
std::string summary_text(const SimConfig& cfg, const SimResult& res);
bool make_report_dir(const std::string& dir, std::string& err);
bool write_report(const std::string& dir, const SimConfig& cfg, const SimResult& res, std::string& err);

}  // namespace vyr3a_tools
