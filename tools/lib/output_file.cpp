// Output files written whole through a temporary in a directory opened without following links.
#include "output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vyr3a_tools {

namespace {

// Names tried before giving up (another file may hold one).
constexpr int kTries = 16;

std::string errno_reason(const char* what, int e) { return std::string(what) + ": " + std::strerror(e); }

// Why opening the directory `name` in `at` with O_NOFOLLOW failed (errno `e`), in the words the
// tools print.
std::string dir_reason(int at, const char* name, int e) {
    // A copy of errno comes in as `e`, so the fstatat() below cannot disturb the value being
    // explained. That second look is needed because opening a link with O_DIRECTORY | O_NOFOLLOW
    // may give ENOTDIR, the same error a plain file gives.
    struct stat st {};
    if (e == ELOOP || (e == ENOTDIR && ::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)))
        return "is a symbolic link (refused: an output directory must be a directory of its own)";
    if (e == ENOTDIR) return "not a directory";
    return errno_reason("cannot open", e);
}

// ".vyr3a-" and 16 random hexadecimal digits.
std::string random_name() {
    uint64_t r = 0;
    // When getrandom() gives too little, process id, a running count and a stack address are mixed
    // instead. The count makes names differ between calls, and O_EXCL in create() catches a clash
    // with an existing file.
    if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) {
        static uint64_t serial = 0;
        r = (static_cast<uint64_t>(::getpid()) << 32) ^ (++serial * 0x9E3779B97F4A7C15ull) ^
            static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&r));
    }
    static const char* kHex = "0123456789abcdef";
    std::string s = ".vyr3a-";
    // Lowest four bits first: r = 0x1F gives "f1" and then fourteen zeros.
    for (int i = 0; i < 16; ++i) s += kHex[(r >> (4 * i)) & 15];
    return s;
}

}  // namespace

OutputDir& OutputDir::operator=(OutputDir&& o) noexcept {
    // Without this test, moving an object onto itself would close the descriptor it is meant to
    // keep.
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        path_ = std::move(o.path_);
        // Ownership has moved: the source must not close the descriptor in its destructor.
        o.fd_ = -1;
    }
    return *this;
}

OutputDir::~OutputDir() {
    if (fd_ >= 0) ::close(fd_);
}

bool OutputDir::open(const std::string& path, std::string& err) {
    const char* name = path.empty() ? "." : path.c_str();
    const int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        err = dir_reason(AT_FDCWD, name, errno);
        return false;
    }
    // The old directory is let go only once the new one is open, so a failed open() leaves the
    // object as it was.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    path_ = path;
    return true;
}

bool OutputDir::sub(const std::string& name, OutputDir& out, std::string& err) const {
    // EEXIST is no failure here: whatever holds the name is judged by the openat() below, which
    // takes only a real directory.
    if (::mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST) {
        err = errno_reason("cannot create", errno);
        return false;
    }
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        err = dir_reason(fd_, name.c_str(), errno);
        return false;
    }
    // Built aside and moved at the end, so `out` changes only on success.
    OutputDir d;
    d.fd_ = fd;
    d.path_ = path_ + "/" + name;
    out = std::move(d);
    return true;
}

void split_output_path(const std::string& path, std::string& dir, std::string& name) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        dir = ".";
        name = path;
    } else {
        // "out/a.png" gives "out" and "a.png"; "/a.png" gives "/" and "a.png"; "out/" gives an
        // empty name, which create() refuses.
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool OutputFile::create(const OutputDir& dir, const std::string& name, std::string& err) {
    // An object may be used again: a file still being written is dropped together with its
    // temporary.
    discard();
    // A slash or ".." would let the name lead out of the directory that `dir` holds open.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        err = "not a file name";
        return false;
    }
    struct stat st {};
    // The link itself is looked at, not its target, so a link takes the temporary-and-rename way
    // below even when it points to a device.
    const bool exists = ::fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        err = errno_reason("cannot write", EISDIR);
        return false;
    }
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        // A device or FIFO the user named (/dev/null, /dev/full) is written as it stands:
        // replacing it would change the system, and it holds no file to be left cut short.
        const int fd = ::openat(dir.fd(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // O_NONBLOCK makes a FIFO without a reader fail at once instead of hanging the open. It is
        // cleared again so that the stream's writes wait for a slow reader.
        const int flags = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 || (f_ = ::fdopen(fd, "wb")) == nullptr) {
            err = errno_reason("cannot write", errno);
            if (fd >= 0) ::close(fd);
            return false;
        }
        // `tmp_` stays empty on this way, which is how commit() knows that there is nothing to
        // rename.
        name_ = name;
        return true;
    }
    // The file needs its own descriptor because it may outlive `dir`: the path overload passes a
    // local OutputDir that is closed when it returns.
    dir_fd_ = ::fcntl(dir.fd(), F_DUPFD_CLOEXEC, 0);
    if (dir_fd_ < 0) {
        err = errno_reason("cannot create", errno);
        return false;
    }
    int fd = -1;
    for (int i = 0; i < kTries && fd < 0; ++i) {
        tmp_ = random_name();
        // Created exclusively: an existing file or symbolic link of that name is never opened.
        fd = ::openat(dir_fd_, tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; any other error would come back each
        // time.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        err = errno_reason("cannot create", errno);
        ::close(dir_fd_);
        dir_fd_ = -1;
        tmp_.clear();
        return false;
    }
    f_ = ::fdopen(fd, "wb");
    if (f_ == nullptr) {
        err = errno_reason("cannot create", errno);
        ::close(fd);
        // No stream owns the descriptor yet, so it is closed by hand; discard() then unlinks the
        // temporary and closes the directory.
        discard();
        return false;
    }
    name_ = name;
    return true;
}

