// Luminance regression: the block averages (luminance clamp, 32-bit wrap, truncations), the
// Bayer-Bayer and Bayer-mono ratios, the sync-gain and ISP-gain holds, and the log lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ae_core/regression.h"
#include "ae_core/state.h"
#include "support/log_capture.h"
#include "vyr3a/ae_records.h"

namespace {

constexpr u32 kLine = 500;  // wider than 120 blocks of 4 bytes: rows must be found by line size

// A 120 x 90 statistics buffer with every block set to (b0, b1, b2).
struct Stats {
    std::vector<u8> bytes = std::vector<u8>(kLine * 90, 0xEE);
    SYNC_AE_AAO_BUFFER_INTO_STRUCT desc{};
    // The descriptor points into this object's own vector. A copied Stats would still point at the
    // original's bytes, and a Stats must outlive every input record that took its descriptor.
    Stats() {
        desc.pAaoBuf = bytes.data();
        desc.u4LineSize = kLine;
    }
    Stats& fill(u8 b0, u8 b1, u8 b2) {
        for (u32 y = 0; y < 90; ++y)
            for (u32 x = 0; x < 120; ++x) set(x, y, b0, b1, b2);
        return *this;
    }
    // There is no range check: x must stay below 120 and y below 90. Returning the object lets a
    // test fill the whole buffer and then change single blocks in one statement.
    Stats& set(u32 x, u32 y, u8 b0, u8 b1, u8 b2) {
        u8* p = &bytes[y * kLine + 4 * x];
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
        return *this;
    }
};

// The regression functions read and write global state, so each test starts from cleared globals,
// unity gains (1024 stands for 1.0x) and camera 0 as master, which the zeroed core state gives.
// The log capture belongs to the fixture and lives for the whole test.
class AeRegressionTest : public ::testing::Test {
protected:
    // Some tests call this again by hand to restore the globals and records between runs. It also
    // turns the debug switch off, so a test that expects log lines must switch it on afterwards.
    // Captured log lines are not cleared here.
    void SetUp() override {
        std::memset(&m_vyrAE, 0, sizeof m_vyrAE);
        std::memset(&gVyr_ae_init_info, 0, sizeof gVyr_ae_init_info);
        bDbgSyncAe = 0;
        coef(2990, 5870, 1140);
        std::memset(in_, 0, sizeof in_);
        std::memset(out_, 0, sizeof out_);
        for (int i = 0; i < 2; ++i) {
            in_[i].u4SyncGain = 1024;
            out_[i].rResult.rEvSetting = strEvSetting{};
            // Exposure time and AFE gain differ per camera, so a test can tell that a regression
            // left them alone and did not copy them from the other camera.
            out_[i].rResult.rEvSetting.u4Eposuretime = 30000 + i;
            out_[i].rResult.rEvSetting.u4AfeGain = 3000 + i;
            out_[i].u4SyncGain = 1024;
        }
        m_vyrAE.u4SyncGain[0] = m_vyrAE.u4SyncGain[1] = 1024;
    }
    // The switch is a global that outlives the fixture. Resetting it here also covers a test that
    // an ASSERT ends early.
    void TearDown() override { bDbgSyncAe = 0; }
    // The averaging functions receive only a buffer descriptor, so the luminance weights come from
    // the main camera's initialisation record. The default weights add up to 10000, which makes a
    // grey block's luminance equal to its channel value.
    static void coef(u32 r, u32 g, u32 b) {
        gVyr_ae_init_info.rMainCam.u4RGB2YCoef[0] = r;
        gVyr_ae_init_info.rMainCam.u4RGB2YCoef[1] = g;
        gVyr_ae_init_info.rMainCam.u4RGB2YCoef[2] = b;
    }
    SYNC_AE_INPUT_INFO_STRUCT in_[2];
    SYNC_AE_OUTPUT_INFO_STRUCT out_[2];
    vyr3a_test::LogCapture log_;
};

// With a uniform buffer the average equals the luminance of a single block, so each row tests the
// per-block arithmetic alone. A weighted sum of 2550000 or more gives 255. The 2^31 row also needs
// the sum to be unsigned, as a signed one would be negative and miss the clamp.
TEST_F(AeRegressionTest, BlockLuminanceIsClampedAt255AndWrapsIn32Bits) {
    struct Case {
        u32 cr, cg, cb;
        u8 r, g, b;
        u32 want;
    } cases[] = {
        {2990, 5870, 1140, 255, 255, 255, 255},  // y = 2550000 exactly
        {2990, 5870, 1140, 100, 100, 100, 100},
        {10000, 39, 54, 254, 255, 1, 254},  // y = 2549999
        {10000, 39, 54, 254, 255, 2, 255},  // y = 2550053: 255, not 255.0053 truncated
        {20000, 0, 0, 200, 0, 0, 255},      // y / 10000 would be 400
        {0x80000000u, 0, 0, 1, 0, 0, 255},  // y = 2^31
        {0x80000000u, 0, 0, 2, 0, 0, 0},    // y = 2^32 wraps to 0
        {0, 0, 0, 255, 255, 255, 0},
    };
    for (const auto& c : cases) {
        coef(c.cr, c.cg, c.cb);
        Stats s;
        s.fill(c.r, c.g, c.b);
        EXPECT_EQ(GetStaticAverageY(s.desc), c.want) << c.cr << " " << int(c.r) << " " << int(c.b);
    }
}

TEST_F(AeRegressionTest, AveragesTruncateTheSumOverAllBlocks) {
    // 10799 blocks of 0 and one of 255 in a corner: the sum 255 / 10800 truncates to 0.
    Stats s;
    // The bright block is the last one of the last row, at byte offset 89 * 500 + 4 * 119 = 44976.
    s.fill(0, 0, 0).set(119, 89, 255, 255, 255);
    EXPECT_EQ(GetStaticAverageY(s.desc), 0u);
    EXPECT_EQ(GetStaticAverageW(s.desc), 0u);
    // Channel averages truncate on their own before W is formed: (1 + 1 + 0) / 3 = 0, where the
    // untruncated averages 1 + 1.5 + 0.5 would give 1.
    Stats m;
    // Even columns hold (1, 1, 0) and odd columns (1, 2, 1), so the second channel sums to 5400 +
    // 10800 = 16200 and the third to 5400.
    for (u32 y = 0; y < 90; ++y)
        for (u32 x = 0; x < 120; ++x) m.set(x, y, 1, (x & 1) ? 2 : 1, (x & 1) ? 1 : 0);
    EXPECT_EQ(GetStaticAverageW(m.desc), 0u);
    // a0 = 1, a1 = 1 (16200 / 10800), a2 = 0 (5400 / 10800)
    bDbgSyncAe = 1;
    log_.clear();
    GetStaticAverageW(m.desc);
    EXPECT_EQ(log_.messages(), (std::vector<std::string>{"[GetStaticAverageW] Mono    W (  1   1   0)  W   0"}));
}

TEST_F(AeRegressionTest, AverageLogLines) {
    Stats s;
    s.fill(100, 120, 90);
    // The weighted sum is 299000 + 704400 + 102600 = 1106000, which truncates to 110. White is the
    // plain mean without weights: 310 / 3 = 103.
    EXPECT_EQ(GetStaticAverageY(s.desc), (2990u * 100 + 5870 * 120 + 1140 * 90) / 10000);
    EXPECT_TRUE(log_.lines().empty());
    bDbgSyncAe = 1;
    GetStaticAverageY(s.desc);
    GetStaticAverageW(s.desc);
    const auto lines = log_.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].tag, "VYRSyncAeCore");
    EXPECT_EQ(lines[0].message, "[GetStaticAverageY] Bayer  RGB(100 120  90)  Y 110");
    EXPECT_EQ(lines[1].message, "[GetStaticAverageW] Mono    W (100 120  90)  W 103");
}

