// CCM-based AWB sync: the matrix path with identity and non-identity matrices, each fallback
// to the gain-ratio method, the invalid-target fallback, the frame memory, the log lines with
// the debug switch off and on, and CCMinverse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "awb_core/advanced.h"
#include "awb_core/state.h"
#include "support/awb_fixtures.h"
#include "support/gain_expect.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::AwbFrame;
using vyr3a_test::Diag;
using vyr3a_test::ExpectGain;
using vyr3a_test::Identity;
using vyr3a_test::LogCapture;

// Compared as a whole line, both for presence and for absence, so it has to match the logged text
// exactly.
const char kFallback[] = "[SyncAwbAdvancePP] Enter ori AdvPP method because CCM's invalid or RGB value too low";

// Compares bits, so 0.0 and -0.0 differ. That suits matrices that are copied or stored unchanged;
// an inverse that was really computed needs EqualMatrix, because its zeros may be negative.
bool SameMatrix(const CC_MATRIX_STRUCT& a, const CC_MATRIX_STRUCT& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// Equal as values: negative and positive zeros compare equal.
bool EqualMatrix(const CC_MATRIX_STRUCT& a, const CC_MATRIX_STRUCT& b) {
    return a.M11 == b.M11 && a.M12 == b.M12 && a.M13 == b.M13 && a.M21 == b.M21 && a.M22 == b.M22 && a.M23 == b.M23 &&
           a.M31 == b.M31 && a.M32 == b.M32 && a.M33 == b.M33;
}

// No matrix used or produced in these tests consists of nines, so an inverse that still holds them
// was not written by the pass.
CC_MATRIX_STRUCT Sentinel() { return CC_MATRIX_STRUCT{9, 9, 9, 9, 9, 9, 9, 9, 9}; }

class AwbAdvanced : public ::testing::Test {
protected:
    // Several tests call this again inside their case loops, so it must reset everything a pass or
    // a case can change, globals included. A new global touched by a case belongs here too.
    void SetUp() override {
        f = AwbFrame();
        bDbgSyncAwb = 0;
        gPPTuningParam = SYNC_AWB_PP_TUNING_STRUCT{1, 1, 255, 0, {0, 0}, 0};
        rMain_preGain = {512, 512, 512};
        rSub_preGain = {512, 512, 512};
        // With the flag at 0 a pass counts as the first one: the computed gain is delivered
        // directly, without being limited against the remembered gains of 512.
        gAWB_init_flag = 0;
        gbInvCCMok = 0;
        gOriAdvpp = 0;
        // The two cameras have different gains on purpose: a result of (600, 512, 650) shows main2
        // running on its own gain, while (1024, 512, 768) comes from the master.
        f.cam(0).rAwbGain = {1024, 512, 768};
        f.cam(1).rAwbGain = {600, 512, 650};
        f.SetAverages(0, 100, 200, 150);
        f.SetAverages(1, 100, 200, 150);
        g_main_inv_ccm = Sentinel();
        g_sub_inv_ccm = Sentinel();
        // A pass does not deliver -1 for any of these inputs, so a field it fails to write stands
        // out.
        result = AWB_SYNC_RESULT{{-1, -1, -1}, -1};
    }
    // Inputs and tuning values must be set before this call, since publishing comes first and the
    // pass follows at once. Global state is kept between calls, which lets a test run a second,
    // limited pass.
    void RunPass() {
        f.Publish();
        SyncAwbAdvancePP(&f.map, f.in(), result);
    }
    AwbFrame f;
    AWB_SYNC_RESULT result;
};

TEST_F(AwbAdvanced, IdentityMatricesGiveTheMastersGain) {
    RunPass();
    EXPECT_EQ(gAdvPPInfo.u4R[0], 100u);
    EXPECT_EQ(gAdvPPInfo.u4Count[1], 256u);
    EXPECT_EQ(gbInvCCMok, 1u);
    // The master's averages times its gain, with 512 as unity: 100 * 1024 / 512 = 200, 200 * 512 /
    // 512 = 200 and 150 * 768 / 512 = 225.
    EXPECT_EQ(g_aao_apply_awb_r, 200.0f);
    EXPECT_EQ(g_aao_apply_awb_g, 200.0f);
    EXPECT_EQ(g_aao_apply_awb_b, 225.0f);
    ExpectGain(g_rMain_CCM_Result, 200, 200, 225);
    ExpectGain(g_rSub_CCM_Target, 200, 200, 225);
    ExpectGain(g_rSub_AAO_Target, 200, 200, 225);
    // Main2's gain is the target over its own averages: 200 * 512 / 100 = 1024, 200 * 512 / 200 =
    // 512 and 225 * 512 / 150 = 768. Equal averages therefore return the master's gain.
    ExpectGain(g_rSlave, 1024, 512, 768);
    ExpectGain(g_rResultGain, 1024, 512, 768);
    ExpectGain(result.rAwbGain, 1024, 512, 768);
    EXPECT_EQ(result.IsFreeRun, 0);
    // The pass leaves the flag at 1 and stores both gains, so the next pass is limited relative to
    // these values.
    EXPECT_EQ(gAWB_init_flag, 1);
    ExpectGain(rMain_preGain, 1024, 512, 768);
    ExpectGain(rSub_preGain, 1024, 512, 768);
    // A bitwise comparison would fail here, because inverting the identity leaves negative zeros
    // off the diagonal.
    EXPECT_TRUE(EqualMatrix(g_main_inv_ccm, Identity()));
    EXPECT_TRUE(EqualMatrix(g_sub_inv_ccm, Identity()));
}

TEST_F(AwbAdvanced, Main2AveragesSetItsGain) {
    // The target stays (200, 200, 225), so only the division changes: 200 * 512 / 80 = 1280 for
    // red and 225 * 512 / 200 = 576 for blue.
    f.SetAverages(1, 80, 200, 200);
    RunPass();
    ExpectGain(g_rSlave, 1280, 512, 576);
    ExpectGain(result.rAwbGain, 1280, 512, 576);
}

TEST_F(AwbAdvanced, NonIdentityMatrices) {
    struct Case {
        // The results follow the order of computation: main after its matrix, that colour scaled
        // to the target, the target through main2's inverse, the raw gain, and the delivered gain.
        // In the scaling case the raw (512, 128, 95) is multiplied by 512 / 95, giving (2759, 689,
        // 512).
        const char* name;
        CC_MATRIX_STRUCT mainCcm, subCcm;
        AWB_GAIN_T ccmResult, target, aaoTarget, slave, gain;
    };
    const Case cases[] = {
        // R' = (300 - 50) - 56.25 = 193.75, B' = (-50 - 50) + 337.5 = 237.5; blue target 237 * 200 / 193.
        {"saturating main matrix",
         {1.5f, -0.25f, -0.25f, -0.25f, 1.5f, -0.25f, -0.25f, -0.25f, 1.5f},
         Identity(),
         {193, 193, 237},
         {200, 200, 245},
         {200, 200, 245},
         {1024, 512, 836},
         {1024, 512, 836}},
        // Target (200, 200, 225) through diag(0.5, 0.25, 0.125): (100, 50, 28); normalised on blue.
        {"scaling main2 matrix",
         Identity(),
         Diag(2, 4, 8),
         {200, 200, 225},
         {200, 200, 225},
         {100, 50, 28},
         {512, 128, 95},
         {2759, 689, 512}},
    };
    for (const auto& c : cases) {
        f.cam(0).rCCM = c.mainCcm;
        f.cam(1).rCCM = c.subCcm;
        // Without this the second case would be limited by the gain the first one stored, and its
        // delivered gain would no longer match the table.
        gAWB_init_flag = 0;
        RunPass();
        ExpectGain(g_rMain_CCM_Result, c.ccmResult.i4R, c.ccmResult.i4G, c.ccmResult.i4B, c.name);
        ExpectGain(g_rSub_CCM_Target, c.target.i4R, c.target.i4G, c.target.i4B, c.name);
        ExpectGain(g_rSub_AAO_Target, c.aaoTarget.i4R, c.aaoTarget.i4G, c.aaoTarget.i4B, c.name);
        ExpectGain(g_rSlave, c.slave.i4R, c.slave.i4G, c.slave.i4B, c.name);
        ExpectGain(result.rAwbGain, c.gain.i4R, c.gain.i4G, c.gain.i4B, c.name);
        EXPECT_TRUE(SameMatrix(g_main_ccm, c.mainCcm)) << c.name;
        EXPECT_TRUE(SameMatrix(g_sub_ccm, c.subCcm)) << c.name;
    }
}

struct FallbackCase {
    const char* name;
    void (*edit)(AwbFrame&);
    // Rewritten does not mean inverted: a failed inversion stores the identity and so counts here
    // as well. Main2 is inverted first, and main only if that succeeded, which is why a zero main2
    // matrix leaves main's inverse alone.
    bool subInverted;   // g_sub_inv_ccm rewritten
    bool mainInverted;  // g_main_inv_ccm rewritten
};

// Every condition that sends the method to the gain-ratio fallback; with equal statistics
// the gain-ratio method delivers the master's gain.
TEST_F(AwbAdvanced, Fallbacks) {
    const FallbackCase cases[] = {
        {"consider ccm 0", [](AwbFrame&) { gPPTuningParam.u4ConsiderCCM = 0; }, false, false},
        {"consider ccm 2", [](AwbFrame&) { gPPTuningParam.u4ConsiderCCM = 2; }, false, false},
        {"main2 matrix all zero", [](AwbFrame& fr) { std::memset(&fr.cam(1).rCCM, 0, sizeof(CC_MATRIX_STRUCT)); }, true,
         false},
        {"main matrix singular", [](AwbFrame& fr) { fr.cam(0).rCCM = CC_MATRIX_STRUCT{1, 2, 3, 1, 2, 3, 4, 5, 6}; },
         true, true},
        // Blocks stay valid (blue level 38 >= 20) while the large pre-gain makes the blue average 9.
        {"an average below the low threshold",
         [](AwbFrame& fr) {
             gPPTuningParam.u4YLowTh = 20;
             // Raising the pre-gain from 256 to 4096 divides the average by 16: 150 / 16 = 9.375,
             // cut to 9 and below the threshold of 20.
             fr.cam(1).rPregain1.i4B = 4096;
         },
         true, true},
        {"main2 with 99 valid blocks",
         [](AwbFrame& fr) {
             fr.SetGrid(1, 4, 4);
             fr.cam(1).rPregain1 = {256, 256, 256};
             // The matrix path needs at least 100 valid blocks from each camera, so 99 is the
             // largest count that still falls back. The next case repeats this for main alone.
             fr.FillFirst(1, 99, 400, 800, 600);
         },
         true, true},
        {"main with 99 valid blocks",
         [](AwbFrame& fr) {
             fr.SetGrid(0, 4, 4);
             fr.cam(0).rPregain1 = {256, 256, 256};
             fr.FillFirst(0, 99, 400, 800, 600);
         },
         true, true},
    };
    for (const auto& c : cases) {
        // Restores the tuning values and the nine-filled inverses before each case; otherwise an
        // inverse written by an earlier case would look like a rewrite by this one.
        SetUp();
        c.edit(f);
        gOriAdvpp = 1;  // the fallback of the failed conditions leaves it alone
        // The path taken is recognised by its log lines, and those are written only with this
        // switch on.
        bDbgSyncAwb = 1;
        LogCapture log;
        RunPass();
        // The flag stands for more than the inversions: in the low-average and 99-block cases both
        // matrices are inverted, yet it stays 0.
        EXPECT_EQ(gbInvCCMok, 0u) << c.name;
        EXPECT_EQ(gOriAdvpp, 1u) << c.name;
        EXPECT_TRUE(log.contains(kFallback)) << c.name;
        EXPECT_TRUE(log.contains("Do original AdvPP method ")) << c.name;
        EXPECT_EQ(!SameMatrix(g_sub_inv_ccm, Sentinel()), c.subInverted) << c.name;
        EXPECT_EQ(!SameMatrix(g_main_inv_ccm, Sentinel()), c.mainInverted) << c.name;
        ExpectGain(rMain_preGain, 1024, 512, 768, c.name);
        // The fallback also stores what it delivered, so a later pass continues from the gain in
        // use whichever method produced it.
        ExpectGain(rSub_preGain, result.rAwbGain.i4R, result.rAwbGain.i4G, result.rAwbGain.i4B, c.name);
        // The matrices are logged only once the tuning value has allowed the matrix path, whether
        // or not that path is then completed.
        const bool matrixLines = log.contains("[SyncAwbAdvancePP] main CCM matrix = ");
        EXPECT_EQ(matrixLines, gPPTuningParam.u4ConsiderCCM == 1) << c.name;
    }
}

TEST_F(AwbAdvanced, FailedInversionsLeaveTheIdentity) {
    std::memset(&f.cam(1).rCCM, 0, sizeof(CC_MATRIX_STRUCT));
    RunPass();
    EXPECT_TRUE(SameMatrix(g_sub_inv_ccm, Identity()));
    // The nines from SetUp survive the first pass, and only the second, with a usable main2
    // matrix, gets as far as main's inversion.
    EXPECT_TRUE(SameMatrix(g_main_inv_ccm, Sentinel())) << "not attempted after main2 failed";
    f.cam(1).rCCM = Identity();
    // The first two rows are equal, so the determinant is exactly 0.
    f.cam(0).rCCM = CC_MATRIX_STRUCT{1, 2, 3, 1, 2, 3, 4, 5, 6};
    RunPass();
    EXPECT_TRUE(SameMatrix(g_main_inv_ccm, Identity()));
}

TEST_F(AwbAdvanced, HundredValidBlocksTakeTheMatrixPath) {
    f.SetGrid(1, 4, 4);
    f.cam(1).rPregain1 = {256, 256, 256};
    // One block more than the failing case in Fallbacks; together they fix the limit as inclusive
    // at 100.
    f.FillFirst(1, 100, 400, 800, 600);
    RunPass();
    EXPECT_EQ(gAdvPPInfo.u4Count[1], 100u);
    EXPECT_EQ(gbInvCCMok, 1u);
}

// An inverse matrix that sends the target to a negative or zero value falls back, with
// gOriAdvpp raised only while the gain-ratio method runs.
TEST_F(AwbAdvanced, InvalidTargetFallsBack) {
    struct Case {
        const char* name;
        CC_MATRIX_STRUCT mainCcm, subCcm;
        AWB_GAIN_T target, aaoTarget;
    };
    const Case cases[] = {
        {"negative blue", Identity(), Diag(1, 1, -1), {200, 200, 225}, {200, 200, -225}},
        // G' = 200 - 200 = 0: the target is scaled on red: (100, 0, 225 * 100 / 200).
        {"main green renders to 0",
         CC_MATRIX_STRUCT{1, 0, 0, 1, -1, 0, 0, 0, 1},
         Identity(),
         {100, 0, 112},
         {100, 0, 112}},
    };
    for (const auto& c : cases) {
        SetUp();
        f.cam(0).rCCM = c.mainCcm;
        f.cam(1).rCCM = c.subCcm;
        // Values that neither method would produce, so the later check on g_rSlave proves that it
        // was overwritten.
        g_rSlave = {1, 2, 3};
        // Starting from 1 separates the two fallbacks: this one sets the flag and clears it again,
        // ending at 0, whereas a fallback on failed conditions leaves the 1 in place.
        gOriAdvpp = 1;
        bDbgSyncAwb = 1;
        LogCapture log;
        RunPass();
        ExpectGain(g_rSub_CCM_Target, c.target.i4R, c.target.i4G, c.target.i4B, c.name);
        ExpectGain(g_rSub_AAO_Target, c.aaoTarget.i4R, c.aaoTarget.i4G, c.aaoTarget.i4B, c.name);
        EXPECT_EQ(gOriAdvpp, 0u) << c.name;
        // The inversions and the block conditions all held; it is the target computed afterwards
        // that is rejected, so the flag remains 1.
        EXPECT_EQ(gbInvCCMok, 1u) << c.name;
        ExpectGain(g_rSlave, 1024, 512, 768, c.name);  // written by the gain-ratio method
        const auto msgs = log.messages("VYRSyncAwbCore");
        std::vector<std::string> picked;
        // The fallback line is collected although it is not expected, so logging it on this route
        // as well would fail the comparison.
        for (const auto& m : msgs)
            if (m == "[SyncAwbAdvancePP] Sub AAO target is invalid!" ||
                m == "[SyncAwbAdvancePP] Enter ori AdvPP method!" || m == "Do original AdvPP method " || m == kFallback)
                picked.push_back(m);
        const std::vector<std::string> want = {"[SyncAwbAdvancePP] Sub AAO target is invalid!",
                                               "[SyncAwbAdvancePP] Enter ori AdvPP method!",
                                               "Do original AdvPP method "};
        EXPECT_EQ(picked, want) << c.name;
    }
}

TEST_F(AwbAdvanced, MatrixPathClearsAnEarlierFreeRun) {
    gPPTuningParam.u4ConsiderCCM = 0;
    gPPTuningParam.u4ValidBlkNumRatio = 2000;  // threshold 320 child blocks: not enough
    // The first pass has to leave the result free-running, since only then does the second show
    // that the matrix path writes 0 itself and does not merely keep an old value.
    RunPass();
    EXPECT_EQ(result.IsFreeRun, 1);
    gPPTuningParam.u4ConsiderCCM = 1;
    RunPass();
    EXPECT_EQ(result.IsFreeRun, 0);
}

TEST_F(AwbAdvanced, FreeRunningFallbackIsRemembered) {
    gPPTuningParam.u4ConsiderCCM = 0;
    f.SetAverages(1, 0, 200, 150);  // main2 red 0: free run on main2's own gain
    RunPass();
    EXPECT_EQ(result.IsFreeRun, 1);
    ExpectGain(result.rAwbGain, 600, 512, 650);
    ExpectGain(rSub_preGain, 600, 512, 650);
    ExpectGain(rMain_preGain, 1024, 512, 768);
    // The free-running gain is remembered but the flag stays 0, so the next pass still counts as a
    // first one and is not limited from this gain.
    EXPECT_EQ(gAWB_init_flag, 0);
}

TEST_F(AwbAdvanced, LogLinesDebugOff) {
    LogCapture log;
    RunPass();
    // The second pass covers the gain-ratio route, so both routes are shown to be silent with the
    // switch off.
    gPPTuningParam.u4ConsiderCCM = 0;
    RunPass();
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AwbAdvanced, LogLinesMatrixPathFirstAndSecondPass) {
    bDbgSyncAwb = 1;
    LogCapture log;
    RunPass();
    // The whole list is compared, so order and number formats are fixed too. The "-0.000000"
    // entries are the negative zeros left by CCMinverse; a changed sign there would alter the
    // text.
    const std::vector<std::string> first = {
        "Main parent block number 4 x 4, child block num 20 x 20",
        "Sub  parent block number 4 x 4, child block num 20 x 20",
        "Before Sync: Main awb gain  1024  512  768",
        "Before Sync: Sub  awb gain   600  512  650",
        "Main cam Pregain1 R:256 G:256 B:256 ;Sub cam Pregain1 R:256 G:256 B:256 ",
        "Before Sync: Main awb Pregain2   512  512  512",
        "Before Sync: Sub  awb Pregain2   512  512  512",
        "[SyncAwbAdvancePP] Child block: Main cam LU(0,0) RD(0,0)",
        "[SyncAwbAdvancePP] Main Cam (Rsum,Gsum,Bsum) = (51200,102400,76800), Sub Cam (Rsum,Gsum,Bsum) = "
        "(51200,102400,76800)",
        "[SyncAwbAdvancePP] Main Cam (Ravg,Gavg,Bavg)=(100,200,150),valid block count: 256",
        "[SyncAwbAdvancePP] Sub Cam (Ravg,Gavg,Bavg)=(100,200,150),valid block count: 256",
        "[SyncAwbAdvancePP] main CCM matrix = ",
        "[SyncAwbAdvancePP] (1.000000,0.000000,0.000000)",
        "[SyncAwbAdvancePP] (0.000000,1.000000,0.000000)",
        "[SyncAwbAdvancePP] (0.000000,0.000000,1.000000)",
        "[SyncAwbAdvancePP] main2 CCM matrix = ",
        "[SyncAwbAdvancePP] (1.000000,0.000000,0.000000)",
        "[SyncAwbAdvancePP] (0.000000,1.000000,0.000000)",
        "[SyncAwbAdvancePP] (0.000000,0.000000,1.000000)",
        "[SyncAwbAdvancePP] main2 inverse CCM matrix = ",
        "[SyncAwbAdvancePP] (1.000000,-0.000000,0.000000)",
        "[SyncAwbAdvancePP] (-0.000000,1.000000,-0.000000)",
        "[SyncAwbAdvancePP] (0.000000,-0.000000,1.000000)",
        "[SyncAwbAdvancePP] Main after AWB (R,G,B) = (200.000000,200.000000,225.000000)",
        "[SyncAwbAdvancePP] Main after CCM (R,G,B) = (200,200,225)",
        "[SyncAwbAdvancePP] Main2 target (R,G,B) = (200,200,225)",
        "[SyncAwbAdvancePP] Main2 WB Target (R,G,B) = (200,200,225)",
        "[SyncAwbAdvancePP] Slave WB Gain before reformat (R,G,B) = (1024,512,768)",
        "[SyncAwbAdvancePP] Adv Final result gain (R,G,B) = (1024,512,768)",
    };
    EXPECT_EQ(log.messages("VYRSyncAwbCore"), first);

    // Second pass: the master moved and main2 is limited; the limiter runs without the line
    // only the gain-ratio method adds.
    // Master red 1024 -> 1126: dM = (102 * 512) / 1024 = 51. Main after AWB red 219, so main2
    // wants N = (219 * 512 / 80, 512, 768) = (1401, 512, 768): dS = (377 * 512) / 1024 = 188.
    f.cam(0).rAwbGain = {1126, 512, 768};
    // Only red departs from the first pass, so green and blue keep a difference of 0 and the
    // limiter acts on one channel.
    f.SetAverages(1, 80, 200, 150);
    log.clear();
    RunPass();
    const auto msgs = log.messages("VYRSyncAwbCore");
    std::vector<std::string> limiter;
    for (const auto& m : msgs)
        if (m.find("Gain change diff") != std::string::npos || m.find("Pre Final") != std::string::npos ||
            m.find("Adv Final") != std::string::npos)
            limiter.push_back(m);
    ASSERT_EQ(limiter.size(), 3u);
    EXPECT_EQ(limiter[0], "[SyncAwbAdvancePP] Gain change diff delta (R,G,B) = (137,0,0)");
    // The global keeps the gain main2 asked for, 1401, while the delivered red is 1024 + 102 =
    // 1126. Reading the global as the final gain would skip the limiter.
    ExpectGain(g_rResultGain, 1401, 512, 768);
    // "Pre Final" is the gain delivered by the previous pass, the starting point of the limiter,
    // and not an intermediate value of this one.
    EXPECT_EQ(limiter[1], "[SyncAwbAdvancePP] Pre Final result gain (R,G,B) = (1024,512,768)");
    // Without enhancement red moves from 1024 by the master's own 51 / 512 only.
    EXPECT_EQ(result.rAwbGain.i4R, 1024 + ((51 * 1024) >> 9));
    EXPECT_EQ(limiter[2], "[SyncAwbAdvancePP] Adv Final result gain (R,G,B) = (" + std::to_string(result.rAwbGain.i4R) +
                              "," + std::to_string(result.rAwbGain.i4G) + "," + std::to_string(result.rAwbGain.i4B) +
                              ")");
    ExpectGain(rMain_preGain, 1126, 512, 768);
    // The limited gain is stored, not the requested 1401, so each later step starts from what
    // main2 really received.
    ExpectGain(rSub_preGain, result.rAwbGain.i4R, result.rAwbGain.i4G, result.rAwbGain.i4B);
}

TEST_F(AwbAdvanced, FallbackLogLinesConsiderCcmOff) {
    gPPTuningParam.u4ConsiderCCM = 0;
    bDbgSyncAwb = 1;
    LogCapture log;
    RunPass();
    const auto msgs = log.messages("VYRSyncAwbCore");
    ASSERT_GE(msgs.size(), 13u);
    // Indices 0 to 10 hold the same eleven block, gain and average lines as in the matrix path.
    // With the matrix path switched off no matrix lines follow, so the fallback line comes next.
    EXPECT_EQ(msgs[11], kFallback);
    // rfind with position 0 tests for a prefix; the rest of the line is deliberately left
    // unchecked.
    EXPECT_EQ(msgs[12].rfind("Gainbase 512 ", 0), 0u);
    EXPECT_EQ(msgs.back(), "[AAOAdvPPSync] Ori AdvPP Final result gain (R,G,B) = (1024,512,768)");
}

// ---- CCMinverse ----

TEST(AwbCcmInverse, Diagonal) {
    CC_MATRIX_STRUCT in = Diag(2, 4, 8), out = Sentinel();
    EXPECT_EQ(CCMinverse(&in, &out), 1);
    // Exact comparison works because the reciprocals of 2, 4 and 8 are representable as floats:
    // for example M11 is 4 * 8 / 64 = 0.5.
    EXPECT_EQ(out.M11, 0.5f);
    EXPECT_EQ(out.M22, 0.25f);
    EXPECT_EQ(out.M33, 0.125f);
    const float off[6] = {out.M12, out.M13, out.M21, out.M23, out.M31, out.M32};
    for (float v : off) EXPECT_EQ(v, 0.0f);
    // The negated cofactors give negative zeros, the others positive ones.
    EXPECT_TRUE(std::signbit(out.M12));
    EXPECT_FALSE(std::signbit(out.M13));
    EXPECT_TRUE(std::signbit(out.M21));
    EXPECT_TRUE(std::signbit(out.M23));
    EXPECT_FALSE(std::signbit(out.M31));
    EXPECT_TRUE(std::signbit(out.M32));
}

TEST(AwbCcmInverse, SingularGivesIdentity) {
    CC_MATRIX_STRUCT in{1, 2, 3, 1, 2, 3, 4, 5, 6}, out = Sentinel();
    EXPECT_EQ(CCMinverse(&in, &out), 0);
    EXPECT_TRUE(SameMatrix(out, Identity()));
    CC_MATRIX_STRUCT zero{};
    // Refilled because the previous call already left an identity, which would hide a second call
    // that writes nothing.
    out = Sentinel();
    EXPECT_EQ(CCMinverse(&zero, &out), 0);
    EXPECT_TRUE(SameMatrix(out, Identity()));
}

TEST(AwbCcmInverse, GeneralMatrixInvertsAndNaNGoesOn) {
    CC_MATRIX_STRUCT in{1.6f, -0.4f, -0.2f, -0.3f, 1.5f, -0.2f, 0.1f, -0.6f, 1.5f}, out;
    EXPECT_EQ(CCMinverse(&in, &out), 1);
    const float a[3][3] = {{in.M11, in.M12, in.M13}, {in.M21, in.M22, in.M23}, {in.M31, in.M32, in.M33}};
    const float b[3][3] = {{out.M11, out.M12, out.M13}, {out.M21, out.M22, out.M23}, {out.M31, out.M32, out.M33}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Multiplies the input by its inverse in double and expects the identity. The
            // tolerance of 1e-5 covers the rounding of the float elements.
            double s = 0;
            for (int k = 0; k < 3; ++k) s += static_cast<double>(a[i][k]) * b[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-5) << i << j;
        }
    CC_MATRIX_STRUCT nan = Identity();
    nan.M22 = std::numeric_limits<float>::quiet_NaN();
    // The determinant becomes NaN, and NaN compares unequal to 0, so the matrix is not taken as
    // singular. The call reports success and the NaN spreads into the inverse.
    EXPECT_EQ(CCMinverse(&nan, &out), 1);
    EXPECT_TRUE(std::isnan(out.M11));
}

}  // namespace
