// Gain blending: the worked examples, each fallback in the order the method tests them, the
// threshold edges, the 25 x 25 scan limit and the log lines with the core switch off and on.
#include <gtest/gtest.h>

#include "awb_core/blending.h"
#include "support/awb_blending_scene.h"
#include "support/awb_input.h"
#include "support/gain_expect.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::ExpectGain;
using vyr3a_test::Gain;
using vyr3a_test::InputBuilder;

// Both 4 x 4 grids in light mode 2, counts 100 (support/awb_blending_scene.h).
class AwbBlending : public vyr3a_test::AwbBlendingScene {};

TEST_F(AwbBlending, WorkedExamples) {
    AWB_SYNC_RESULT r = Run();
    ExpectGain(r.rAwbGain, 1250, 512, 1001);
    EXPECT_EQ(r.IsFreeRun, 0);
    EXPECT_EQ(gBlendInfo.u4R[0], 1024u);
    EXPECT_EQ(gBlendInfo.u4G[0], 2048u);
    EXPECT_EQ(gBlendInfo.u4B[0], 512u);
    EXPECT_EQ(gBlendInfo.u4R[1], 819u);
    EXPECT_EQ(gBlendInfo.u4B[1], 409u);
    EXPECT_EQ(gBlendInfo.u4Count[0], 16u);
    EXPECT_EQ(gBlendInfo.u4Count[1], 16u);
    EXPECT_EQ(gBlendInfo.u4LightModeMask[0], 0x4u);
    EXPECT_EQ(gBlendInfo.u4LightModeMask[1], 0x4u);

    in.cam(0).rAwbGain = Gain(1000, 600, 800);
    ExpectGain(Run().rAwbGain, 1066, 512, 854);
}

TEST_F(AwbBlending, FirstPreGainIsDividedOut) {
    in.cam(1).rPregain1 = Gain(1024, 512, 256);  // main2 averages (409, 2048, 818)
    ExpectGain(Run().rAwbGain, 2503, 512, 500);
    EXPECT_EQ(gBlendInfo.u4R[1], 409u);
    EXPECT_EQ(gBlendInfo.u4B[1], 818u);
}

TEST_F(AwbBlending, LightModeAndGreenThresholdsAreStrictAndInclusive) {
    // P0 equal to BlendingTh[0] does not take part.
    in.cam(1).i4LightModeP0[2] = 8;
    {
        vyr3a_test::LogCapture log;
        bDbgSyncAwb = 1;
        AWB_SYNC_RESULT r = Run();
        ExpectGain(r.rAwbGain, 700, 512, 650);
        EXPECT_EQ(r.IsFreeRun, 1);
        EXPECT_EQ(gBlendInfo.u4LightModeMask[1], 0u);
        EXPECT_EQ(gBlendInfo.u4Count[1], 0u);
        EXPECT_FALSE(log.contains("Valid Light source block not enough"));
        EXPECT_EQ(log.messages().back(), "[Blending]: IsFreeRun 1  Gain  700  512  650");
    }
    in.cam(1).i4LightModeP0[2] = 9;
    // 4 * G / count equal to BlendingTh[1] is taken, one below is not.
    BlendingTh[1] = 2048;
    Run();
    EXPECT_EQ(gBlendInfo.u4Count[0], 16u);
    BlendingTh[1] = 2049;
    Run();
    EXPECT_EQ(gBlendInfo.u4Count[0], 0u);
}

TEST_F(AwbBlending, BlocksOutsideTheMaskOrEmptyAreSkipped) {
    in.parent(0, 0, 0, 999999, 999999, 999999, 0, 2);  // empty block, whatever its sums
    in.parent(0, 1, 0, 25600, 51200, 12800, 100, 3);   // light mode not taking part
    in.parent(0, 2, 0, 25600, 51200, 12800, 100, 9);   // light mode outside 0..7
    in.parent(0, 3, 0, 25600, 51200, 12800, 100, -1);
    Run();
    EXPECT_EQ(gBlendInfo.u4Count[0], 12u);
    EXPECT_EQ(gBlendInfo.u4G[0], 2048u);
}

// The fallbacks in the order the method tests them.
TEST_F(AwbBlending, ZeroAverageOfMain2GoesFreeRunBeforeTheCountLimits) {
    in.grid(0, 5, 5).grid(1, 5, 5);  // limit 1: one block per camera is too few as well
    in.parents(0, 0, 0, 0, 0, 0).parents(1, 0, 0, 0, 0, 0);
    in.parent(0, 0, 0, 25600, 51200, 12800, 100, 2);
    in.parent(1, 0, 0, 20480, 51200, 0, 100, 2);  // main2 blue average 0
    AWB_SYNC_RESULT r = Run();
    ExpectGain(r.rAwbGain, 700, 512, 650);
    EXPECT_EQ(r.IsFreeRun, 1);
}