// A null buffer yields 0 instead of being read, and the message about it appears only with the
// debug switch on.
TEST_F(AeRegressionTest, NullBufferAveragesZero) {
    SYNC_AE_AAO_BUFFER_INTO_STRUCT none{};
    EXPECT_EQ(GetStaticAverageY(none), 0u);
    EXPECT_EQ(GetStaticAverageW(none), 0u);
    EXPECT_TRUE(log_.lines().empty());
    bDbgSyncAe = 1;
    GetStaticAverageY(none);
    GetStaticAverageW(none);
    EXPECT_EQ(log_.messages("VYRSyncAeCore"),
              (std::vector<std::string>{"AAO buffer addresss NULL !!!", "AAO buffer addresss NULL !!!"}));
}

// Gains are in 1/1024 steps. RegrG = cM * 1024 / cS; SyncG = syncIn * RegrG / 1024, held to
// 512..2048; n = isp * SyncG / 1024, held to 1024..16384; applyG = n * 1024 / isp. Each division
// truncates, so applyG is the gain that really took effect after the ISP hold.
struct BayerCase {
    const char* name;
    u32 cM, cS, syncIn, isp, fixed;
    u32 regrG, syncG, n, applyG;
};

TEST_F(AeRegressionTest, BayerBayerGainsAndHolds) {
    // Traced for the carried gain: 110 * 1024 / 100 = 1126, 1500 * 1126 / 1024 = 1649, 2000 * 1649
    // / 1024 = 3220, and back 3220 * 1024 / 2000 = 1648, one below SyncG through truncation. In
    // both wrap rows 4194304 * 1024 is 2^32, which becomes 0 and ends at the 512 floor. A zero
    // divisor gives RegrG 1024 for the slave's CW and applyG 0 for the ISP gain.
    const BayerCase cases[] = {
        {"double brightness", 100, 50, 1024, 2048, 0, 2048, 2048, 4096, 2048},
        {"sync gain held at 2.0x", 400, 100, 1024, 2048, 0, 4096, 2048, 4096, 2048},
        {"sync gain held at 0.5x, ISP raised to 1.0x", 100, 400, 1024, 1024, 0, 256, 512, 1024, 1024},
        {"fixed sync gain", 100, 400, 700, 1024, 1536, 1024, 1536, 1536, 1536},
        {"ISP held at 16x", 300, 100, 1024, 12000, 0, 3072, 2048, 16384, 1398},
        {"slave CW 0", 100, 0, 1024, 2048, 0, 1024, 1024, 2048, 1024},
        {"ISP gain 0", 100, 100, 1024, 0, 0, 1024, 1024, 1024, 0},
        {"previous sync gain carried", 110, 100, 1500, 2000, 0, 1126, 1649, 3220, 1648},
        {"sync gain product wraps", 100, 100, 4194304, 2048, 0, 1024, 512, 1024, 512},
        {"RegrG product wraps", 4194304, 1, 1024, 2048, 0, 0, 512, 1024, 512},
    };
    for (const auto& c : cases) {
        // Each row needs a fresh start, because the previous one changed the fixed gain, the
        // output records and the stored sync gain. The fixed gain must therefore be set after this
        // call.
        SetUp();
        gVyr_ae_init_info.u4FixedSyncGain = c.fixed;
        in_[0].Input.u4CWValue = c.cM;
        in_[1].Input.u4CWValue = c.cS;
        in_[1].u4SyncGain = c.syncIn;
        out_[1].rResult.rEvSetting.u4IspGain = c.isp;
        bDbgSyncAe = 1;
        log_.clear();
        BayerBayerRegression(1, in_, out_);
        EXPECT_EQ(out_[1].rResult.rEvSetting.u4IspGain, c.n) << c.name;
        EXPECT_EQ(out_[1].u4SyncGain, c.applyG) << c.name;
        // The applied gain goes both to the output record and to the core state, and the two must
        // agree. The master's own gain and ISP gain must stay as set up.
        EXPECT_EQ(m_vyrAE.u4SyncGain[1], c.applyG) << c.name;
        EXPECT_EQ(out_[1].rResult.rEvSetting.u4Eposuretime, 30001u) << c.name;
        EXPECT_EQ(out_[1].rResult.rEvSetting.u4AfeGain, 3001u) << c.name;
        EXPECT_EQ(out_[0].rResult.rEvSetting.u4IspGain, 0u) << c.name;
        EXPECT_EQ(m_vyrAE.u4SyncGain[0], 1024u) << c.name;
        char want[160];
        // The widths are minimums, so the wrap row's seven-digit CW value is printed in full.
        std::snprintf(want, sizeof want, "[BayerBayerRegression] Y %3d  Y %3d  RegrG %4d  SyncG %4d  ApplyG %4d",
                      int(c.cM), int(c.cS), int(c.regrG), int(c.syncG), int(c.applyG));
        EXPECT_EQ(log_.messages("VYRSyncAeCore"), std::vector<std::string>{want}) << c.name;
    }
}

