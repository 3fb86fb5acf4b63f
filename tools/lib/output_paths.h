// The checks of every path a tool reads or writes, made before it starts work: output files
// and directories (what they create is recorded, and taken back when a later check fails),
// the library's dump directory name, and the input files read whole. The writes themselves
// go through output_file.h.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vyr3a_tools {

// What the output checks of one tool created (files and directories, in order), so that a
// later failing check can take it all back and leave nothing behind.
class CreatedPaths {
public:
    void file(const std::string& p) { made_.push_back({p, false}); }
    void dir(const std::string& p) { made_.push_back({p, true}); }
    // Removes everything recorded, newest first; a directory only while it is still empty.
    void undo();

private:
    std::vector<std::pair<std::string, bool>> made_;
};

// A file the tool will append to (a log): "" when it opens for appending, else the reason.
// A file this check creates is left in place, empty, and recorded in `created`.
// A FIFO with no reader is taken (opened without blocking): the library then writes its lines
// to standard error, as it does for any log file that does not take them.
std::string check_appendable(const std::string& path, CreatedPaths* created = nullptr);

// A file the tool will create or replace (a capture): "" when it can be, else the reason. Its
// directory must not be a symbolic link; a trial file made exclusively in it is removed again.
std::string check_creatable(const std::string& path);

// A directory the tool will write into, made with its parents when missing: "" or the reason.
// The directories it makes are recorded in `created`.
std::string ensure_directory(const std::string& dir, CreatedPaths* created = nullptr);

// A directory for the library's dumps given from outside (--dump-dir, VYR3A_DUMP_DIR): "" or
// the reason. The library names its dump files in its log, so a line break would forge lines.
std::string check_dump_dir_text(const std::string& dir);

// An input file the tool reads whole: "" when it is a readable regular file (or a pipe or
// character device where `streams` allows), else the reason.
std::string check_input_file(const std::string& path, bool streams);

}  // namespace vyr3a_tools
