// Framework-side layout check of the AWB boundary records: an independent table of field,
// byte offset and size per record, as a framework compiled against its own copy sees them,
// compared with the library's definitions.
#include <gtest/gtest.h>

#include <cstddef>

#include "exact/short_types.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"

namespace {

// Compares the compiler's view of each listed record with byte positions written out by hand, so a
// listed member that moves or changes size shows up as a named failure. Macros turn each table row
// into a measured value beside a literal expected one, and the first two tests loop over the
// tables and compare the pairs. Whole-record sizes have their own table, because field rows cannot
// prove them. The last two tests use no table: they measure offsets through nested members and the
// row stride inside an array. No state is shared or changed, so the tests can run in any order.
struct FieldCase {
    const char* record;
    const char* field;
    size_t offset, size;          // from the library's definition
    size_t wantOffset, wantSize;  // from the framework's layout
};

// The names #T and #f serve the failure text only. offsetof and sizeof come from the included
// headers while off and sz stay literals, so neither side is derived from the other. Writing an
// expected value with offsetof would make its row pass whatever the layout is.
#define FIELD(T, f, off, sz) \
    { #T, #f, offsetof(T, f), sizeof(T::f), off, sz }

// Rows cover chosen fields, so bytes between two rows are checked only through the offset of the
// next row. WP_area_hit_ratio is byte 32, PP_ratio_table is bytes 33 and 34, and WP_Y_th starts at
// 36, which leaves byte 35 unlisted. In the camera record u4ParentBlkNumY ends at 18476 and the
// 8-byte pAaoBuf starts at 18480.
const FieldCase kFields[] = {
    FIELD(AWB_GAIN_T, i4R, 0, 4),
    FIELD(AWB_GAIN_T, i4G, 4, 4),
    FIELD(AWB_GAIN_T, i4B, 8, 4),
    FIELD(CC_MATRIX_STRUCT, M11, 0, 4),
    FIELD(CC_MATRIX_STRUCT, M12, 4, 4),
    FIELD(CC_MATRIX_STRUCT, M13, 8, 4),
    FIELD(CC_MATRIX_STRUCT, M21, 12, 4),
    FIELD(CC_MATRIX_STRUCT, M22, 16, 4),
    FIELD(CC_MATRIX_STRUCT, M23, 20, 4),
    FIELD(CC_MATRIX_STRUCT, M31, 24, 4),
    FIELD(CC_MATRIX_STRUCT, M32, 28, 4),
    FIELD(CC_MATRIX_STRUCT, M33, 32, 4),
    FIELD(AWB_SYNC_RESULT, rAwbGain, 0, 12),
    FIELD(AWB_SYNC_RESULT, IsFreeRun, 12, 4),
    FIELD(SYNC_AWB_PP_TUNING_STRUCT, u4ConsiderCCM, 0, 4),
    FIELD(SYNC_AWB_PP_TUNING_STRUCT, u4YLowTh, 4, 4),
    FIELD(SYNC_AWB_PP_TUNING_STRUCT, u4YHighTh, 8, 4),
    FIELD(SYNC_AWB_PP_TUNING_STRUCT, u4ValidBlkNumRatio, 12, 4),
    FIELD(SYNC_AWB_PP_TUNING_STRUCT, u4PPExtra, 16, 8),
    FIELD(SYNC_AWB_PP_TUNING_STRUCT, u4EnhanceChangeGain, 24, 4),
    FIELD(SYNC_AWB_WP_TUNING_STRUCT, GR_ratio_main, 0, 8),
    FIELD(SYNC_AWB_WP_TUNING_STRUCT, GB_ratio_main, 8, 8),
    FIELD(SYNC_AWB_WP_TUNING_STRUCT, GR_ratio_th_sub, 16, 8),
    FIELD(SYNC_AWB_WP_TUNING_STRUCT, GB_ratio_th_sub, 24, 8),
    FIELD(SYNC_AWB_WP_TUNING_STRUCT, WP_area_hit_ratio, 32, 1),
    FIELD(SYNC_AWB_WP_TUNING_STRUCT, PP_ratio_table, 33, 2),
    FIELD(SYNC_AWB_WP_TUNING_STRUCT, WP_Y_th, 36, 8),
    FIELD(SYNC_AWB_SMOOTH_TUNING_STRUCT, bEnSyncWBSmooth, 0, 4),
    FIELD(SYNC_AWB_SMOOTH_TUNING_STRUCT, u4SyncAWBSmoothParam, 4, 12),
    FIELD(SYNC_AWB_PREFER_GAIN_T, u4R, 0, 4),
    FIELD(SYNC_AWB_PREFER_GAIN_T, u4G, 4, 4),
    FIELD(SYNC_AWB_PREFER_GAIN_T, u4B, 8, 4),
    FIELD(SYNC_AWB_PREFER_TUNING_STRUCT, Tungsten_prefer, 0, 12),
    FIELD(SYNC_AWB_PREFER_TUNING_STRUCT, WarmFL_prefer, 12, 12),
    FIELD(SYNC_AWB_PREFER_TUNING_STRUCT, FL_prefer, 24, 12),
    FIELD(SYNC_AWB_PREFER_TUNING_STRUCT, CWF_prefer, 36, 12),
    FIELD(SYNC_AWB_PREFER_TUNING_STRUCT, Day_prefer, 48, 12),
    FIELD(SYNC_AWB_PREFER_TUNING_STRUCT, Shade_prefer, 60, 12),
    FIELD(SYNC_AWB_PREFER_TUNING_STRUCT, DayFL_prefer, 72, 12),
    FIELD(SYNC_AWB_LV_PREFER_PAIR_T, u4LowLV, 0, 4),
    FIELD(SYNC_AWB_LV_PREFER_PAIR_T, u4HighLV, 4, 4),
    FIELD(SYNC_AWB_PREFER_LV_TUNING_STRUCT, LV_TH_LOW, 0, 4),
    FIELD(SYNC_AWB_PREFER_LV_TUNING_STRUCT, LV_TH_HIGH, 4, 4),
    FIELD(SYNC_AWB_PREFER_LV_TUNING_STRUCT, rLvPrefer, 8, 168),
    FIELD(SYNC_AWB_INIT_INFO_STRUCT, SyncScenario, 0, 4),
    FIELD(SYNC_AWB_INIT_INFO_STRUCT, SyncMode, 18916, 4),
    FIELD(SYNC_AWB_INIT_INFO_STRUCT, rPPTuning, 18920, 28),
    FIELD(SYNC_AWB_INIT_INFO_STRUCT, BlendTh, 18948, 16),
    FIELD(SYNC_AWB_INIT_INFO_STRUCT, rWPTuning, 18964, 44),
    FIELD(SYNC_AWB_INIT_INFO_STRUCT, isFixMapRatio, 19008, 4),
    FIELD(SYNC_AWB_INIT_INFO_STRUCT, CamFovRatio, 19012, 4),
    FIELD(SYNC_AWB_INIT_INFO_STRUCT, rSmoothTuning, 19016, 16),
    FIELD(SYNC_AWB_INIT_INFO_STRUCT, rPreferTuning, 19032, 84),
    FIELD(SYNC_AWB_INIT_INFO_STRUCT, rPreferLvTuning, 19116, 176),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, rPregain2, 60, 12),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, rPregain1, 724, 12),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, rAwbGain, 792, 12),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, i4CCT, 816, 4),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, i4AuxInfo, 820, 4),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, i4LV, 824, 4),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, i4LightModeP0, 828, 32),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, u4LightSourceProb, 928, 28),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, i4ParentBlkR, 968, 2500),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, i4ParentBlkG, 3468, 2500),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, i4ParentBlkB, 5968, 2500),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, i4ParentBlkCount, 8468, 2500),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, i4ParentBlkLightMode, 10968, 2500),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, u4ParentBlkNumX, 18468, 4),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, u4ParentBlkNumY, 18472, 4),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, pAaoBuf, 18480, 8),
    FIELD(SYNC_AWB_CAM_INFO_STRUCT, rCCM, 18496, 36),
    FIELD(SYNC_AWB_INPUT_INFO_STRUCT, i4DisplayCam, 4, 4),
    FIELD(SYNC_AWB_INPUT_INFO_STRUCT, rLocationTrans, 12, 108),
    FIELD(SYNC_AWB_INPUT_INFO_STRUCT, rMainCam, 120, 18536),
    FIELD(SYNC_AWB_INPUT_INFO_STRUCT, rMain2Cam, 18656, 18536),
    FIELD(SYNC_AWB_OUTPUT_INFO_STRUCT, rMainAwbGain, 0, 12),
    FIELD(SYNC_AWB_OUTPUT_INFO_STRUCT, i4MainCCT, 12, 4),
    FIELD(SYNC_AWB_OUTPUT_INFO_STRUCT, rSubAwbGain, 16, 12),
    FIELD(SYNC_AWB_OUTPUT_INFO_STRUCT, i4SubCCT, 28, 4),
    FIELD(SYNC_AWB_AAO_CONFIG_STRUCT, u4Width, 0, 4),
    FIELD(SYNC_AWB_AAO_CONFIG_STRUCT, u4Height, 4, 4),
    FIELD(SYNC_AWB_AAO_CONFIG_STRUCT, u4OffsetX, 8, 4),
    FIELD(SYNC_AWB_AAO_CONFIG_STRUCT, u4OffsetY, 12, 4),
    FIELD(SYNC_AWB_AAO_CONFIG_STRUCT, u4BlockWidth, 16, 4),
    FIELD(SYNC_AWB_AAO_CONFIG_STRUCT, u4BlockHeight, 20, 4),
    FIELD(SYNC_AWB_AAO_CONFIG_STRUCT, u4BlockNumX, 24, 4),
    FIELD(SYNC_AWB_AAO_CONFIG_STRUCT, u4BlockNumY, 28, 4),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, rMainAaoCfg, 0, 32),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, rMain2AaoCfg, 32, 32),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, M11, 64, 4),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, M12, 68, 4),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, M13, 72, 4),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, M21, 76, 4),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, M22, 80, 4),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, M23, 84, 4),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, M31, 88, 4),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, M32, 92, 4),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, M33, 96, 4),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, isFixMapRatio, 100, 4),
    FIELD(SYNC_AWB_LOCATION_TRANS_STRUCT, CamFovRatio, 104, 4),
    FIELD(SYNC_AWB_POINT_T, i4X, 0, 4),
    FIELD(SYNC_AWB_POINT_T, i4Y, 4, 4),
    FIELD(SyncAWB_LocationInfo_Input_Strurct, rMainAaoCfg, 0, 32),
    FIELD(SyncAWB_LocationInfo_Input_Strurct, rMain2AaoCfg, 32, 32),
    FIELD(SyncAWB_LocationInfo_Input_Strurct, rMainLU, 64, 8),
    FIELD(SyncAWB_LocationInfo_Input_Strurct, rMainRU, 72, 8),
    FIELD(SyncAWB_LocationInfo_Input_Strurct, rMainLD, 80, 8),
    FIELD(SyncAWB_LocationInfo_Input_Strurct, rMainRD, 88, 8),
    FIELD(SyncAWB_LocationInfo_Input_Strurct, rMain2LU, 96, 8),
    FIELD(SyncAWB_LocationInfo_Input_Strurct, rMain2RU, 104, 8),
    FIELD(SyncAWB_LocationInfo_Input_Strurct, rMain2LD, 112, 8),
    FIELD(SyncAWB_LocationInfo_Input_Strurct, rMain2RD, 120, 8),
    FIELD(SyncAWB_LocationInfo_Output_Strurct, rMainLU, 0, 8),
    FIELD(SyncAWB_LocationInfo_Output_Strurct, rMainRU, 8, 8),
    FIELD(SyncAWB_LocationInfo_Output_Strurct, rMainLD, 16, 8),
    FIELD(SyncAWB_LocationInfo_Output_Strurct, rMainRD, 24, 8),
    FIELD(SyncAWB_LocationInfo_Output_Strurct, rMain2LU, 32, 8),
    FIELD(SyncAWB_LocationInfo_Output_Strurct, rMain2RU, 40, 8),
    FIELD(SyncAWB_LocationInfo_Output_Strurct, rMain2LD, 48, 8),
    FIELD(SyncAWB_LocationInfo_Output_Strurct, rMain2RD, 56, 8),
    FIELD(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMainLU, 0, 8),
    FIELD(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMainRU, 8, 8),
    FIELD(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMainLD, 16, 8),
    FIELD(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMainRD, 24, 8),
    FIELD(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMain2LU, 160, 8),
    FIELD(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMain2RU, 168, 8),
    FIELD(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMain2LD, 176, 8),
    FIELD(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, rMain2RD, 184, 8),
};

