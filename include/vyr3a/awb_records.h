// Records that cross the boundary of the AWB half: the gain, matrix and method-result value
// types every AWB module shares, the initialisation record with its tuning blocks, and the
// per-frame input and output records. Layouts are a fixed contract with the framework.
#pragma once

#include <stddef.h>

#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/types.h"

#ifndef VYR3A_UNSUPPORTED_TARGET

// One white-balance gain triple, 512 = 1.0.
struct AWB_GAIN_T {
    // Multiplying two gains gives a value scaled by 512 twice, so the product must be divided by
    // 512 once: 768 (1.5) * 1024 (2.0) / 512 = 1536 (3.0). The int32_t product overflows once it
    // passes 2147483647, as with two gains of 46341.
    int32_t i4R;
    int32_t i4G;
    int32_t i4B;
};

// A 3 x 3 colour-correction matrix, row by row.
struct CC_MATRIX_STRUCT {
    // These are real numbers with 1.0 as unity, unlike the 512-based gains. The location transform
    // uses the same nine member names for int32_t values, so copying raw bytes between the two
    // would give meaningless numbers; convert member by member.
    float M11;
    float M12;
    float M13;
    float M21;
    float M22;
    float M23;
    float M31;
    float M32;
    float M33;
};

// What one synchronisation method proposes for main2.
struct AWB_SYNC_RESULT {
    AWB_GAIN_T rAwbGain;
    // The white-point method is declared as never writing this word, so in its result slot the
    // flag is no outcome of that method. Read it only from a method that sets it.
    int32_t IsFreeRun;
};

// Tuning of the advanced and gain-ratio methods.
struct SYNC_AWB_PP_TUNING_STRUCT {
    uint32_t u4ConsiderCCM;
    uint32_t u4YLowTh;
    uint32_t u4YHighTh;
    uint32_t u4ValidBlkNumRatio;
    // Two words that hold u4EnhanceChangeGain at 24; dropping them would shift it and every later
    // block of the initialisation record.
    uint32_t u4PPExtra[2];
    uint32_t u4EnhanceChangeGain;
};

// Tuning of the white-point method.
struct SYNC_AWB_WP_TUNING_STRUCT {
    // Each pair of words takes 8 bytes, so the four pairs end at 32, where the single-byte fields
    // begin.
    uint32_t GR_ratio_main[2];
    uint32_t GB_ratio_main[2];
    uint32_t GR_ratio_th_sub[2];
    uint32_t GB_ratio_th_sub[2];
    uint8_t WP_area_hit_ratio;
    // Percentages for calPpWpGainWeight, whose result rises from the low entry to the high one as
    // more of the nine areas count. A byte can hold up to 255, but the weight is meant to stay
    // within 0 to 100.
    uint8_t PP_ratio_table[2];
    // Spells out the byte the compiler would otherwise insert to align the next uint32_t: 32 + 1 +
    // 2 + 1 = 36.
    uint8_t reserved_at_35[1];
    uint32_t WP_Y_th[2];
};

// Temporal smoothing: enable word and weights for the frame before last, last and current.
struct SYNC_AWB_SMOOTH_TUNING_STRUCT {
    uint32_t bEnSyncWBSmooth;
    // Oldest first, the same order as g_rSyncWBSmoothBuf, so index 2 weights the current frame.
    // Reversing either one alone would give the newest weight to the oldest gain.
    uint32_t u4SyncAWBSmoothParam[3];
};

// Preference factors of one light source, 512 = 1.0.
struct SYNC_AWB_PREFER_GAIN_T {
    // The scale is that of AWB_GAIN_T but the type is unsigned. Multiplying an int32_t gain by one
    // of these makes the whole expression unsigned, so a negative gain would turn into a huge
    // positive number.
    uint32_t u4R;
    uint32_t u4G;
    uint32_t u4B;
};

// Preference factors per light source; flat entry 3*i + c is source i, channel c.
struct SYNC_AWB_PREFER_TUNING_STRUCT {
    // Member order is part of the meaning, because the light-level table is addressed by the same
    // flat index. Day_prefer is source 4, so its blue factor is entry 3 * 4 + 2 = 14, at byte 56.
    // Swapping two members would silently pair factors with the wrong light source.
    SYNC_AWB_PREFER_GAIN_T Tungsten_prefer;
    SYNC_AWB_PREFER_GAIN_T WarmFL_prefer;
    SYNC_AWB_PREFER_GAIN_T FL_prefer;
    SYNC_AWB_PREFER_GAIN_T CWF_prefer;
    SYNC_AWB_PREFER_GAIN_T Day_prefer;
    SYNC_AWB_PREFER_GAIN_T Shade_prefer;
    SYNC_AWB_PREFER_GAIN_T DayFL_prefer;
};

