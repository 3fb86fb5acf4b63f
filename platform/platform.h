// The services the cores use from the system: a tagged debug log line, an integer system
// property read with a default, and file output for diagnostic dumps (platform/kernels.h says
// which vector kernels run). One backend is compiled in: the Android one for device builds, the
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

// File output for the dumps. write_whole_file writes the pieces, in order, to a new temporary
// file in the directory of `path` (created exclusively, so never through an existing name),
// closes it and only then renames it over `path`: a symbolic link there is replaced, never
// followed. On any failure it removes the temporary file, leaves whatever `path` held as it was
// and returns false.
struct FilePiece {
    const void* data;
    std::size_t size;
};
bool write_whole_file(const char* path, const FilePiece* pieces, int count);
int make_dir(const char* path, unsigned mode);

// vsnprintf(buf, cap, fmt, ap) for the conversions the library's lines use (%d %i %u %x %s %%,
// with a 0 flag and a width), written directly; any other format, a null string or an output
// that does not fit is handed to vsnprintf itself, so the text is always vsnprintf's. `ap` is
// left unconsumed.
int format_message(char* buf, std::size_t cap, const char* fmt, va_list ap);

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
#define VYR_LOG(tag, ...) \
    do { \
        struct vyr_format_ { \
            static constexpr decltype(auto) get() { return VYR_LOG_FORMAT_(__VA_ARGS__, 0); } \
        }; \
        if (false) ::vyr3a::platform::log(tag, __VA_ARGS__); \
        ::vyr3a::platform::log_line<vyr_format_>(tag, __VA_ARGS__); \
    } while (0)