// Field rows say nothing about bytes after the last listed member. The full size matters where
// records are embedded one after another: rMain2Cam starts at 120 + 18536 = 18656 only while
// rMainCam keeps its size.
struct SizeCase {
    const char* record;
    size_t size, want;
};
// sizeof includes tail padding, so the literal must include it too. In SYNC_AWB_CAM_INFO_STRUCT
// rCCM ends at 18496 + 36 = 18532, yet the wanted size is 18536.
#define RECORD(T, sz) \
    { #T, sizeof(T), sz }

// These sizes agree with the field rows and have to change together with them. The input record
// ends with its second camera, 18656 + 18536 = 37192, and the init record ends with
// rPreferLvTuning, 19116 + 176 = 19292. Of the 320 bytes of the mapping record, the rows cover 0
// to 31 and 160 to 191.
const SizeCase kSizes[] = {
    RECORD(AWB_GAIN_T, 12),
    RECORD(CC_MATRIX_STRUCT, 36),
    RECORD(AWB_SYNC_RESULT, 16),
    RECORD(SYNC_AWB_PP_TUNING_STRUCT, 28),
    RECORD(SYNC_AWB_WP_TUNING_STRUCT, 44),
    RECORD(SYNC_AWB_SMOOTH_TUNING_STRUCT, 16),
    RECORD(SYNC_AWB_PREFER_GAIN_T, 12),
    RECORD(SYNC_AWB_PREFER_TUNING_STRUCT, 84),
    RECORD(SYNC_AWB_LV_PREFER_PAIR_T, 8),
    RECORD(SYNC_AWB_PREFER_LV_TUNING_STRUCT, 176),
    RECORD(SYNC_AWB_INIT_INFO_STRUCT, 19292),
    RECORD(SYNC_AWB_CAM_INFO_STRUCT, 18536),
    RECORD(SYNC_AWB_INPUT_INFO_STRUCT, 37192),
    RECORD(SYNC_AWB_OUTPUT_INFO_STRUCT, 32),
    RECORD(SYNC_AWB_AAO_CONFIG_STRUCT, 32),
    RECORD(SYNC_AWB_LOCATION_TRANS_STRUCT, 108),
    RECORD(SYNC_AWB_POINT_T, 8),
    RECORD(SyncAWB_LocationInfo_Input_Strurct, 128),
    RECORD(SyncAWB_LocationInfo_Output_Strurct, 64),
    RECORD(SYNC_AWB_AAO_MAPPING_INFO_STRUCT, 320),
};

// EXPECT_EQ records a failure and lets the loop go on, so one run reports all mismatches. A member
// that grows usually shifts those after it, so the first failing row of a record is the one
// nearest the cause.
TEST(AwbRecordsLayout, EveryFieldAtTheFrameworksOffsetAndSize) {
    for (const auto& c : kFields) {
        EXPECT_EQ(c.offset, c.wantOffset) << c.record << "::" << c.field;
        // Size is checked apart from offset because a member can grow into neighbouring padding
        // without moving anything after it.
        EXPECT_EQ(c.size, c.wantSize) << c.record << "::" << c.field;
    }
}

// If the field rows of a record pass and its size fails, the difference lies in unlisted members
// or in padding at the end.
TEST(AwbRecordsLayout, RecordSizes) {
    for (const auto& c : kSizes) EXPECT_EQ(c.size, c.want) << c.record;
}

// Offsets of the input record as the framework addresses them from the record's start.
TEST(AwbRecordsLayout, NestedInputOffsets) {
    // An offset through a nested member is the sum of both levels: rLocationTrans starts at 12 and
    // isFixMapRatio lies 100 bytes into it, which gives 112.
    EXPECT_EQ(offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rLocationTrans.isFixMapRatio), 112u);
    EXPECT_EQ(offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rLocationTrans.CamFovRatio), 116u);
    // The expected value stays written as camera start plus field offset, here 912, so a failure
    // can be traced to either table row.
    EXPECT_EQ(offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rMainCam.rAwbGain), 120u + 792u);
    EXPECT_EQ(offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rMain2Cam.pAaoBuf), 18656u + 18480u);
    // The pair table follows two 4-byte thresholds and each pair takes 8 bytes with u4HighLV
    // second, so the 12 is 8 + 4. For pair 20 the result is 19288, the last 4 bytes of the
    // 19292-byte record.
    EXPECT_EQ(offsetof(SYNC_AWB_INIT_INFO_STRUCT, rPreferLvTuning.rLvPrefer[20].u4HighLV), 19116u + 12u + 8u * 20u);
    EXPECT_EQ(offsetof(SYNC_AWB_INIT_INFO_STRUCT, rWPTuning.WP_Y_th), 18964u + 36u);
}

// Parent-block arrays keep a row stride of 25 whatever the grid: row 1, column 0 is entry 25.
TEST(AwbRecordsLayout, ParentBlockRowStrideIs25) {
    // Only addresses inside this object are used, so the values it holds play no part.
    SYNC_AWB_CAM_INFO_STRUCT cam{};
    const i32* flat = &cam.i4ParentBlkG[0][0];
    // Subtracting i32 pointers counts entries, not bytes.
    EXPECT_EQ(&cam.i4ParentBlkG[1][0] - flat, 25);
    // Through char pointers the same step is 25 * 4 = 100 bytes from the plane's start at 3468.
    // Code that used the grid width as the stride would go wrong on narrower grids: with 24
    // columns it would look for row 1 at entry 24, which is still in row 0.
    EXPECT_EQ(reinterpret_cast<const char*>(&cam.i4ParentBlkG[1][0]) - reinterpret_cast<const char*>(&cam), 3468 + 100);
}

}  // namespace
