// Host backend of the platform layer: properties come from the environment
// (debug.sync2a.x -> DEBUG_SYNC2A_X), log lines go to the file named by VYR3A_LOG, to
// standard error, or to an in-process sink, and dumps go under VYR3A_DUMP_DIR.
// Nothing here is shared mutable state except the sink, so both halves may log at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

extern char** environ;

namespace vyr3a {
namespace platform {
namespace {

constexpr size_t kLineMax = 4096;

std::atomic<LogSink> g_sink{nullptr};
std::atomic<void*> g_sink_ctx{nullptr};

// debug.sync2a.enable -> DEBUG_SYNC2A_ENABLE; false when the name does not fit.
bool env_name(const char* key, char* out, size_t cap) {
    size_t n = std::strlen(key);
    if (n + 1 > cap) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = key[i];
        if (c == '.') c = '_';
        else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        out[i] = c;
    }
    out[n] = '\0';
    return true;
}

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

}  // namespace

void vlog(const char* tag, const char* fmt, va_list ap) {
    char msg[kLineMax];
    int n = format_message(msg, sizeof msg, fmt, ap);
    size_t len = n < 0 ? 0 : (static_cast<size_t>(n) < sizeof msg ? static_cast<size_t>(n) : sizeof msg - 1);
    msg[len] = '\0';
    while (len > 0 && msg[len - 1] == '\n') msg[--len] = '\0';

    LogSink sink = g_sink.load(std::memory_order_acquire);
    if (sink != nullptr) {
        sink(g_sink_ctx.load(std::memory_order_acquire), tag, msg);
        return;
    }
    char line[kLineMax + 128];
    int m = std::snprintf(line, sizeof line, "D/%s: %s\n", tag, msg);
    size_t mlen = m < 0 ? 0 : (static_cast<size_t>(m) < sizeof line ? static_cast<size_t>(m) : sizeof line - 1);
    if (mlen > 0 && line[mlen - 1] != '\n') line[mlen - 1] = '\n';

    const char* path = std::getenv("VYR3A_LOG");
    if (path != nullptr && path[0] != '\0') {
        int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            write_all(fd, line, mlen);
            ::close(fd);
            return;
        }
    }
    write_all(2, line, mlen);
}

// The value of a property whose environment entry holds `env` (nullptr: no entry).
int property_value(const char* env, const char* dflt) {
    const char* src = (env != nullptr && env[0] != '\0') ? env : dflt;
    if (src == nullptr) return 0;
    // A value that fits the buffer whole reads the same from where it stands.
    if (strnlen(src, kPropertyValueMax) < static_cast<size_t>(kPropertyValueMax)) return atoi_exact(src);
    char value[kPropertyValueMax];
    std::memset(value, 0, sizeof value);
    std::strncpy(value, src, sizeof value - 1);
    return atoi_exact(value);
}

int property_int(const char* key, const char* dflt) {
    PropertyRead r{key, dflt, 0};
    property_ints(&r, 1);
    return r.value;
}

void property_ints(PropertyRead* reads, int n) {
    // Up to kBatch keys per look through the environment; the value of each is what getenv
    // gives, the first entry "NAME=value" of the environment.
    constexpr int kBatch = 16;
    for (int first = 0; first < n; first += kBatch) {
        const int m = n - first < kBatch ? n - first : kBatch;
        char names[kBatch][256];
        size_t lens[kBatch];
        const char* found[kBatch];
        bool starts[256] = {};  // first bytes of the names still looked for
        int open = 0;
        for (int i = 0; i < m; ++i) {
            found[i] = nullptr;
            lens[i] = 0;
            // A name that does not fit, or an empty one, has no entry (as getenv finds none).
            if (!env_name(reads[first + i].key, names[i], sizeof names[i]) || names[i][0] == '\0') continue;
            lens[i] = std::strlen(names[i]);
            starts[static_cast<unsigned char>(names[i][0])] = true;
            ++open;
        }
        for (char** e = environ; open > 0 && e != nullptr && *e != nullptr; ++e) {
            const char* entry = *e;
            if (!starts[static_cast<unsigned char>(entry[0])]) continue;
            for (int i = 0; i < m; ++i) {
                if (found[i] != nullptr || lens[i] == 0) continue;
                if (std::strncmp(entry, names[i], lens[i]) == 0 && entry[lens[i]] == '=') {
                    found[i] = entry + lens[i] + 1;
                    --open;
                }
            }
        }
        for (int i = 0; i < m; ++i) reads[first + i].value = property_value(found[i], reads[first + i].dflt);
    }
}

const char* dump_dir() {
    const char* d = std::getenv("VYR3A_DUMP_DIR");
    return (d != nullptr && d[0] != '\0') ? d : "/sdcard/2async";
}

std::FILE* file_open(const char* path, const char* mode) { return std::fopen(path, mode); }

int make_dir(const char* path, unsigned mode) { return ::mkdir(path, static_cast<mode_t>(mode)); }

void set_log_sink(LogSink sink, void* ctx) {
    g_sink_ctx.store(ctx, std::memory_order_release);
    g_sink.store(sink, std::memory_order_release);
}

void set_property(const char* key, const char* value) {
    char name[256];
    if (!env_name(key, name, sizeof name)) return;
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

}  // namespace platform
}  // namespace vyr3a
