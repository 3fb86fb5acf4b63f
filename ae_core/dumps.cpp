// AE diagnostic dumps: both cameras' block statistics as 120 x 90 24-bit bitmaps and the
// generated synchronised P-line tables as text, under the dump directory. Each file is written
// whole under a temporary name and only then takes its own name, so a dump that fails half-way
// leaves nothing behind and an earlier file of that name as it was. A failed dump creates the
// directory so that the next one succeeds; the failed one is lost. File numbers count attempts,
// so they may have gaps and never restart while the library is loaded.
#include "ae_core/dumps.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ae_core/exposure.h"
#include "ae_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"
#include "vyr3a/ae_records.h"

u32 gDumpStatIndex[4] = {0, 0, 0, 0};

namespace {

constexpr const char* kTag = "VYRSyncAeCore";
constexpr u32 kBlocksX = 120;
constexpr u32 kBlocksY = 90;
constexpr size_t kHeaderBytes = 54;
constexpr size_t kRowBytes = 3 * kBlocksX;              // 360, no padding
constexpr size_t kPixelBytes = kRowBytes * kBlocksY;    // 32400
constexpr u32 kFileBytes = kHeaderBytes + kPixelBytes;  // 32454
constexpr int kTableLines = 200;
// The longest table line: three 11-character numbers in "{%d, %d, %d, 0, 0, 0}, \n".
constexpr size_t kTableLineMax = 64;
// Room for any path the system can open (its own limit is 4096 bytes with the terminator).
constexpr size_t kPathMax = 4096;

void put16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void put32(u8* p, u32 v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

void bmp_header(u8 (&h)[kHeaderBytes]) {
    std::memset(h, 0, sizeof h);
    h[0] = 0x42;
    h[1] = 0x4D;
    put32(h + 2, kFileBytes);
    put32(h + 10, kHeaderBytes);
    put32(h + 14, 40);
    put32(h + 18, kBlocksX);
    put32(h + 22, kBlocksY);
    put16(h + 26, 1);
    put16(h + 28, 24);
}

// Formats a dump path; false when it does not fit. Such a path cannot be opened, and a
// shortened one would name another file, so the dump then goes the way of a failed open.
__attribute__((format(printf, 2, 3))) bool dump_path(char (&path)[kPathMax], const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(path, sizeof path, fmt, ap);
    va_end(ap);
    return n >= 0 && static_cast<size_t>(n) < sizeof path;
}

}  // namespace

int DumpStatBuff(u32 camera, SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    u8 header[kHeaderBytes];
    bmp_header(header);

    // Only four cameras have a counter; any other number has no file to go to.
    if (camera >= 4u) return -1;
    const u32 n = gDumpStatIndex[camera];
    gDumpStatIndex[camera] = ex::uadd(n, 1u);

    // Without a statistics buffer there is nothing to picture: the number is used up, no file.
    if (buf.pAaoBuf == nullptr) return -1;

    char path[kPathMax];
    const bool fits = dump_path(path, "%s/AAO_%d_%d.bmp", vyr3a::platform::dump_dir(), ex::s32(camera), ex::s32(n));

    u8 pixels[kPixelBytes];
    const u8* base = reinterpret_cast<const u8*>(buf.pAaoBuf);
    for (u32 y = 0; y < kBlocksY; ++y) {
        for (u32 x = 0; x < kBlocksX; ++x) {
            const u8* b = base + ex::uadd(ex::umul(y, buf.u4LineSize), ex::umul(4u, x));
            u8* p = pixels + kRowBytes * y + 3u * x;
            p[0] = b[2];
            p[1] = b[1];
            p[2] = b[0];
        }
    }
    const vyr3a::platform::FilePiece pieces[2] = {{header, sizeof header}, {pixels, sizeof pixels}};
    if (!fits || !vyr3a::platform::write_whole_file(path, pieces, 2)) {
        if (bDbgSyncAe) VYR_LOG(kTag, "[DumpStatBuff] Fail to open file to save file: %s", path);
        const int err = vyr3a::platform::make_dir(vyr3a::platform::dump_dir(), 0777);
        if (bDbgSyncAe) VYR_LOG(kTag, "mkdir err = %d", err);
        return -1;
    }
    if (bDbgSyncAe) VYR_LOG(kTag, "[DumpStatBuff] File : %s", path);
    return 0;
}

int DumpPlineTbl(u32 dev, int syncMode, int evDiff) {
    char path[kPathMax];
    const bool fits = dump_path(path, "%s/%d_PlineTbl_Mode%d_EvDiff%d.dat", vyr3a::platform::dump_dir(), ex::s32(dev),
                                syncMode, evDiff);
    if (m_vyrAE.u4DumpTable == 0) return -1;
    // The generated tables exist for four cameras only.
    if (dev >= 4u) return -1;
    if (bDbgSyncAe) VYR_LOG(kTag, "[%s] Dump Table file  %s", "DumpPlineTbl", path);

    char text[kTableLines * kTableLineMax];
    size_t len = 0;
    for (int i = 0; i < kTableLines; ++i) {
        const strEvSetting& e = gSyncPlineTbl[dev][i];
        const int k = std::snprintf(text + len, sizeof text - len, "{%d, %d, %d, 0, 0, 0}, \n",
                                    ex::s32(e.u4Eposuretime), ex::s32(e.u4AfeGain), ex::s32(e.u4IspGain));
        if (k > 0) len += static_cast<size_t>(k);
    }
    const vyr3a::platform::FilePiece piece = {text, len};
    if (!fits || !vyr3a::platform::write_whole_file(path, &piece, 1)) {
        if (bDbgSyncAe) VYR_LOG(kTag, "fail to open file to save file: %s", path);
        const int err = vyr3a::platform::make_dir(vyr3a::platform::dump_dir(), 0777);
        if (bDbgSyncAe) VYR_LOG(kTag, "mkdir err = %d", err);
        return -1;
    }
    return 0;
}
