// Where the AWB methods, the LV weighting and the pass compare or divide signed and where
// unsigned: values with the top bit set (negative pre-gains, wrapped probabilities, negative
// tuning) take a different result under the other choice, so each case pins one of them.
#include <gtest/gtest.h>

#include "awb_core/blending.h"
#include "awb_core/pass.h"
#include "awb_core/preference.h"
#include "awb_core/white_point.h"
#include "support/awb_blending_scene.h"
#include "support/awb_input.h"
#include "support/gain_expect.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::ExpectGain;
using vyr3a_test::Gain;
using vyr3a_test::InputBuilder;

// The blending tests' scene (support/awb_blending_scene.h), its log lines kept out of the output.
class AwbSignednessBlending : public vyr3a_test::AwbBlendingScene {
protected:
    AWB_SYNC_RESULT Run() {
        vyr3a_test::LogCapture quiet;
        return AwbBlendingScene::Run();
    }
};

TEST_F(AwbSignednessBlending, AveragesAndTheGainRatioAreDividedSigned) {
    // A negative red pre-gain makes main2's red average -819; R' = 1000 * 1024 / -819 = -1250.
    // Dividing unsigned would give R' = 0.
    in.cam(1).rPregain1 = Gain(-512, 512, 512);
    AWB_SYNC_RESULT r = Run();
    EXPECT_EQ(gBlendInfo.u4R[1], static_cast<u32>(-819));
    ExpectGain(r.rAwbGain, -1250, 512, 1001);
    EXPECT_EQ(r.IsFreeRun, 0);
}

TEST_F(AwbSignednessBlending, BlockLimitIsUnsigned) {
    // 4 * 4 * 0xFFFFFFFF / 100 taken unsigned is 42949672: 16 blocks are not enough.
    BlendingTh[2] = -1;
    AWB_SYNC_RESULT r = Run();
    ExpectGain(r.rAwbGain, 555, 512, 666);
    EXPECT_EQ(r.IsFreeRun, 1);
}

TEST_F(AwbSignednessBlending, CountDifferenceThresholdIsSigned) {
    // Equal counts differ by 0, which is above a threshold of -1.
    BlendingTh[3] = -1;
    AWB_SYNC_RESULT r = Run();
    ExpectGain(r.rAwbGain, 700, 512, 650);
    EXPECT_EQ(r.IsFreeRun, 1);
}

TEST(AwbSignednessWhitePoint, RatiosOfTheUnsignedPlaneValuesAreFormedIn64Bits) {
    vyr3a_test::ResetAwbState();
    SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    t.WP_Y_th[0] = 0;
    t.WP_Y_th[1] = 0xFFFFFFFFu;
    t.GR_ratio_main[1] = t.GB_ratio_main[1] = 1000;
    t.GR_ratio_th_sub[1] = t.GB_ratio_th_sub[1] = 1000;
    InputBuilder in;
    in.grid(0, 24, 18).grid(1, 24, 18);
    // Pre-gain -1: every plane value of the block is 0xFFFFFF9C (-100 as ex::mul gives it), whose
    // green lies inside the unsigned Y band; G * 100 / R formed in 64 bits from the unsigned
    // values is 100, inside (0, 1000). Formed in 32 bits, G * 100 would wrap to 0xFFFFD8F0, the
    // quotient be 0 and the block not white.
    in.cam(0).rPregain2 = Gain(-1, -1, -1);
    in.child(0, 0, 0, 100, 100, 100);
    SYNC_AWB_AAO_MAPPING_INFO_STRUCT map = vyr3a_test::Window(0, 0, 120, 90, 0, 0, 120, 90);
    gSyncResult[1] = AWB_SYNC_RESULT{Gain(700, 512, 600), 0};
    AWB_SYNC_RESULT r{Gain(0, 0, 0), 0};
    SyncAwbWhitePoint(&map, in.get(), r);
    EXPECT_EQ(gAWBChildBlk_main[1][0], static_cast<u32>(-100));
    EXPECT_EQ(g_rWPArea_WPCount_main[0], 1u);
    // The second application of the pre-gain brings the sum back to +100.
    EXPECT_EQ(g_rAreaWP_ApplyWBGain_info_main[0][0], 100u);
    EXPECT_EQ(g_rAreaWP_ApplyWBGain_info_main[0][1], 100u);
    ExpectGain(r.rAwbGain, 700, 512, 600);  // main2 found no white: no area counts
}

