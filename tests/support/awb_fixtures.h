// Builders for AWB records used by the AWB core tests: an initialisation record with plain
// tuning, and a frame (input record, both cameras' child-block buffers, mapping record) with
// unit pre-gains, unit gains and identity matrices, so a test states only what it changes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "awb_core/state.h"
#include "vyr3a/awb_records.h"

namespace vyr3a_test {

inline std::unique_ptr<SYNC_AWB_INIT_INFO_STRUCT> MakeAwbInit() {
    auto p = std::make_unique<SYNC_AWB_INIT_INFO_STRUCT>();
    std::memset(p.get(), 0, sizeof(*p));
    p->rPPTuning.u4ConsiderCCM = 1;
    p->rPPTuning.u4YLowTh = 1;
    p->rPPTuning.u4YHighTh = 255;
    p->rPPTuning.u4ValidBlkNumRatio = 0;
    p->CamFovRatio = 32;
    return p;
}

inline CC_MATRIX_STRUCT Identity() { return CC_MATRIX_STRUCT{1, 0, 0, 0, 1, 0, 0, 0, 1}; }

inline CC_MATRIX_STRUCT Diag(float a, float b, float c) { return CC_MATRIX_STRUCT{a, 0, 0, 0, b, 0, 0, 0, c}; }

// One frame of both cameras. Child blocks are four u16 (R, G, B, extra), row by row.
class AwbFrame {
public:
    AwbFrame() : in_(new SYNC_AWB_INPUT_INFO_STRUCT) {
        std::memset(in_.get(), 0, sizeof(*in_));
        std::memset(&map, 0, sizeof(map));
        in_->rLocationTrans.CamFovRatio = 32;
        for (int c = 0; c < 2; ++c) {
            SYNC_AWB_CAM_INFO_STRUCT& k = cam(c);
            k.rPregain1 = {512, 512, 512};
            k.rPregain2 = {512, 512, 512};
            k.rAwbGain = {512, 512, 512};
            k.rCCM = Identity();
        }
        SetGrid(0, 4, 4);
        SetGrid(1, 4, 4);
    }

    SYNC_AWB_INPUT_INFO_STRUCT* in() { return in_.get(); }
    SYNC_AWB_CAM_INFO_STRUCT& cam(int c) { return c == 0 ? in_->rMainCam : in_->rMain2Cam; }

    // Resizes camera c's child grid to (5 nx) x (5 ny) blocks, all zero.
    void SetGrid(int c, uint32_t nx, uint32_t ny) {
        cam(c).u4ParentBlkNumX = nx;
        cam(c).u4ParentBlkNumY = ny;
        buf_[c].assign(static_cast<size_t>(25) * nx * ny * 4, 0);
        cam(c).pAaoBuf = buf_[c].data();
    }
    uint32_t Cols(int c) { return 5 * cam(c).u4ParentBlkNumX; }
    uint32_t Rows(int c) { return 5 * cam(c).u4ParentBlkNumY; }

    void SetBlock(int c, uint32_t x, uint32_t y, uint16_t r, uint16_t g, uint16_t b) {
        uint16_t* p = &buf_[c][(static_cast<size_t>(y) * Cols(c) + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 7;
    }
    // The first n blocks (row by row) get levels (r, g, b); the others stay zero.
    void FillFirst(int c, uint32_t n, uint16_t r, uint16_t g, uint16_t b) {
        for (uint32_t i = 0; i < n; ++i) SetBlock(c, i % Cols(c), i / Cols(c), r, g, b);
    }
    // Camera c ends up with averages (r, g, b) over 256 valid blocks: levels 4x the average
    // with a first pre-gain of 256 make the pass's sum / pre-gain / halving cancel exactly.
    void SetAverages(int c, uint16_t r, uint16_t g, uint16_t b) {
        SetGrid(c, 4, 4);
        cam(c).rPregain1 = {256, 256, 256};
        FillFirst(c, 256, static_cast<uint16_t>(4 * r), static_cast<uint16_t>(4 * g), static_cast<uint16_t>(4 * b));
    }
    // The pass reads the field-of-view ratio from the module copy of the input.
    void Publish() { std::memcpy(&gSyncAwbInputInfo, in_.get(), sizeof(gSyncAwbInputInfo)); }

    SYNC_AWB_AAO_MAPPING_INFO_STRUCT map;

private:
    std::unique_ptr<SYNC_AWB_INPUT_INFO_STRUCT> in_;
    std::vector<uint16_t> buf_[2];
};

}  // namespace vyr3a_test