TEST_F(AwbBlending, TooFewBlocksTakeTheAdvancedResultWhole) {
    in.grid(0, 5, 5).grid(1, 5, 5);
    in.parents(0, 0, 0, 0, 0, 0).parents(1, 0, 0, 0, 0, 0);
    in.parent(0, 0, 0, 25600, 51200, 12800, 100, 2);
    in.parent(1, 4, 4, 20480, 51200, 10240, 100, 2);
    vyr3a_test::LogCapture log;
    bDbgSyncAwb = 1;
    AWB_SYNC_RESULT r = Run();
    ExpectGain(r.rAwbGain, 555, 512, 666);
    EXPECT_EQ(r.IsFreeRun, 1);
    EXPECT_TRUE(log.contains("Valid Light source block not enough"));

    // Only main2 below its limit.
    in.parents(0, 25600, 51200, 12800, 100, 2);
    gSyncResult[0].IsFreeRun = 0;
    r = Run();
    ExpectGain(r.rAwbGain, 555, 512, 666);
    EXPECT_EQ(r.IsFreeRun, 0);
}

TEST_F(AwbBlending, CountDifferenceAboveThresholdGoesFreeRun) {
    struct Case {
        u32 main_blocks, main2_blocks;
        bool free_run;
    };
    for (const Case& k : {Case{300, 199, true}, Case{300, 200, false}, Case{199, 300, true}}) {
        SCOPED_TRACE(k.main2_blocks);
        in.grid(0, 20, 20).grid(1, 20, 20);  // limit 20 * 20 * 5 / 100 = 20
        in.parents(0, 0, 0, 0, 0, 0).parents(1, 0, 0, 0, 0, 0);
        for (u32 i = 0; i < k.main_blocks; ++i) in.parent(0, i % 20, i / 20, 25600, 51200, 12800, 100, 2);
        for (u32 i = 0; i < k.main2_blocks; ++i) in.parent(1, i % 20, i / 20, 20480, 51200, 10240, 100, 2);
        vyr3a_test::LogCapture log;
        bDbgSyncAwb = 1;
        AWB_SYNC_RESULT r = Run();
        EXPECT_EQ(r.IsFreeRun, k.free_run ? 1 : 0);
        if (k.free_run) {
            ExpectGain(r.rAwbGain, 700, 512, 650);
            EXPECT_TRUE(log.contains("Valid Light source block big difference Diff 101 Th 100"));
        } else {
            ExpectGain(r.rAwbGain, 1250, 512, 1001);
        }
    }
}

TEST_F(AwbBlending, ScanStopsAtTheParentArraysButLimitsUseTheCameraGrid) {
    // A 30 x 30 grid: only the 25 x 25 blocks the arrays hold are visited.
    in.grid(0, 30, 30).grid(1, 30, 30);
    in.parents(0, 25600, 51200, 12800, 100, 2).parents(1, 20480, 51200, 10240, 100, 2);
    AWB_SYNC_RESULT r = Run();
    EXPECT_EQ(gBlendInfo.u4Count[0], 625u);
    EXPECT_EQ(gBlendInfo.u4Count[1], 625u);
    ExpectGain(r.rAwbGain, 1250, 512, 1001);

    // Limit 30 * 30 * 70 / 100 = 630 is above the 625 blocks that can be found.
    BlendingTh[2] = 70;
    r = Run();
    ExpectGain(r.rAwbGain, 555, 512, 666);
}

TEST_F(AwbBlending, LogLinesSwitchOffAndOn) {
    {
        vyr3a_test::LogCapture log;
        Run();
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].tag, "VYRSyncAwbCore");
        EXPECT_EQ(log.lines()[0].message, "[Blending]: IsFreeRun 0  Gain 1250  512 1001");
    }
    in.cam(0).i4LightModeP0[7] = 100;
    vyr3a_test::LogCapture log;
    bDbgSyncAwb = 1;
    Run();
    const std::vector<std::string> expected = {
        "Main P0   0   0  50   0   0   0   0 100",
        "Sub  P0   0   0  50   0   0   0   0   0",
        "[0] LightMode  00000084  Count  16  RGB 1024 2048  512",
        "[1] LightMode  00000004  Count  16  RGB  819 2048  409",
        "[Blending]: IsFreeRun 0  Gain 1250  512 1001",
    };
    EXPECT_EQ(log.messages("VYRSyncAwbCore"), expected);
}

}  // namespace
