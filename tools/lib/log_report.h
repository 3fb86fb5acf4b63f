// The report directory of a device log read back (vyr3a-log): frames.csv with each frame's
// results as the library logged them, summary.json, chart.svg (exposure, gain and white-
// balance traces of both cameras, session boundaries marked) and index.html.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "device_log.h"

namespace vyr3a_tools {

std::string log_frames_csv(const LogRead& log);
nlohmann::ordered_json log_summary_json(const std::string& source, const LogRead& log);
std::string log_summary_text(const std::string& source, const LogRead& log);
bool write_log_report(const std::string& dir, const std::string& source, const LogRead& log, std::string& err);

}  // namespace vyr3a_tools
