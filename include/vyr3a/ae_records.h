// Records of the AE half that cross the library boundary: one P-line entry, the read-only
// views of the framework's P-line, NVRAM and statistics records, the per-camera input
// channel and output, the per-frame input and output, the initialisation record in the
// caller's and in the core's order, and the two records of the mapping-index lookup.
#pragma once

#include <stddef.h>

#include "vyr3a/ae_mapping_records.h"
#include "vyr3a/types.h"

#ifndef VYR3A_UNSUPPORTED_TARGET

// One exposure setting, the entry type of every P-line table. The last 4 bytes are the
// caller's and travel with the entry whenever it is copied.
struct strEvSetting {
    uint32_t u4Eposuretime;
    uint32_t u4AfeGain;
    uint32_t u4IspGain;
    uint8_t reserved_at_12[4];
};
static_assert(sizeof(strEvSetting) == 16, "strEvSetting size");
static_assert(offsetof(strEvSetting, u4Eposuretime) == 0, "u4Eposuretime");
static_assert(offsetof(strEvSetting, u4AfeGain) == 4, "u4AfeGain");
static_assert(offsetof(strEvSetting, u4IspGain) == 8, "u4IspGain");
static_assert(offsetof(strEvSetting, reserved_at_12) == 12, "reserved_at_12");

// View of the framework's P-line record of one camera; only the named fields are read.
struct SYNC_AE_PLINE_INFO_STRUCT {
    uint8_t reserved_at_0[4];
    uint32_t u4IndexNum;
    uint8_t reserved_at_8[4];
    int32_t i4MaxBV;
    int32_t i4MinBV;
    uint8_t reserved_at_20[6412];
    strEvSetting* pEvSetting;
};
static_assert(sizeof(SYNC_AE_PLINE_INFO_STRUCT) == 6440, "SYNC_AE_PLINE_INFO_STRUCT size");
static_assert(offsetof(SYNC_AE_PLINE_INFO_STRUCT, u4IndexNum) == 4, "u4IndexNum");
static_assert(offsetof(SYNC_AE_PLINE_INFO_STRUCT, i4MaxBV) == 12, "i4MaxBV");
static_assert(offsetof(SYNC_AE_PLINE_INFO_STRUCT, i4MinBV) == 16, "i4MinBV");
static_assert(offsetof(SYNC_AE_PLINE_INFO_STRUCT, reserved_at_20) == 20, "reserved_at_20");
static_assert(offsetof(SYNC_AE_PLINE_INFO_STRUCT, pEvSetting) == 6432, "pEvSetting");

// View of the framework's AE NVRAM record of one camera; only the named fields are read.
struct SYNC_AE_NVRAM_STRUCT {
    uint32_t u4MinAfeGain;
    uint32_t u4MaxAfeGain;
    uint32_t u4IsoAt1x;
    uint8_t reserved_at_12[332];
    int32_t i4BVOffset;
};
static_assert(sizeof(SYNC_AE_NVRAM_STRUCT) == 348, "SYNC_AE_NVRAM_STRUCT size");
static_assert(offsetof(SYNC_AE_NVRAM_STRUCT, u4MinAfeGain) == 0, "u4MinAfeGain");
static_assert(offsetof(SYNC_AE_NVRAM_STRUCT, u4MaxAfeGain) == 4, "u4MaxAfeGain");
static_assert(offsetof(SYNC_AE_NVRAM_STRUCT, u4IsoAt1x) == 8, "u4IsoAt1x");
static_assert(offsetof(SYNC_AE_NVRAM_STRUCT, reserved_at_12) == 12, "reserved_at_12");
static_assert(offsetof(SYNC_AE_NVRAM_STRUCT, i4BVOffset) == 344, "i4BVOffset");

// Where one camera's 120 x 90 block statistics are: block (x, y) starts at byte
// y * u4LineSize + 4 * x of pAaoBuf, its bytes 0..2 being 8-bit averages.
struct SYNC_AE_AAO_BUFFER_INTO_STRUCT {
    void* pAaoBuf;
    uint32_t u4LineSize;
    uint8_t reserved_at_12[4];
};
static_assert(sizeof(SYNC_AE_AAO_BUFFER_INTO_STRUCT) == 16, "SYNC_AE_AAO_BUFFER_INTO_STRUCT size");
static_assert(offsetof(SYNC_AE_AAO_BUFFER_INTO_STRUCT, pAaoBuf) == 0, "pAaoBuf");
static_assert(offsetof(SYNC_AE_AAO_BUFFER_INTO_STRUCT, u4LineSize) == 8, "u4LineSize");
static_assert(offsetof(SYNC_AE_AAO_BUFFER_INTO_STRUCT, reserved_at_12) == 12, "reserved_at_12");

