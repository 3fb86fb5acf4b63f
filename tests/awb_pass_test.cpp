// The AWB sync pass: method choice and results, preference bias, normalisation, the
// three-frame smoothing (also after re-initialisation), the light value the weighting uses,
// the output record and the log lines written with the core switch off and on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "awb_core/debug_info.h"
#include "awb_core/pass.h"
#include "support/awb_input.h"
#include "support/gain_expect.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::ExpectGain;
using vyr3a_test::Gain;
using vyr3a_test::InputBuilder;

// The module copy holds the input record's head and each camera's fields, all but the camera's
// parent-block arrays and the reserved words after them (read from the caller's record only).
void ExpectHeldInput(const SYNC_AWB_INPUT_INFO_STRUCT& in) {
    const SYNC_AWB_INPUT_INFO_STRUCT& held = gSyncAwbInputInfo;
    EXPECT_EQ(std::memcmp(&held, &in, offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rMainCam)), 0);
    // Offsets within one camera's struct: the bytes from kAwbCamUnheldFrom up to kAwbCamUnheldTo
    // are the part the module does not copy, so each camera is compared in two pieces around that
    // gap.
    const std::size_t from = kAwbCamUnheldFrom, to = kAwbCamUnheldTo;
    for (int c = 0; c < 2; ++c) {
        const auto* h = reinterpret_cast<const unsigned char*>(c == 0 ? &held.rMainCam : &held.rMain2Cam);
        const auto* i = reinterpret_cast<const unsigned char*>(c == 0 ? &in.rMainCam : &in.rMain2Cam);
        EXPECT_EQ(std::memcmp(h, i, from), 0) << "camera " << c;
        EXPECT_EQ(std::memcmp(h + to, i + to, sizeof(SYNC_AWB_CAM_INFO_STRUCT) - to), 0) << "camera " << c;
    }
}

// Shared setup for the pass tests. SetUp() only prepares the records; a test first adjusts init,
// then calls Init() to load it into the module, then calls Pass() as often as it needs. Module
// state carries over from one Pass() to the next, which is what the smoothing tests rely on.
class AwbPass : public ::testing::Test {
protected:
    void SetUp() override {
        vyr3a_test::ResetAwbState();
        init = vyr3a_test::MakeInit();
        // Method 3 is not a known one, so a test that keeps it gets main2's own gain as a free-run
        // result, without depending on block statistics.
        init->SyncMode = 3;
        init->CamFovRatio = 32;
        const i32 blend[4] = {8, 10, 5, 100};
        std::memcpy(init->BlendTh, blend, sizeof(blend));
        // Factors are in units of 1/512, so 512 everywhere leaves a gain unchanged; the light
        // value pairs below are neutral for the same reason.
        vyr3a_test::SetAllPrefer(init->rPreferTuning, 512);
        for (auto& p : init->rPreferLvTuning.rLvPrefer) p = SYNC_AWB_LV_PREFER_PAIR_T{512, 512};
        // Weights for the seven light sources, in the order Tungsten, WarmFL, FL, CWF, Day, Shade,
        // DayFL. They sum to 100, so the weighted bias can be checked by hand.
        const u32 prob[7] = {10, 0, 0, 0, 90, 0, 0};
        std::memcpy(in.cam(0).u4LightSourceProb, prob, sizeof(prob));
        in.cam(0).rAwbGain = Gain(600, 512, 700);
        // The smallest channel is 600, so normalising scales by 512 / 600: 800 becomes 682
        // (truncated) and 900 becomes 768. The triple (682, 512, 768) in the tests below comes
        // from here.
        in.cam(1).rAwbGain = Gain(800, 600, 900);
        in.cam(0).i4CCT = 5000;
        in.cam(1).i4CCT = 4000;
        // An all-zero mapping gives empty windows, so the white-point method finds no white blocks
        // unless a test sets a window.
        std::memset(&map, 0, sizeof(map));
    }
    void Init() {
        // Captures the lines written during initialisation. It ends with this function, so a
        // test's own capture holds nothing from Init().
        vyr3a_test::LogCapture quiet;
        VyrAwbCoreInit(init.get());
    }
    SYNC_AWB_OUTPUT_INFO_STRUCT Pass() {
        SYNC_AWB_OUTPUT_INFO_STRUCT out;
        // A recognisable fill instead of zeros: a byte the pass leaves unwritten would then differ
        // from the module's own output record when the two are compared.
        std::memset(&out, 0xCD, sizeof(out));
        VyrAwbCoreMain(&map, in.get(), &out);
        return out;
    }
    // Identical parent statistics on both cameras: blending keeps main's gain ratios.
    void SameStatistics() {
        for (int c = 0; c < 2; ++c) {
            // Blending needs a light mode on the cameras; with this entry at 0 it runs free and
            // hands back main2's own gain.
            in.cam(c).i4LightModeP0[1] = 50;
            in.parents(c, 25600, 51200, 12800, 100, 1);
        }
    }
    // Read when Init() runs. After that, the tests change tuning through the module's globals, or
    // call Init() again.
    std::unique_ptr<SYNC_AWB_INIT_INFO_STRUCT> init;
    // Passed to each Pass(), so gains, light values and probabilities changed between two passes
    // take effect without a new Init().
    InputBuilder in;
    SYNC_AWB_AAO_MAPPING_INFO_STRUCT map;
};

