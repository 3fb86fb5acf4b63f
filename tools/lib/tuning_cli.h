// What the tools do with tuning files on their command lines: read them all before any work
// (a refusal ends the tool with one line), layer the debug properties in the documented
// precedence, and write a tuning file and its C++ export.
#pragma once

#include <string>
#include <vector>

#include "capture.h"
#include "tuning.h"

namespace vyr3a_tools {

// Reads every file in order; false after printing the refusal ("TOOL: FILE : KEY : why").
// Each accepted value outside the guide's range prints a warning line.
bool read_tunings(const std::string& tool, const std::vector<std::string>& paths, std::vector<TuningFile>& out);

// The debug properties the library will see, lowest first: `base` (marked `base_source`), the
// tuning files' in order, `env` when given (the environment's, marked "environment"), and the
// --prop assignments. Makes exactly these visible to the library and returns each with where
// its value came from, sorted by name.
std::vector<PropertySource> layer_properties(const PropertyList& base, const std::string& base_source,
                                             const std::vector<TuningFile>& tunings, const PropertyList* env,
                                             const std::vector<std::string>& props);

// Writes the tuning file and (when given) the C++ export; prints where each went. The exit
// status: 0, or 1 after printing a write failure.
int write_tuning_outputs(const std::string& tool, const TuningTarget& from, const PropertyList& props,
                         const std::string& source, const std::string& json_path, const std::string& c_path);

// A DEBUG_SYNC2A_* variable replay leaves out (no --keep-env): one warning line naming it.
void warn_unapplied_property(const std::string& tool, const std::string& name, const std::string& value);

// A capture property that switches one of the library's dumps on (debug.sync2a.dumptable or
// debug.sync2a.dumpstat, non-zero): replays apply those only when asked.
bool dump_switch_on(const std::string& name, const std::string& value);

// The tuning records of a capture's initialisation (an NVRAM record of the wrong size is left out).
TuningTarget capture_target(CapturedInit& in);

// A recorded frame re-run under other tunings: the NVRAM limits of the tunings go into the
// frame's NVRAM records, and each camera's u4SyncGain is the previous new output's (`prev`,
// null on the first frame), as a HAL feeds it back; every other input stays as recorded.
void retune_frame(const std::vector<TuningFile>& tunings, const SYNC_AE_OUTPUT_STRUCT* prev, CapturedFrame& fr);

}  // namespace vyr3a_tools
