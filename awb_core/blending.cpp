// Gain blending: the light modes both cameras' own AWB consider present select the parent
// blocks each camera averages; main's gain scaled by the ratio of the two averages, with green
// brought to 512, is main2's proposal. Too few blocks fall back to the advanced result, a missing
// average or a lopsided count to main2's own gain.
#include "awb_core/blending.h"

#include <cstring>

#include "awb_core/kernels/blending_kernels.h"
#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/kernels.h"
#include "platform/platform.h"
#include "vyr3a/awb_records.h"

namespace {

namespace kernels = vyr3a::kernels;
namespace platform = vyr3a::platform;
using kernels::BlendSums;

const char* const kTag = kAwbCoreTag;

// The parent-block arrays hold 25 x 25 entries; a larger grid from the caller is scanned only
// as far as the arrays reach.
constexpr u32 kParentMax = 25;

void plain_sums(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32 rows, u32 x0, u32 x1, u32 mask, i32 th, BlendSums& s);

// ---- kernel calls ----
// The parent-block sums of the first columns of every row, a multiple of 4 of them, on a vector
// kernel (awb_core/kernels/, called through kernels::g_blending_kernels); returns how many
// columns it took (0: none, the plain rule takes them all).
u32 kernel_sums(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32 rows, u32 cols, u32 mask, i32 th, BlendSums& s) {
    const u32 end = cols & ~3u;
    const auto sums = kernels::g_blending_kernels.sums;
    if (end == 0 || sums == nullptr) return 0;
    sums(cam, rows, end, mask, th, s);
    BlendSums want;
    if (VYR3A_CHECK_KERNELS && (plain_sums(cam, rows, 0, end, mask, th, want),
                                want.r != s.r || want.g != s.g || want.b != s.b || want.n != s.n))
        platform::kernel_differs("AWB parent-block sums");
    return end;
}

// ---- plain rule ----
// Adds the taken parent blocks of rows y < rows and columns x0 <= x < x1 to s: light mode 0..7
// with its bit in `mask`, a count n other than 0, and g = 4 * G / n at least th.
void plain_sums(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32 rows, u32 x0, u32 x1, u32 mask, i32 th, BlendSums& s) {
    if (x0 >= x1) return;  // the kernel took every column
    for (u32 y = 0; y < rows; ++y) {
        for (u32 x = x0; x < x1; ++x) {
            const i32 mode = cam.i4ParentBlkLightMode[y][x];
            if (mode < 0 || mode > 7 || ((mask >> mode) & 1u) == 0) continue;
            const i32 n = cam.i4ParentBlkCount[y][x];
            if (n == 0) continue;
            const i32 g = ex::div(ex::mul(4, cam.i4ParentBlkG[y][x]), n);
            if (g < th) continue;
            const i32 r = ex::div(ex::mul(4, cam.i4ParentBlkR[y][x]), n);
            const i32 b = ex::div(ex::mul(4, cam.i4ParentBlkB[y][x]), n);
            s.r += ex::u32(r);
            s.g += ex::u32(g);
            s.b += ex::u32(b);
            s.n += 1;
        }
    }
}

u32 light_mode_mask(const SYNC_AWB_CAM_INFO_STRUCT& cam) {
    u32 mask = 0;
    for (u32 i = 0; i < 8; ++i) {
        if (cam.i4LightModeP0[i] > BlendingTh[0]) mask |= 1u << i;
    }
    return mask;
}

// Sums the taken parent blocks of camera c into gBlendInfo and turns the sums into averages
// with the first pre-gain divided out.
void accumulate(const SYNC_AWB_CAM_INFO_STRUCT& cam, int c) {
    const u32 mask = gBlendInfo.u4LightModeMask[c];
    const u32 rows = cam.u4ParentBlkNumY < kParentMax ? cam.u4ParentBlkNumY : kParentMax;
    const u32 cols = cam.u4ParentBlkNumX < kParentMax ? cam.u4ParentBlkNumX : kParentMax;
    BlendSums s;
    const u32 start = kernel_sums(cam, rows, cols, mask, BlendingTh[1], s);
    plain_sums(cam, rows, start, cols, mask, BlendingTh[1], s);
    gBlendInfo.u4R[c] += s.r;
    gBlendInfo.u4G[c] += s.g;
    gBlendInfo.u4B[c] += s.b;
    gBlendInfo.u4Count[c] += s.n;
    const AWB_GAIN_T& p1 = cam.rPregain1;
    gBlendInfo.u4R[c] = ex::u32(ex::div(ex::mul(ex::s32(gBlendInfo.u4R[c]), 512), p1.i4R));
    gBlendInfo.u4G[c] = ex::u32(ex::div(ex::mul(ex::s32(gBlendInfo.u4G[c]), 512), p1.i4G));
    gBlendInfo.u4B[c] = ex::u32(ex::div(ex::mul(ex::s32(gBlendInfo.u4B[c]), 512), p1.i4B));
    const i32 count = ex::s32(gBlendInfo.u4Count[c]);
    if (count != 0) {
        gBlendInfo.u4R[c] = ex::u32(ex::div(ex::s32(gBlendInfo.u4R[c]), count));
        gBlendInfo.u4G[c] = ex::u32(ex::div(ex::s32(gBlendInfo.u4G[c]), count));
        gBlendInfo.u4B[c] = ex::u32(ex::div(ex::s32(gBlendInfo.u4B[c]), count));
    }
    if (bDbgSyncAwb) {
        VYR_LOG(kTag, "[%d] LightMode  %08x  Count %3d  RGB %4d %4d %4d", c, gBlendInfo.u4LightModeMask[c],
                gBlendInfo.u4Count[c], gBlendInfo.u4R[c], gBlendInfo.u4G[c], gBlendInfo.u4B[c]);
    }
}

void free_run(const SYNC_AWB_CAM_INFO_STRUCT& main2, AWB_SYNC_RESULT& result) {
    result.rAwbGain = main2.rAwbGain;
    result.IsFreeRun = 1;
}

// Valid-block limit of one camera: its parent grid times BlendingTh[2] percent, unsigned.
u32 block_limit(const SYNC_AWB_CAM_INFO_STRUCT& cam) {
    return ex::udiv(ex::umul(ex::umul(cam.u4ParentBlkNumX, cam.u4ParentBlkNumY), ex::u32(BlendingTh[2])), 100u);
}

}  // namespace