TEST_F(AwbPass, MethodOneWithNeutralPreference) {
    init->SyncMode = 1;
    Init();
    SameStatistics();
    SYNC_AWB_OUTPUT_INFO_STRUCT out = Pass();
    // Index 1 holds the blending result, index 2 the white-point result and index 3 the one chosen
    // for this pass.
    ExpectGain(gSyncResult[1].rAwbGain, 600, 512, 700);
    ExpectGain(g_rAWB_sync_prefer_bias, 512, 512, 512);
    ExpectGain(g_rApplyPreferGain, 600, 512, 700);
    // The smallest channel is already 512, so normalising changes nothing here.
    ExpectGain(g_rApplyPreferGain_norm, 600, 512, 700);
    ExpectGain(out.rSubAwbGain, 600, 512, 700);
    ExpectGain(out.rMainAwbGain, 600, 512, 700);
    EXPECT_EQ(out.i4MainCCT, 5000);
    // Main2 is reported with main's colour temperature, not with its own 4000.
    EXPECT_EQ(out.i4SubCCT, 5000);
    EXPECT_EQ(std::memcmp(&out, &gSyncAwbOutputInfo, sizeof(out)), 0);
    ExpectHeldInput(*in.get());
    EXPECT_EQ(gSyncResult[3].IsFreeRun, 0);

    // A blending free run (main2 sees no light mode) with (800, 600, 900) normalises to a smallest 512.
    in.cam(1).i4LightModeP0[1] = 0;
    out = Pass();
    EXPECT_EQ(gSyncResult[3].IsFreeRun, 1);
    ExpectGain(out.rSubAwbGain, 682, 512, 768);
    ExpectGain(out.rMainAwbGain, 600, 512, 700);
}

TEST_F(AwbPass, MethodTwoTakesTheWhitePointResultWhichIsNeverFreeRun) {
    init->SyncMode = 2;
    Init();
    // The white-point step never writes this flag, so the test sets a known value before the pass.
    gSyncResult[2].IsFreeRun = 0;
    SYNC_AWB_OUTPUT_INFO_STRUCT out = Pass();  // blending runs free: no light mode on either camera
    EXPECT_EQ(gSyncResult[1].IsFreeRun, 1);
    // With empty windows no area counts, and the white-point step passes on the blending result,
    // which here is main2's own gain.
    ExpectGain(gSyncResult[2].rAwbGain, 800, 600, 900);
    // The flag is taken from the white-point result, so it stays 0 although the gain itself came
    // from a free run of blending.
    EXPECT_EQ(gSyncResult[3].IsFreeRun, 0);
    ExpectGain(out.rSubAwbGain, 682, 512, 768);
}

