// The recorder's capture files: written through a temporary file created exclusively beside
// the final name and renamed over it once the end marker is on disk.
#include "record/capture_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zstd.h>

#include "record/capture_chunks.h"

namespace vyr3a_record {

namespace {

// zstd's default level, as the simulator's captures use.
constexpr int kZstdLevel = 3;

// The usual reflected CRC-32: the register starts as all ones and is inverted at the end. The
// table is built on the first call and kept, so each later byte costs one lookup.
uint32_t crc32(const uint8_t* p, size_t n) {
    static const struct Table {
        uint32_t v[256];
        Table() {
            for (uint32_t i = 0; i < 256; ++i) {
                uint32_t c = i;
                for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                v[i] = c;
            }
        }
    } table;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) crc = table.v[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string errno_text(int e) {
    char buf[128];
    // Relies on the GNU form of strerror_r, which returns the text's address; that need not be
    // buf, so the returned pointer is the one to use.
    const char* s = strerror_r(e, buf, sizeof buf);
    return s;
}

}  // namespace

CaptureFile::CaptureFile() = default;

CaptureFile::~CaptureFile() {
    abandon();
    if (cctx_ != nullptr) ZSTD_freeCCtx(static_cast<ZSTD_CCtx*>(cctx_));
}

// A write may take only part of the data, so the loop advances by what was accepted and retries
// after a signal. A return of 0 sets no errno and is reported as ENOSPC, which also prevents an
// endless loop.
bool CaptureFile::write_all(const void* p, size_t n, std::string& err) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    while (n > 0) {
        const ssize_t w = ::write(fd_, b, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            err = "cannot write " + temp_ + ": " + errno_text(w < 0 ? errno : ENOSPC);
            return false;
        }
        b += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool CaptureFile::open(const std::string& dir, uint32_t number, std::string& err) {
    // An existing directory is fine. Only the last path component is created, so its parent must
    // already exist.
    if (::mkdir(dir.c_str(), 0770) != 0 && errno != EEXIST) {
        err = "cannot create the directory " + dir + ": " + errno_text(errno);
        return false;
    }
    char name[96];
    const time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    snprintf(name, sizeof name, "/capture-%04d%02d%02d-%02d%02d%02d-%d-%u.vcap", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(getpid()), number);
    return open_as(dir + name, err);
}

bool CaptureFile::open_as(const std::string& final_path, std::string& err) {
    // Drops a capture still in progress, so the object owns at most one temporary file. The
    // compression context survives and is reused for the next capture.
    abandon();
    if (cctx_ == nullptr) cctx_ = ZSTD_createCCtx();
    if (cctx_ == nullptr) {
        err = "no memory for the compressor";
        return false;
    }
    final_ = final_path;
    temp_ = final_ + ".part";
    // O_EXCL makes a leftover .part file of the same name an error. fd_ then stays negative, so
    // abandon does not delete a file this object did not create.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    if (fd_ < 0) {
        err = "cannot create " + temp_ + ": " + errno_text(errno);
        return false;
    }
    uint8_t h[32] = {'V', 'Y', 'R', '3', 'A', 'C', 'A', 'P'};
    le32(h + 8, vyr3a_capture::kVersionCalls);
    le32(h + 12, 32);
    le32(h + 16, 0x01020304u);
    if (!write_all(h, sizeof h, err)) {
        abandon();
        return false;
    }
    return true;
}

// The size and checksum describe the payload as stored, after compression, and the checksum does
// not cover the 8 head bytes. On failure part of a chunk may be in the file, which stays open
// until the caller abandons it.
bool CaptureFile::chunk(uint32_t type, const uint8_t* payload, size_t n, bool compress, std::string& err) {
    if (compress) {
        // The buffer is a member so that its capacity carries over from chunk to chunk.
        packed_.resize(ZSTD_compressBound(n));
        const size_t m = ZSTD_compressCCtx(static_cast<ZSTD_CCtx*>(cctx_), packed_.data(), packed_.size(), payload, n,
                                           kZstdLevel);
        if (ZSTD_isError(m)) {
            err = std::string("cannot compress a call: ") + ZSTD_getErrorName(m);
            return false;
        }
        payload = packed_.data();
        n = m;
    }
    uint8_t head[8], tail[4];
    le32(head, type);
    le32(head + 4, static_cast<uint32_t>(n));
    le32(tail, crc32(payload, n));
    return write_all(head, 8, err) && write_all(payload, n, err) && write_all(tail, 4, err);
}

// The order matters: end marker, fsync, close, then rename, so the final name appears only after
// the data was flushed without error. On every failure the temporary file is unlinked and path is
// left alone.
bool CaptureFile::close(uint32_t calls, uint32_t dropped_ae, uint32_t dropped_awb, std::string& path,
                        std::string& err) {
    uint8_t end[12];
    le32(end, calls);
    le32(end + 4, dropped_ae);
    le32(end + 8, dropped_awb);
    if (!chunk(vyr3a_capture::kChunkEnd, end, sizeof end, false, err)) return abandon(), false;
    if (::fsync(fd_) != 0) {
        err = "cannot write " + temp_ + ": " + errno_text(errno);
        return abandon(), false;
    }
    const int fd = fd_;
    // Cleared before closing, so that a failed close is not repeated by abandon on a descriptor
    // number that may already be reused. From here on abandon does nothing, and the error paths
    // unlink the file themselves.
    fd_ = -1;
    if (::close(fd) != 0) {
        err = "cannot write " + temp_ + ": " + errno_text(errno);
        ::unlink(temp_.c_str());
        return false;
    }
    if (::rename(temp_.c_str(), final_.c_str()) != 0) {
        err = "cannot rename " + temp_ + " to " + final_ + ": " + errno_text(errno);
        ::unlink(temp_.c_str());
        return false;
    }
    path = final_;
    return true;
}

void CaptureFile::abandon() {
    // With no file open this does nothing, which lets the destructor run after a successful close
    // without touching the renamed capture.
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
}

}  // namespace vyr3a_record