TEST_F(AeRegressionTest, BayerBayerWorkedLineAndSilenceWithSwitchOff) {
    in_[0].Input.u4CWValue = 100;
    in_[1].Input.u4CWValue = 50;
    out_[1].rResult.rEvSetting.u4IspGain = 2048;
    BayerBayerRegression(1, in_, out_);
    EXPECT_EQ(out_[1].rResult.rEvSetting.u4IspGain, 4096u);
    EXPECT_TRUE(log_.lines().empty());

    // The second run repeats the same numbers with the switch on. The silent first run left
    // nothing in the capture, so exactly one line is expected.
    SetUp();
    in_[0].Input.u4CWValue = 100;
    in_[1].Input.u4CWValue = 50;
    out_[1].rResult.rEvSetting.u4IspGain = 2048;
    bDbgSyncAe = 1;
    BayerBayerRegression(1, in_, out_);
    EXPECT_EQ(log_.messages(),
              (std::vector<std::string>{"[BayerBayerRegression] Y 100  Y  50  RegrG 2048  SyncG 2048  ApplyG 2048"}));
}

TEST_F(AeRegressionTest, MasterCanBeCameraOne) {
    // The first argument names the camera to adjust, while the reference camera comes from the
    // core state. With the roles swapped, only entry 0 of the stored gains may change.
    m_vyrAE.u4MasterDev = 1;
    in_[1].Input.u4CWValue = 100;
    in_[0].Input.u4CWValue = 50;
    out_[0].rResult.rEvSetting.u4IspGain = 2048;
    BayerBayerRegression(0, in_, out_);
    EXPECT_EQ(out_[0].rResult.rEvSetting.u4IspGain, 4096u);
    EXPECT_EQ(m_vyrAE.u4SyncGain[0], 2048u);
    EXPECT_EQ(m_vyrAE.u4SyncGain[1], 1024u);
}

