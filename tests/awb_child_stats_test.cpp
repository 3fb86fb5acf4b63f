// Child-block statistics of the advanced methods: the main window (whole grid at ratio 1.0,
// the mapped window otherwise, held to the main grid), the validity thresholds, the
// multiply-first / divide-first switch on the green sum, the averages and the log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "awb_core/child_stats.h"
#include "awb_core/state.h"
#include "support/awb_fixtures.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::AwbFrame;
using vyr3a_test::LogCapture;

class AwbChildStats : public ::testing::Test {
protected:
    void SetUp() override {
        gPPTuningParam = SYNC_AWB_PP_TUNING_STRUCT{1, 10, 200, 0, {0, 0}, 0};
        bDbgSyncAwb = 0;
    }
    void RunPass() {
        f.Publish();
        SyncAwbAdvPPChildStats(&f.map, f.in());
    }
    void SetWindow(i32 lx, i32 ly, i32 rx, i32 ry) {
        f.map.rMainLU = {lx, ly};
        f.map.rMainRD = {rx, ry};
    }
    AwbFrame f;
};

TEST_F(AwbChildStats, RatioOneUsesTheWholeMainGridWhateverTheMapping) {
    f.SetGrid(0, 24, 18);
    f.FillFirst(0, 120 * 90, 400, 400, 400);  // every block valid
    SetWindow(10, 5, 20, 15);
    bDbgSyncAwb = 1;
    LogCapture log;
    RunPass();
    EXPECT_EQ(g_u4LU_x, 0u);
    EXPECT_EQ(g_u4LU_y, 0u);
    EXPECT_EQ(g_u4RD_x, 120u);
    EXPECT_EQ(g_u4RD_y, 90u);
    EXPECT_EQ(gAdvPPInfo.u4Count[0], 10800u);
    const auto msgs = log.messages("VYRSyncAwbCore");
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0], "[SyncAwbAdvancePP] Child block: Main cam LU(10,5) RD(20,15)");
}

TEST_F(AwbChildStats, OtherRatioVisitsOnlyTheMappedWindow) {
    f.in()->rLocationTrans.CamFovRatio = 48;
    f.SetGrid(0, 24, 18);
    f.FillFirst(0, 120 * 90, 400, 400, 400);
    // Blocks just outside the window would be valid only if they were counted twice as bright.
    SetWindow(10, 5, 110, 85);
    RunPass();
    EXPECT_EQ(g_u4LU_x, 10u);
    EXPECT_EQ(g_u4LU_y, 5u);
    EXPECT_EQ(g_u4RD_x, 110u);
    EXPECT_EQ(g_u4RD_y, 85u);
    EXPECT_EQ(gAdvPPInfo.u4Count[0], 100u * 80u);

    // Move one valid block to just outside each edge: the count drops by the ones removed.
    f.SetBlock(0, 9, 5, 0, 0, 0);     // outside: no change
    f.SetBlock(0, 110, 5, 0, 0, 0);   // outside: no change
    f.SetBlock(0, 10, 5, 0, 0, 0);    // inside, first
    f.SetBlock(0, 109, 84, 0, 0, 0);  // inside, last
    f.SetBlock(0, 50, 85, 0, 0, 0);   // outside below
    RunPass();
    EXPECT_EQ(gAdvPPInfo.u4Count[0], 100u * 80u - 2u);
}

// The mapped window, or the 120 x 90 default boundary, can exceed a smaller main grid: the
// window's exclusive edges are held to the main grid so the pass stays inside the buffer.
TEST_F(AwbChildStats, WindowHeldToTheMainGrid) {
    struct Case {
        i32 lx, ly, rx, ry;
        u32 wantRX, wantRY, wantCount;
    };
    const Case cases[] = {
        {0, 0, 120, 90, 20, 15, 300},  // default boundary over a 4 x 3 parent grid
        {5, 3, 120, 10, 20, 10, 105},  // only x held
        {2, 2, 10, 500, 10, 15, 104},  // only y held
        {0, 0, -1, -1, 20, 15, 300},   // taken unsigned, then held
        {25, 0, 120, 90, 20, 15, 0},   // LU beyond the grid: empty
    };
    f.in()->rLocationTrans.CamFovRatio = 40;
    f.SetGrid(0, 4, 3);
    f.FillFirst(0, 20 * 15, 400, 400, 400);
    for (const auto& c : cases) {
        SetWindow(c.lx, c.ly, c.rx, c.ry);
        RunPass();
        EXPECT_EQ(g_u4LU_x, static_cast<u32>(c.lx));
        EXPECT_EQ(g_u4LU_y, static_cast<u32>(c.ly));
        EXPECT_EQ(g_u4RD_x, c.wantRX) << c.rx;
        EXPECT_EQ(g_u4RD_y, c.wantRY) << c.ry;
        EXPECT_EQ(gAdvPPInfo.u4Count[0], c.wantCount) << c.lx << "," << c.ly << " " << c.rx << "," << c.ry;
    }
}

