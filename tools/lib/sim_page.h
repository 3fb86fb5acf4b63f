// The simulator report's index.html: the run's settings, the summary table, the chart and
// the pictures of the two cameras' shared view after each light step.
#pragma once

#include <string>

#include "html_page.h"
#include "output_file.h"
#include "report.h"
#include "simulator.h"

namespace vyr3a_tools {

std::string sim_index_html(const ReportInput& in);

// The table of tuning keys that differ from `own` ("the rig's own", "the capture's own"), naming
// the tuning files; one row "none" when nothing differs.
HtmlTable tuning_table(const std::vector<TuningFile>& files, const std::vector<std::string>& changed,
                       const std::string& own);

// views/step_<n>.png of each settled light step.
std::string view_file(const StepView& v);
bool write_views(const OutputDir& dir, const SimResult& res, std::string& err);

}  // namespace vyr3a_tools