// Low-light and bright-light factor of one flat preference entry.
struct SYNC_AWB_LV_PREFER_PAIR_T {
    uint32_t u4LowLV;
    uint32_t u4HighLV;
};

// Light-level weighting of the preference factors.
struct SYNC_AWB_PREFER_LV_TUNING_STRUCT {
    // Signed like i4LV in the camera record, so a light level can be compared with the thresholds
    // without an unsigned conversion.
    int32_t LV_TH_LOW;
    int32_t LV_TH_HIGH;
    // Seven sources times three channels. Entry 14 belongs to the blue factor of Day_prefer and
    // lies at 8 + 14 * 8 = 120 within this block.
    SYNC_AWB_LV_PREFER_PAIR_T rLvPrefer[21];
};

// Initialisation record of the AWB half.
struct SYNC_AWB_INIT_INFO_STRUCT {
    uint32_t SyncScenario;
    // Holds the place of 18912 bytes that get no named field here, so that SyncMode falls at 4 +
    // 18912 = 18916. The named fields from there on take the remaining 376 bytes.
    uint8_t reserved_at_4[18912];
    uint32_t SyncMode;
    SYNC_AWB_PP_TUNING_STRUCT rPPTuning;
    // Same four-word shape as the global BlendingTh, which keeps its built-in values until the
    // first initialisation.
    int32_t BlendTh[4];
    SYNC_AWB_WP_TUNING_STRUCT rWPTuning;
    uint32_t isFixMapRatio;
    uint32_t CamFovRatio;
    SYNC_AWB_SMOOTH_TUNING_STRUCT rSmoothTuning;
    SYNC_AWB_PREFER_TUNING_STRUCT rPreferTuning;
    SYNC_AWB_PREFER_LV_TUNING_STRUCT rPreferLvTuning;
};

// One camera's AWB state and statistics. Parent-block arrays are [row][column], stride 25.
// pAaoBuf holds (5*NumX) x (5*NumY) child blocks of four u16 (R, G, B, a fourth value).
struct SYNC_AWB_CAM_INFO_STRUCT {
    uint8_t reserved_at_0[60];
    // The second pregain precedes the first in memory, 60 against 724. Child-block colour planes
    // are scaled with this one, so confusing the two changes the statistics and not just a label.
    AWB_GAIN_T rPregain2;
    uint8_t reserved_at_72[652];
    AWB_GAIN_T rPregain1;
    uint8_t reserved_at_736[56];
    AWB_GAIN_T rAwbGain;
    uint8_t reserved_at_804[12];
    int32_t i4CCT;
    int32_t i4AuxInfo;
    int32_t i4LV;
    int32_t i4LightModeP0[8];
    uint8_t reserved_at_860[68];
    uint32_t u4LightSourceProb[7];
    uint8_t reserved_at_956[12];
    // The stride stays 25 even when fewer columns are in use. With 24 columns, row 1 starts at
    // flat entry 25 and not 24, so a packed index of row * NumX + column would read the wrong
    // block. Each array takes 25 * 25 * 4 = 2500 bytes.
    int32_t i4ParentBlkR[25][25];
    int32_t i4ParentBlkG[25][25];
    int32_t i4ParentBlkB[25][25];
    int32_t i4ParentBlkCount[25][25];
    int32_t i4ParentBlkLightMode[25][25];
    uint8_t reserved_at_13468[5000];
    // Both counts must stay at or below 25 to index the parent arrays. The working planes for
    // child blocks set a tighter bound: 24 x 18 parents give 120 x 90 child blocks, which fills
    // them exactly, while 25 columns would need 125.
    uint32_t u4ParentBlkNumX;
    uint32_t u4ParentBlkNumY;
    // Brings the pointer to 18480, a multiple of 8, as a 64-bit target requires.
    uint8_t reserved_at_18476[4];
    // The record holds only the address, so copying it does not copy the statistics, and the
    // buffer must stay valid while a pass reads it. For 24 x 18 parents that is 120 * 90 blocks of
    // 8 bytes, 86400 in all. The offsets after it assume an 8-byte pointer.
    void* pAaoBuf;
    uint8_t reserved_at_18488[8];
    CC_MATRIX_STRUCT rCCM;
    // Rounds the size up to 18536, a multiple of 8, so that a second record placed directly behind
    // the first keeps its pointer aligned.
    uint8_t reserved_at_18532[4];
};