TEST_F(AwbChildStats, AllZeroMappingWithOtherRatioCountsNoMainBlock) {
    f.in()->rLocationTrans.CamFovRatio = 33;
    f.FillFirst(0, 400, 400, 400, 400);
    f.FillFirst(1, 400, 400, 400, 400);
    RunPass();
    EXPECT_EQ(gAdvPPInfo.u4Count[0], 0u);
    EXPECT_EQ(gAdvPPInfo.u4R[0] | gAdvPPInfo.u4G[0] | gAdvPPInfo.u4B[0], 0u);
    EXPECT_EQ(gAdvPPInfo.u4Count[1], 400u);
}

// g = (((G + 8) >> 4) * pregain2) >> 9 against low (green only) and high (every channel).
TEST_F(AwbChildStats, ValidityThresholds) {
    struct Case {
        const char* name;
        uint16_t r, g, b;
        i32 p2g;
        bool valid;
    };
    // Low 10, high 200. Level 152: (160 >> 4) = 10; level 3192: (3200 >> 4) = 200.
    const Case cases[] = {
        {"green on the low threshold", 400, 152, 400, 512, true},
        {"green just below the low threshold", 400, 151, 400, 512, false},
        {"green on the high threshold", 400, 3192, 400, 512, false},
        {"green just below the high threshold", 400, 3191, 400, 512, true},
        {"red on the high threshold", 3192, 400, 400, 512, false},
        {"blue on the high threshold", 400, 400, 3192, 512, false},
        {"red below low is fine", 0, 400, 0, 512, true},
        {"pre-gain 2 lifts green onto the low threshold", 400, 72, 400, 1024, true},  // 5 * 1024 >> 9
        {"pre-gain 2 lifts green onto the high threshold", 400, 1592, 400, 1024, false},
    };
    for (const auto& c : cases) {
        f.SetGrid(0, 1, 1);
        f.SetGrid(1, 1, 1);
        f.cam(0).rPregain2.i4G = c.p2g;
        f.cam(1).rPregain2.i4G = c.p2g;
        f.SetBlock(0, 2, 2, c.r, c.g, c.b);
        f.SetBlock(1, 4, 4, c.r, c.g, c.b);
        RunPass();
        EXPECT_EQ(gAdvPPInfo.u4Count[0], c.valid ? 1u : 0u) << c.name;
        EXPECT_EQ(gAdvPPInfo.u4Count[1], c.valid ? 1u : 0u) << c.name;
    }
}

TEST_F(AwbChildStats, SingleBlockAverage) {
    f.SetGrid(0, 1, 1);
    f.SetBlock(0, 0, 0, 1600, 1600, 1600);
    f.SetGrid(1, 1, 1);
    bDbgSyncAwb = 1;
    LogCapture log;
    RunPass();
    EXPECT_EQ(gAdvPPInfo.u4R[0], 200u);
    EXPECT_EQ(gAdvPPInfo.u4G[0], 200u);
    EXPECT_EQ(gAdvPPInfo.u4B[0], 200u);
    EXPECT_EQ(gAdvPPInfo.u4Count[0], 1u);
    const std::vector<std::string> want = {
        "[SyncAwbAdvancePP] Child block: Main cam LU(0,0) RD(0,0)",
        "[SyncAwbAdvancePP] Main Cam (Rsum,Gsum,Bsum) = (400,400,400), Sub Cam (Rsum,Gsum,Bsum) = (0,0,0)",
        "[SyncAwbAdvancePP] Main Cam (Ravg,Gavg,Bavg)=(200,200,200),valid block count: 1",
        "[SyncAwbAdvancePP] Sub Cam (Ravg,Gavg,Bavg)=(0,0,0),valid block count: 0",
    };
    EXPECT_EQ(log.messages("VYRSyncAwbCore"), want);
}