TEST_F(AwbPass, NullChildBuffersReadAsAllZeroBlocks) {
    // Methods 0 to 2 with a null child buffer on main, main2 or both over a 24 x 18 grid, with
    // all-zero blocks valid for the child statistics (low threshold 0) or not: everything the
    // pass leaves (output, child statistics, white-point planes, counts and sums, debug record)
    // is what the same grid of zero blocks gives, also after a pass that filled the planes.
    struct Snapshot {
        SYNC_AWB_OUTPUT_INFO_STRUCT out;
        std::vector<u32> state;
        std::unique_ptr<dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T> dbg{new dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T};
    };
    // Appends raw bytes as u32 words. The size has to be a multiple of four: the vector grows by
    // whole words while memcpy copies all n bytes, so a remainder would be written past its end.
    const auto append = [](std::vector<u32>& v, const void* p, std::size_t n) {
        const std::size_t at = v.size();
        v.resize(at + n / sizeof(u32));
        std::memcpy(v.data() + at, p, n);
    };
    init->rPPTuning.u4YHighTh = 200;
    init->rWPTuning.WP_Y_th[1] = init->rWPTuning.GR_ratio_main[1] = init->rWPTuning.GB_ratio_main[1] = 0xffffffffu;
    init->rWPTuning.GR_ratio_th_sub[1] = init->rWPTuning.GB_ratio_th_sub[1] = 0xffffffffu;
    in.get()->rLocationTrans.CamFovRatio = 40;
    // Main's window is 100 x 80 blocks and main2's the full 120 x 90, so the valid-block counts
    // checked at the end differ per camera.
    map = vyr3a_test::Window(10, 5, 110, 85, 0, 0, 120, 90);
    for (u32 method = 0; method < 3; ++method)
        for (u32 lowTh : {0u, 4u})
            for (int nulls = 1; nulls <= 3; ++nulls) {
                init->SyncMode = method;
                init->rPPTuning.u4YLowTh = lowTh;
                Snapshot got[2];
                for (int k = 0; k < 2; ++k) {
                    // First a pass over bright blocks, then the zero (k = 0) or null (k = 1) buffers.
                    Init();
                    // A 24 x 18 parent grid is 120 x 90 child blocks, five per side, which matches
                    // the loops below.
                    in.grid(0, 24, 18).grid(1, 24, 18);
                    SameStatistics();
                    for (int c = 0; c < 2; ++c)
                        for (u32 y = 0; y < 90; ++y)
                            for (u32 x = 0; x < 120; ++x) in.child(c, x, y, 1000, 1200, 900, 7);
                    // Fills the planes, counts and sums with non-zero values, so anything the
                    // second pass failed to rebuild for a null buffer would show up as a
                    // difference.
                    Pass();
                    in.grid(0, 24, 18).grid(1, 24, 18);
                    // Bit c of nulls selects camera c: 1 is main, 2 is main2 and 3 is both. The k
                    // = 0 run keeps its zeroed buffers and serves as the reference.
                    for (int c = 0; c < 2; ++c)
                        if (k == 1 && (nulls & (1 << c))) in.cam(c).pAaoBuf = nullptr;
                    got[k].out = Pass();
                    append(got[k].state, &gAdvPPInfo, sizeof gAdvPPInfo);
                    append(got[k].state, gAWBChildBlk_main, sizeof gAWBChildBlk_main);
                    append(got[k].state, gAWBChildBlk_sub, sizeof gAWBChildBlk_sub);
                    append(got[k].state, g_rWPArea_WPCount_main, sizeof g_rWPArea_WPCount_main);
                    append(got[k].state, g_rWPArea_WPCount_sub, sizeof g_rWPArea_WPCount_sub);
                    append(got[k].state, g_rAreaWP_ApplyWBGain_info_main, sizeof g_rAreaWP_ApplyWBGain_info_main);
                    append(got[k].state, g_rAreaWP_info_sub, sizeof g_rAreaWP_info_sub);
                    // The record is compared byte by byte and was allocated uninitialised, so
                    // bytes that the call does not write, padding included, must start out equal
                    // in both runs.
                    std::memset(got[k].dbg.get(), 0, sizeof *got[k].dbg);
                    VyrAwbCoreGetDebugInfo(got[k].dbg.get());
                }
                // Names the failing combination, since 18 of them share these checks.
                const std::string what = "method " + std::to_string(method) + " low " + std::to_string(lowTh) +
                                         " nulls " + std::to_string(nulls);
                EXPECT_EQ(std::memcmp(&got[0].out, &got[1].out, sizeof got[0].out), 0) << what;
                EXPECT_TRUE(got[0].state == got[1].state) << what;
                EXPECT_EQ(std::memcmp(got[0].dbg.get(), got[1].dbg.get(), sizeof *got[0].dbg), 0) << what;
                // Zero blocks are valid with the low threshold 0: main's window, main2's grid.
                EXPECT_EQ(gAdvPPInfo.u4Count[0], lowTh == 0 ? 100u * 80u : 0u) << what;
                EXPECT_EQ(gAdvPPInfo.u4Count[1], lowTh == 0 ? 120u * 90u : 0u) << what;
            }
}

