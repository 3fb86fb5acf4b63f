// Test-only stand-in for the platform's <cutils/properties.h>, so that the Android backend's
// libcutils path compiles on a workstation (scripts/android-check): the limits and the
// property_get declaration as the platform's header gives them. The platform takes the
// limits from <sys/system_properties.h>, which a workstation does not have.
#pragma once

#define PROPERTY_KEY_MAX 32
#define PROPERTY_VALUE_MAX 92

#ifdef __cplusplus
extern "C" {
#endif

// Copies the value of `key` into `value` (at most PROPERTY_VALUE_MAX bytes with the
// terminator), or `default_value` when the property is unset; returns the length copied.
int property_get(const char* key, char* value, const char* default_value);

#ifdef __cplusplus
}
#endif
