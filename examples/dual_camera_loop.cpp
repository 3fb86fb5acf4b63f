// A minimal HAL-side frame loop over both halves of libvyr3a: the records a framework fills,
// built step by step for two Bayer cameras looking at the same scene, one initialisation per
// half, a per-frame call per half and the debug records at the end. Each frame prints what
// the second camera (main2) is to apply: its exposure time, sensor and ISP gains, the sync
// gain and its white-balance gains. See docs/integration.md for every field.
//
// Build against an installed libvyr3a, either way:
//   find_package(vyr3a 1 REQUIRED)  +  target_link_libraries(app PRIVATE vyr3a::vyr3a)
//   c++ -std=c++17 dual_camera_loop.cpp $(pkg-config --cflags --libs vyr3a)
// Built with -DVYR3A_EXAMPLE_RECORD and libvyr3a_record (pkg-config vyr3a_record), both halves
// go through the recorder: run with debug.sync2a.record=N (DEBUG_SYNC2A_RECORD=N on a
// workstation) and the run leaves a capture that vyr3a-replay plays back.
#include <vyr3a/vyr3a.h>
#ifdef VYR3A_EXAMPLE_RECORD
#include <vyr3a/record.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kCameras = 2;           // camera 0 is the main camera, camera 1 main2
constexpr uint32_t kAeBlocksX = 120;  // the AE statistics grid is always 120 x 90 blocks
constexpr uint32_t kAeBlocksY = 90;
constexpr uint32_t kAeLineSize = kAeBlocksX * 4;  // 4 bytes a block: R, G, B averages, one spare
constexpr uint32_t kParentX = 24;                 // AWB parent grid (at most 24 x 18)
constexpr uint32_t kParentY = 18;
constexpr uint32_t kChildX = 5 * kParentX;  // every parent block holds 5 x 5 child blocks
constexpr uint32_t kChildY = 5 * kParentY;

// What the framework's own per-camera AE owns: the NVRAM record (sensor limits, BV offset),
// the P-line table its AE steps through and the block statistics of the current frame. The
// library only reads these, and only during the call that is handed pointers to them.
struct AeCamera {
    SYNC_AE_NVRAM_STRUCT nvram;
    SYNC_AE_PLINE_INFO_STRUCT pline;
    std::vector<strEvSetting> table;
    std::vector<uint8_t> stats;
};

// A P-line table of `entries` settings, brightest first: entry i is one tenth of an EV more
// exposure than entry i - 1. Exposure time (microseconds here: the library only compares
// and scales it) rises to 1/30 s, then the sensor gain (1024 = 1.0x) up to its maximum, then
// the ISP gain. Index i covers BV maxBv - i (BV in tenths of an EV).
void build_pline(AeCamera& cam, uint32_t entries, int32_t maxBv, double firstExposureUs) {
    std::memset(&cam.pline, 0, sizeof cam.pline);
    cam.table.assign(entries, strEvSetting{});
    for (uint32_t i = 0; i < entries; ++i) {
        double total = firstExposureUs * std::pow(2.0, i / 10.0);  // exposure x gain
        double exposure = std::fmin(total, 33333.0);
        double afe = std::fmin(total / exposure, cam.nvram.u4MaxAfeGain / 1024.0);
        double isp = total / exposure / afe;
        cam.table[i].u4Eposuretime = static_cast<uint32_t>(std::lround(exposure));
        cam.table[i].u4AfeGain = static_cast<uint32_t>(std::lround(afe * 1024));
        cam.table[i].u4IspGain = static_cast<uint32_t>(std::lround(isp * 1024));
    }
    cam.pline.u4IndexNum = entries;  // 1 .. 200
    cam.pline.i4MaxBV = maxBv;
    cam.pline.i4MinBV = maxBv - static_cast<int32_t>(entries) + 1;
    cam.pline.pEvSetting = cam.table.data();
}

// This frame's block statistics: a flat grey field at `level` (0 .. 255).
void fill_ae_stats(AeCamera& cam, uint8_t level) {
    cam.stats.assign(kAeLineSize * kAeBlocksY, 0);
    for (uint32_t y = 0; y < kAeBlocksY; ++y)
        for (uint32_t x = 0; x < kAeBlocksX; ++x)
            for (uint32_t c = 0; c < 3; ++c) cam.stats[y * kAeLineSize + 4 * x + c] = level;
}

// The statistics layout both halves describe: a 1920 x 1440 frame cut into the grid.
template <typename Config>
void describe_grid(Config& cfg, uint32_t blocksX, uint32_t blocksY) {
    cfg.u4Width = 1920;
    cfg.u4Height = 1440;
    cfg.u4OffsetX = 0;
    cfg.u4OffsetY = 0;
    cfg.u4BlockWidth = 1920 / blocksX;
    cfg.u4BlockHeight = 1440 / blocksY;
    cfg.u4BlockNumX = blocksX;
    cfg.u4BlockNumY = blocksY;
}

}  // namespace