// Per-frame input record of the AWB half.
struct SYNC_AWB_INPUT_INFO_STRUCT {
    uint8_t reserved_at_0[4];
    int32_t i4DisplayCam;
    uint8_t reserved_at_8[4];
    // The 12 bytes before it and its own 108 put the main camera record at 120, which is already a
    // multiple of 8, so no hidden padding appears.
    SYNC_AWB_LOCATION_TRANS_STRUCT rLocationTrans;
    SYNC_AWB_CAM_INFO_STRUCT rMainCam;
    SYNC_AWB_CAM_INFO_STRUCT rMain2Cam;
};

// Per-frame output record of the AWB half.
struct SYNC_AWB_OUTPUT_INFO_STRUCT {
    // Each camera takes 16 bytes, a gain triple followed by its CCT, with main first. The pass
    // fills the whole record, so the caller need not preset it.
    AWB_GAIN_T rMainAwbGain;
    int32_t i4MainCCT;
    AWB_GAIN_T rSubAwbGain;
    int32_t i4SubCCT;
};

// The checks below tie each record to byte offsets shared with the framework; a failure here means
// the interface has changed, not that the number needs updating.
static_assert(sizeof(AWB_GAIN_T) == 12, "AWB_GAIN_T is 12 bytes");
static_assert(offsetof(AWB_GAIN_T, i4R) == 0, "layout");
static_assert(offsetof(AWB_GAIN_T, i4G) == 4, "layout");
static_assert(offsetof(AWB_GAIN_T, i4B) == 8, "layout");

static_assert(sizeof(CC_MATRIX_STRUCT) == 36, "CC_MATRIX_STRUCT is 36 bytes");
static_assert(offsetof(CC_MATRIX_STRUCT, M11) == 0, "layout");
static_assert(offsetof(CC_MATRIX_STRUCT, M12) == 4, "layout");
static_assert(offsetof(CC_MATRIX_STRUCT, M13) == 8, "layout");
static_assert(offsetof(CC_MATRIX_STRUCT, M21) == 12, "layout");
static_assert(offsetof(CC_MATRIX_STRUCT, M22) == 16, "layout");
static_assert(offsetof(CC_MATRIX_STRUCT, M23) == 20, "layout");
static_assert(offsetof(CC_MATRIX_STRUCT, M31) == 24, "layout");
static_assert(offsetof(CC_MATRIX_STRUCT, M32) == 28, "layout");
static_assert(offsetof(CC_MATRIX_STRUCT, M33) == 32, "layout");

static_assert(sizeof(AWB_SYNC_RESULT) == 16, "AWB_SYNC_RESULT is 16 bytes");
static_assert(offsetof(AWB_SYNC_RESULT, rAwbGain) == 0, "layout");
static_assert(offsetof(AWB_SYNC_RESULT, IsFreeRun) == 12, "layout");

static_assert(sizeof(SYNC_AWB_PP_TUNING_STRUCT) == 28, "SYNC_AWB_PP_TUNING_STRUCT is 28 bytes");
static_assert(offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4ConsiderCCM) == 0, "layout");
static_assert(offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4YLowTh) == 4, "layout");
static_assert(offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4YHighTh) == 8, "layout");
static_assert(offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4ValidBlkNumRatio) == 12, "layout");
static_assert(offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4PPExtra) == 16, "layout");
static_assert(offsetof(SYNC_AWB_PP_TUNING_STRUCT, u4EnhanceChangeGain) == 24, "layout");