bool OutputFile::create(const std::string& path, std::string& err) {
    std::string dir, name;
    split_output_path(path, dir, name);
    OutputDir d;
    if (!d.open(dir, err)) {
        // open() gives the reason alone, so the directory is named here; reasons from the create()
        // below stay without a name.
        err = dir + " " + err;
        return false;
    }
    return create(d, name, err);
}

bool OutputFile::write(const void* p, size_t n, std::string& err) {
    if (n == 0) return true;
    // Success may only mean that the bytes are in the stream's buffer. A full disk can first show
    // in commit(), so its result must be checked too.
    if (f_ != nullptr && std::fwrite(p, 1, n, f_) == n) return true;
    err = errno_reason("cannot write", errno);
    return false;
}

bool OutputFile::commit(std::string& err, bool durable) {
    if (f_ == nullptr) {
        err = "cannot write: not open";
        return false;
    }
    // An earlier failed write can leave ferror() set while fflush() succeeds. With errno cleared
    // first, the message is then a plain "cannot write" and not some stale reason.
    errno = 0;
    bool ok = std::fflush(f_) == 0 && std::ferror(f_) == 0;
    int e = errno;
    // fsync() comes after fflush(), as it covers only what has left the stream's buffer. It is
    // skipped for files written in place.
    if (ok && durable && !tmp_.empty() && ::fsync(::fileno(f_)) != 0) ok = false, e = errno;
    // Closed even after a failure, since fclose() ends the stream whatever it returns; the first
    // error is the one reported.
    if (std::fclose(f_) != 0 && ok) ok = false, e = errno;
    f_ = nullptr;
    if (tmp_.empty()) {  // written in place (a device or FIFO)
        if (!ok) err = e != 0 ? errno_reason("cannot write", e) : std::string("cannot write");
        return ok;
    }
    // renameat() replaces whatever the final name is, a symbolic link included, never following it.
    if (ok && ::renameat(dir_fd_, tmp_.c_str(), dir_fd_, name_.c_str()) != 0) ok = false, e = errno;
    if (!ok) {
        err = e != 0 ? errno_reason("cannot write", e) : std::string("cannot write");
        discard();
        return false;
    }
    tmp_.clear();
    ::close(dir_fd_);
    dir_fd_ = -1;
    return true;
}

// May be called at any time and repeatedly, as every field goes back to its unused state. The
// unlink needs `dir_fd_`, so it comes before the close. For a file written in place only the
// stream is closed.
void OutputFile::discard() {
    if (f_ != nullptr) std::fclose(f_);
    f_ = nullptr;
    if (dir_fd_ >= 0) {
        if (!tmp_.empty()) ::unlinkat(dir_fd_, tmp_.c_str(), 0);
        ::close(dir_fd_);
    }
    dir_fd_ = -1;
    tmp_.clear();
}

bool write_output_file(const OutputDir& dir, const std::string& name, const std::string& bytes, std::string& err) {
    OutputFile f;
    // The chain stops at the first failure, which keeps its reason in `err`; the destructor of `f`
    // then removes the temporary.
    return f.create(dir, name, err) && f.write(bytes.data(), bytes.size(), err) && f.commit(err);
}

bool write_output_file(const std::string& path, const std::string& bytes, std::string& err) {
    OutputFile f;
    return f.create(path, err) && f.write(bytes.data(), bytes.size(), err) && f.commit(err);
}

}  // namespace vyr3a_tools
