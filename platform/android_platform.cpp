// Android backend of the platform layer: liblog at debug priority and system properties
// from libcutils; dumps go to /sdcard/2async.
#include <sys/stat.h>

#include <android/log.h>
#include <cstring>

#include "platform/platform.h"

// Where property_get comes from is the build's choice, never the presence of a header: a build
// that links libcutils says so with VYR3A_HAVE_LIBCUTILS (Android.bp always, CMake unless it
// uses the stand-in) and gets the platform's declaration; otherwise the test-only stand-in
// tests/android/property_shim.cpp is linked, declared here as the platform declares it.
#if defined(VYR3A_HAVE_LIBCUTILS) && VYR3A_HAVE_LIBCUTILS
#include <cutils/properties.h>
static_assert(vyr3a::platform::kPropertyValueMax >= PROPERTY_VALUE_MAX, "a property value fits the buffer");
#else
extern "C" int property_get(const char* key, char* value, const char* default_value);
#endif

namespace vyr3a {
namespace platform {

void vlog(const char* tag, const char* fmt, va_list ap) { __android_log_vprint(ANDROID_LOG_DEBUG, tag, fmt, ap); }

// A line formatted here: the text liblog would have formatted itself, handed over as "%s" so
// that liblog cuts it to its own buffer as it cuts the lines it formats.
void log_text(const char* tag, char* msg, int n) {
    if (n < 0) n = 0;
    if (static_cast<std::size_t>(n) >= kLineBuffer) n = static_cast<int>(kLineBuffer - 1);
    msg[n] = '\0';
    __android_log_print(ANDROID_LOG_DEBUG, tag, "%s", msg);
}

int property_int(const char* key, const char* dflt) {
    char value[kPropertyValueMax];
    std::memset(value, 0, sizeof value);
    property_get(key, value, dflt);
    return atoi_exact(value);
}

void property_ints(PropertyRead* reads, int n) {
    for (int i = 0; i < n; ++i) reads[i].value = property_int(reads[i].key, reads[i].dflt);
}

const char* dump_dir() { return "/sdcard/2async"; }

int make_dir(const char* path, unsigned mode) { return ::mkdir(path, static_cast<mode_t>(mode)); }

void set_log_sink(LogSink, void*) {}
void set_property(const char*, const char*) {}

}  // namespace platform
}  // namespace vyr3a
