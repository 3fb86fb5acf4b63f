// White-point sync: the weight table, white-block selection on both cameras, the worked
// gain example, area counting, the double pre-gain on main's sums, and the holds that keep
// the plane filling and the window scans on the 120 x 90 planes.
#include <gtest/gtest.h>

#include "awb_core/white_point.h"
#include "support/awb_input.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::Gain;
using vyr3a_test::InputBuilder;

TEST(AwbWhitePointWeight, Tables) {
    struct Case {
        u8 low, high;
        std::vector<u32> weights;  // for 0, 1, 2, ... areas
    };
    const Case cases[] = {
        {2, 6, {0, 0, 0, 25, 50, 75, 100, 100, 100, 100}},
        {0, 3, {0, 33, 66, 100}},
        {4, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {6, 2, {0, 0, 0, 0, 0, 0, 100, 100, 100, 100}},
        {0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (u32 n = 0; n < c.weights.size(); ++n) {
            EXPECT_EQ(calPpWpGainWeight(n, c.low, c.high), c.weights[n])
                << int(c.low) << "," << int(c.high) << " n=" << n;
        }
    }
}

class AwbWhitePoint : public ::testing::Test {
protected:
    void SetUp() override {
        vyr3a_test::ResetAwbState();
        SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
        t.WP_Y_th[0] = 0;
        t.WP_Y_th[1] = 100000;
        t.GR_ratio_main[0] = t.GB_ratio_main[0] = 0;
        t.GR_ratio_main[1] = t.GB_ratio_main[1] = 1000;
        t.GR_ratio_th_sub[0] = t.GB_ratio_th_sub[0] = 0;
        t.GR_ratio_th_sub[1] = t.GB_ratio_th_sub[1] = 1000;
        t.WP_area_hit_ratio = 0;
        t.PP_ratio_table[0] = 0;
        t.PP_ratio_table[1] = 2;  // one counting area weighs 50 %
        in.grid(0, 24, 18).grid(1, 24, 18);
        in.cam(0).rPregain2 = in.cam(1).rPregain2 = Gain(1, 1, 1);
        gSyncResult[1] = AWB_SYNC_RESULT{Gain(700, 512, 600), 1};
        map = vyr3a_test::Window(0, 0, 120, 90, 0, 0, 120, 90);
    }
    // Ten white blocks per camera in area 0: main sums (600000, 512000, 400000), main2 (1000, 1000, 1000).
    void WorkedWhites() {
        for (u32 x = 0; x < 10; ++x) {
            in.child(0, x, 0, 60000, 51200, 40000);
            in.child(1, x, 0, 100, 100, 100);
        }
    }
    AWB_SYNC_RESULT Run() {
        AWB_SYNC_RESULT r{Gain(-1, -1, -1), 7};
        SyncAwbWhitePoint(&map, in.get(), r);
        return r;
    }
    InputBuilder in;
    SYNC_AWB_AAO_MAPPING_INFO_STRUCT map;
};

TEST_F(AwbWhitePoint, WorkedExampleMixesHalfAndHalf) {
    WorkedWhites();
    AWB_SYNC_RESULT r = Run();
    EXPECT_EQ(r.rAwbGain.i4R, 734);
    EXPECT_EQ(r.rAwbGain.i4G, 583);
    EXPECT_EQ(r.rAwbGain.i4B, 556);
    EXPECT_EQ(r.IsFreeRun, 7);  // never written
    EXPECT_EQ(g_rWPArea_WPCount_main[0], 10u);
    EXPECT_EQ(g_rWPArea_WPCount_sub[0], 10u);
    EXPECT_EQ(g_rAreaWP_ApplyWBGain_info_main[0][0], 600000u);
    EXPECT_EQ(g_rAreaWP_ApplyWBGain_info_main[0][2], 400000u);
    EXPECT_EQ(g_rAreaWP_info_sub[0][1], 1000u);

    // Full weight: the white-point gain itself.
    gWPTuningParam.PP_ratio_table[1] = 1;
    r = Run();
    EXPECT_EQ(r.rAwbGain.i4R, 768);
    EXPECT_EQ(r.rAwbGain.i4G, 655);
    EXPECT_EQ(r.rAwbGain.i4B, 512);
}

TEST_F(AwbWhitePoint, AnyHitRatioAboveZeroLeavesTheBlendingResult) {
    WorkedWhites();
    gWPTuningParam.WP_area_hit_ratio = 1;
    AWB_SYNC_RESULT r = Run();
    EXPECT_EQ(r.rAwbGain.i4R, 700);
    EXPECT_EQ(r.rAwbGain.i4G, 512);
    EXPECT_EQ(r.rAwbGain.i4B, 600);
}

TEST_F(AwbWhitePoint, AnAreaCountsOnlyWhenBothCamerasHaveWhitesInIt) {
    WorkedWhites();
    // Move main2's whites to area 1 (x 40..79): no area has both.
    in.grid(1, 24, 18);
    for (u32 x = 40; x < 50; ++x) in.child(1, x, 0, 100, 100, 100);
    AWB_SYNC_RESULT r = Run();
    EXPECT_EQ(g_rWPArea_WPCount_sub[1], 10u);
    EXPECT_EQ(r.rAwbGain.i4R, 700);
    // Area numbering: x / 40 + 3 * (y / 30).
    in.child(1, 119, 89, 100, 100, 100).child(1, 0, 30, 100, 100, 100);
    Run();
    EXPECT_EQ(g_rWPArea_WPCount_sub[8], 1u);
    EXPECT_EQ(g_rWPArea_WPCount_sub[3], 1u);
}

TEST_F(AwbWhitePoint, BandsAreExclusiveAndRatioUnitsDifferPerCamera) {
    SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    t.WP_Y_th[0] = 100;
    t.WP_Y_th[1] = 200;
    t.GR_ratio_main[0] = 99;  // main ratio in percent: 100
    t.GR_ratio_main[1] = 101;
    t.GR_ratio_th_sub[0] = 511;  // main2 ratio in 1/512: 512
    t.GR_ratio_th_sub[1] = 513;
    t.GB_ratio_th_sub[0] = 0;
    t.GB_ratio_th_sub[1] = 1000;
    struct Case {
        uint16_t g;
        bool white;
    };
    for (const Case& k : {Case{100, false}, Case{101, true}, Case{199, true}, Case{200, false}}) {
        in.child(0, 0, 0, k.g, k.g, k.g).child(1, 0, 0, k.g, k.g, k.g);
        Run();
        EXPECT_EQ(g_rWPArea_WPCount_main[0], k.white ? 1u : 0u) << k.g;
        EXPECT_EQ(g_rWPArea_WPCount_sub[0], k.white ? 1u : 0u) << k.g;
    }
    // The same levels judged against the other camera's band are not white.
    t.GR_ratio_main[0] = 511;
    t.GR_ratio_main[1] = 513;
    in.child(0, 0, 0, 150, 150, 150);
    Run();
    EXPECT_EQ(g_rWPArea_WPCount_main[0], 0u);
    // A ratio at the end of its band, or a zero red level, is not white.
    t.GR_ratio_main[0] = 100;
    t.GR_ratio_main[1] = 1000;
    Run();
    EXPECT_EQ(g_rWPArea_WPCount_main[0], 0u);
    t.GR_ratio_main[0] = 0;
    in.child(0, 0, 0, 0, 150, 150);
    Run();
    EXPECT_EQ(g_rWPArea_WPCount_main[0], 0u);
}

TEST_F(AwbWhitePoint, MainSumsCarryTheSecondPreGainTwice) {
    in.cam(0).rPregain2 = Gain(2, 3, 4);
    in.cam(1).rPregain2 = Gain(2, 3, 4);
    in.child(0, 5, 6, 100, 100, 100, 77).child(1, 5, 6, 100, 100, 100, 88);
    Run();
    const u32 e = 6 * 120 + 5;
    EXPECT_EQ(gAWBChildBlk_main[0][e], 200u);
    EXPECT_EQ(gAWBChildBlk_main[1][e], 300u);
    EXPECT_EQ(gAWBChildBlk_main[2][e], 400u);
    EXPECT_EQ(gAWBChildBlk_main[3][e], 77u);
    EXPECT_EQ(gAWBChildBlk_sub[3][e], 88u);
    EXPECT_EQ(g_rAreaWP_ApplyWBGain_info_main[0][0], 400u);
    EXPECT_EQ(g_rAreaWP_ApplyWBGain_info_main[0][1], 900u);
    EXPECT_EQ(g_rAreaWP_ApplyWBGain_info_main[0][2], 1600u);
    EXPECT_EQ(g_rAreaWP_info_sub[0][0], 200u);
    EXPECT_EQ(g_rAreaWP_info_sub[0][2], 400u);
}

TEST_F(AwbWhitePoint, TwelveBitWhitesAtOneAndFourTimesPreGainFollowTheChannelRatios) {
    // Every child block white on both cameras, 12-bit levels: main sees (0.8, 1, 2/3) x L and
    // main2 (2/3, 1, 5/6) x L, so main / main2 per channel is (1.2, 1, 0.8) and the white-point
    // gain (768, 640, 512). At 1.0x one of main's blocks adds 512 x 512 x L and at 4.0x main2's
    // G x 512 reaches 2^31 from L = 2048 on: 32-bit sums or ratios would lose both.
    SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    t.WP_Y_th[0] = 0, t.WP_Y_th[1] = 0xffffffffu;
    t.GR_ratio_main[0] = t.GB_ratio_main[0] = 100, t.GR_ratio_main[1] = t.GB_ratio_main[1] = 200;
    t.GR_ratio_th_sub[0] = t.GB_ratio_th_sub[0] = 400, t.GR_ratio_th_sub[1] = t.GB_ratio_th_sub[1] = 1000;
    t.PP_ratio_table[1] = 1;  // full weight: the result is W itself
    struct Case {
        i32 pregain;
        bool textured;  // levels 1200 .. 3600 across the grid, else 3600 everywhere
        int tolerance;  // of each channel of W against (768, 640, 512)
    };
    const Case cases[] = {{512, false, 0}, {2048, false, 0}, {512, true, 1}, {2048, true, 1}};
    for (const Case& k : cases) {
        in.cam(0).rPregain2 = in.cam(1).rPregain2 = Gain(k.pregain, k.pregain, k.pregain);
        for (u32 y = 0; y < 90; ++y)
            for (u32 x = 0; x < 120; ++x) {
                const u32 L = k.textured ? 1200 + (x * 37 + y * 53) % 2401 : 3600;
                in.child(0, x, y, static_cast<uint16_t>(L * 4 / 5), static_cast<uint16_t>(L),
                         static_cast<uint16_t>(L * 2 / 3));
                in.child(1, x, y, static_cast<uint16_t>(L * 2 / 3), static_cast<uint16_t>(L),
                         static_cast<uint16_t>(L * 5 / 6));
            }
        const AWB_SYNC_RESULT r = Run();
        for (u32 a = 0; a < 9; ++a) {
            EXPECT_EQ(g_rWPArea_WPCount_main[a], 1200u) << k.pregain << " area " << a;
            EXPECT_EQ(g_rWPArea_WPCount_sub[a], 1200u) << k.pregain << " area " << a;
        }
        EXPECT_NEAR(r.rAwbGain.i4R, 768, k.tolerance) << k.pregain << " " << k.textured;
        EXPECT_NEAR(r.rAwbGain.i4G, 640, k.tolerance) << k.pregain << " " << k.textured;
        EXPECT_EQ(r.rAwbGain.i4B, 512) << k.pregain << " " << k.textured;
        if (!k.textured) {
            // The exported sums keep the low 32 bits of the 64-bit sums.
            const uint64_t g = static_cast<uint64_t>(k.pregain);
            EXPECT_EQ(g_rAreaWP_ApplyWBGain_info_main[4][1], static_cast<u32>(1200 * g * g * 3600)) << k.pregain;
            EXPECT_EQ(g_rAreaWP_info_sub[4][1], static_cast<u32>(1200 * g * 3600)) << k.pregain;
        }
    }
}

TEST_F(AwbWhitePoint, OnlyTheMappedWindowsAreScanned) {
    WorkedWhites();  // whites at x 0..9, y 0
    map = vyr3a_test::Window(5, 0, 120, 90, 0, 0, 3, 1);
    Run();
    EXPECT_EQ(g_rWPArea_WPCount_main[0], 5u);
    EXPECT_EQ(g_rWPArea_WPCount_sub[0], 3u);
    // An all-zero mapping record: empty windows, the blending result.
    std::memset(&map, 0, sizeof(map));
    AWB_SYNC_RESULT r = Run();
    EXPECT_EQ(g_rWPArea_WPCount_main[0], 0u);
    EXPECT_EQ(r.rAwbGain.i4R, 700);
}

TEST_F(AwbWhitePoint, WindowsAndGridsBeyondThePlanesAreHeld) {
    // A 30 x 20 parent grid is 150 x 100 child blocks: only x < 120, y < 90 reach the planes.
    in.grid(0, 30, 20).grid(1, 30, 20);
    in.child(0, 119, 89, 100, 100, 100).child(0, 120, 0, 100, 100, 100).child(0, 0, 90, 100, 100, 100);
    in.child(1, 119, 89, 100, 100, 100).child(1, 149, 99, 100, 100, 100);
    map = vyr3a_test::Window(-10, -10, 500, 400, -1, -1, 121, 91);
    Run();
    EXPECT_EQ(gAWBChildBlk_main[1][89 * 120 + 119], 100u);
    EXPECT_EQ(gAWBChildBlk_main[1][0], 0u);  // block (120, 0) did not wrap onto row 1
    EXPECT_EQ(gAWBChildBlk_main[1][1 * 120 + 0], 0u);
    EXPECT_EQ(g_rWPArea_WPCount_main[8], 1u);
    EXPECT_EQ(g_rWPArea_WPCount_sub[8], 1u);
    u32 total = 0;
    for (u32 c : g_rWPArea_WPCount_main) total += c;
    EXPECT_EQ(total, 1u);
}

TEST_F(AwbWhitePoint, StateIsRebuiltEachCall) {
    WorkedWhites();
    Run();
    in.grid(0, 24, 18).grid(1, 24, 18);
    AWB_SYNC_RESULT r = Run();
    EXPECT_EQ(g_rWPArea_WPCount_main[0], 0u);
    EXPECT_EQ(g_rAreaWP_ApplyWBGain_info_main[0][0], 0u);
    EXPECT_EQ(gAWBChildBlk_main[0][0], 0u);
    EXPECT_EQ(r.rAwbGain.i4R, 700);
}

TEST_F(AwbWhitePoint, ZeroRatioGivesAZeroWhitePointGainThatStillMixes) {
    WorkedWhites();
    gWPTuningParam.GR_ratio_main[1] = 0xFFFFFFFFu;
    for (u32 x = 0; x < 10; ++x) in.child(0, x, 0, 50, 51200, 40000);  // main red sum 500 < main2's 1000
    AWB_SYNC_RESULT r = Run();
    EXPECT_EQ(r.rAwbGain.i4R, 350);
    EXPECT_EQ(r.rAwbGain.i4G, 256);
    EXPECT_EQ(r.rAwbGain.i4B, 300);
}

TEST_F(AwbWhitePoint, LogsOnlyTheChildBlockLineWithTheSwitchOn) {
    WorkedWhites();
    {
        vyr3a_test::LogCapture log;
        Run();
        EXPECT_TRUE(log.lines().empty());
    }
    in.grid(1, 20, 15);
    vyr3a_test::LogCapture log;
    bDbgSyncAwb = 1;
    Run();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].tag, "VYRSyncAwbCore");
    EXPECT_EQ(log.lines()[0].message, "[SyncAwbWhitePoint] Child block number main=(120,90) main2=(100,75)");
}

}  // namespace