// One camera's AE result as its own AE produced it; heads both the input channel and the
// output record.
struct SYNC_AE_CAM_RESULT_STRUCT {
    uint8_t reserved_at_0[8];
    strEvSetting rEvSetting;
    uint8_t reserved_at_24[68];
    uint32_t u4CWValue;
    uint8_t reserved_at_96[4];
    int32_t i4Bv;
    uint8_t reserved_at_104[12];
    int32_t i4DeltaBV;
    uint8_t reserved_at_120[4];
    int32_t i4CurNoiseRatio[2];
    uint32_t u4ISO;
    uint8_t reserved_at_136[2];
    int16_t i2FlareOffset;
    int16_t i2FlareGain;
    uint8_t reserved_at_142[10];
    int32_t i4PlineIdx;
    uint8_t reserved_at_156[16];
};
static_assert(sizeof(SYNC_AE_CAM_RESULT_STRUCT) == 172, "SYNC_AE_CAM_RESULT_STRUCT size");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, reserved_at_0) == 0, "reserved_at_0");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, rEvSetting) == 8, "rEvSetting");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, reserved_at_24) == 24, "reserved_at_24");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, u4CWValue) == 92, "u4CWValue");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, reserved_at_96) == 96, "reserved_at_96");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, i4Bv) == 100, "i4Bv");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, reserved_at_104) == 104, "reserved_at_104");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, i4DeltaBV) == 116, "i4DeltaBV");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, reserved_at_120) == 120, "reserved_at_120");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, i4CurNoiseRatio) == 124, "i4CurNoiseRatio");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, u4ISO) == 132, "u4ISO");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, reserved_at_136) == 136, "reserved_at_136");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, i2FlareOffset) == 138, "i2FlareOffset");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, i2FlareGain) == 140, "i2FlareGain");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, reserved_at_142) == 142, "reserved_at_142");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, i4PlineIdx) == 152, "i4PlineIdx");
static_assert(offsetof(SYNC_AE_CAM_RESULT_STRUCT, reserved_at_156) == 156, "reserved_at_156");

// One camera's input channel.
struct SYNC_AE_INPUT_INFO_STRUCT {
    SYNC_AE_CAM_RESULT_STRUCT Input;
    uint32_t u4SyncGain;
    uint8_t reserved_at_176[176];
    SYNC_AE_PLINE_INFO_STRUCT* pPlineInfo;
    uint8_t reserved_at_360[16];
    SYNC_AE_AAO_BUFFER_INTO_STRUCT rAaoBuf;
    SYNC_AE_NVRAM_STRUCT* pAeNvram;
};
static_assert(sizeof(SYNC_AE_INPUT_INFO_STRUCT) == 400, "SYNC_AE_INPUT_INFO_STRUCT size");
static_assert(offsetof(SYNC_AE_INPUT_INFO_STRUCT, Input) == 0, "Input");
static_assert(offsetof(SYNC_AE_INPUT_INFO_STRUCT, u4SyncGain) == 172, "u4SyncGain");
static_assert(offsetof(SYNC_AE_INPUT_INFO_STRUCT, reserved_at_176) == 176, "reserved_at_176");
static_assert(offsetof(SYNC_AE_INPUT_INFO_STRUCT, pPlineInfo) == 352, "pPlineInfo");
static_assert(offsetof(SYNC_AE_INPUT_INFO_STRUCT, reserved_at_360) == 360, "reserved_at_360");
static_assert(offsetof(SYNC_AE_INPUT_INFO_STRUCT, rAaoBuf) == 376, "rAaoBuf");
static_assert(offsetof(SYNC_AE_INPUT_INFO_STRUCT, pAeNvram) == 392, "pAeNvram");

// One camera's output.
struct SYNC_AE_OUTPUT_INFO_STRUCT {
    SYNC_AE_CAM_RESULT_STRUCT rResult;
    uint32_t u4SyncGain;
};
static_assert(sizeof(SYNC_AE_OUTPUT_INFO_STRUCT) == 176, "SYNC_AE_OUTPUT_INFO_STRUCT size");
static_assert(offsetof(SYNC_AE_OUTPUT_INFO_STRUCT, rResult) == 0, "rResult");
static_assert(offsetof(SYNC_AE_OUTPUT_INFO_STRUCT, u4SyncGain) == 172, "u4SyncGain");

