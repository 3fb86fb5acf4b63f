// Gain-ratio AWB sync: valid-block check, Gainbase and free run, the ratio gain, the
// normalisation, the first-pass bypass and the gain-change limiter, with log lines off and on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "awb_core/gain_ratio.h"
#include "awb_core/state.h"
#include "support/awb_fixtures.h"
#include "support/gain_expect.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::AwbFrame;
using vyr3a_test::ExpectGain;
using vyr3a_test::LogCapture;

// Drives AAOAdvPPSync, reformatAWBGain and SyncAwbGainChangeLimit with hand-set averages and
// previous gains. The ratio gain is built from the master's gain and both cameras' averages,
// normalised so that its smallest channel becomes 512, and then delivered directly on the first
// pass or through the limiter afterwards. The functions share global state such as gAdvPPInfo,
// gAWB_init_flag and the previous gains, so tests must set these before each call whose result
// depends on them.
class AwbGainRatio : public ::testing::Test {
protected:
    void SetUp() override {
        bDbgSyncAwb = 0;
        gPPTuningParam = SYNC_AWB_PP_TUNING_STRUCT{0, 1, 255, 50, {0, 0}, 0};
        rMain_preGain = {512, 512, 512};
        rSub_preGain = {512, 512, 512};
        // Flag 0 selects the first-pass bypass, so by default a test sees the ratio gain without
        // the limiter. A successful pass sets it to 1.
        gAWB_init_flag = 0;
        f.SetGrid(0, 24, 18);
        f.SetGrid(1, 24, 18);
        f.cam(0).rAwbGain = {1024, 512, 768};
        // Main2's own gain differs from the master's in red and blue, so a free-run result cannot
        // be mistaken for a synchronised one.
        f.cam(1).rAwbGain = {600, 512, 650};
        Stats({100, 200, 150}, 1000, {100, 200, 150}, 1000);
        // No expected gain is -1, so a result the call failed to write shows up.
        result = AWB_SYNC_RESULT{{-1, -1, -1}, -1};
    }
    // Fills gAdvPPInfo directly, main in slot 0 and main2 in slot 1, so the averages and
    // valid-block counts can be chosen without running a statistics pass over a grid.
    void Stats(AWB_GAIN_T m, u32 nm, AWB_GAIN_T s, u32 ns) {
        gAdvPPInfo = SYNC_AWB_ADVPP_INFO_STRUCT{{u32(m.i4R), u32(s.i4R)},
                                                {u32(m.i4G), u32(s.i4G)},
                                                {u32(m.i4B), u32(s.i4B)},
                                                {nm, ns}};
    }
    AwbFrame f;
    AWB_SYNC_RESULT result;
};

// 24 x 18 parent blocks at 50 % give a threshold of 216 child blocks; "not enough" still
// delivers the synchronised gain.
TEST_F(AwbGainRatio, ValidBlockThreshold) {
    struct Case {
        u32 ratio, nMain, nSub;
        i32 wantFree;
    };
    // Both counts must be strictly above the threshold: at 50 %, 216 fails on either camera and
    // 217 passes. At ratio 0 the threshold is 0, so a count of 0 still fails while 1 passes.
    const Case cases[] = {
        {50, 216, 217, 1}, {50, 217, 216, 1},  {50, 217, 217, 0},  {0, 0, 5, 1},
        {0, 1, 1, 0},      {100, 433, 433, 0}, {100, 432, 433, 1},
    };
    for (const auto& c : cases) {
        gPPTuningParam.u4ValidBlkNumRatio = c.ratio;
        // Cleared on every round because the previous pass set it, and the limiter would then be
        // able to hold back the expected gain.
        gAWB_init_flag = 0;
        Stats({100, 200, 150}, c.nMain, {100, 200, 150}, c.nSub);
        bDbgSyncAwb = 1;
        LogCapture log;
        AAOAdvPPSync(f.in(), result);
        EXPECT_EQ(result.IsFreeRun, c.wantFree) << c.ratio << " " << c.nMain << " " << c.nSub;
        ExpectGain(result.rAwbGain, 1024, 512, 768, "synchronised either way");
        EXPECT_EQ(log.contains("Valid Block Count is not enough"), c.wantFree == 1);
    }
}