static_assert(sizeof(SYNC_AWB_WP_TUNING_STRUCT) == 44, "SYNC_AWB_WP_TUNING_STRUCT is 44 bytes");
static_assert(offsetof(SYNC_AWB_WP_TUNING_STRUCT, GR_ratio_main) == 0, "layout");
static_assert(offsetof(SYNC_AWB_WP_TUNING_STRUCT, GB_ratio_main) == 8, "layout");
static_assert(offsetof(SYNC_AWB_WP_TUNING_STRUCT, GR_ratio_th_sub) == 16, "layout");
static_assert(offsetof(SYNC_AWB_WP_TUNING_STRUCT, GB_ratio_th_sub) == 24, "layout");
static_assert(offsetof(SYNC_AWB_WP_TUNING_STRUCT, WP_area_hit_ratio) == 32, "layout");
static_assert(offsetof(SYNC_AWB_WP_TUNING_STRUCT, PP_ratio_table) == 33, "layout");
static_assert(offsetof(SYNC_AWB_WP_TUNING_STRUCT, reserved_at_35) == 35, "layout");
static_assert(offsetof(SYNC_AWB_WP_TUNING_STRUCT, WP_Y_th) == 36, "layout");

static_assert(sizeof(SYNC_AWB_SMOOTH_TUNING_STRUCT) == 16, "SYNC_AWB_SMOOTH_TUNING_STRUCT is 16 bytes");
static_assert(offsetof(SYNC_AWB_SMOOTH_TUNING_STRUCT, bEnSyncWBSmooth) == 0, "layout");
static_assert(offsetof(SYNC_AWB_SMOOTH_TUNING_STRUCT, u4SyncAWBSmoothParam) == 4, "layout");

static_assert(sizeof(SYNC_AWB_PREFER_GAIN_T) == 12, "SYNC_AWB_PREFER_GAIN_T is 12 bytes");
static_assert(offsetof(SYNC_AWB_PREFER_GAIN_T, u4R) == 0, "layout");
static_assert(offsetof(SYNC_AWB_PREFER_GAIN_T, u4G) == 4, "layout");
static_assert(offsetof(SYNC_AWB_PREFER_GAIN_T, u4B) == 8, "layout");

static_assert(sizeof(SYNC_AWB_PREFER_TUNING_STRUCT) == 84, "SYNC_AWB_PREFER_TUNING_STRUCT is 84 bytes");
static_assert(offsetof(SYNC_AWB_PREFER_TUNING_STRUCT, Tungsten_prefer) == 0, "layout");
static_assert(offsetof(SYNC_AWB_PREFER_TUNING_STRUCT, WarmFL_prefer) == 12, "layout");
static_assert(offsetof(SYNC_AWB_PREFER_TUNING_STRUCT, FL_prefer) == 24, "layout");
static_assert(offsetof(SYNC_AWB_PREFER_TUNING_STRUCT, CWF_prefer) == 36, "layout");
static_assert(offsetof(SYNC_AWB_PREFER_TUNING_STRUCT, Day_prefer) == 48, "layout");
static_assert(offsetof(SYNC_AWB_PREFER_TUNING_STRUCT, Shade_prefer) == 60, "layout");
static_assert(offsetof(SYNC_AWB_PREFER_TUNING_STRUCT, DayFL_prefer) == 72, "layout");

static_assert(sizeof(SYNC_AWB_LV_PREFER_PAIR_T) == 8, "SYNC_AWB_LV_PREFER_PAIR_T is 8 bytes");
static_assert(offsetof(SYNC_AWB_LV_PREFER_PAIR_T, u4LowLV) == 0, "layout");
static_assert(offsetof(SYNC_AWB_LV_PREFER_PAIR_T, u4HighLV) == 4, "layout");

static_assert(sizeof(SYNC_AWB_PREFER_LV_TUNING_STRUCT) == 176, "SYNC_AWB_PREFER_LV_TUNING_STRUCT is 176 bytes");
static_assert(offsetof(SYNC_AWB_PREFER_LV_TUNING_STRUCT, LV_TH_LOW) == 0, "layout");
static_assert(offsetof(SYNC_AWB_PREFER_LV_TUNING_STRUCT, LV_TH_HIGH) == 4, "layout");
static_assert(offsetof(SYNC_AWB_PREFER_LV_TUNING_STRUCT, rLvPrefer) == 8, "layout");