TEST_F(AeRegressionTest, BayerMonoComparesMasterLuminanceWithSlaveWhite) {
    Stats bayer, mono;
    bayer.fill(100, 100, 100);
    mono.fill(90, 90, 90);
    // Bayer-mono takes its brightness from the statistics buffers. The CW values stay 0 here, so
    // using them by mistake would give RegrG 1024 instead of 1137.
    in_[0].rAaoBuf = bayer.desc;
    in_[1].rAaoBuf = mono.desc;
    out_[1].rResult.rEvSetting.u4IspGain = 1024;
    bDbgSyncAe = 1;
    BayerMonoRegression(1, in_, out_);
    // RegrG = 102400 / 90 = 1137; SyncG 1137; N = 1137; ApplyG = 1137 * 1024 / 1024.
    EXPECT_EQ(out_[1].rResult.rEvSetting.u4IspGain, 1137u);
    EXPECT_EQ(out_[1].u4SyncGain, 1137u);
    EXPECT_EQ(m_vyrAE.u4SyncGain[1], 1137u);
    EXPECT_EQ(log_.messages(), (std::vector<std::string>{
                                   "[GetStaticAverageY] Bayer  RGB(100 100 100)  Y 100",
                                   "[GetStaticAverageW] Mono    W ( 90  90  90)  W  90",
                                   "[BayerMonoRegression] Y 100  W  90  RegrG 1137  SyncG 1137  ApplyG 1137",
                               }));
}

TEST_F(AeRegressionTest, BayerMonoWithFixedGainStillMeasuresAndLogsBothAverages) {
    Stats bayer, mono;
    bayer.fill(100, 100, 100);
    mono.fill(90, 90, 90);
    in_[0].rAaoBuf = bayer.desc;
    in_[1].rAaoBuf = mono.desc;
    out_[1].rResult.rEvSetting.u4IspGain = 1024;
    // The fixed gain replaces the computed SyncG and leaves RegrG at 1024, although the averages
    // 100 and 90 would give 1137. Both averages are still taken, since their log lines must
    // appear.
    gVyr_ae_init_info.u4FixedSyncGain = 1536;
    bDbgSyncAe = 1;
    BayerMonoRegression(1, in_, out_);
    EXPECT_EQ(out_[1].rResult.rEvSetting.u4IspGain, 1536u);
    EXPECT_EQ(log_.messages(), (std::vector<std::string>{
                                   "[GetStaticAverageY] Bayer  RGB(100 100 100)  Y 100",
                                   "[GetStaticAverageW] Mono    W ( 90  90  90)  W  90",
                                   "[BayerMonoRegression] Y 100  W  90  RegrG 1024  SyncG 1536  ApplyG 1536",
                               }));
}