TEST_F(AwbPass, UnknownMethodRunsFreeAndIsStillTinted) {
    Init();
    // The forced mode replaces the SyncMode given to Init(): the pass reports method 7, not 3.
    vyr3a_test::ScopedProperties props({{"debug.sync2a.forceawb", "1"}, {"debug.sync2a.awbmode", "7"}});
    // Red factors of every light source at 2.0: bias (1024, 512, 512).
    for (u32 k = 0; k < 21; k += 3) SyncAwbPreferFlat(gSyncWBPreferParam, k) = 1024;
    vyr3a_test::LogCapture log;
    SYNC_AWB_OUTPUT_INFO_STRUCT out = Pass();
    EXPECT_EQ(gAWBSyncMethod, 7u);
    EXPECT_TRUE(log.contains("[VyrAwbCoreMain] Unknown Sync Method 7"));
    EXPECT_EQ(gSyncResult[3].IsFreeRun, 1);
    // The stored result stays untinted; the preference is applied to a separate copy.
    ExpectGain(gSyncResult[3].rAwbGain, 800, 600, 900);
    ExpectGain(g_rAWB_sync_prefer_bias, 1024, 512, 512);
    ExpectGain(g_rApplyPreferGain, 1600, 600, 900);
    // Tinting comes before normalising: (1600, 600, 900) has its smallest channel at 600, so red
    // is 1600 * 512 / 600 = 1365.
    ExpectGain(out.rSubAwbGain, 1365, 512, 768);
}

TEST_F(AwbPass, BiasWeighsTheFactorsByMainsProbabilities) {
    Init();
    // Tungsten R 1000, Day R 400; probabilities 10 and 90: (10 * 1000 + 90 * 400) / 100 = 460.
    SyncAwbPreferFlat(gSyncWBPreferParam, 0) = 1000;
    SyncAwbPreferFlat(gSyncWBPreferParam, 12) = 400;
    // The flat index is 3 * light source + channel, so 12 and 14 are red and blue of source 4,
    // Day. Blue becomes (10 * 512 + 90 * 1023) / 100 = 971, truncated.
    SyncAwbPreferFlat(gSyncWBPreferParam, 14) = 1023;
    Pass();
    ExpectGain(g_rAWB_sync_prefer_bias, 460, 512, 971);
    // Each channel (gain x bias) / 512, truncated.
    ExpectGain(g_rApplyPreferGain, 718, 600, 1706);
}

TEST_F(AwbPass, LightValueComesFromMain2AndThresholdsFromTheTuning) {
    init->rPreferLvTuning.LV_TH_LOW = 50;
    init->rPreferLvTuning.LV_TH_HIGH = 150;
    // Red pairs only: 256 applies at the low end and 1024 at the high end, with a linear blend
    // between the thresholds.
    for (u32 k = 0; k < 21; k += 3) init->rPreferLvTuning.rLvPrefer[k] = SYNC_AWB_LV_PREFER_PAIR_T{256, 1024};
    Init();
    in.cam(0).i4LV = 0;
    in.cam(1).i4LV = 200;
    Pass();
    // The value held is main2's 200, not main's 0.
    EXPECT_EQ(gmain_curr_lv, 200);
    EXPECT_EQ(gprefer_lv_range, 100);
    EXPECT_EQ(glv_th_low, 50);
    EXPECT_EQ(glv_th_high, 150);
    // 200 lies above the high threshold, so the second value of the pair applies: 512 * 1024 / 512
    // = 1024.
    ExpectGain(g_rAWB_sync_prefer_bias, 1024, 512, 512);
    in.cam(1).i4LV = 100;
    Pass();
    // Halfway between the thresholds: 256 + (1024 - 256) * (100 - 50) / 100 = 640.
    ExpectGain(g_rAWB_sync_prefer_bias, 640, 512, 512);

    // High threshold not above the low one: the base table, whatever the LV.
    gSyncWBPreferParam_lv.LV_TH_HIGH = 50;
    in.cam(1).i4LV = 200;
    Pass();
    // Both thresholds are now 50. The range is the divisor of the blend, so a range of 0 has to
    // bypass the blend.
    EXPECT_EQ(gprefer_lv_range, 0);
    ExpectGain(g_rAWB_sync_prefer_bias, 512, 512, 512);
    EXPECT_EQ(std::memcmp(&gSyncWB_prefer_baseLV, &gSyncWBPreferParam, sizeof(gSyncWBPreferParam)), 0);
    EXPECT_EQ(gDisplay_cam, 0);
}

