// Child-block statistics of the advanced AWB methods: per camera the average colour of the
// child blocks that are neither too dark nor clipped, with the first pre-gain divided out,
// and their count. The main camera is restricted to the window both cameras see.
#include "awb_core/child_stats.h"

#include <cstdint>
#include <cstring>

#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"

namespace {

constexpr const char kFn[] = "SyncAwbAdvancePP";

// A level on the 8-bit scale, times one pre-gain channel.
u32 scaled(uint16_t v, i32 pregain) { return ex::shr(ex::umul(ex::shr(ex::uadd(v, 8), 4), ex::u32(pregain)), 9); }

// Only green is held against the low threshold; all three against the high one.
bool valid(const uint16_t* blk, const AWB_GAIN_T& p2) {
    const u32 g = scaled(blk[1], p2.i4G);
    if (g < gPPTuningParam.u4YLowTh) return false;
    const u32 r = scaled(blk[0], p2.i4R);
    const u32 b = scaled(blk[2], p2.i4B);
    const u32 hi = gPPTuningParam.u4YHighTh;
    return !(g >= hi || r >= hi || b >= hi);
}

void accumulate(const uint16_t* blk, int cam) {
    gAdvPPInfo.u4R[cam] = ex::uadd(gAdvPPInfo.u4R[cam], ex::shr(blk[0], 2));
    gAdvPPInfo.u4G[cam] = ex::uadd(gAdvPPInfo.u4G[cam], ex::shr(blk[1], 2));
    gAdvPPInfo.u4B[cam] = ex::uadd(gAdvPPInfo.u4B[cam], ex::shr(blk[2], 2));
    gAdvPPInfo.u4Count[cam] = ex::uadd(gAdvPPInfo.u4Count[cam], 1);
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
        if (bDbgSyncAwb != 0)
            VYR_LOG(kAwbCoreTag, "[%s] Zoom ratio :%d not unit,needs crop main FOV", kFn, ratio);
    }
    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Child block: Main cam LU(%d,%d) RD(%d,%d)", kFn, pMap->rMainLU.i4X,
                pMap->rMainLU.i4Y, pMap->rMainRD.i4X, pMap->rMainRD.i4Y);

    const uint16_t* mainBuf = static_cast<const uint16_t*>(mainCam.pAaoBuf);
    for (u32 y = g_u4LU_y; y < g_u4RD_y; ++y) {
        for (u32 x = g_u4LU_x; x < g_u4RD_x; ++x) {
            const uint16_t* blk = mainBuf + static_cast<size_t>(ex::uadd(ex::umul(y, mainCols), x)) * 4;
            if (valid(blk, mainCam.rPregain2)) accumulate(blk, 0);
        }
    }
    divide_pregain1(mainCam.rPregain1, 0);

    const u32 subCols = ex::umul(5, subCam.u4ParentBlkNumX);
    const u32 subRows = ex::umul(5, subCam.u4ParentBlkNumY);
    const uint16_t* subBuf = static_cast<const uint16_t*>(subCam.pAaoBuf);
    for (u32 y = 0; y < subRows; ++y) {
        for (u32 x = 0; x < subCols; ++x) {
            const uint16_t* blk = subBuf + static_cast<size_t>(ex::uadd(ex::umul(y, subCols), x)) * 4;
            if (valid(blk, subCam.rPregain2)) accumulate(blk, 1);
        }
    }
    divide_pregain1(subCam.rPregain1, 1);

    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Main Cam (Rsum,Gsum,Bsum) = (%d,%d,%d), Sub Cam (Rsum,Gsum,Bsum) = (%d,%d,%d)",
                kFn, gAdvPPInfo.u4R[0], gAdvPPInfo.u4G[0], gAdvPPInfo.u4B[0], gAdvPPInfo.u4R[1], gAdvPPInfo.u4G[1],
                gAdvPPInfo.u4B[1]);

    average(0);
    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Main Cam (Ravg,Gavg,Bavg)=(%d,%d,%d),valid block count: %d", kFn,
                gAdvPPInfo.u4R[0], gAdvPPInfo.u4G[0], gAdvPPInfo.u4B[0], gAdvPPInfo.u4Count[0]);
    average(1);
    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Sub Cam (Ravg,Gavg,Bavg)=(%d,%d,%d),valid block count: %d", kFn,
                gAdvPPInfo.u4R[1], gAdvPPInfo.u4G[1], gAdvPPInfo.u4B[1], gAdvPPInfo.u4Count[1]);
}
