// The services the cores use from the system: a tagged debug log line, an integer system
// property read with a default, file output for diagnostic dumps, and whether the processor
// runs the AVX2 kernels. One backend is compiled in: the Android one for device builds, the
// host one everywhere else.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace vyr3a {
namespace platform {

// Size of the buffer a property value is read into (value bytes plus the terminator).
constexpr int kPropertyValueMax = 92;

// Writes one debug-priority log line under `tag`, printf-style.
void log(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void vlog(const char* tag, const char* fmt, va_list ap);

// Reads property `key` into a cleared 92-byte buffer (`dflt` when missing) and converts it
// the way atoi does; a non-number gives 0.
int property_int(const char* key, const char* dflt);

// One property of a batch: its key and default, and the value property_int gives for them.
struct PropertyRead {
    const char* key;
    const char* dflt;
    int value;
};
// Reads every property of the batch as property_int would, at this moment; the host backend
// looks through the environment once for the whole batch instead of once per key.
void property_ints(PropertyRead* reads, int n);

// Directory the diagnostic dumps go to ("/sdcard/2async" on a device).
const char* dump_dir();

// File output for the dumps.
std::FILE* file_open(const char* path, const char* mode);
int make_dir(const char* path, unsigned mode);

// vsnprintf(buf, cap, fmt, ap) for the conversions the library's lines use (%d %i %u %x %s %%,
// with a 0 flag and a width), written directly; any other format, a null string or an output
// that does not fit is handed to vsnprintf itself, so the text is always vsnprintf's. `ap` is
// left unconsumed.
int format_message(char* buf, std::size_t cap, const char* fmt, va_list ap);

// ---- log formats split while the library is built ----
// A literal format string split into steps: the literal run before each conversion (offset and
// length in the format) and the conversion itself ('d', 'u', 'x', 's', '%', or 0 after the last
// run), with its 0 flag and width. A format with anything format_message would hand to
// vsnprintf (another conversion, a flag, a width above 64, a lone '%' at the end) is not split
// (ok = false) and goes to vsnprintf whole.
struct FormatStep {
    unsigned short lit, len;
    char conv;
    unsigned char width;
    bool zero;
};
// Steps of the split of f: one per conversion ("%%" included), and the last run; more when
// the format is not split.
template <std::size_t N>
constexpr std::size_t format_steps(const char (&f)[N]) {
    std::size_t k = 1;
    for (std::size_t i = 0; i + 1 < N && f[i] != '\0'; ++i) {
        if (f[i] != '%') continue;
        ++k;
        if (f[i + 1] == '%') ++i;
    }
    return k;
}

// The split of a format into at most K steps (format_steps gives the K it needs).
template <std::size_t K>
struct FormatPlan {
    FormatStep steps[K] = {};
    bool ok = true;

    template <std::size_t N>
    constexpr explicit FormatPlan(const char (&f)[N]) {
        std::size_t i = 0, run = 0, k = 0;
        if (N >= 65536) ok = false;
        while (ok) {
            if (k == K) {  // more steps than room: not split
                ok = false;
                return;
            }
            if (i + 1 >= N || f[i] == '\0') {  // the end: the last run
                steps[k] = FormatStep{static_cast<unsigned short>(run), static_cast<unsigned short>(i - run), 0, 0, false};
                return;
            }
            if (f[i] != '%') {
                ++i;
                continue;
            }
            FormatStep st{static_cast<unsigned short>(run), static_cast<unsigned short>(i - run), 0, 0, false};
            std::size_t j = i + 1;
            char c = f[j];
            if (c == '%') {
                st.conv = '%';
            } else {
                if (c == '0') {
                    st.zero = true;
                    c = f[++j];
                }
                unsigned width = 0;
                while (c >= '0' && c <= '9' && width <= 64) {
                    width = width * 10 + static_cast<unsigned>(c - '0');
                    c = f[++j];
                }
                if (width > 64) ok = false;
                st.width = static_cast<unsigned char>(width);
                if (c == 'd' || c == 'i') st.conv = 'd';
                else if (c == 'u' || c == 'x') st.conv = c;
                else if (c == 's' && !st.zero) st.conv = 's';
                else ok = false;
            }
            steps[k++] = st;
            i = j + 1;
            run = i;
        }
    }
    // The steps, or nullptr when the format is not split.
    constexpr const FormatStep* view() const { return ok ? steps : nullptr; }
};

// x86-64 builds (GCC or Clang) carry AVX2 kernels beside the plain code; cpu_has_avx2() says
// at run time whether this processor may run them (always false elsewhere).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VYR3A_AVX2_KERNELS 1
inline bool cpu_has_avx2() { return __builtin_cpu_supports("avx2") != 0; }
#else
#define VYR3A_AVX2_KERNELS 0
inline bool cpu_has_avx2() { return false; }
#endif

// atoi as the C library computes it on both targets: strtol's value, kept to its low 32 bits.
int atoi_exact(const char* s);

// ---- host-only hooks for tools and tests (no-ops or absent on a device) ----
// Receives every log line (message without trailing newlines) instead of the file/stderr output.
using LogSink = void (*)(void* ctx, const char* tag, const char* message);
void set_log_sink(LogSink sink, void* ctx);
// Sets (value != nullptr) or clears property `key` for this process.
void set_property(const char* key, const char* value);

}  // namespace platform
}  // namespace vyr3a

#include "platform/line_format.h"

// One debug log line with a literal format, written by code made for that format (a format held
// in a variable goes to ::vyr3a::platform::log instead). The call that is never made keeps the
// compiler's printf checks of the arguments against the format.
#define VYR_LOG_FORMAT_(fmt, ...) fmt
#define VYR_LOG(tag, ...)                                                                          \
    do {                                                                                           \
        struct vyr_format_ {                                                                       \
            static constexpr decltype(auto) get() { return VYR_LOG_FORMAT_(__VA_ARGS__, 0); }      \
        };                                                                                         \
        if (false) ::vyr3a::platform::log(tag, __VA_ARGS__);                                       \
        ::vyr3a::platform::log_line<vyr_format_>(tag, __VA_ARGS__);                                \
    } while (0)
