// Output files of the tools, created so that nothing outside the output directory can be
// reached through it: the directory is opened without following a symbolic link, each file is
// first written under a fresh random name made exclusively in it (never through an existing
// file or link), and takes its final name by rename only once it is complete (a symbolic link
// standing there is replaced, never followed). A file cut short by an error is removed, so it
// never stands under its final name. A device or FIFO standing under the name (/dev/null) is
// written in place instead: it is never replaced.
#pragma once

#include <cstdio>
#include <string>

namespace vyr3a_tools {

// A directory the tool writes into, opened O_DIRECTORY | O_NOFOLLOW: a directory that is a
// symbolic link is refused.
class OutputDir {
public:
    OutputDir() = default;
    OutputDir(const OutputDir&) = delete;
    OutputDir& operator=(const OutputDir&) = delete;
    OutputDir(OutputDir&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }
    OutputDir& operator=(OutputDir&& o) noexcept;
    ~OutputDir();
    // Opens an existing directory; false with `err` = the reason alone ("is a symbolic link").
    bool open(const std::string& path, std::string& err);
    // Opens (making it when missing) the directory `name` inside this one, not following a link.
    bool sub(const std::string& name, OutputDir& out, std::string& err) const;
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// One file being written: a buffered stream on a temporary file in its directory, renamed to
// its final name by commit(); destroyed or discarded before that, the temporary is removed.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { discard(); }
    // Starts the file `name` (one path component) in `dir`. `err` is the reason alone.
    bool create(const OutputDir& dir, const std::string& name, std::string& err);
    // The same for a path "DIR/NAME" (DIR "." when there is no slash).
    bool create(const std::string& path, std::string& err);
    std::FILE* stream() { return f_; }
    bool write(const void* p, size_t n, std::string& err);
    // Flushes, closes (with fsync first when `durable`) and renames into place; on a failure
    // the temporary is removed and `err` is the reason ("cannot write: No space left on device").
    bool commit(std::string& err, bool durable = false);
    void discard();

private:
    std::FILE* f_ = nullptr;
    int dir_fd_ = -1;  // a duplicate of the directory's descriptor, owned here
    std::string tmp_, name_;
};

// Writes one whole file through OutputFile; on a failure `err` is the reason alone.
bool write_output_file(const OutputDir& dir, const std::string& name, const std::string& bytes, std::string& err);
bool write_output_file(const std::string& path, const std::string& bytes, std::string& err);

// "DIR/NAME" split at the last slash ("." when there is none; "/" for a file at the root).
void split_output_path(const std::string& path, std::string& dir, std::string& name);

}  // namespace vyr3a_tools