TEST_F(AwbGainRatio, EqualAveragesGiveTheMastersGainOnTheFirstPass) {
    // Equal averages give Gainbase 512, so each channel returns the master's gain: red ((1024 *
    // 100 * 512) / 100) / 512 = 1024. The smallest channel is already 512, so normalising changes
    // nothing.
    g_rSlave = {0, 0, 0};
    AAOAdvPPSync(f.in(), result);
    ExpectGain(g_rSlave, 1024, 512, 768);
    ExpectGain(g_rResultGain, 1024, 512, 768);
    ExpectGain(result.rAwbGain, 1024, 512, 768);
    EXPECT_EQ(result.IsFreeRun, 0);
    EXPECT_EQ(gAWB_init_flag, 1);
}

TEST_F(AwbGainRatio, RatioGainFollowsTheChannelRatios) {
    // Gainbase (200 * 512) / 100 = 1024; red ((1024*80*512)/40)/1024 = 1024, blue ((768*150*512)/300)/1024 = 192.
    Stats({80, 200, 150}, 1000, {40, 100, 300}, 1000);
    bDbgSyncAwb = 1;
    LogCapture log;
    AAOAdvPPSync(f.in(), result);
    ExpectGain(g_rSlave, 1024, 512, 192);
    // Blue 192 is the smallest, so each channel is multiplied by 512 and divided by 192: red 1024
    // * 512 / 192 = 2730, green 512 * 512 / 192 = 1365, both truncated.
    ExpectGain(g_rResultGain, 2730, 1365, 512);  // normalised on blue
    EXPECT_TRUE(
        log.contains("Gainbase 1024 Main cam Pregain1 R:512 G:512 B:512 AvgG: 200 ;Sub cam Pregain1 R:512 "
                     "G:512 B:512 AvgG: 100 "));
}

TEST_F(AwbGainRatio, GainbaseHalf) {
    // Gainbase is main green over main2 green in units of 512: (100 * 512) / 200 = 256. The logged
    // RGB is the master's average times its gain over 512, for example blue 150 * 768 / 512 = 225.
    Stats({100, 100, 150}, 1000, {100, 200, 150}, 1000);
    bDbgSyncAwb = 1;
    LogCapture log;
    AAOAdvPPSync(f.in(), result);
    EXPECT_TRUE(log.contains("Main cam : Gainbase 256   Apply AWB current Gain 1024 512 768  result RGB 200 100 225"));
}

TEST_F(AwbGainRatio, FreeRunDeliversMain2sOwnGainAndTouchesNothingElse) {
    struct Case {
        const char* name;
        AWB_GAIN_T m, s;
    };
    // Each case makes a divisor of the ratio gain zero: main2's green, red or blue average, or
    // Gainbase itself. Gainbase is 0 when main green is 0, and also when the division truncates,
    // as in (1 * 512) / 1000. A zero main red is not listed because it is only a numerator.
    const Case cases[] = {
        {"main green 0", {100, 0, 150}, {100, 200, 150}},
        {"main2 green 0", {100, 200, 150}, {100, 0, 150}},
        {"Gainbase truncates to 0", {100, 1, 150}, {100, 1000, 150}},
        {"main2 red 0", {100, 200, 150}, {0, 200, 150}},
        {"main2 blue 0", {100, 200, 150}, {100, 200, 0}},
    };
    for (const auto& c : cases) {
        Stats(c.m, 1000, c.s, 1000);
        // Marker values that no calculation here would produce. Free run has to leave the stored
        // gains, the first-pass flag and the limiter's differences as they were, so that a later
        // pass continues from the last synchronised state.
        g_rSlave = {1, 2, 3};
        g_rResultGain = {4, 5, 6};
        gAWB_init_flag = 0;
        Rgaindiff_sub = 77;
        bDbgSyncAwb = 1;
        LogCapture log;
        AAOAdvPPSync(f.in(), result);
        EXPECT_EQ(result.IsFreeRun, 1) << c.name;
        ExpectGain(result.rAwbGain, 600, 512, 650, c.name);
        ExpectGain(g_rSlave, 1, 2, 3, c.name);
        ExpectGain(g_rResultGain, 4, 5, 6, c.name);
        EXPECT_EQ(gAWB_init_flag, 0) << c.name;
        EXPECT_EQ(Rgaindiff_sub, 77) << c.name;
        const auto msgs = log.messages("VYRSyncAwbCore");
        ASSERT_EQ(msgs.size(), 3u) << c.name;
        EXPECT_EQ(msgs[1], "[AAOAdvPPSync] SyncAWB 2 eyes free run");
        EXPECT_EQ(msgs[2], "[AAOAdvPPSync] Ori AdvPP Final result gain (R,G,B) = (600,512,650)");
    }
}