TEST_F(AeRegressionTest, BayerMonoMissingStatistics) {
    Stats mono;
    mono.fill(90, 90, 90);
    out_[1].rResult.rEvSetting.u4IspGain = 2048;
    // Both missing: W = 0 makes RegrG 1024.
    BayerMonoRegression(1, in_, out_);
    EXPECT_EQ(out_[1].rResult.rEvSetting.u4IspGain, 2048u);
    EXPECT_EQ(out_[1].u4SyncGain, 1024u);
    EXPECT_TRUE(log_.lines().empty());
    // Master missing, slave present: Y = 0 makes RegrG 0 and SyncG 512.
    in_[1].rAaoBuf = mono.desc;
    // The ISP gain is both input and output, so it is set again before the second run. 4096 at
    // SyncG 512 gives 2048, which is above the 1024 floor, so the applied gain stays 512.
    out_[1].rResult.rEvSetting.u4IspGain = 4096;
    bDbgSyncAe = 1;
    BayerMonoRegression(1, in_, out_);
    EXPECT_EQ(out_[1].rResult.rEvSetting.u4IspGain, 2048u);
    EXPECT_EQ(out_[1].u4SyncGain, 512u);
    EXPECT_EQ(log_.messages(), (std::vector<std::string>{
                                   "AAO buffer addresss NULL !!!",
                                   "[GetStaticAverageW] Mono    W ( 90  90  90)  W  90",
                                   "[BayerMonoRegression] Y   0  W  90  RegrG    0  SyncG  512  ApplyG  512",
                               }));
}

// The camera number indexes the caller's arrays, which have six entries here, but the core state
// keeps only four sync gains. For camera 5 the result must still reach the output record, while a
// store to the state would land outside that array.
TEST_F(AeRegressionTest, CameraBeyondTheFourSyncGainsLeavesCoreStateAlone) {
    SYNC_AE_INPUT_INFO_STRUCT in[6];
    SYNC_AE_OUTPUT_INFO_STRUCT out[6];
    std::memset(in, 0, sizeof in);
    std::memset(out, 0, sizeof out);
    in[0].Input.u4CWValue = 100;
    in[5].Input.u4CWValue = 50;
    in[5].u4SyncGain = 1024;
    out[5].rResult.rEvSetting.u4IspGain = 2048;
    VYR_AE_CORE_STATE_STRUCT before = m_vyrAE;
    BayerBayerRegression(5, in, out);
    EXPECT_EQ(out[5].rResult.rEvSetting.u4IspGain, 4096u);
    EXPECT_EQ(out[5].u4SyncGain, 2048u);
    EXPECT_EQ(std::memcmp(&before, &m_vyrAE, sizeof before), 0);
}

// This test runs without the fixture, so it sets the weights and the debug switch itself and must
// turn the switch off at the end.
TEST(AeRegressionAverageLog, BayerLineOnANonUniformBuffer) {
    std::memset(&gVyr_ae_init_info, 0, sizeof gVyr_ae_init_info);
    gVyr_ae_init_info.rMainCam.u4RGB2YCoef[0] = 2990;
    gVyr_ae_init_info.rMainCam.u4RGB2YCoef[1] = 5870;
    gVyr_ae_init_info.rMainCam.u4RGB2YCoef[2] = 1140;
    constexpr u32 kLine = 484;
    std::vector<u8> bytes(kLine * 90, 0xFF);
    for (u32 y = 0; y < 90; ++y) {
        for (u32 x = 0; x < 120; ++x) {
            u8* p = &bytes[y * kLine + 4 * x];
            // Each channel follows a different pattern (column, row, reversed column), so swapped
            // channels or a wrong row step change the averages. A uniform buffer would not show a
            // wrong row step that stays on block data.
            p[0] = u8(x);
            p[1] = u8(y);
            p[2] = u8(255 - x);
        }
    }
    SYNC_AE_AAO_BUFFER_INTO_STRUCT buf{};
    buf.pAaoBuf = bytes.data();
    buf.u4LineSize = kLine;
    bDbgSyncAe = 1;
    vyr3a_test::LogCapture log;
    // Each block's luminance truncates on its own: 709553 / 10800 = 65, where the luminance of
    // the summed channels would give 66. The channel averages truncate too (59.5, 44.5, 195.5).
    EXPECT_EQ(GetStaticAverageY(buf), 65u);
    EXPECT_EQ(log.messages("VYRSyncAeCore"),
              std::vector<std::string>{"[GetStaticAverageY] Bayer  RGB( 59  44 195)  Y  65"});
    bDbgSyncAe = 0;
}

}  // namespace
