// One capture file as the recorder's writer thread writes it: the header, chunks (zstd for the
// call chunks) and the end marker into a temporary file in the capture directory, renamed to
// its final name only once complete. Used on the writer thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace vyr3a_record {

class CaptureFile {
public:
    CaptureFile();
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Creates the temporary file for capture `number` in `dir` (named by the date, time and
    // process) and writes the header; `err` says why not.
    bool open(const std::string& dir, uint32_t number, std::string& err);
    // The same for a capture to be renamed to `final_path`.
    bool open_as(const std::string& final_path, std::string& err);
    bool is_open() const { return fd_ >= 0; }
    // Writes one chunk; `compress` stores the payload as one zstd frame.
    bool chunk(uint32_t type, const uint8_t* payload, size_t n, bool compress, std::string& err);
    // Writes the end marker and renames the file into place; `path` is its final name.
    bool close(uint32_t calls, uint32_t dropped_ae, uint32_t dropped_awb, std::string& path, std::string& err);
    // Removes the temporary file (after a failure).
    void abandon();
    const std::string& final_path() const { return final_; }

private:
    bool write_all(const void* p, size_t n, std::string& err);
    int fd_ = -1;
    std::string temp_, final_;
    void* cctx_ = nullptr;
    std::vector<uint8_t> packed_;
};

}  // namespace vyr3a_record
