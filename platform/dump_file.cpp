// Dump files written whole or not at all: the bytes go to a new temporary file beside the
// final one, which takes the final name only once it is complete and closed. Shared by both
// backends (POSIX calls only; nothing is allocated and no lock is taken).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace vyr3a {
namespace platform {
namespace {

// Room for any path the system can open (its own limit is 4096 bytes with the terminator).
constexpr std::size_t kPathMax = 4096;
// Names tried for the temporary file before giving up (another file may hold a name).
constexpr int kTries = 16;

std::atomic<std::uint32_t> g_serial{0};

// "<directory of path>/.dXXXXXXXX": never longer than `path` itself when its last component has
// at least 10 characters, as every dump name has, so a path that fits has a temporary that fits.
bool temp_name(char (&out)[kPathMax], const char* path, std::uint32_t tag) {
    const char* slash = std::strrchr(path, '/');
    const int dir = slash == nullptr ? 0 : static_cast<int>(slash - path) + 1;
    const int n = std::snprintf(out, sizeof out, "%.*s.d%08x", dir, path, static_cast<unsigned>(tag));
    return n >= 0 && static_cast<std::size_t>(n) < sizeof out;
}

bool write_all(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t w = ::write(fd, p, size);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        size -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

bool write_whole_file(const char* path, const FilePiece* pieces, int count) {
    char tmp[kPathMax];
    int fd = -1;
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    for (int i = 0; i < kTries && fd < 0; ++i) {
        const std::uint32_t serial = g_serial.fetch_add(1, std::memory_order_relaxed);
        if (!temp_name(tmp, path, pid * 0x9E3779B1u + serial)) return false;
        // Created exclusively: an existing file or symbolic link of that name is never opened.
        fd = ::open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) ok = write_all(fd, pieces[i].data, pieces[i].size);
    if (::close(fd) != 0) ok = false;
    // rename() replaces whatever `path` names, a symbolic link included, and never follows it.
    if (ok && ::rename(tmp, path) == 0) return true;
    ::unlink(tmp);
    return false;
}

}  // namespace platform
}  // namespace vyr3a