// The per-frame input.
struct SYNC_AE_INPUT_STRUCT {
    SYNC_AE_MODE_SELECTION SyncAEMode;
    SYNC_AE_LOCATION_TRANS_STRUCT rLocationTrans;
    SYNC_AE_CAM_SCENARIO_ENUM Scenario;
    uint8_t reserved_at_108[4];
    SYNC_AE_INPUT_INFO_STRUCT main_ch;
    SYNC_AE_INPUT_INFO_STRUCT sub_ch;
};
static_assert(sizeof(SYNC_AE_INPUT_STRUCT) == 912, "SYNC_AE_INPUT_STRUCT size");
static_assert(offsetof(SYNC_AE_INPUT_STRUCT, SyncAEMode) == 0, "SyncAEMode");
static_assert(offsetof(SYNC_AE_INPUT_STRUCT, rLocationTrans) == 4, "rLocationTrans");
static_assert(offsetof(SYNC_AE_INPUT_STRUCT, Scenario) == 104, "Scenario");
static_assert(offsetof(SYNC_AE_INPUT_STRUCT, reserved_at_108) == 108, "reserved_at_108");
static_assert(offsetof(SYNC_AE_INPUT_STRUCT, main_ch) == 112, "main_ch");
static_assert(offsetof(SYNC_AE_INPUT_STRUCT, sub_ch) == 512, "sub_ch");

// The per-frame output.
struct SYNC_AE_OUTPUT_STRUCT {
    SYNC_AE_OUTPUT_INFO_STRUCT main_ch;
    SYNC_AE_OUTPUT_INFO_STRUCT sub_ch;
};
static_assert(sizeof(SYNC_AE_OUTPUT_STRUCT) == 352, "SYNC_AE_OUTPUT_STRUCT size");
static_assert(offsetof(SYNC_AE_OUTPUT_STRUCT, main_ch) == 0, "main_ch");
static_assert(offsetof(SYNC_AE_OUTPUT_STRUCT, sub_ch) == 176, "sub_ch");

// One camera's calibration. u4CamType: 0 Bayer (colour), 1 mono.
struct SYNC_AE_CAM_INIT_STRUCT {
    SYNC_AE_NVRAM_STRUCT* pAeNvram;
    int32_t i4BVOffset[2];
    uint32_t u4RGB2YCoef[3];
    uint32_t u4CalMeasured[3];
    uint32_t u4CalReference[3];
    uint32_t u4CamType;
};
static_assert(sizeof(SYNC_AE_CAM_INIT_STRUCT) == 56, "SYNC_AE_CAM_INIT_STRUCT size");
static_assert(offsetof(SYNC_AE_CAM_INIT_STRUCT, pAeNvram) == 0, "pAeNvram");
static_assert(offsetof(SYNC_AE_CAM_INIT_STRUCT, i4BVOffset) == 8, "i4BVOffset");
static_assert(offsetof(SYNC_AE_CAM_INIT_STRUCT, u4RGB2YCoef) == 16, "u4RGB2YCoef");
static_assert(offsetof(SYNC_AE_CAM_INIT_STRUCT, u4CalMeasured) == 28, "u4CalMeasured");
static_assert(offsetof(SYNC_AE_CAM_INIT_STRUCT, u4CalReference) == 40, "u4CalReference");
static_assert(offsetof(SYNC_AE_CAM_INIT_STRUCT, u4CamType) == 52, "u4CamType");

// The initialisation record as the framework lays it out.
struct SYNC_AE_INIT_INFO_STRUCT {
    uint32_t u4Reserved;
    uint32_t u4CamNum;
    SYNC_AE_CAM_INIT_STRUCT rMainCam;
    SYNC_AE_CAM_INIT_STRUCT rSubCam;
    uint8_t bEnRegression;
    uint8_t reserved_at_121[3];
    uint32_t u4FixedSyncGain;
    uint32_t u4SyncPolicy;
    int32_t i4NoiseRatio[2][30];
    uint8_t reserved_at_372[4];
};
static_assert(sizeof(SYNC_AE_INIT_INFO_STRUCT) == 376, "SYNC_AE_INIT_INFO_STRUCT size");
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, u4Reserved) == 0, "u4Reserved");
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, u4CamNum) == 4, "u4CamNum");
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, rMainCam) == 8, "rMainCam");
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, rSubCam) == 64, "rSubCam");
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, bEnRegression) == 120, "bEnRegression");
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, reserved_at_121) == 121, "reserved_at_121");
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, u4FixedSyncGain) == 124, "u4FixedSyncGain");
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, u4SyncPolicy) == 128, "u4SyncPolicy");
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, i4NoiseRatio) == 132, "i4NoiseRatio");
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, i4NoiseRatio[1]) == 252, "i4NoiseRatio[1]");
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, reserved_at_372) == 372, "reserved_at_372");

