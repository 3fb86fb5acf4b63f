// Pieces of the platform layer shared by both backends.
#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"

namespace vyr3a {
namespace platform {

int atoi_exact(const char* s) {
    long long v = std::strtoll(s, nullptr, 10);
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(v)));
}

void log(const char* tag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vlog(tag, fmt, ap);
    va_end(ap);
}

}  // namespace platform
}  // namespace vyr3a