// ---- the three-frame smoothing: one history, then each case's change and passes ----

enum class SmoothingChange { none, reinitialise, switch_off, zero_weights };

struct SmoothingPass {
    AWB_GAIN_T in, out;  // main2's own gain, the pass's gain for main2
};

struct SmoothingCase {
    const char* name;
    SmoothingChange change;             // made once the history is full
    AWB_GAIN_T newest_after_change;     // g_rSyncWBSmoothBuf[2] right after it
    std::vector<SmoothingPass> passes;  // then, one pass each
    AWB_GAIN_T newest;                  // g_rSyncWBSmoothBuf[2] after them
};

// Found by GoogleTest when it prints a parameter; without it a failure would show the struct as
// raw bytes.
void PrintTo(const SmoothingCase& c, std::ostream* os) { *os << c.name; }

// Main2's own gains (800, 600, 900) and (512, 1024, 512) normalise to (682, 512, 768) and stay.
const SmoothingCase kSmoothingCases[] = {
    {"AveragesTheLastThreeFrames", SmoothingChange::none, Gain(512, 1024, 512), {}, Gain(512, 1024, 512)},
    {"ReinitialisationEmptiesTheHistory",
     SmoothingChange::reinitialise,
     Gain(0, 0, 0),
     {{Gain(512, 1024, 512), Gain(512, 1024, 512)},
      {Gain(512, 1024, 512), Gain(512, 1024, 512)},
      {Gain(512, 1024, 512), Gain(512, 1024, 512)}},
     Gain(512, 1024, 512)},
    {"SwitchedOffGivesTheNormalisedGainAndLeavesTheHistory",
     SmoothingChange::switch_off,
     Gain(512, 1024, 512),
     {{Gain(800, 600, 900), Gain(682, 512, 768)}},
     Gain(512, 1024, 512)},
    {"ZeroWeightsSwitchItOffToo",
     SmoothingChange::zero_weights,
     Gain(512, 1024, 512),
     {{Gain(800, 600, 900), Gain(682, 512, 768)}},
     Gain(512, 1024, 512)},
};

class AwbPassSmoothing : public AwbPass, public ::testing::WithParamInterface<SmoothingCase> {};

