// The simulator's report directory: per-frame CSV, a JSON summary, an SVG chart, and the
// library's per-frame outputs in the replay tool's text form.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulator.h"

namespace vyr3a_tools {

// What a report file is made from: the run's settings and result, and where the library's
// log went (a path; inside the report directory it is listed among the report's files).
struct ReportInput {
    const SimConfig& cfg;
    const SimResult& res;
    std::string dir;
    std::string log_path;
};

// One file of the report directory. Every file a report holds is listed in report_files(), in
// the order written; summary.json lists them, tools/REPORT_FORMAT.md documents each. A new
// page joins the report by adding an entry there.
struct ReportFile {
    std::string name;
    std::string (*render)(const ReportInput& in);
};
const std::vector<ReportFile>& report_files();
// The names summary.json lists: every report file, and the log when it lies in the directory.
std::vector<std::string> listed_files(const ReportInput& in);

std::string frames_csv(const SimResult& res);
nlohmann::ordered_json summary_json(const ReportInput& in);
// The properties with their sources, as the summaries list them.
nlohmann::ordered_json property_sources_json(const std::vector<PropertySource>& props);
std::string chart_svg(const SimConfig& cfg, const SimResult& res);
std::string summary_text(const SimConfig& cfg, const SimResult& res);
// "N.Nx closer" when sync's median is the smaller, "N.Nx worse" when free-running's is.
std::string closeness(double sync, double free);
bool make_report_dir(const std::string& dir, std::string& err);
// Writes one file whole; on a failure `err` is the reason alone ("cannot write: ...").
bool write_text_file(const std::string& path, const std::string& text, std::string& err);
// Writes DIR/NAME whole; "" or "DIR/NAME : reason".
std::string write_report_file(const std::string& dir, const std::string& name, const std::string& text);
// Writes every report file; on a failure `err` is "FILE : reason".
bool write_report(const ReportInput& in, std::string& err);

}  // namespace vyr3a_tools