// The same data in the order the core keeps it. The span from bEnRegression to the end of
// i4NoiseRatio (252 bytes) is laid out as in SYNC_AE_INIT_INFO_STRUCT and copied as one piece.
struct VYR_AE_INIT_STRUCT {
    uint32_t u4Reserved;
    uint32_t u4CamNum;
    uint8_t bEnRegression;
    uint8_t reserved_at_9[3];
    uint32_t u4FixedSyncGain;
    uint32_t u4SyncPolicy;
    int32_t i4NoiseRatio[2][30];
    uint8_t reserved_at_260[4];
    SYNC_AE_CAM_INIT_STRUCT rMainCam;
    SYNC_AE_CAM_INIT_STRUCT rSubCam;
};
static_assert(sizeof(VYR_AE_INIT_STRUCT) == 376, "VYR_AE_INIT_STRUCT size");
static_assert(offsetof(VYR_AE_INIT_STRUCT, u4Reserved) == 0, "u4Reserved");
static_assert(offsetof(VYR_AE_INIT_STRUCT, u4CamNum) == 4, "u4CamNum");
static_assert(offsetof(VYR_AE_INIT_STRUCT, bEnRegression) == 8, "bEnRegression");
static_assert(offsetof(VYR_AE_INIT_STRUCT, reserved_at_9) == 9, "reserved_at_9");
static_assert(offsetof(VYR_AE_INIT_STRUCT, u4FixedSyncGain) == 12, "u4FixedSyncGain");
static_assert(offsetof(VYR_AE_INIT_STRUCT, u4SyncPolicy) == 16, "u4SyncPolicy");
static_assert(offsetof(VYR_AE_INIT_STRUCT, i4NoiseRatio) == 20, "i4NoiseRatio");
static_assert(offsetof(VYR_AE_INIT_STRUCT, i4NoiseRatio[1]) == 140, "i4NoiseRatio[1]");
static_assert(offsetof(VYR_AE_INIT_STRUCT, reserved_at_260) == 260, "reserved_at_260");
static_assert(offsetof(VYR_AE_INIT_STRUCT, rMainCam) == 264, "rMainCam");
static_assert(offsetof(VYR_AE_INIT_STRUCT, rSubCam) == 320, "rSubCam");
// The block copied between the two orders.
static_assert(offsetof(SYNC_AE_INIT_INFO_STRUCT, reserved_at_372) - offsetof(SYNC_AE_INIT_INFO_STRUCT, bEnRegression) ==
                      252 &&
                  offsetof(VYR_AE_INIT_STRUCT, reserved_at_260) - offsetof(VYR_AE_INIT_STRUCT, bEnRegression) == 252,
              "regression..noise-ratio block is 252 bytes in both orders");

// Input of the mapping-index lookup (feature-control command 2).
struct SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT {
    int32_t i4MasterIdx;
    int32_t i4MasterBVOffset;
    SYNC_AE_PLINE_INFO_STRUCT* pMasterPlineInfo;
    int32_t i4SlaveBVOffset;
    uint8_t reserved_at_20[4];
    SYNC_AE_PLINE_INFO_STRUCT* pSlavePlineInfo;
};
static_assert(sizeof(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT) == 32, "SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT size");
static_assert(offsetof(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT, i4MasterIdx) == 0, "i4MasterIdx");
static_assert(offsetof(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT, i4MasterBVOffset) == 4, "i4MasterBVOffset");
static_assert(offsetof(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT, pMasterPlineInfo) == 8, "pMasterPlineInfo");
static_assert(offsetof(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT, i4SlaveBVOffset) == 16, "i4SlaveBVOffset");
static_assert(offsetof(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT, reserved_at_20) == 20, "reserved_at_20");
static_assert(offsetof(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT, pSlavePlineInfo) == 24, "pSlavePlineInfo");

// Output of the mapping-index lookup: the slave index before it is held within the table,
// and the slave's entry.
struct SYNC_AE_DIRECT_MAP_RESULT_STRUCT {
    int32_t i4SlaveIdx;
    strEvSetting rEvSetting;
};
static_assert(sizeof(SYNC_AE_DIRECT_MAP_RESULT_STRUCT) == 20, "SYNC_AE_DIRECT_MAP_RESULT_STRUCT size");
static_assert(offsetof(SYNC_AE_DIRECT_MAP_RESULT_STRUCT, i4SlaveIdx) == 0, "i4SlaveIdx");
static_assert(offsetof(SYNC_AE_DIRECT_MAP_RESULT_STRUCT, rEvSetting) == 4, "rEvSetting");

#endif  // VYR3A_UNSUPPORTED_TARGET