// Fills the history with four passes, applies the case's change, then checks the history both
// before and after the case's own passes.
TEST_P(AwbPassSmoothing, Holds) {
    const SmoothingCase& c = GetParam();
    init->rSmoothTuning.bEnSyncWBSmooth = 1;
    init->rSmoothTuning.u4SyncAWBSmoothParam[0] = 1;
    init->rSmoothTuning.u4SyncAWBSmoothParam[1] = 1;
    // The weights run from oldest to newest, so the newest frame counts double and the divisor is
    // 4.
    init->rSmoothTuning.u4SyncAWBSmoothParam[2] = 2;
    Init();
    // The history: normalised (1024, 512, 768), (682, 512, 768), (512, 512, 1024), (512, 1024, 512).
    in.cam(1).rAwbGain = Gain(1024, 512, 768);
    ExpectGain(Pass().rSubAwbGain, 1024, 512, 768, c.name);  // history not full: the method's gain
    in.cam(1).rAwbGain = Gain(800, 600, 900);
    // Still unsmoothed: the output is the method's gain as it stands, while the normalised (682,
    // 512, 768) goes into the history.
    ExpectGain(Pass().rSubAwbGain, 800, 600, 900, c.name);
    in.cam(1).rAwbGain = Gain(512, 512, 1024);
    // (1024 + 682 + 2 * 512) / 4, (512 + 512 + 2 * 512) / 4, (768 + 768 + 2 * 1024) / 4
    ExpectGain(Pass().rSubAwbGain, 682, 512, 896, c.name);
    in.cam(1).rAwbGain = Gain(512, 1024, 512);
    // Works out to (554, 768, 704). The first frame's 1024 has dropped out of the three-entry
    // buffer by now.
    ExpectGain(Pass().rSubAwbGain, (682 + 512 + 2 * 512) / 4, (512 + 512 + 2 * 1024) / 4, (768 + 1024 + 2 * 512) / 4,
               c.name);
    ExpectGain(g_rSyncWBSmoothBuf[0], 682, 512, 768, c.name);
    ExpectGain(g_rSyncWBSmoothBuf[2], 512, 1024, 512, c.name);

    switch (c.change) {
        case SmoothingChange::none: break;
        case SmoothingChange::reinitialise: Init(); break;
        // Changed directly in the module's copy, because another Init() would empty the history
        // that this case expects to survive.
        case SmoothingChange::switch_off: gSyncWBSmoothParam.bEnSyncWBSmooth = 0; break;
        case SmoothingChange::zero_weights:
            // The enable flag stays 1. The weights' sum is the divisor of the average, so a sum of
            // 0 must be handled as switched off.
            std::memset(gSyncWBSmoothParam.u4SyncAWBSmoothParam, 0, sizeof(gSyncWBSmoothParam.u4SyncAWBSmoothParam));
            break;
    }
    const AWB_GAIN_T& n = c.newest_after_change;
    // Checked before any further pass, to separate what the change itself does to the history from
    // what the passes do.
    ExpectGain(g_rSyncWBSmoothBuf[2], n.i4R, n.i4G, n.i4B, c.name);
    for (const SmoothingPass& p : c.passes) {
        in.cam(1).rAwbGain = p.in;
        ExpectGain(Pass().rSubAwbGain, p.out.i4R, p.out.i4G, p.out.i4B, c.name);
    }
    ExpectGain(g_rSyncWBSmoothBuf[2], c.newest.i4R, c.newest.i4G, c.newest.i4B, c.name);
}

// The case name becomes part of the test name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, AwbPassSmoothing, ::testing::ValuesIn(kSmoothingCases),
                         [](const ::testing::TestParamInfo<SmoothingCase>& info) { return info.param.name; });

TEST_F(AwbPass, ZeroProbabilitiesGiveAZeroGain) {
    std::memset(in.cam(0).u4LightSourceProb, 0, sizeof(in.cam(0).u4LightSourceProb));
    Init();
    {
        vyr3a_test::ScopedProperties props;
        props.set("debug.sync2a.enable", "1");
        vyr3a_test::LogCapture log;
        SYNC_AWB_OUTPUT_INFO_STRUCT out = Pass();
        // The probabilities' sum is the divisor of the bias; a sum of 0 yields a zero bias instead
        // of a division.
        ExpectGain(g_rAWB_sync_prefer_bias, 0, 0, 0);
        ExpectGain(g_rApplyPreferGain_norm, 0, 0, 0);
        ExpectGain(out.rSubAwbGain, 0, 0, 0);
        EXPECT_TRUE(log.contains("[reformatAWBGain] min gain is zero"));
    }
    // With a full history the zero entry makes this pass and the next two output the method's gain.
    gSyncWBSmoothParam = SYNC_AWB_SMOOTH_TUNING_STRUCT{1, {1, 1, 1}};
    for (auto& g : g_rSyncWBSmoothBuf) g = Gain(512, 512, 512);
    // The probabilities are still zero, so each of these passes pushes another zero entry, and
    // after the third the history holds nothing else.
    for (int i = 0; i < 3; ++i) ExpectGain(Pass().rSubAwbGain, 800, 600, 900);
    // The zeros leave the history only after three good passes.
    in.cam(0).u4LightSourceProb[0] = 1;
    // A single probability of 1 gives the neutral bias 512 * 1 / 1 again. The history then fills
    // with one, two and three good entries, and only the third pass can average.
    ExpectGain(Pass().rSubAwbGain, 800, 600, 900);
    ExpectGain(Pass().rSubAwbGain, 800, 600, 900);
    ExpectGain(Pass().rSubAwbGain, 682, 512, 768);
}

