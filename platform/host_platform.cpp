// Host backend of the platform layer: properties come from the environment
// (debug.sync2a.x -> DEBUG_SYNC2A_X), log lines go to the file named by VYR3A_LOG, to
// standard error, or to an in-process sink, and dumps go under VYR3A_DUMP_DIR.
// The shared state (the sink and the open log file) is held in atomics, so both halves may log
// at once without a lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

extern char** environ;

namespace vyr3a {
namespace platform {
namespace {

constexpr size_t kLineMax = kLineBuffer;

std::atomic<LogSink> g_sink{nullptr};
std::atomic<void*> g_sink_ctx{nullptr};

// Longest key with an environment name (the name and its terminator fit 256 bytes).
constexpr size_t kNameMax = 255;

// One character of a key's environment name: dots become underscores, letters upper case.
inline char env_char(char c) {
    if (c == '.') return '_';
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c;
}

// debug.sync2a.enable -> DEBUG_SYNC2A_ENABLE; false when the name does not fit.
bool env_name(const char* key, char* out, size_t cap) {
    size_t n = std::strlen(key);
    if (n + 1 > cap) return false;
    for (size_t i = 0; i < n; ++i) out[i] = env_char(key[i]);
    out[n] = '\0';
    return true;
}

// The value of environment entry "NAME=value" when NAME is the environment name of `key`
// (not empty, at most kNameMax characters), else nullptr.
const char* env_value(const char* entry, const char* key) {
    size_t i = 0;
    for (; key[i] != '\0'; ++i) {
        if (i == kNameMax || entry[i] != env_char(key[i])) return nullptr;
    }
    return i > 0 && entry[i] == '=' ? entry + i + 1 : nullptr;
}

// Writes all n bytes (one write unless the system takes fewer); false when some could not be
// written.
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The log file stays open between lines. g_log_fd is its descriptor once one was opened (the
// number never changes afterwards: another file is put in its place with dup2, so a line being
// written at that moment goes to one file or the other, never to an unrelated descriptor), and
// g_log_name the VYR3A_LOG value (getenv's pointer) it was opened for: the environment gives a
// new pointer when the variable is set again, and the file is then opened again.
std::atomic<int> g_log_fd{-1};
std::atomic<const char*> g_log_name{nullptr};
// The VYR3A_LOG value whose first failed line wrote the warning.
std::atomic<const char*> g_log_warned{nullptr};

// The descriptor of the log file named `name`, opened (append only) when it is not the one open;
// -1 when it cannot be opened.
int log_fd(const char* name) {
    if (g_log_name.load(std::memory_order_acquire) == name) return g_log_fd.load(std::memory_order_acquire);
    // Opened without blocking, so that a FIFO with no reader fails at once (its lines then go to
    // standard error) instead of holding the caller; the writes themselves block as usual.
    const int fd = ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        ::close(fd);
        return -1;
    }
    int cur = g_log_fd.load(std::memory_order_acquire);
    if (cur < 0 && g_log_fd.compare_exchange_strong(cur, fd, std::memory_order_acq_rel)) {
        g_log_name.store(name, std::memory_order_release);
        return fd;
    }
    // cur is the descriptor in use: the new file takes its place.
    const bool moved = ::dup2(fd, cur) >= 0;
    ::close(fd);
    if (!moved) return -1;
    g_log_name.store(name, std::memory_order_release);
    return cur;
}

// strerror_r's text in either of its two forms.
[[maybe_unused]] const char* error_text(int result, const char* buf) { return result == 0 ? buf : "unknown error"; }
[[maybe_unused]] const char* error_text(const char* result, const char*) { return result; }

// A line the log file named `name` did not take goes to standard error, after one warning line
// for the first such line of that name.
void log_failed(const char* name, int err, const char* line, size_t n) {
    if (g_log_warned.exchange(name, std::memory_order_acq_rel) != name) {
        char buf[128];
        char warn[kLineMax + 256];
        const int m = std::snprintf(warn, sizeof warn,
                                    "W/vyr3a: cannot write the log file %s (%s); its lines go to standard error\n",
                                    name, error_text(strerror_r(err, buf, sizeof buf), buf));
        if (m > 0) write_all(2, warn, static_cast<size_t>(m) < sizeof warn ? static_cast<size_t>(m) : sizeof warn - 1);
    }
    write_all(2, line, n);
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

// Writes one message of a kLineMax buffer (n: the formatter's return value) as a log line.
void emit(const char* tag, char* msg, int n) {
    size_t len = n < 0 ? 0 : (static_cast<size_t>(n) < kLineMax ? static_cast<size_t>(n) : kLineMax - 1);
    msg[len] = '\0';
    while (len > 0 && msg[len - 1] == '\n') msg[--len] = '\0';
    // A message is one line: a line break inside it (only text from outside, such as a dump
    // directory named by VYR3A_DUMP_DIR, can hold one) would start a forged line of its own.
    for (size_t i = 0; i < len; ++i)
        if (msg[i] == '\n' || msg[i] == '\r') msg[i] = ' ';

    LogSink sink = g_sink.load(std::memory_order_acquire);
    if (sink != nullptr) {
        sink(g_sink_ctx.load(std::memory_order_acquire), tag, msg);
        return;
    }
    char line[kLineMax + 128];
    int m = std::snprintf(line, sizeof line, "D/%s: %s\n", tag, msg);
    size_t mlen = m < 0 ? 0 : (static_cast<size_t>(m) < sizeof line ? static_cast<size_t>(m) : sizeof line - 1);
    if (mlen > 0 && line[mlen - 1] != '\n') line[mlen - 1] = '\n';

    // One append-only write per line: lines stay whole, also between processes sharing the file.
    const char* path = std::getenv("VYR3A_LOG");
    if (path != nullptr && path[0] != '\0') {
        const int fd = log_fd(path);
        if (fd < 0 || !write_all(fd, line, mlen)) log_failed(path, errno, line, mlen);
        return;
    }
    write_all(2, line, mlen);
}

}  // namespace

void vlog(const char* tag, const char* fmt, va_list ap) {
    char msg[kLineMax];
    emit(tag, msg, format_message(msg, sizeof msg, fmt, ap));
}

void log_text(const char* tag, char* msg, int n) { emit(tag, msg, n); }

int property_int(const char* key, const char* dflt) {
    PropertyRead r{key, dflt, 0};
    property_ints(&r, 1);
    return r.value;
}

void property_ints(PropertyRead* reads, int n) {
    // One look through the environment for the whole batch. The value of a key is what getenv
    // gives for its environment name: the first entry "NAME=value". Entries are matched against
    // the keys as they stand, converted a character at a time, and only those whose first byte
    // starts some key's name are compared at all.
    constexpr int kBatch = 16;
    for (int first = 0; first < n; first += kBatch) {
        PropertyRead* const batch = reads + first;
        const int m = n - first < kBatch ? n - first : kBatch;
        const char* found[kBatch];
        uint64_t starts[4] = {0, 0, 0, 0};  // first bytes of the names still looked for
        int open = 0;
        for (int i = 0; i < m; ++i) {
            found[i] = nullptr;
            const unsigned char c = static_cast<unsigned char>(env_char(batch[i].key[0]));
            if (c == 0) continue;  // an empty name has no entry
            starts[c >> 6] |= uint64_t{1} << (c & 63);
            ++open;
        }
        for (char** e = environ; open > 0 && e != nullptr && *e != nullptr; ++e) {
            const char* entry = *e;
            const unsigned char c = static_cast<unsigned char>(entry[0]);
            if ((starts[c >> 6] >> (c & 63) & 1u) == 0) continue;
            for (int i = 0; i < m; ++i) {
                if (found[i] != nullptr || batch[i].key[0] == '\0') continue;
                if ((found[i] = env_value(entry, batch[i].key)) != nullptr) --open;
            }
        }
        for (int i = 0; i < m; ++i) batch[i].value = property_value(found[i], batch[i].dflt);
    }
}

const char* dump_dir() {
    const char* d = std::getenv("VYR3A_DUMP_DIR");
    return (d != nullptr && d[0] != '\0') ? d : "/sdcard/2async";
}

int make_dir(const char* path, unsigned mode) { return ::mkdir(path, static_cast<mode_t>(mode)); }

void set_log_sink(LogSink sink, void* ctx) {
    g_sink_ctx.store(ctx, std::memory_order_release);
    g_sink.store(sink, std::memory_order_release);
}

void set_property(const char* key, const char* value) {
    char name[256];
    if (!env_name(key, name, sizeof name)) return;
    if (value != nullptr) ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

}  // namespace platform
}  // namespace vyr3a