// Green sum 2047 multiplies first, 2048 divides first; the choice on green rules all channels.
TEST_F(AwbChildStats, MultiplyFirstOrDivideFirst) {
    struct Case {
        uint16_t g;         // one block, sum = g >> 2
        uint32_t wantSumG;  // after the pre-gain
        uint32_t wantSumR;  // red level 8000 -> sum 2000 on either side of the switch
        uint32_t wantSumB;  // blue level 400 -> sum 100, pre-gain 512
    };
    const Case cases[] = {
        {8188, 3493, 3413, 100},  // 2047: (2047 * 512) / 300, red (2000 * 512) / 300
        {8192, 3072, 3072, 0},    // 2048: (2048 / 300) * 512, red (2000 / 300) * 512, blue (100 / 512) * 512
    };
    gPPTuningParam.u4YHighTh = 1000;
    for (const auto& c : cases) {
        for (int cam = 0; cam < 2; ++cam) {
            f.SetGrid(cam, 1, 1);
            f.cam(cam).rPregain1 = {300, 300, 512};
            f.SetBlock(cam, 1, 1, 8000, c.g, 400);
        }
        bDbgSyncAwb = 1;
        LogCapture log;
        RunPass();
        const std::string sums = "[SyncAwbAdvancePP] Main Cam (Rsum,Gsum,Bsum) = (" + std::to_string(c.wantSumR) + "," +
                                 std::to_string(c.wantSumG) + "," + std::to_string(c.wantSumB) +
                                 "), Sub Cam (Rsum,Gsum,Bsum) = (" + std::to_string(c.wantSumR) + "," +
                                 std::to_string(c.wantSumG) + "," + std::to_string(c.wantSumB) + ")";
        EXPECT_TRUE(log.contains(sums)) << c.g;
        EXPECT_EQ(gAdvPPInfo.u4G[0], (c.wantSumG + 1) >> 1);
        EXPECT_EQ(gAdvPPInfo.u4G[1], (c.wantSumG + 1) >> 1);
        EXPECT_EQ(gAdvPPInfo.u4R[1], (c.wantSumR + 1) >> 1);
    }
}

TEST_F(AwbChildStats, ZeroPregain1ChannelGivesZero) {
    f.FillFirst(0, 10, 400, 400, 400);
    f.FillFirst(1, 10, 400, 400, 400);
    f.cam(0).rPregain1.i4R = 0;
    f.cam(1).rPregain1.i4B = 0;
    RunPass();
    EXPECT_EQ(gAdvPPInfo.u4R[0], 0u);
    EXPECT_EQ(gAdvPPInfo.u4B[1], 0u);
    EXPECT_EQ(gAdvPPInfo.u4G[0], 50u);  // ((1000 + 10) >> 1) / 10
}

TEST_F(AwbChildStats, Main2WalksItsOwnGrid) {
    f.SetGrid(0, 2, 2);
    f.SetGrid(1, 3, 5);
    f.FillFirst(1, 15 * 25, 400, 400, 400);
    f.in()->rLocationTrans.CamFovRatio = 48;
    SetWindow(0, 0, 1, 1);
    RunPass();
    EXPECT_EQ(gAdvPPInfo.u4Count[1], 375u);
    EXPECT_EQ(g_u4RD_x, 1u);
}

TEST_F(AwbChildStats, ResultsClearedAtStart) {
    gAdvPPInfo = SYNC_AWB_ADVPP_INFO_STRUCT{{9, 9}, {9, 9}, {9, 9}, {9, 9}};
    RunPass();
    EXPECT_EQ(gAdvPPInfo.u4Count[0] | gAdvPPInfo.u4Count[1] | gAdvPPInfo.u4R[0] | gAdvPPInfo.u4B[1], 0u);
}

TEST_F(AwbChildStats, LogLinesOffAndOn) {
    f.in()->rLocationTrans.CamFovRatio = 64;
    SetWindow(1, 2, 19, 18);
    f.FillFirst(0, 400, 400, 400, 400);
    {
        LogCapture log;
        RunPass();
        EXPECT_TRUE(log.lines().empty());
    }
    bDbgSyncAwb = 1;
    LogCapture log;
    RunPass();
    const std::vector<std::string> want = {
        "[SyncAwbAdvancePP] Zoom ratio :64 not unit,needs crop main FOV",
        "[SyncAwbAdvancePP] Child block: Main cam LU(1,2) RD(19,18)",
        "[SyncAwbAdvancePP] Main Cam (Rsum,Gsum,Bsum) = (28672,28672,28672), Sub Cam (Rsum,Gsum,Bsum) = (0,0,0)",
        "[SyncAwbAdvancePP] Main Cam (Ravg,Gavg,Bavg)=(50,50,50),valid block count: 288",
        "[SyncAwbAdvancePP] Sub Cam (Ravg,Gavg,Bavg)=(0,0,0),valid block count: 0",
    };
    EXPECT_EQ(log.messages("VYRSyncAwbCore"), want);
}

}  // namespace
