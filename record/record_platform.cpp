// The recorder's system services on a device (system properties, liblog) and on a
// workstation (DEBUG_SYNC2A_* variables, the VYR3A_LOG file or standard error).
#include "record/record_platform.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#if defined(__ANDROID__)
#include <android/log.h>
#include <sys/system_properties.h>
#else
// POSIX leaves the declaration of environ to the program.
extern char** environ;
#endif

namespace vyr3a_record {

namespace {
constexpr const char* kTag = "vyr3a_record";
}

#if defined(__ANDROID__)

int record_slots_property() {
    char value[PROP_VALUE_MAX] = {0};
    __system_property_get("debug.sync2a.record", value);
    return atoi(value);
}

// The callbacks are plain function pointers and cannot capture, so the vector travels through both
// as the cookie. The walk finishes before the function goes on, so the address of the local stays
// valid.
std::vector<std::pair<std::string, std::string>> current_properties() {
    std::vector<std::pair<std::string, std::string>> out;
    __system_property_foreach(
        [](const prop_info* pi, void* cookie) {
            __system_property_read_callback(
                pi,
                [](void* c, const char* name, const char* value, uint32_t) {
                    if (strncmp(name, "debug.sync2a.", 13) == 0)
                        static_cast<std::vector<std::pair<std::string, std::string>>*>(c)->emplace_back(name, value);
                },
                cookie);
        },
        &out);
    std::sort(out.begin(), out.end());
    return out;
}

std::string capture_dir() { return "/data/vendor/camera/vyr3a"; }

void log_line(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    __android_log_vprint(ANDROID_LOG_DEBUG, kTag, fmt, ap);
    va_end(ap);
}

#else

// A value of -1 means no override. Relaxed order is enough, since no other data is published
// through it.
std::atomic<int> g_record_property{-1};

void set_record_property(int n) { g_record_property.store(n < 0 ? -1 : n, std::memory_order_relaxed); }

int record_slots_property() {
    const int set = g_record_property.load(std::memory_order_relaxed);
    // Zero counts as an override: after set_record_property(0) the result is 0 even if the
    // environment says 4.
    if (set >= 0) return set;
    const char* v = getenv("DEBUG_SYNC2A_RECORD");
    return v == nullptr ? 0 : atoi(v);
}

// Turns environment names into property names: DEBUG_SYNC2A_RECORD=4 becomes "debug.sync2a.record"
// with the value "4". Each further underscore becomes a dot, and only the first equals sign
// splits, so a value may contain more of them.
std::vector<std::pair<std::string, std::string>> current_properties() {
    std::vector<std::pair<std::string, std::string>> out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* s = *e;
        const char* eq = strchr(s, '=');
        if (strncmp(s, "DEBUG_SYNC2A_", 13) != 0 || eq == nullptr) continue;
        std::string name = "debug.sync2a.";
        for (const char* c = s + 13; c < eq; ++c)
            name += *c == '_' ? '.' : (*c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c);
        out.emplace_back(name, eq + 1);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string capture_dir() {
    const char* d = getenv("VYR3A_DUMP_DIR");
    return d != nullptr && d[0] != '\0' ? d : ".";
}

void log_line(const char* fmt, ...) {
    // Longer messages are cut to 1023 characters. With the 16-character prefix and the newline
    // that makes at most 1040, so the newline always fits in line.
    char msg[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    char line[1100];
    const int n = snprintf(line, sizeof line, "D/%s: %s\n", kTag, msg);
    // snprintf returns the length it wanted, not what it stored, so the count is clamped to the
    // buffer.
    const size_t len = n < 0 ? 0 : (static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    const char* path = getenv("VYR3A_LOG");
    int fd = 2;
    // Opened anew for each line and in append mode, so lines from several processes all land at
    // the end. If the file cannot be opened, the line goes to standard error.
    if (path != nullptr && path[0] != '\0') fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = 2;
    const ssize_t w = write(fd, line, len);
    (void)w;
    if (fd != 2) close(fd);
}

#endif

}  // namespace vyr3a_record
