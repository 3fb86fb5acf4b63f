// Builders for the AWB boundary records and a reset of the AWB core state, shared by the tests
// of the AWB methods, the pass, the debug record and the AWB interface.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "awb_core/state.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"

namespace vyr3a_test {

// Zeroes the AWB core state the tests touch and restores BlendingTh's initial values.
inline void ResetAwbState() {
    bDbgSyncAwb = 0;
    gAWBSyncMethod = 0;
    std::memset(gSyncResult, 0, sizeof(gSyncResult));
    std::memset(&gBlendInfo, 0, sizeof(gBlendInfo));
    std::memset(&gAdvPPInfo, 0, sizeof(gAdvPPInfo));
    std::memset(&gWPTuningParam, 0, sizeof(gWPTuningParam));
    std::memset(&gSyncWBSmoothParam, 0, sizeof(gSyncWBSmoothParam));
    std::memset(&gSyncWBPreferParam, 0, sizeof(gSyncWBPreferParam));
    std::memset(&gSyncWBPreferParam_lv, 0, sizeof(gSyncWBPreferParam_lv));
    std::memset(&gSyncWB_prefer_baseLV, 0, sizeof(gSyncWB_prefer_baseLV));
    std::memset(g_rSyncWBSmoothBuf, 0, sizeof(g_rSyncWBSmoothBuf));
    const i32 blend[4] = {8, 10, 5, 100};
    std::memcpy(BlendingTh, blend, sizeof(BlendingTh));
    glv_th_low = glv_th_high = gmain_curr_lv = gprefer_lv_range = 0;
}

inline AWB_GAIN_T Gain(i32 r, i32 g, i32 b) { return AWB_GAIN_T{r, g, b}; }

inline void SetAllPrefer(SYNC_AWB_PREFER_TUNING_STRUCT& t, u32 v) {
    for (u32 k = 0; k < 21; ++k) SyncAwbPreferFlat(t, k) = v;
}

// A zeroed input record with child-block buffers owned by the builder. Both cameras start on a
// 4 x 4 parent grid, pre-gains 512 and their own gains 512.
class InputBuilder {
public:
    InputBuilder() : in_(new SYNC_AWB_INPUT_INFO_STRUCT) {
        std::memset(in_.get(), 0, sizeof(*in_));
        for (int c = 0; c < 2; ++c) {
            SYNC_AWB_CAM_INFO_STRUCT& k = cam(c);
            k.rPregain1 = k.rPregain2 = k.rAwbGain = Gain(512, 512, 512);
            grid(c, 4, 4);
        }
    }
    SYNC_AWB_INPUT_INFO_STRUCT* get() { return in_.get(); }
    SYNC_AWB_INPUT_INFO_STRUCT& operator*() { return *in_; }
    SYNC_AWB_CAM_INFO_STRUCT& cam(int c) { return c == 0 ? in_->rMainCam : in_->rMain2Cam; }

    // Sets the parent grid and gives the camera a zeroed child buffer of 5nx x 5ny blocks.
    InputBuilder& grid(int c, u32 nx, u32 ny) {
        cam(c).u4ParentBlkNumX = nx;
        cam(c).u4ParentBlkNumY = ny;
        child_[c].assign(static_cast<size_t>(25) * nx * ny * 4 + 4, 0);
        cam(c).pAaoBuf = child_[c].data();
        return *this;
    }
    // Child block (x, y) of camera c on its own grid.
    InputBuilder& child(int c, u32 x, u32 y, uint16_t r, uint16_t g, uint16_t b, uint16_t fourth = 0) {
        const size_t e = (static_cast<size_t>(y) * 5 * cam(c).u4ParentBlkNumX + x) * 4;
        child_[c][e] = r;
        child_[c][e + 1] = g;
        child_[c][e + 2] = b;
        child_[c][e + 3] = fourth;
        return *this;
    }
    // Parent block [y][x] of camera c.
    InputBuilder& parent(int c, u32 x, u32 y, i32 r, i32 g, i32 b, i32 count, i32 mode) {
        SYNC_AWB_CAM_INFO_STRUCT& k = cam(c);
        k.i4ParentBlkR[y][x] = r;
        k.i4ParentBlkG[y][x] = g;
        k.i4ParentBlkB[y][x] = b;
        k.i4ParentBlkCount[y][x] = count;
        k.i4ParentBlkLightMode[y][x] = mode;
        return *this;
    }
    // Every parent block of camera c's grid the same.
    InputBuilder& parents(int c, i32 r, i32 g, i32 b, i32 count, i32 mode) {
        for (u32 y = 0; y < cam(c).u4ParentBlkNumY && y < 25; ++y)
            for (u32 x = 0; x < cam(c).u4ParentBlkNumX && x < 25; ++x) parent(c, x, y, r, g, b, count, mode);
        return *this;
    }

private:
    std::unique_ptr<SYNC_AWB_INPUT_INFO_STRUCT> in_;
    std::vector<uint16_t> child_[2];
};

// A zeroed initialisation record with scenario 0.
inline std::unique_ptr<SYNC_AWB_INIT_INFO_STRUCT> MakeInit() {
    std::unique_ptr<SYNC_AWB_INIT_INFO_STRUCT> init(new SYNC_AWB_INIT_INFO_STRUCT);
    std::memset(init.get(), 0, sizeof(*init));
    return init;
}

inline SYNC_AWB_AAO_MAPPING_INFO_STRUCT Window(i32 mx0, i32 my0, i32 mx1, i32 my1, i32 sx0, i32 sy0, i32 sx1, i32 sy1) {
    SYNC_AWB_AAO_MAPPING_INFO_STRUCT m;
    std::memset(&m, 0, sizeof(m));
    m.rMainLU = {mx0, my0};
    m.rMainRD = {mx1, my1};
    m.rMain2LU = {sx0, sy0};
    m.rMain2RD = {sx1, sy1};
    return m;
}

}  // namespace vyr3a_test
