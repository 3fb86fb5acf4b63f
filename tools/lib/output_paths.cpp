// The checks of the tools' output and input paths (output_paths.h).
#include "output_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli.h"

namespace vyr3a_tools {

void CreatedPaths::undo() {
    // Parents are recorded before what is inside them, so going backwards removes "a/b" before
    // "a". Failures are ignored: rmdir() refuses a directory that has since been filled, and it
    // simply stays.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        if (it->second) ::rmdir(it->first.c_str());
        else
            ::unlink(it->first.c_str());
    }
    made_.clear();
}

std::string check_appendable(const std::string& path, CreatedPaths* created) {
    struct stat st;
    // Taken before the open, because O_CREAT below would hide whether the file was there already.
    // undo() must remove only files that this check made.
    const bool existed = ::stat(path.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) return "is a directory";
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    // ENXIO is what a non-blocking open for writing gives on a FIFO that nobody reads; it counts
    // as appendable.
    if (fd < 0 && errno == ENXIO && existed && S_ISFIFO(st.st_mode)) return "";
    if (fd < 0) return "cannot open for appending: " + errno_text(errno);
    ::close(fd);
    if (!existed && created != nullptr) created->file(path);
    return "";
}

std::string check_creatable(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a slash, such as "out/", leaves no name.
    if (name.empty()) return "is a directory";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat lst;
    if (dfd < 0)
        return (errno == ELOOP || (errno == ENOTDIR && ::lstat(dir.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)))
                   ? dir + " is a symbolic link (refused: an output directory must be a directory of its own)"
                   : "cannot create: " + errno_text(errno);
    struct stat st;
    std::string why;
    const bool exists = ::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(st.st_mode)) why = "is a directory";
    // The process id keeps tools running side by side in one directory from using the same trial
    // name.
    const std::string trial = ".vyr3a-check-" + std::to_string(::getpid());
    if (why.empty() && exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        // A device or FIFO is written in place (output_file.h): it must open for writing.
        const int fd = ::openat(dfd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) why = "cannot create: " + errno_text(errno);
        else
            ::close(fd);
    } else if (why.empty()) {
        // The trial shows that the directory takes new files without touching a file already under
        // the final name. That is the permission needed, as the real write also makes a temporary
        // there and renames it.
        const int fd = ::openat(dfd, trial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) why = "cannot create: " + errno_text(errno);
        else
            ::close(fd), ::unlinkat(dfd, trial.c_str(), 0);
    }
    ::close(dfd);
    return why;
}

std::string ensure_directory(const std::string& dir, CreatedPaths* created) {
    if (dir.empty()) return "empty path";
    std::string cur;
    size_t at = 0;
    // Each prefix is handled in turn: "a/b/c" gives "a", "a/b" and "a/b/c". The leading slash of
    // an absolute path gives an empty prefix, which is skipped.
    while (at <= dir.size()) {
        size_t slash = dir.find('/', at);
        if (slash == std::string::npos) slash = dir.size();
        cur = dir.substr(0, slash);
        at = slash + 1;
        if (cur.empty()) continue;
        struct stat st;
        // stat() follows links, so a parent may be a link to a directory; only the last component
        // is refused as a link, after the loop.
        if (::stat(cur.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return cur == dir ? "exists and is not a directory" : cur + " is not a directory";
            continue;
        }
        // If another process makes the directory between stat() and mkdir(), EEXIST is accepted
        // but not recorded, so undo() leaves that directory alone.
        if (::mkdir(cur.c_str(), 0755) == 0) {
            if (created != nullptr) created->dir(cur);
        } else if (errno != EEXIST) {
            return "cannot create " + cur + ": " + errno_text(errno);
        }
    }
    // With a trailing slash lstat() would follow the link and report its target, so "out/" is
    // tested as "out". A lone "/" is kept.
    std::string last = dir;
    while (last.size() > 1 && last.back() == '/') last.pop_back();
    struct stat lst;
    if (::lstat(last.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode))
        return "is a symbolic link (refused: an output directory must be a directory of its own)";
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return "not writable: " + errno_text(errno);
    return "";
}

std::string check_dump_dir_text(const std::string& dir) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // count as a control character.
    for (char c : dir)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "a control character in the directory name (refused: it would go into the library's log)";
    return "";
}

std::string check_input_file(const std::string& path, bool streams) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "cannot open: " + errno_text(errno);
    if (S_ISDIR(st.st_mode)) return "is a directory";
    // Links are judged by their target. Sockets and block devices are refused even with `streams`.
    // Nothing is opened here, so a FIFO cannot make the check wait.
    if (!S_ISREG(st.st_mode) && !(streams && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))))
        return "not a regular file";
    if (::access(path.c_str(), R_OK) != 0) return "cannot read: " + errno_text(errno);
    return "";
}

}  // namespace vyr3a_tools
