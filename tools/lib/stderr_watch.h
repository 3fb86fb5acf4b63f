// Standard error passed through a pipe while the library runs, watched for a line that begins
// with a given text: the simulator learns so whether the library's log file took its lines
// (the library says "W/vyr3a: cannot write the log file ..." there when one did not).
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace vyr3a_tools {

class StderrWatch {
public:
    // Starts passing standard error through; every byte still reaches it, in order.
    explicit StderrWatch(std::string line_start);
    StderrWatch(const StderrWatch&) = delete;
    StderrWatch& operator=(const StderrWatch&) = delete;
    ~StderrWatch() { stop(); }
    // Puts standard error back once everything written so far has gone through.
    void stop();
    // True when a line began with the text (valid after stop()).
    bool seen() const { return seen_.load(); }

private:
    void pass();
    std::string start_;
    int saved_ = -1, read_ = -1;
    std::thread thread_;
    std::atomic<bool> seen_{false};
};

}  // namespace vyr3a_tools