TEST_F(AwbGainRatio, LimitingPassLogLines) {
    gAWB_init_flag = 1;
    // The master's previous gain equals its current one, so its change is 0 in every channel. With
    // an enhancement of 0 the step is 0 too, and main2 stays at 512 although the ratio gain asks
    // for (1024, 512, 768).
    rMain_preGain = {1024, 512, 768};  // master unchanged: main2 may not move without enhancement
    bDbgSyncAwb = 1;
    LogCapture log;
    AAOAdvPPSync(f.in(), result);
    ExpectGain(result.rAwbGain, 512, 512, 512);
    EXPECT_EQ(result.IsFreeRun, 0);
    const std::vector<std::string> want = {
        "Gainbase 512 Main cam Pregain1 R:512 G:512 B:512 AvgG: 200 ;Sub cam Pregain1 R:512 G:512 B:512 AvgG: 200 ",
        "Do original AdvPP method ",
        "Main cam : Gainbase 512   Apply AWB current Gain 1024 512 768  result RGB 200 200 225",
        "[AAOAdvPPSync] Old AdvPP temp Gain (R,G,B) = (1024,512,768)",
        "[AAOAdvPPSync] Gain change diff main(R,G,B) = (0,0,0), sub(R,G,B) = (512,0,256)",
        "[AAOAdvPPSync] Gain change diff delta (R,G,B) = (512,0,256)",
        "[AAOAdvPPSync] Enhance change gain 0 Apply enhance gain(R,G,B) = (0,0,0)",
        "[AAOAdvPPSync] Pre Final result gain (R,G,B) = (512,512,512)",
        "[AAOAdvPPSync] Ori result gain (R,G,B) = (1024,512,768)",
        "[AAOAdvPPSync] Pre WB gain diff main (R,G,B) = (0,0,0)",
        "[AAOAdvPPSync] Pre WB gain diff sub (R,G,B) = (512,0,256)",
        "[AAOAdvPPSync] Ori AdvPP Final result gain (R,G,B) = (512,512,512)",
    };
    EXPECT_EQ(log.messages("VYRSyncAwbCore"), want);
}

TEST_F(AwbGainRatio, NoLogLinesWithDebugOff) {
    // Flag 0 takes the bypass and flag 1 the limiter, so both routes are checked for silence.
    for (u8 flag : {0, 1}) {
        gAWB_init_flag = flag;
        Stats({0, 200, 150}, 10, {100, 200, 150}, 10);  // not enough, zero component, limiter
        LogCapture log;
        AAOAdvPPSync(f.in(), result);
        EXPECT_TRUE(log.lines().empty());
    }
}