int main() {
    // ---- 1. the framework's per-camera AE data ----
    AeCamera cam[kCameras];
    for (int d = 0; d < kCameras; ++d) {
        std::memset(&cam[d].nvram, 0, sizeof cam[d].nvram);
        cam[d].nvram.u4MinAfeGain = 1024;                  // 1.0x
        cam[d].nvram.u4MaxAfeGain = d == 0 ? 8192 : 6144;  // 8x on main, 6x on main2
        cam[d].nvram.u4IsoAt1x = d == 0 ? 100 : 120;       // ISO at a total gain of 1.0x
        cam[d].nvram.i4BVOffset = d == 0 ? 0 : 2;          // tenths of an EV
    }
    // With the sync policy on, the camera with the shorter table is master: main here.
    build_pline(cam[0], 130, 100, 30.0);
    build_pline(cam[1], 140, 104, 25.0);

    // ---- 2. AE initialisation record (copied by SyncAeInit; may go once it returns) ----
    static SYNC_AE_INIT_INFO_STRUCT aeInit;  // static: large records stay off the stack
    std::memset(&aeInit, 0, sizeof aeInit);
    aeInit.u4CamNum = 2;
    SYNC_AE_CAM_INIT_STRUCT* aeCams[kCameras] = {&aeInit.rMainCam, &aeInit.rSubCam};
    for (int d = 0; d < kCameras; ++d) {
        SYNC_AE_CAM_INIT_STRUCT& c = *aeCams[d];
        c.pAeNvram = &cam[d].nvram;
        c.u4RGB2YCoef[0] = 299;  // luminance weights of R, G, B (only main's are used)
        c.u4RGB2YCoef[1] = 587;
        c.u4RGB2YCoef[2] = 114;
        for (int k = 0; k < 3; ++k) {
            c.u4CalMeasured[k] = d == 0 ? 200 : 210;  // this camera's colour calibration
            c.u4CalReference[k] = 200;                // the reference's
        }
        c.u4CamType = 0;  // 0 Bayer, 1 mono
    }
    aeInit.bEnRegression = 1;    // correct main2's brightness by the measured luminance ratio
    aeInit.u4FixedSyncGain = 0;  // 0: measure the sync gain rather than fix it
    aeInit.u4SyncPolicy = 1;     // 1: choose the master each frame
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 30; ++k) aeInit.i4NoiseRatio[t][k] = 100 + 10 * k;  // by delta BV

    // ---- 3. AWB initialisation record: method and tuning (also copied) ----
    static SYNC_AWB_INIT_INFO_STRUCT awbInit;
    std::memset(&awbInit, 0, sizeof awbInit);
    awbInit.SyncScenario = 0;  // 0 or 1; 2 and above are refused
    awbInit.SyncMode = 2;      // 2: advanced method, then blending, then white point
    awbInit.rPPTuning.u4ConsiderCCM = 1;
    awbInit.rPPTuning.u4YLowTh = 12;              // child blocks darker than this (8-bit green) are skipped
    awbInit.rPPTuning.u4YHighTh = 235;            // ... and brighter than this
    awbInit.rPPTuning.u4ValidBlkNumRatio = 30;    // percent
    awbInit.rPPTuning.u4EnhanceChangeGain = 512;  // 1.0
    const int32_t blendTh[4] = {8, 10, 5, 100};
    std::memcpy(awbInit.BlendTh, blendTh, sizeof blendTh);
    awbInit.rWPTuning.GR_ratio_main[0] = 60;
    awbInit.rWPTuning.GR_ratio_main[1] = 160;
    awbInit.rWPTuning.GB_ratio_main[0] = 60;
    awbInit.rWPTuning.GB_ratio_main[1] = 160;
    awbInit.rWPTuning.GR_ratio_th_sub[0] = 300;
    awbInit.rWPTuning.GR_ratio_th_sub[1] = 900;
    awbInit.rWPTuning.GB_ratio_th_sub[0] = 300;
    awbInit.rWPTuning.GB_ratio_th_sub[1] = 900;
    awbInit.rWPTuning.WP_area_hit_ratio = 20;
    awbInit.rWPTuning.PP_ratio_table[0] = 2;
    awbInit.rWPTuning.PP_ratio_table[1] = 6;
    awbInit.rWPTuning.WP_Y_th[0] = 100;
    awbInit.rWPTuning.WP_Y_th[1] = 3900;
    awbInit.isFixMapRatio = 1;  // map the fields of view by a fixed ratio ...
    awbInit.CamFovRatio = 40;   // ... of 40/32 = 1.25
    awbInit.rSmoothTuning.bEnSyncWBSmooth = 1;
    awbInit.rSmoothTuning.u4SyncAWBSmoothParam[0] = 1;  // weights: frame before last, last,
    awbInit.rSmoothTuning.u4SyncAWBSmoothParam[1] = 2;  // current
    awbInit.rSmoothTuning.u4SyncAWBSmoothParam[2] = 5;
    SYNC_AWB_PREFER_GAIN_T* prefer = &awbInit.rPreferTuning.Tungsten_prefer;
    for (int s = 0; s < 7; ++s) prefer[s] = SYNC_AWB_PREFER_GAIN_T{512, 512, 512};  // neutral
    awbInit.rPreferLvTuning.LV_TH_LOW = 40;
    awbInit.rPreferLvTuning.LV_TH_HIGH = 120;
    for (int k = 0; k < 21; ++k) awbInit.rPreferLvTuning.rLvPrefer[k] = SYNC_AWB_LV_PREFER_PAIR_T{512, 512};

        // ---- 4. create and initialise both halves ----