void SyncAwbBlending(SYNC_AWB_INPUT_INFO_STRUCT* pInput, AWB_SYNC_RESULT& rResult) {
    const SYNC_AWB_CAM_INFO_STRUCT& main = pInput->rMainCam;
    const SYNC_AWB_CAM_INFO_STRUCT& main2 = pInput->rMain2Cam;

    std::memset(&gBlendInfo, 0, sizeof(gBlendInfo));
    if (bDbgSyncAwb) {
        VYR_LOG(kTag, "Main P0 %3d %3d %3d %3d %3d %3d %3d %3d", main.i4LightModeP0[0], main.i4LightModeP0[1],
                main.i4LightModeP0[2], main.i4LightModeP0[3], main.i4LightModeP0[4], main.i4LightModeP0[5],
                main.i4LightModeP0[6], main.i4LightModeP0[7]);
    }
    if (bDbgSyncAwb) {
        VYR_LOG(kTag, "Sub  P0 %3d %3d %3d %3d %3d %3d %3d %3d", main2.i4LightModeP0[0], main2.i4LightModeP0[1],
                main2.i4LightModeP0[2], main2.i4LightModeP0[3], main2.i4LightModeP0[4], main2.i4LightModeP0[5],
                main2.i4LightModeP0[6], main2.i4LightModeP0[7]);
    }
    gBlendInfo.u4LightModeMask[0] = light_mode_mask(main);
    gBlendInfo.u4LightModeMask[1] = light_mode_mask(main2);
    accumulate(main, 0);
    accumulate(main2, 1);

    if (gBlendInfo.u4R[1] == 0 || gBlendInfo.u4G[1] == 0 || gBlendInfo.u4B[1] == 0 || gBlendInfo.u4Count[0] == 0 ||
        gBlendInfo.u4Count[1] == 0) {
        free_run(main2, rResult);
    } else if (gBlendInfo.u4Count[0] <= block_limit(main) || gBlendInfo.u4Count[1] <= block_limit(main2)) {
        if (bDbgSyncAwb) VYR_LOG(kTag, "Valid Light source block not enough");
        rResult = gSyncResult[0];
    } else {
        i32 diff = ex::sub(ex::s32(gBlendInfo.u4Count[0]), ex::s32(gBlendInfo.u4Count[1]));
        if (diff < 0) diff = ex::neg(diff);
        if (diff > BlendingTh[3]) {
            if (bDbgSyncAwb)
                VYR_LOG(kTag, "Valid Light source block big difference Diff %d Th %d", diff, BlendingTh[3]);
            free_run(main2, rResult);
        } else {
            const AWB_GAIN_T& m = main.rAwbGain;
            const i32 r = ex::div(ex::mul(m.i4R, ex::s32(gBlendInfo.u4R[0])), ex::s32(gBlendInfo.u4R[1]));
            const i32 g = ex::div(ex::mul(m.i4G, ex::s32(gBlendInfo.u4G[0])), ex::s32(gBlendInfo.u4G[1]));
            const i32 b = ex::div(ex::mul(m.i4B, ex::s32(gBlendInfo.u4B[0])), ex::s32(gBlendInfo.u4B[1]));
            rResult.rAwbGain.i4R = ex::div(ex::mul(r, 512), g);
            rResult.rAwbGain.i4G = 512;
            rResult.rAwbGain.i4B = ex::div(ex::mul(b, 512), g);
            rResult.IsFreeRun = 0;
        }
    }
    VYR_LOG(kTag, "[Blending]: IsFreeRun %d  Gain %4d %4d %4d", rResult.IsFreeRun, rResult.rAwbGain.i4R,
            rResult.rAwbGain.i4G, rResult.rAwbGain.i4B);
}