// A zero main red average makes g_rSlave's red 0: the unnormalised gain goes on.
TEST_F(AwbGainRatio, ZeroComponentSkipsNormalisation) {
    // Red becomes 0 and is then the smallest channel. It cannot serve as a divisor, so the gain is
    // passed on unchanged, and this is still not a free run.
    Stats({0, 200, 150}, 1000, {100, 200, 150}, 1000);
    bDbgSyncAwb = 1;
    LogCapture log;
    AAOAdvPPSync(f.in(), result);
    ExpectGain(g_rSlave, 0, 512, 768);
    ExpectGain(g_rResultGain, 0, 512, 768);
    ExpectGain(result.rAwbGain, 0, 512, 768);
    EXPECT_TRUE(log.contains("[reformatAWBGain] min gain is zero"));
}

TEST(AwbReformatGain, Cases) {
    struct Case {
        AWB_GAIN_T in, want;
        bool zero;
    };
    // Each channel becomes value * 512 / smallest, truncated, and the smallest may be any channel:
    // with green 300, red is 512 * 512 / 300 = 873 and blue 1000 * 512 / 300 = 1706. A smallest
    // value of 0 copies the input.
    const Case cases[] = {
        {{256, 512, 1024}, {512, 1024, 2048}, false},
        {{600, 512, 700}, {600, 512, 700}, false},
        {{0, 512, 700}, {0, 512, 700}, true},
        {{512, 300, 1000}, {873, 512, 1706}, false},
        // The smallest is picked signed but divides unsigned: -512 as a divisor is 4294966784.
        {{-512, 512, 1024}, {0, 0, 0}, false},
        // The x512 wraps: 8388608 * 512 = 2^32 -> 0.
        {{8388608, 512, 512}, {0, 512, 512}, false},
    };
    for (const auto& c : cases) {
        for (u32 dbg : {0u, 1u}) {
            bDbgSyncAwb = dbg;
            // The output starts at -7 so that a channel left unwritten is noticed, also in the
            // zero case, where the input must be copied.
            AWB_GAIN_T in = c.in, out{-7, -7, -7};
            LogCapture log;
            reformatAWBGain(in, out);
            ExpectGain(out, c.want.i4R, c.want.i4G, c.want.i4B, std::to_string(c.in.i4R));
            const std::vector<std::string> want = (c.zero && dbg)
                                                      ? std::vector<std::string>{"[reformatAWBGain] min gain is zero"}
                                                      : std::vector<std::string>{};
            EXPECT_EQ(log.messages("VYRSyncAwbCore"), want);
        }
    }
}

TEST(AwbReformatGain, InPlace) {
    // Input and output are the same object and red is the smallest. The divisor 256 must be taken
    // before red is overwritten with 512, otherwise green would come out as 512 * 512 / 512 = 512
    // and not 1024.
    AWB_GAIN_T g{256, 512, 1024};
    reformatAWBGain(g, g);
    ExpectGain(g, 512, 1024, 2048);
}

// Red: main2 delivered 512 and wants 1024 while the master went from 512 to 563.
TEST_F(AwbGainRatio, LimiterExample) {
    struct Case {
        u32 enhance;
        i32 wantR;
    };
    // Result is previous gain + master's change + step, where step = ((512 - 51) * enhance) >> 9.
    // Enhance 256 gives 512 + 51 + 230 = 793 and 512 reaches the wanted 1024. There is no clamp at
    // the target: 1024 gives a step of 922 and ends at 1485.
    const Case cases[] = {{0, 563}, {256, 793}, {512, 1024}, {1024, 1485}};
    for (const auto& c : cases) {
        gPPTuningParam.u4EnhanceChangeGain = c.enhance;
        // Previous gains are set again on every round so that all enhancement values start from
        // the same point.
        rMain_preGain = {512, 512, 512};
        rSub_preGain = {512, 512, 512};
        f.cam(0).rAwbGain = {563, 512, 512};
        SyncAwbGainChangeLimit(AWB_GAIN_T{1024, 512, 400}, f.in(), result, "SyncAwbAdvancePP", false);
        EXPECT_EQ(result.rAwbGain.i4R, c.wantR) << c.enhance;
        EXPECT_EQ(result.rAwbGain.i4G, 512) << "dM == dS takes N";
        EXPECT_EQ(Rgaindiff_main, 51);
        EXPECT_EQ(Rgaindiff_sub, 512);
        EXPECT_EQ(gGainDiff_delta_r, 461);
        EXPECT_EQ(gEnhance_gainchange_r, static_cast<i32>((461u * c.enhance) >> 9));
        // Blue falls toward N = 400: dS = 112, dM = 0, the step is subtracted.
        EXPECT_EQ(result.rAwbGain.i4B, 512 - static_cast<i32>((112u * c.enhance) >> 9)) << c.enhance;
    }
}

