// Child-block statistics of the advanced AWB methods: per camera the average colour of the
// child blocks that are neither too dark nor clipped, with the first pre-gain divided out,
// and their count. The main camera is restricted to the window both cameras see.
#include "awb_core/child_stats.h"

#include <cstdint>
#include <cstring>

#include "awb_core/kernels/child_stats_kernels.h"
#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/kernels.h"
#include "platform/platform.h"

namespace {

namespace kernels = vyr3a::kernels;
namespace platform = vyr3a::platform;

constexpr const char kFn[] = "SyncAwbAdvancePP";

// Sums of one camera's valid blocks.
using Sums = kernels::ChildSums;

// The thresholds a window's blocks are held against, and the second pre-gain they are scaled by.
struct Walk {
    u32 lowTh, hi;
    i32 pR, pG, pB;
};

void plain_walk(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, const Walk& w, u32 from_fitting,
                Sums& s);

// ---- kernel calls ----
// Smallest level v (0 .. 65535) with scaled(v, p) >= t, or 65536 when there is none. With
// 0 <= p < 2^20 the product of the 8-bit level L = (v + 8) >> 4 (at most 4096) and p cannot
// wrap, so scaled(v, p) >= t is L * p >= 512 * t, that is L >= ceil(512 * t / p); the smallest
// v reaching a level L > 0 is 16 * L - 8. Kept inline: as a call, four per walk, it costs some
// sixty instructions a frame.
inline __attribute__((always_inline)) u32 first_level_at(u32 t, i32 p) {
    if (p == 0) return t == 0 ? 0u : 65536u;
    const uint64_t need = static_cast<uint64_t>(t) * 512u;
    const uint64_t level = (need + static_cast<uint64_t>(p) - 1u) / static_cast<uint64_t>(p);
    if (level > 4096u) return 65536u;
    return level == 0 ? 0u : static_cast<u32>(16u * level - 8u);
}

// A window's sums on the vector kernels (awb_core/kernels/, called through
// kernels::g_child_stats_kernels). The whole window goes to the quarter-level kernel when the
// pre-gains keep scaled() monotonic and no row start wraps; else the scaled-level kernel takes
// the first columns, a multiple of 4, of every row whose start does not wrap, for pre-gains and
// thresholds that keep its products and compares within signed 32 bits. Returns false when no
// kernel serves.
bool kernel_walk(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, const Walk& w, Sums& s) {
    if (x1 <= x0 || y1 <= y0) return false;
    const kernels::ChildStatsKernels& table = kernels::g_child_stats_kernels;
    if (table.window_walk != nullptr && w.pR >= 0 && w.pR < (1 << 20) && w.pG >= 0 && w.pG < (1 << 20) && w.pB >= 0 &&
        w.pB < (1 << 20) && static_cast<uint64_t>(y1 - 1) * cols + x1 <= 0xffffffffull) {
        const u32 gLo = first_level_at(w.lowTh, w.pG), gEnd = first_level_at(w.hi, w.pG);
        const u32 rEnd = first_level_at(w.hi, w.pR), bEnd = first_level_at(w.hi, w.pB);
        s = Sums{};
        // No level passes: nothing in the window is valid.
        if (gEnd == 0 || rEnd == 0 || bEnd == 0 || gLo >= gEnd) return true;
        table.window_walk(buf, cols, x0, x1, y0, y1, gLo, gEnd - 1, rEnd - 1, bEnd - 1, s);
        return true;
    }
    if (table.scaled_walk != nullptr && w.pR >= 0 && w.pR <= 32767 && w.pG >= 0 && w.pG <= 32767 && w.pB >= 0 &&
        w.pB <= 32767 && w.lowTh <= 0x7fffffffu && w.hi <= 0x7fffffffu) {
        s = Sums{};
        table.scaled_walk(buf, cols, x0, x1, y0, y1, w.pR, w.pG, w.pB, w.lowTh, w.hi, s);
        plain_walk(buf, cols, x0, x1, y0, y1, w, x0 + ((x1 - x0) & ~3u), s);
        return true;
    }
    return false;
}

// ---- plain rule ----
// A level on the 8-bit scale, times one pre-gain channel.
u32 scaled(uint16_t v, i32 pregain) { return ex::shr(ex::umul(ex::shr(ex::uadd(v, 8), 4), ex::u32(pregain)), 9); }

// Adds the valid blocks of rows y0 <= y < y1 and columns x0 <= x < x1 of a grid `cols` blocks
// wide to s: only green is held against the low threshold, all three channels against the
// high one. On rows whose start does not wrap the columns start at `from_fitting` instead (the
// scaled-level kernel took those before it; x0 for none).
void plain_walk(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, const Walk& w, u32 from_fitting,
                Sums& s) {
    u32 sr = s.r, sg = s.g, sb = s.b, n = s.n;
    for (u32 y = y0; y < y1; ++y) {
        const u32 rowStart = ex::umul(y, cols);
        u32 x = from_fitting != x0 && kernels::child_row_fits(y, cols, x1) ? from_fitting : x0;
        for (; x < x1; ++x) {
            const uint16_t* blk = buf + static_cast<size_t>(ex::uadd(rowStart, x)) * 4;
            const u32 g = scaled(blk[1], w.pG);
            if (g < w.lowTh) continue;
            const u32 r = scaled(blk[0], w.pR);
            const u32 b = scaled(blk[2], w.pB);
            if (g >= w.hi || r >= w.hi || b >= w.hi) continue;
            sr += ex::shr(blk[0], 2);
            sg += ex::shr(blk[1], 2);
            sb += ex::shr(blk[2], 2);
            ++n;
        }
    }
    s.r = sr;
    s.g = sg;
    s.b = sb;
    s.n = n;
}

// Walks rows y0 <= y < y1 and columns x0 <= x < x1 of a grid `cols` blocks wide (a null buffer
// holds zeros) into s.
void walk(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, const AWB_GAIN_T& p2, Sums& s) {
    const Walk w{gPPTuningParam.u4YLowTh, gPPTuningParam.u4YHighTh, p2.i4R, p2.i4G, p2.i4B};
    s = Sums{};
    if (buf == nullptr) {
        // No buffer reads as all-zero blocks: each has the scaled levels 0 and adds 0, so every
        // block of the window is valid exactly when 0 passes both thresholds.
        if (w.lowTh == 0 && w.hi > 0 && x1 > x0 && y1 > y0) s.n = ex::umul(y1 - y0, x1 - x0);
        return;
    }
    if (!kernel_walk(buf, cols, x0, x1, y0, y1, w, s)) {
        plain_walk(buf, cols, x0, x1, y0, y1, w, x0, s);
        return;
    }
    Sums want;
    if (VYR3A_CHECK_KERNELS && (plain_walk(buf, cols, x0, x1, y0, y1, w, x0, want),
                                want.r != s.r || want.g != s.g || want.b != s.b || want.n != s.n))
        platform::kernel_differs("AWB child-block walk");
}

void store(const Sums& s, int cam) {
    gAdvPPInfo.u4R[cam] = s.r;
    gAdvPPInfo.u4G[cam] = s.g;
    gAdvPPInfo.u4B[cam] = s.b;
    gAdvPPInfo.u4Count[cam] = s.n;
}

// Large sums are divided before the x512 so they do not wrap; the choice is made on green.
void divide_pregain1(const AWB_GAIN_T& p1, int cam) {
    u32* sums[3] = {&gAdvPPInfo.u4R[cam], &gAdvPPInfo.u4G[cam], &gAdvPPInfo.u4B[cam]};
    const i32 gains[3] = {p1.i4R, p1.i4G, p1.i4B};
    const bool divideFirst = gAdvPPInfo.u4G[cam] > 2047;
    for (int c = 0; c < 3; ++c) {
        const u32 v = *sums[c];
        const u32 d = ex::u32(gains[c]);
        *sums[c] = divideFirst ? ex::umul(ex::udiv(v, d), 512) : ex::udiv(ex::umul(v, 512), d);
    }
}

void average(int cam) {
    const u32 n = gAdvPPInfo.u4Count[cam];
    if (n == 0) return;
    u32* sums[3] = {&gAdvPPInfo.u4R[cam], &gAdvPPInfo.u4G[cam], &gAdvPPInfo.u4B[cam]};
    for (u32* v : sums) *v = ex::udiv(ex::shr(ex::uadd(*v, n), 1), n);
}

}  // namespace

