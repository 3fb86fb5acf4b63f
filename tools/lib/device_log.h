// Reading a device log back: the lines `adb logcat` prints (threadtime, time or brief format,
// or the host backend's own "P/TAG: message"), other processes' lines among them, and from
// the library's per-frame lines each frame's AE and AWB results for both cameras, split into
// sessions where the library was initialised again (a camera reopened). Lines that are not
// log lines, or library lines that are damaged, are counted, never fatal.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace vyr3a_tools {

// One camera's AE result as the library logs it each frame ("ae_out[N] Bv .. ISO ..").
struct LogAeCam {
    bool present = false;
    int32_t bv = 0, pline_idx = 0, flare_offset = 0, flare_gain = 0;
    uint32_t cw_value = 0, sync_gain = 0, exp_us = 0, afe = 0, isp = 0, iso = 0;
};

// The AWB pass's lines of one frame.
struct LogAwb {
    bool master = false, slave = false, method_line = false, smoothed_line = false, output = false;
    int32_t master_gain[3] = {0, 0, 0}, master_cct = 0;   // the master's output gain and its CCT
    int32_t slave_in_gain[3] = {0, 0, 0}, slave_cct = 0;  // the slave's own gain and CCT (input)
    int32_t method = 0, free_run = 0, unsmoothed[3] = {0, 0, 0};
    int32_t smoothed[3] = {0, 0, 0};
    int32_t smooth_on = 0, slave_gain[3] = {0, 0, 0};  // the slave's output gain
};

struct LogFrame {
    int session = 0;
    int frame = 0;     // within the session
    size_t line = 0;   // line number (1-based) of the frame's first line
    std::string time;  // the log's time stamp of that line, empty in brief format
    LogAeCam ae[2];    // main, sub
    LogAwb awb;
    bool complete() const {
        return ae[0].present && ae[1].present && awb.master && awb.slave && awb.method_line && awb.smoothed_line &&
               awb.output;
    }
};

struct LogSession {
    size_t first_line = 0;     // the initialisation line, or the first frame line
    bool initialised = false;  // false when the log begins inside a session
    int frames = 0;
    std::string start_time;
};

struct LogStats {
    size_t lines = 0;          // every line read
    size_t library_lines = 0;  // lines of the library's tags
    size_t frame_lines = 0;    // of which per-frame result lines used
    size_t foreign_lines = 0;  // other tags' lines and logcat's own markers
    size_t unparsable = 0;     // neither: not a log line, or a damaged library line
    std::vector<std::pair<size_t, std::string>> unparsable_examples;  // the first few
    size_t threadtime = 0, time = 0, brief = 0, host = 0;             // lines per format
};

struct LogRead {
    std::vector<LogFrame> frames;
    std::vector<LogSession> sessions;
    LogStats stats;
};

// Streaming reader: feed lines in order, then finish().
// The longest line read; a longer one is skipped and counted as not understood, so memory
// stays bounded on any input (a file without line breaks, /dev/zero behind a pipe).
constexpr size_t kMaxLogLine = 64 * 1024;

class DeviceLogReader {
public:
    void line(std::string_view text);
    // A line longer than kMaxLogLine, skipped: counted as a line not understood.
    void overlong_line();
    LogRead finish();

private:
    struct Pending;
    void frame_line(std::string_view tag, std::string_view msg, std::string_view time);
    void new_session(bool initialised, std::string_view time);
    void flush_session();

    LogRead out_;
    std::vector<LogFrame> ae_, awb_;  // the current session's AE and AWB halves, in order
    bool ae_init_ = false, awb_init_ = false;
    bool open_ = false;
};

// Reads a whole stream, a line at a time (at most kMaxLogLine bytes of it held). False only
// when the stream itself fails.
bool read_device_log(std::istream& in, LogRead& out, std::string& err);

}  // namespace vyr3a_tools