TEST_F(AwbGainRatio, LimiterTakesNWhenMain2ChangesNoMoreThanTheMaster) {
    rMain_preGain = {512, 512, 512};
    // Only the sizes of the changes are compared, not their directions: the master's green falls
    // by 256 while main2's rises by 188, and main2 still gets its wanted 700. Equal changes, as in
    // red and blue, also take the wanted gain.
    f.cam(0).rAwbGain = {1024, 256, 512};  // dM = (512, 256, 0)
    rSub_preGain = {512, 512, 512};
    SyncAwbGainChangeLimit(AWB_GAIN_T{1024, 700, 512}, f.in(), result, "SyncAwbAdvancePP",
                           false);  // dS = (512, 188, 0)
    ExpectGain(result.rAwbGain, 1024, 700, 512);
}

TEST_F(AwbGainRatio, LimiterWithZeroPreviousGains) {
    // A previous gain of 0 makes that channel's change count as 0 for either camera, however far
    // the new gain is from it.
    rMain_preGain = {0, 512, 512};
    rSub_preGain = {512, 0, 512};
    f.cam(0).rAwbGain = {700, 512, 512};
    SyncAwbGainChangeLimit(AWB_GAIN_T{600, 800, 512}, f.in(), result, "SyncAwbAdvancePP", false);
    EXPECT_EQ(Rgaindiff_main, 0);
    EXPECT_EQ(Ggaindiff_sub, 0);
    // Red: dM 0 < dS 88, step 0 -> stays 512. Green: dM 0 == dS 0 -> N.
    ExpectGain(result.rAwbGain, 512, 800, 512);
}

TEST_F(AwbGainRatio, LimiterLogLinesAndTheLineOnlyAAOAdvPPSyncAdds) {
    for (bool fromGainRatio : {false, true}) {
        gPPTuningParam.u4EnhanceChangeGain = 256;
        rMain_preGain = {512, 512, 512};
        rSub_preGain = {512, 512, 512};
        f.cam(0).rAwbGain = {563, 512, 512};
        bDbgSyncAwb = 1;
        LogCapture log;
        SyncAwbGainChangeLimit(AWB_GAIN_T{1024, 512, 400}, f.in(), result, "X", fromGainRatio);
        // Red rises to 512 + 51 + 230 = 793. Blue falls, so its step (112 * 256) >> 9 = 56 is
        // subtracted: 512 - 0 - 56 = 456.
        ExpectGain(result.rAwbGain, 793, 512, 456);
        std::vector<std::string> want = {
            "[X] Gain change diff delta (R,G,B) = (461,0,112)",
            "[X] Enhance change gain 256 Apply enhance gain(R,G,B) = (230,0,56)",
            "[X] Pre Final result gain (R,G,B) = (512,512,512)",
            "[X] Ori result gain (R,G,B) = (1024,512,400)",
            "[X] Pre WB gain diff main (R,G,B) = (51,0,0)",
            "[X] Pre WB gain diff sub (R,G,B) = (512,0,112)",
        };
        // The flag adds one line in front of the others and must not affect the gain, which is why
        // the same result is expected on both rounds.
        if (fromGainRatio)
            want.insert(want.begin(), "[X] Gain change diff main(R,G,B) = (51,0,0), sub(R,G,B) = (512,0,112)");
        EXPECT_EQ(log.messages("VYRSyncAwbCore"), want);
    }
}

}  // namespace
