// Standard error through a pipe and a thread that copies it back, looking at each line start.
#include "stderr_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vyr3a_tools {

StderrWatch::StderrWatch(std::string line_start) : start_(std::move(line_start)) {
    int p[2];
    std::fflush(stderr);
    if (::pipe2(p, O_CLOEXEC) != 0) return;
    saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0 || ::dup2(p[1], 2) < 0) {
        if (saved_ >= 0) ::close(saved_);
        saved_ = -1;
        ::close(p[0]);
        ::close(p[1]);
        return;
    }
    ::close(p[1]);
    read_ = p[0];
    thread_ = std::thread([this] { pass(); });
}

void StderrWatch::pass() {
    char buf[4096];
    std::string line;  // the start of the current line, up to the length of the text looked for
    bool at_start = true;
    for (;;) {
        const ssize_t n = ::read(read_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(saved_, buf + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            off += w;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c == '\n') {
                at_start = true;
                line.clear();
                continue;
            }
            if (!at_start) continue;
            line += c;
            if (line.size() == start_.size()) {
                if (line == start_) seen_ = true;
                at_start = false;
            }
        }
    }
}

void StderrWatch::stop() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);  // closes the pipe's write end: the thread reads to its end and stops
    thread_.join();
    ::close(read_);
    ::close(saved_);
    saved_ = read_ = -1;
}

}  // namespace vyr3a_tools