TEST_F(AwbPass, LinesWrittenWithTheSwitchOff) {
    Init();
    in.cam(0).rAwbGain = Gain(601, 512, 702);
    vyr3a_test::LogCapture log;
    Pass();
    // Compared as a whole, so the order, the padding and the trailing spaces of the lines count
    // too. Smoothing is off, which is why the gain is the same before and after it.
    const std::vector<std::string> expected = {
        "[VyrAwbCoreMain] Unknown Sync Method 3",
        "[VyrAwbCoreMain] Master Gain:  601  512  702  CCT 5000",
        "[VyrAwbCoreMain] Slave  Gain:  800  600  900  CCT 4000",
        "[Method 3]: IsFreeRun 1  without smooth Result Gain  682  512  768",
        "After smooth Result Gain  682  512  768",
        "[VyrAwbCoreMain] Do Smooth 0 result output Gain:  682  512  768 ",
    };
    EXPECT_EQ(log.messages(), expected);
    for (const auto& l : log.lines()) EXPECT_EQ(l.tag, "VYRSyncAwbCore");
}

TEST_F(AwbPass, LinesWrittenWithTheSwitchOn) {
    init->rSmoothTuning = SYNC_AWB_SMOOTH_TUNING_STRUCT{1, {1, 2, 3}};
    init->rPreferLvTuning.LV_TH_LOW = 10;
    init->rPreferLvTuning.LV_TH_HIGH = 20;
    Init();
    in.get()->i4DisplayCam = 1;
    // Below the low threshold of 10, so the logged difference is 5 - 10 = -5 and the first value
    // of each pair applies.
    in.cam(1).i4LV = 5;
    vyr3a_test::ScopedProperties props;
    props.set("debug.sync2a.enable", "1");
    vyr3a_test::LogCapture log;
    Pass();
    const char* lv_line =
        "[Calculate_SyncWB_weight_baseLV] %s_prefer apply LV Gain: 512 512 512 LV prefer:R 512 512 G 512 512 B 512 512 ";
    std::vector<std::string> expected = {
        "Now display cam: 1 ,LV prefer threshold high: 20 threshold low: 10 ",
        "[VyrAwbCoreMain] Unknown Sync Method 3",
        "Prob of each light source 10 0 0 0 90 0 0 sum: 100",
        "Current LV differ from LV_TH_LOW: -5",
    };
    // Same order as the probabilities and the flat preference table. With neutral tuning the seven
    // lines differ only in the name.
    for (const char* s : {"Tungsten", "WarmFL", "FL", "CWF", "Day", "Shade", "DayFL"}) {
        char buf[200];
        std::snprintf(buf, sizeof(buf), lv_line, s);
        expected.push_back(buf);
    }
    // The buffer lines show the history after this frame was added, with two entries still zero.
    // That is why smoothing is reported as on while the output is the method's gain (800, 600,
    // 900), not the normalised one.
    const std::vector<std::string> rest = {
        "Prefer bias Gain  512  512  512",
        "Apply preference Gain  682  512  768",
        "[VyrAwbCoreMain] SyncWBsmoothParam: bEnSyncWBSmooth 1 u4SyncAWBSmoothParam[0]    1 "
        "u4SyncAWBSmoothParam[1]    2  u4SyncAWBSmoothParam[2]    3",
        "[VyrAwbCoreMain] Pre two g_rSyncWBSmoothBuf[0].R    0 g_rSyncWBSmoothBuf[0].G    0 g_rSyncWBSmoothBuf[0].B    0",
        "[VyrAwbCoreMain] Previous g_rSyncWBSmoothBuf[1].R    0 g_rSyncWBSmoothBuf[1].G    0 g_rSyncWBSmoothBuf[1].B    0",
        "[VyrAwbCoreMain] Curr g_rSyncWBSmoothBuf[2].R  682 g_rSyncWBSmoothBuf[2].G  512 g_rSyncWBSmoothBuf[2].B  768",
        "[VyrAwbCoreMain] Master Gain:  600  512  700  CCT 5000",
        "[VyrAwbCoreMain] Slave  Gain:  800  600  900  CCT 4000",
        "[Method 3]: IsFreeRun 1  without smooth Result Gain  682  512  768",
        "After smooth Result Gain  800  600  900",
        "[VyrAwbCoreMain] Do Smooth 1 result output Gain:  800  600  900 ",
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(log.messages(), expected);
}

}  // namespace
