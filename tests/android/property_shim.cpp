// Stand-in for the device's property_get, so the Android backend links on a workstation
// where only liblog is available. Every property reads as its default.
#include <cstring>

extern "C" int property_get(const char* key, char* value, const char* default_value) {
    (void)key;
    if (default_value == nullptr) {
        value[0] = '\0';
        return 0;
    }
    std::strncpy(value, default_value, 91);
    value[91] = '\0';
    return static_cast<int>(std::strlen(value));
}
