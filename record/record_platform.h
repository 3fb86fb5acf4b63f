// What the recorder needs from the system, kept apart from the library's own platform layer:
// the slot count from "debug.sync2a.record", the debug.sync2a.* properties in force, the
// directory captures go to and its own tagged log lines (tag "vyr3a_record").
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vyr3a_record {

// The property's value read as atoi reads it (0 when missing); called once per call.
int record_slots_property();

// Host builds only, for tests that switch recording on and off while both halves run (the
// environment cannot change safely under running threads): a value that replaces the
// environment's DEBUG_SYNC2A_RECORD; a negative value returns to the environment.
void set_record_property(int n);

// Every debug.sync2a.* property set now, sorted by name (the capture's PROP chunk).
std::vector<std::pair<std::string, std::string>> current_properties();

// "/data/vendor/camera/vyr3a" on a device; VYR3A_DUMP_DIR (else the working directory) on a
// workstation.
std::string capture_dir();

// One debug line under the recorder's tag (device log; VYR3A_LOG or standard error on a
// workstation). Only the writer thread logs.
void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vyr3a_record