// 18916 bytes up to SyncMode, then 4 + 28 + 16 + 44 + 4 + 4 + 16 + 84 + 176 = 376. Growing any
// tuning block moves all that follow it.
static_assert(sizeof(SYNC_AWB_INIT_INFO_STRUCT) == 19292, "SYNC_AWB_INIT_INFO_STRUCT is 19292 bytes");
static_assert(offsetof(SYNC_AWB_INIT_INFO_STRUCT, SyncScenario) == 0, "layout");
static_assert(offsetof(SYNC_AWB_INIT_INFO_STRUCT, reserved_at_4) == 4, "layout");
static_assert(offsetof(SYNC_AWB_INIT_INFO_STRUCT, SyncMode) == 18916, "layout");
static_assert(offsetof(SYNC_AWB_INIT_INFO_STRUCT, rPPTuning) == 18920, "layout");
static_assert(offsetof(SYNC_AWB_INIT_INFO_STRUCT, BlendTh) == 18948, "layout");
static_assert(offsetof(SYNC_AWB_INIT_INFO_STRUCT, rWPTuning) == 18964, "layout");
static_assert(offsetof(SYNC_AWB_INIT_INFO_STRUCT, isFixMapRatio) == 19008, "layout");
static_assert(offsetof(SYNC_AWB_INIT_INFO_STRUCT, CamFovRatio) == 19012, "layout");
static_assert(offsetof(SYNC_AWB_INIT_INFO_STRUCT, rSmoothTuning) == 19016, "layout");
static_assert(offsetof(SYNC_AWB_INIT_INFO_STRUCT, rPreferTuning) == 19032, "layout");
static_assert(offsetof(SYNC_AWB_INIT_INFO_STRUCT, rPreferLvTuning) == 19116, "layout");

// Depends on the pointer size: with 4-byte pointers the field after pAaoBuf would land at 18484
// and the build would stop.
static_assert(sizeof(SYNC_AWB_CAM_INFO_STRUCT) == 18536, "SYNC_AWB_CAM_INFO_STRUCT is 18536 bytes");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, reserved_at_0) == 0, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, rPregain2) == 60, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, reserved_at_72) == 72, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, rPregain1) == 724, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, reserved_at_736) == 736, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, rAwbGain) == 792, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, reserved_at_804) == 804, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, i4CCT) == 816, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, i4AuxInfo) == 820, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, i4LV) == 824, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, i4LightModeP0) == 828, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, reserved_at_860) == 860, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, u4LightSourceProb) == 928, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, reserved_at_956) == 956, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, i4ParentBlkR) == 968, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, i4ParentBlkG) == 3468, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, i4ParentBlkB) == 5968, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, i4ParentBlkCount) == 8468, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, i4ParentBlkLightMode) == 10968, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, reserved_at_13468) == 13468, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, u4ParentBlkNumX) == 18468, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, u4ParentBlkNumY) == 18472, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, reserved_at_18476) == 18476, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, pAaoBuf) == 18480, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, reserved_at_18488) == 18488, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, rCCM) == 18496, "layout");
static_assert(offsetof(SYNC_AWB_CAM_INFO_STRUCT, reserved_at_18532) == 18532, "layout");

// 120 + 2 * 18536 = 37192, so any change in the camera record counts twice here and also moves
// rMain2Cam.
static_assert(sizeof(SYNC_AWB_INPUT_INFO_STRUCT) == 37192, "SYNC_AWB_INPUT_INFO_STRUCT is 37192 bytes");
static_assert(offsetof(SYNC_AWB_INPUT_INFO_STRUCT, reserved_at_0) == 0, "layout");
static_assert(offsetof(SYNC_AWB_INPUT_INFO_STRUCT, i4DisplayCam) == 4, "layout");
static_assert(offsetof(SYNC_AWB_INPUT_INFO_STRUCT, reserved_at_8) == 8, "layout");
static_assert(offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rLocationTrans) == 12, "layout");
static_assert(offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rMainCam) == 120, "layout");
static_assert(offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rMain2Cam) == 18656, "layout");

static_assert(sizeof(SYNC_AWB_OUTPUT_INFO_STRUCT) == 32, "SYNC_AWB_OUTPUT_INFO_STRUCT is 32 bytes");
static_assert(offsetof(SYNC_AWB_OUTPUT_INFO_STRUCT, rMainAwbGain) == 0, "layout");
static_assert(offsetof(SYNC_AWB_OUTPUT_INFO_STRUCT, i4MainCCT) == 12, "layout");
static_assert(offsetof(SYNC_AWB_OUTPUT_INFO_STRUCT, rSubAwbGain) == 16, "layout");
static_assert(offsetof(SYNC_AWB_OUTPUT_INFO_STRUCT, i4SubCCT) == 28, "layout");

#endif  // VYR3A_UNSUPPORTED_TARGET
