// AWB debug record: the entry-writing rule, the untouched head and tail, and the positions of
// the values whose place in the run is easy to get wrong.
#include <gtest/gtest.h>

#include "awb_core/debug_info.h"
#include "support/awb_input.h"

namespace {

using dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T;

// Checks the AWB debug record entry by entry. Every test starts from reset globals and a
// junk-filled record, sets the globals it needs, and reads entries back through Tag, Value or
// SValue, mostly after Fill has run the writer. The expected indices are fixed positions, so
// shifting one entry in the writer breaks the tests for those behind it.
class AwbDebugInfo : public ::testing::Test {
protected:
    void SetUp() override {
        vyr3a_test::ResetAwbState();
        rec.reset(new VYR_AWB_DEBUG_INFO_T);
        // With this pattern in place, a zero found later must have been written by the call and
        // cannot be left over from the allocation.
        std::memset(rec.get(), 0x5A, sizeof(*rec));
    }
    void Fill() { VyrAwbCoreGetDebugInfo(rec.get()); }
    u32 Tag(int k) const { return rec->Tag[k].u4FieldID; }
    u32 Value(int k) const { return rec->Tag[k].u4FieldValue; }
    i32 SValue(int k) const { return static_cast<i32>(rec->Tag[k].u4FieldValue); }
    std::unique_ptr<VYR_AWB_DEBUG_INFO_T> rec;
};

TEST_F(AwbDebugInfo, HeadAndTailStayZeroAndEveryWrittenEntryIsTagged) {
    Fill();
    const auto* bytes = reinterpret_cast<const unsigned char*>(rec.get());
    // An entry takes 8 bytes, so bytes 0 to 199 are entries 0 to 24 and bytes 2656 to 2735 are
    // entries 332 to 341, on either side of the run 25 to 331.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(bytes[i], 0) << i;
    for (int i = 2656; i < 2736; ++i) ASSERT_EQ(bytes[i], 0) << i;
    for (int k = 25; k <= 331; ++k) ASSERT_EQ(Tag(k), 0x02000000u + k) << k;
    EXPECT_EQ(Value(25), 2u);
}

TEST_F(AwbDebugInfo, MatricesScaledBy10000) {
    g_main_ccm = CC_MATRIX_STRUCT{1.0f, 0, 0, 0, 1.0f, 0, 0, 0, 1.0f};
    g_sub_ccm = CC_MATRIX_STRUCT{1.5f, -0.25f, 0, 0, 0, 0, 0, 0, 0};
    // 1e30 * 10000 does not fit a signed 32-bit value, so entry 60 must saturate at 2147483647.
    g_sub_inv_ccm = CC_MATRIX_STRUCT{0, 0, 0, 0, 0, 0, 0, 0, 1e30f};
    // Not scaled by 10000: -3.9 is cut toward zero and reported as -3.
    g_aao_apply_awb_r = -3.9f;
    Fill();
    for (int k = 34; k <= 42; ++k) EXPECT_EQ(SValue(k), (k == 34 || k == 38 || k == 42) ? 10000 : 0) << k;
    EXPECT_EQ(SValue(43), 15000);
    EXPECT_EQ(SValue(44), -2500);
    EXPECT_EQ(SValue(60), 2147483647);
    EXPECT_EQ(SValue(30), -3);
}

TEST_F(AwbDebugInfo, PositionsOfTheRun) {
    g_rAreaWP_ApplyWBGain_info_main[0][0] = 11;
    // Main and sub triples alternate, six entries per area: main area 8 starts at 101 + 8 * 6 =
    // 149 and sub area 8 ends at 149 + 3 + 2 = 154.
    g_rAreaWP_ApplyWBGain_info_main[8][0] = 81;
    g_rAreaWP_info_sub[0][0] = 12;
    g_rAreaWP_info_sub[8][2] = 83;
    gDisplay_cam = -7;
    gAdvPPInfo.u4Count[0] = 76;
    gAdvPPInfo.u4R[0] = 77;
    gAdvPPInfo.u4Count[1] = 80;
    gAdvPPInfo.u4B[1] = 83;
    gBlendInfo.u4LightModeMask[0] = 95;
    gBlendInfo.u4R[1] = 96;
    gSyncAwbInputInfo.rMainCam.rAwbGain = AWB_GAIN_T{156, 157, 158};
    gSyncAwbInputInfo.rMainCam.u4LightSourceProb[6] = 168;
    gSyncAwbInputInfo.rMain2Cam.i4CCT = 172;
    gSyncResult[2] = AWB_SYNC_RESULT{AWB_GAIN_T{190, 191, 192}, 99};
    // Entry 193 directly follows slot 2's blue gain but carries slot 3's flag, so slot 2's 99 must
    // not turn up there.
    gSyncResult[3] = AWB_SYNC_RESULT{AWB_GAIN_T{194, 195, 196}, 193};
    gSyncAwbOutputInfo.i4SubCCT = 207;
    g_rSyncWBSmoothBuf[1].i4B = 213;
    g_rSyncWBSmoothBuf[2].i4R = 9999;  // not reported
    SyncAwbPreferFlat(gSyncWB_prefer_baseLV, 20) = 234;
    gAWBSyncMethod = 238;
    gPPTuningParam.u4ValidBlkNumRatio = 240;
    gPPTuningParam.u4YLowTh = 241;
    gWPTuningParam.WP_area_hit_ratio = 250;
    gWPTuningParam.GB_ratio_main[0] = 251;
    gWPTuningParam.GR_ratio_main[0] = 255;
    gWPTuningParam.PP_ratio_table[1] = 200;
    gWPTuningParam.WP_Y_th[1] = 262;
    SyncAwbPreferFlat(gSyncWBPreferParam, 0) = 267;
    gSyncWBPreferParam_lv.LV_TH_HIGH = -289;
    gSyncWBPreferParam_lv.rLvPrefer[0].u4LowLV = 290;
    // Two bounds per row from entry 290 on: row 20 ends at 290 + 20 * 2 + 1 = 331, the last entry
    // of the run.
    gSyncWBPreferParam_lv.rLvPrefer[20].u4HighLV = 331;
    Fill();
    const std::pair<int, i32> expected[] = {
        {101, 11},  {104, 12},  {149, 81},   {154, 83},  {155, -7},  {76, 76},   {77, 77},   {80, 80},
        {83, 83},   {95, 95},   {96, 96},    {156, 156}, {158, 158}, {168, 168}, {172, 172}, {190, 190},
        {192, 192}, {193, 193}, {196, 196},  {207, 207}, {213, 213}, {214, 0},   {234, 234}, {238, 238},
        {240, 240}, {241, 241}, {246, 8},    {249, 100}, {250, 250}, {251, 251}, {255, 255}, {260, 200},
        {262, 262}, {267, 267}, {289, -289}, {290, 290}, {331, 331},
    };
    for (const auto& e : expected) EXPECT_EQ(SValue(e.first), e.second) << "entry " << e.first;
}

TEST_F(AwbDebugInfo, ReadsStateWithoutChangingIt) {
    gSyncResult[0].IsFreeRun = 1;
    Fill();
    std::unique_ptr<VYR_AWB_DEBUG_INFO_T> first(new VYR_AWB_DEBUG_INFO_T);
    std::memcpy(first.get(), rec.get(), sizeof(*rec));
    // Filling the same record again must give identical bytes, which fails if the writer alters
    // the state it reports or adds to old contents.
    Fill();
    EXPECT_EQ(std::memcmp(first.get(), rec.get(), sizeof(*rec)), 0);
    EXPECT_EQ(Value(182), 1u);
}

TEST_F(AwbDebugInfo, SetDebugTagWritesOneEntryAndIgnoresIndicesOutsideTheRecord) {
    std::memset(rec.get(), 0, sizeof(*rec));
    setDebugTag(rec.get(), 341, -1);
    EXPECT_EQ(Tag(341), 0x02000155u);
    EXPECT_EQ(Value(341), 0xFFFFFFFFu);
    // 341 is the last index of the 342-entry record, so 342 and -1 are the nearest indices outside
    // it and must be dropped.
    setDebugTag(rec.get(), 342, 5);
    setDebugTag(rec.get(), -1, 5);
    for (int k = 0; k < 341; ++k) ASSERT_EQ(Tag(k), 0u);
}

}  // namespace
