// Test fixture pieces: captures the library's log lines in-process and sets properties
// for the duration of a test.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vyr3a_test {

struct LogLine {
    std::string tag;
    std::string message;
};

// While alive, every log line of the library is recorded here instead of being written.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // Messages only, optionally restricted to one tag.
    std::vector<std::string> messages(const char* tag = nullptr) const;
    // True when some message equals `message` exactly.
    bool contains(const std::string& message) const;
    void clear();

private:
    static void sink(void* ctx, const char* tag, const char* message);
    mutable std::mutex mu_;
    std::vector<LogLine> lines_;
};

// Sets properties for its lifetime and clears them afterwards.
class ScopedProperties {
public:
    ScopedProperties() = default;
    explicit ScopedProperties(std::vector<std::pair<std::string, std::string>> props);
    ~ScopedProperties();
    void set(const std::string& key, const std::string& value);

private:
    std::vector<std::string> keys_;
};

}  // namespace vyr3a_test