TEST(AwbSignednessPreference, MiddleRangeShiftIsUnsigned) {
    vyr3a_test::ResetAwbState();
    SYNC_AWB_PREFER_TUNING_STRUCT base{}, out{};
    vyr3a_test::SetAllPrefer(base, 512);
    for (auto& p : gSyncWBPreferParam_lv.rLvPrefer) p = SYNC_AWB_LV_PREFER_PAIR_T{512, 612};
    SyncAwbPreferFlat(base, 0) = 0xC0000000u;
    glv_th_low = 50;
    glv_th_high = 150;
    gprefer_lv_range = 100;
    gmain_curr_lv = 51;  // f = 512 + 100 * 1 / 100 = 513
    Calculate_SyncWB_weight_baseLV(base, out);
    // 0xC0000000 * 513 wraps to 0xC0000000; shifted logically by 9 it is 0x600000.
    EXPECT_EQ(SyncAwbPreferFlat(out, 0), 0x600000u);
    EXPECT_EQ(SyncAwbPreferFlat(out, 1), 513u);
}

class AwbSignednessPass : public ::testing::Test {
protected:
    void SetUp() override {
        vyr3a_test::ResetAwbState();
        init = vyr3a_test::MakeInit();
        init->SyncMode = 3;  // free run: main2's own gain goes into the preference
        vyr3a_test::SetAllPrefer(init->rPreferTuning, 512);
        const u32 prob[7] = {10, 0, 0, 0, 90, 0, 0};
        std::memcpy(in.cam(0).u4LightSourceProb, prob, sizeof(prob));
        in.cam(1).rAwbGain = Gain(800, 600, 900);  // normalised (682, 512, 768)
        std::memset(&map, 0, sizeof(map));
    }
    SYNC_AWB_OUTPUT_INFO_STRUCT Pass() {
        vyr3a_test::LogCapture quiet;
        VyrAwbCoreInit(init.get());
        if (history) history();
        SYNC_AWB_OUTPUT_INFO_STRUCT out;
        VyrAwbCoreMain(&map, in.get(), &out);
        return out;
    }
    std::unique_ptr<SYNC_AWB_INIT_INFO_STRUCT> init;
    InputBuilder in;
    SYNC_AWB_AAO_MAPPING_INFO_STRUCT map;
    void (*history)() = nullptr;
};

TEST_F(AwbSignednessPass, BiasIsDividedUnsigned) {
    // The probabilities sum to 0xFFFFFFFE; 512 * 0xFFFFFFFE wraps to 0xFFFFFC00, which divided
    // unsigned by the sum is 0 (signed it would be -1024 / -2 = 512).
    std::memset(in.cam(0).u4LightSourceProb, 0, sizeof(in.cam(0).u4LightSourceProb));
    in.cam(0).u4LightSourceProb[0] = 0xFFFFFFFEu;
    SYNC_AWB_OUTPUT_INFO_STRUCT out = Pass();
    ExpectGain(g_rAWB_sync_prefer_bias, 0, 0, 0);
    ExpectGain(out.rSubAwbGain, 0, 0, 0);
}

TEST_F(AwbSignednessPass, SmoothingAverageIsUnsigned) {
    init->rSmoothTuning = SYNC_AWB_SMOOTH_TUNING_STRUCT{1, {1, 1, 1}};
    history = [] { g_rSyncWBSmoothBuf[1] = g_rSyncWBSmoothBuf[2] = AWB_GAIN_T{512, 512, -512}; };
    SYNC_AWB_OUTPUT_INFO_STRUCT out = Pass();
    // Blue: (2 * 0xFFFFFE00 + 768) wraps to 0xFFFFFF00, / 3 unsigned = 1431655680 (signed: -85).
    ExpectGain(out.rSubAwbGain, (512 + 512 + 682) / 3, 512, 1431655680);
}

}  // namespace