#ifdef VYR3A_EXAMPLE_RECORD
    // The recorder's instances are used exactly as the library's own.
    XelSyncAe* ae = vyr3a::record::wrap(XelSyncAe::createInstance());
    XelSyncAwb* awb = vyr3a::record::wrap(XelSyncAwb::createInstance());
#else
    XelSyncAe* ae = XelSyncAe::createInstance();
    XelSyncAwb* awb = XelSyncAwb::createInstance();
#endif
    if (ae->SyncAeInit(&aeInit) != S_SYNC_OK || awb->SyncAwbInit(&awbInit) != S_SYNC_OK) {
        std::fprintf(stderr, "initialisation refused\n");
        return 1;
    }

    // Per-frame records and the AWB child-block statistics (owned by the caller).
    static SYNC_AE_INPUT_STRUCT aeIn;
    static SYNC_AE_OUTPUT_STRUCT aeOut;
    static SYNC_AWB_INPUT_INFO_STRUCT awbIn;
    static SYNC_AWB_OUTPUT_INFO_STRUCT awbOut;
    std::vector<uint16_t> child[kCameras];
    uint32_t syncGain[kCameras] = {1024, 1024};  // what the framework applies; fed back each frame

    for (uint32_t frame = 0; frame < 6; ++frame) {
        // ---- 5. AE input: each camera's own AE result of this frame ----
        std::memset(&aeIn, 0, sizeof aeIn);
        aeIn.SyncAEMode = SYNC_AE_MODE_INDEX;  // main2 at main's index plus the EV difference
        aeIn.Scenario = SYNC_AE_CAM_SCENARIO_DEFAULT;
        describe_grid(aeIn.rLocationTrans.rMainAaoCfg, kAeBlocksX, kAeBlocksY);
        describe_grid(aeIn.rLocationTrans.rMain2AaoCfg, kAeBlocksX, kAeBlocksY);
        aeIn.rLocationTrans.M11 = 1;  // main-to-main2 pixel mapping: identity
        aeIn.rLocationTrans.M22 = 1;
        aeIn.rLocationTrans.M33 = 1;
        SYNC_AE_INPUT_INFO_STRUCT* ch[kCameras] = {&aeIn.main_ch, &aeIn.sub_ch};
        for (int d = 0; d < kCameras; ++d) {
            // The scene darkens by a third of an EV a frame; main2's own AE lags a little.
            int32_t index = 40 + 3 * static_cast<int32_t>(frame) + (d == 0 ? 0 : -2);
            SYNC_AE_CAM_RESULT_STRUCT& r = ch[d]->Input;
            r.rEvSetting = cam[d].table[static_cast<size_t>(index)];
            r.i4PlineIdx = index;
            r.i4Bv = cam[d].pline.i4MaxBV - index;
            r.i4DeltaBV = 0;  // at target
            // main2 sees the scene 7 % darker than main; its statistics and weighted
            // luminance (CW value) were taken with last frame's sync gain applied.
            const double seen = (d == 0 ? 120.0 : 112.0) * syncGain[d] / 1024.0;
            r.u4CWValue = static_cast<uint32_t>(std::lround(std::fmin(seen, 255.0)));
            r.u4ISO = cam[d].nvram.u4IsoAt1x;
            r.i2FlareOffset = 3;
            r.i2FlareGain = 512;
            fill_ae_stats(cam[d], static_cast<uint8_t>(r.u4CWValue));
            ch[d]->u4SyncGain = syncGain[d];
            ch[d]->pPlineInfo = &cam[d].pline;
            ch[d]->rAaoBuf.pAaoBuf = cam[d].stats.data();
            ch[d]->rAaoBuf.u4LineSize = kAeLineSize;
            ch[d]->pAeNvram = &cam[d].nvram;
        }
        ae->SyncAeMain(&aeIn, &aeOut);
        syncGain[0] = aeOut.main_ch.u4SyncGain;
        syncGain[1] = aeOut.sub_ch.u4SyncGain;

        // ---- 6. AWB input: each camera's own AWB result and its statistics ----
        std::memset(&awbIn, 0, sizeof awbIn);
        awbIn.i4DisplayCam = 0;
        describe_grid(awbIn.rLocationTrans.rMainAaoCfg, kChildX, kChildY);
        describe_grid(awbIn.rLocationTrans.rMain2AaoCfg, kChildX, kChildY);
        awbIn.rLocationTrans.M11 = 1;
        awbIn.rLocationTrans.M22 = 1;
        awbIn.rLocationTrans.M33 = 1;
        SYNC_AWB_CAM_INFO_STRUCT* wb[kCameras] = {&awbIn.rMainCam, &awbIn.rMain2Cam};
        for (int d = 0; d < kCameras; ++d) {
            SYNC_AWB_CAM_INFO_STRUCT& c = *wb[d];
            c.rPregain1 = AWB_GAIN_T{512, 512, 512};  // 512 = 1.0
            c.rPregain2 = AWB_GAIN_T{512, 512, 512};
            c.rAwbGain = d == 0 ? AWB_GAIN_T{980, 512, 760} : AWB_GAIN_T{1010, 512, 700};
            c.i4CCT = 5000;
            c.i4LV = 90 - static_cast<int32_t>(frame) * 3;
            for (int m = 0; m < 8; ++m) c.i4LightModeP0[m] = m == 4 ? 60 : 0;  // daylight
            c.u4LightSourceProb[4] = 100;                                      // Day: 100 %
            c.u4ParentBlkNumX = kParentX;
            c.u4ParentBlkNumY = kParentY;
            // Each colour level of the scene as the camera sees it (main2 slightly warmer).
            const int32_t level[3] = {d == 0 ? 300 : 320, 600, d == 0 ? 380 : 360};
            for (uint32_t y = 0; y < kParentY; ++y) {
                for (uint32_t x = 0; x < kParentX; ++x) {
                    c.i4ParentBlkCount[y][x] = 100;  // the sums below are over 100 pixels
                    c.i4ParentBlkR[y][x] = 100 * level[0] / 16;
                    c.i4ParentBlkG[y][x] = 100 * level[1] / 16;
                    c.i4ParentBlkB[y][x] = 100 * level[2] / 16;
                    c.i4ParentBlkLightMode[y][x] = 4;
                }
            }
            child[d].assign(kChildX * kChildY * 4, 0);
            for (uint32_t k = 0; k < kChildX * kChildY; ++k) {
                child[d][4 * k + 0] = static_cast<uint16_t>(level[0] * 4);  // 12-bit levels
                child[d][4 * k + 1] = static_cast<uint16_t>(level[1] * 4);
                child[d][4 * k + 2] = static_cast<uint16_t>(level[2] * 4);
            }
            c.pAaoBuf = child[d].data();
            c.rCCM = CC_MATRIX_STRUCT{1.5f, -0.3f, -0.2f, -0.25f, 1.45f, -0.2f, -0.1f, -0.45f, 1.55f};
        }
        awb->SyncAwbMain(&awbIn, &awbOut);

        // ---- 7. what main2 is to apply this frame ----
        const SYNC_AE_CAM_RESULT_STRUCT& s = aeOut.sub_ch.rResult;
        std::printf(
            "frame %u: main2 exposure %u us, AFE gain %u, ISP gain %u, sync gain %u (1024 = 1x); "
            "AWB gain R %d G %d B %d (512 = 1x)\n",
            frame, s.rEvSetting.u4Eposuretime, s.rEvSetting.u4AfeGain, s.rEvSetting.u4IspGain, aeOut.sub_ch.u4SyncGain,
            awbOut.rSubAwbGain.i4R, awbOut.rSubAwbGain.i4G, awbOut.rSubAwbGain.i4B);
    }

    // ---- 8. the debug records a framework stores in the image's EXIF debug area ----
    static dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T aeDebug;
    static dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T awbDebug;
    ae->SyncAeFeatureCtrl(SYNC_AE_FEATURE_GET_DEBUG_INFO, &aeDebug, nullptr);
    awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, &awbDebug, nullptr);
    std::printf("debug records: AE entry 0 tag 0x%08x, AWB entry 25 tag 0x%08x; libvyr3a %s\n",
                aeDebug.Tag[0].u4FieldID, awbDebug.Tag[25].u4FieldID, VYR3A_VERSION_STRING);

    // ---- 9. release both halves (core state stays until the next initialisation) ----
    ae->destroyInstance();
    awb->destroyInstance();
    return 0;
}