u32 AwbChildFirstLevel(u32 t, i32 p) { return first_level_at(t, p); }

void SyncAwbAdvPPChildStats(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMap, SYNC_AWB_INPUT_INFO_STRUCT* pIn) {
    std::memset(&gAdvPPInfo, 0, sizeof(gAdvPPInfo));
    const SYNC_AWB_CAM_INFO_STRUCT& mainCam = pIn->rMainCam;
    const SYNC_AWB_CAM_INFO_STRUCT& subCam = pIn->rMain2Cam;
    const u32 mainCols = ex::umul(5, mainCam.u4ParentBlkNumX);
    const u32 mainRows = ex::umul(5, mainCam.u4ParentBlkNumY);
    const u32 ratio = gSyncAwbInputInfo.rLocationTrans.CamFovRatio;

    if (ratio == 32) {
        g_u4LU_x = 0;
        g_u4LU_y = 0;
        g_u4RD_x = mainCols;
        g_u4RD_y = mainRows;
    } else {
        g_u4LU_x = ex::u32(pMap->rMainLU.i4X);
        g_u4LU_y = ex::u32(pMap->rMainLU.i4Y);
        // The mapped window (or the 120 x 90 default boundary) can reach past a smaller main
        // grid; the buffer only holds the main grid, so the exclusive edges stop at it.
        g_u4RD_x = ex::u32(pMap->rMainRD.i4X);
        g_u4RD_y = ex::u32(pMap->rMainRD.i4Y);
        if (g_u4RD_x > mainCols) g_u4RD_x = mainCols;
        if (g_u4RD_y > mainRows) g_u4RD_y = mainRows;
        if (bDbgSyncAwb != 0) VYR_LOG(kAwbCoreTag, "[%s] Zoom ratio :%d not unit,needs crop main FOV", kFn, ratio);
    }
    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Child block: Main cam LU(%d,%d) RD(%d,%d)", kFn, pMap->rMainLU.i4X,
                pMap->rMainLU.i4Y, pMap->rMainRD.i4X, pMap->rMainRD.i4Y);

    Sums mainSums;
    walk(static_cast<const uint16_t*>(mainCam.pAaoBuf), mainCols, g_u4LU_x, g_u4RD_x, g_u4LU_y, g_u4RD_y,
         mainCam.rPregain2, mainSums);
    store(mainSums, 0);
    divide_pregain1(mainCam.rPregain1, 0);

    const u32 subCols = ex::umul(5, subCam.u4ParentBlkNumX);
    const u32 subRows = ex::umul(5, subCam.u4ParentBlkNumY);
    Sums subSums;
    walk(static_cast<const uint16_t*>(subCam.pAaoBuf), subCols, 0, subCols, 0, subRows, subCam.rPregain2, subSums);
    store(subSums, 1);
    divide_pregain1(subCam.rPregain1, 1);

    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Main Cam (Rsum,Gsum,Bsum) = (%d,%d,%d), Sub Cam (Rsum,Gsum,Bsum) = (%d,%d,%d)", kFn,
                gAdvPPInfo.u4R[0], gAdvPPInfo.u4G[0], gAdvPPInfo.u4B[0], gAdvPPInfo.u4R[1], gAdvPPInfo.u4G[1],
                gAdvPPInfo.u4B[1]);

    average(0);
    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Main Cam (Ravg,Gavg,Bavg)=(%d,%d,%d),valid block count: %d", kFn, gAdvPPInfo.u4R[0],
                gAdvPPInfo.u4G[0], gAdvPPInfo.u4B[0], gAdvPPInfo.u4Count[0]);
    average(1);
    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Sub Cam (Ravg,Gavg,Bavg)=(%d,%d,%d),valid block count: %d", kFn, gAdvPPInfo.u4R[1],
                gAdvPPInfo.u4G[1], gAdvPPInfo.u4B[1], gAdvPPInfo.u4Count[1]);
}
