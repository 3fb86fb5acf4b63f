// Stand-in for the device's property_get, so the Android backend links on a workstation
// where only liblog is available: linked into the library by a CMake build with
// VYR3A_ANDROID_PROPERTY_SHIM, and built as a stand-in libcutils by scripts/android-check.
// Every property reads as its default.
#include <cstring>

#include "tests/android/include/cutils/properties.h"

extern "C" int property_get(const char* key, char* value, const char* default_value) {
    (void)key;
    if (default_value == nullptr) {
        value[0] = '\0';
        return 0;
    }
    std::strncpy(value, default_value, PROPERTY_VALUE_MAX - 1);
    value[PROPERTY_VALUE_MAX - 1] = '\0';
    return static_cast<int>(std::strlen(value));
}
