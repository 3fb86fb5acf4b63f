// Small helpers the three command-line tools share: the host conventions for the library's
// debug properties, log and dump directory, applied before the library is first used.
#pragma once

#include <cstdlib>
#include <string>

namespace vyr3a_tools {

// "debug.sync2a.enable=1" -> DEBUG_SYNC2A_ENABLE=1. False for anything else.
inline bool set_property_assignment(const std::string& kv) {
    auto eq = kv.find('=');
    if (eq == std::string::npos || kv.compare(0, 13, "debug.sync2a.") != 0 || eq == 13) return false;
    std::string key;
    for (char c : kv.substr(0, eq)) key += (c == '.') ? '_' : static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ::setenv(key.c_str(), kv.substr(eq + 1).c_str(), 1) == 0;
}

// Sends the library's log to `path`, unless VYR3A_LOG is already set by the user.
inline void default_log(const std::string& path) {
    const char* cur = std::getenv("VYR3A_LOG");
    if (cur == nullptr || cur[0] == '\0') ::setenv("VYR3A_LOG", path.c_str(), 1);
}

}  // namespace vyr3a_tools
