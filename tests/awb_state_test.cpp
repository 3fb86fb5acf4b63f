// AWB core state: load-time values, VyrAwbCoreInit (record copy, tuning, frame-to-frame reset,
// log lines with the debug switch off and on) and the method choice of GetAwbSyncDebugConfig.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "awb_core/state.h"
#include "support/awb_fixtures.h"
#include "support/log_capture.h"

namespace {

using vyr3a_test::LogCapture;
using vyr3a_test::MakeAwbInit;
using vyr3a_test::ScopedProperties;

// A fresh copy of the shared library shows the load-time values and which names it exports.
TEST(AwbState, LoadTimeValuesAndExports) {
    // RTLD_NOW resolves undefined functions during the load, so a missing one fails here and not
    // at its first call. RTLD_LOCAL keeps the library's names out of symbol lookups by libraries
    // loaded later.
    void* lib = dlopen(VYR3A_SHARED_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    // This has to be fatal: dlsym on a null handle may search the whole process and find symbols
    // that do not belong to this library.
    ASSERT_NE(lib, nullptr) << dlerror();
    // dlsym returns an untyped address, so the cast must match the real element type; nothing
    // checks it.
    const auto* blend = static_cast<const i32*>(dlsym(lib, "BlendingTh"));
    ASSERT_NE(blend, nullptr);
    // These four values hold only until VyrAwbCoreInit runs, which overwrites them with the
    // record's BlendTh, zeros included.
    EXPECT_EQ(blend[0], 8);
    EXPECT_EQ(blend[1], 10);
    EXPECT_EQ(blend[2], 5);
    EXPECT_EQ(blend[3], 100);
    const auto* pre = static_cast<const AWB_GAIN_T*>(dlsym(lib, "rMain_preGain"));
    ASSERT_NE(pre, nullptr);
    // ORing the channels gives 0 only if each one is 0, whereas a sum could cancel out, as with 1
    // and -1. The pre-gains are 0 at load and become 512 on initialisation.
    EXPECT_EQ(pre->i4R | pre->i4G | pre->i4B, 0);
    // Variables at global scope are looked up by their plain names, but the C++ functions at the
    // end need mangled names, which encode the parameter types. Renaming a function or the struct
    // it takes therefore changes the string: in _Z21GetAwbSyncDebugConfigv, 21 is the length of
    // the name and v means no parameters.
    const char* exported[] = {"gSyncAwbState",
                              "bDbgSyncAwb",
                              "m_vyrAWB",
                              "gAWBSyncMethod",
                              "gIsFixMapRatio",
                              "gCamFovRatio",
                              "bDbgAppSyncAwb",
                              "gPPTuningParam",
                              "gWPTuningParam",
                              "gSyncWBSmoothParam",
                              "gSyncWBPreferParam",
                              "gSyncWBPreferParam_lv",
                              "gSyncResult",
                              "gAdvPPInfo",
                              "gBlendInfo",
                              "gAWBChildBlk_main",
                              "gAWBChildBlk_sub",
                              "g_rAreaWP_ApplyWBGain_info_main",
                              "g_rAreaWP_info_sub",
                              "g_rWPArea_WPCount_main",
                              "g_rWPArea_WPCount_sub",
                              "g_u4LU_x",
                              "g_u4RD_y",
                              "g_main_ccm",
                              "g_sub_inv_ccm",
                              "gbInvCCMok",
                              "g_aao_apply_awb_b",
                              "g_rMain_CCM_Result",
                              "g_rSub_CCM_Target",
                              "g_rSub_AAO_Target",
                              "g_rSlave",
                              "g_rResultGain",
                              "gOriAdvpp",
                              "Rgaindiff_main",
                              "Bgaindiff_sub",
                              "gGainDiff_delta_g",
                              "gEnhance_gainchange_b",
                              "gDisplay_cam",
                              "glv_th_low",
                              "glv_th_high",
                              "gmain_curr_lv",
                              "gprefer_lv_range",
                              "gSyncWB_prefer_baseLV",
                              "g_rAWB_sync_prefer_bias",
                              "g_rApplyPreferGain",
                              "g_rApplyPreferGain_norm",
                              "g_rSyncWBSmoothBuf",
                              "rSub_preGain",
                              "gAWB_init_flag",
                              "_Z14VyrAwbCoreInitPK25SYNC_AWB_INIT_INFO_STRUCT",
                              "_Z21GetAwbSyncDebugConfigv",
                              "_Z10CCMinverseP16CC_MATRIX_STRUCTS0_",
                              "_Z15reformatAWBGainR10AWB_GAIN_TS0_"};
    for (const char* name : exported) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    for (const char* name : {"gSyncAwbInitInfo", "gSyncAwbInputInfo", "gSyncAwbOutputInfo"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name << " is module-private";
    // Closing comes last because blend and pre point into the library's data.
    dlclose(lib);
}

// Fills a record with recognisable values, dirties the globals, runs initialisation once and then
// checks three outcomes: values copied from the record, memory that is reset, and one flag that is
// kept.
TEST(AwbState, InitCopiesTuningAndResetsFrameMemory) {
    auto init = MakeAwbInit();
    init->SyncMode = 1;
    init->rPPTuning = {1, 20, 230, 50, {7, 9}, 300};
    // Zeros differ from the load-time thresholds 8, 10, 5 and 100, so the later check shows that a
    // zero is copied as a value and not taken to mean "keep the default".
    std::memset(init->BlendTh, 0, sizeof(init->BlendTh));
    init->rWPTuning.GB_ratio_th_sub[1] = 77;
    init->rWPTuning.PP_ratio_table[1] = 250;
    init->rSmoothTuning = {1, {1, 1, 2}};
    init->rPreferTuning.Shade_prefer.u4B = 600;
    init->rPreferLvTuning.LV_TH_HIGH = 120;
    // Index 20 is the last of the 21 pairs, so a copy that stops short is noticed.
    init->rPreferLvTuning.rLvPrefer[20].u4HighLV = 700;
    // This marks the byte just before SyncMode: 4 + 18911 = 18915, and SyncMode starts at 18916.
    // Only the memcmp of the whole record can see it.
    init->reserved_at_4[18911] = 0x5a;

    // Leftovers of earlier passes that initialisation must clear.
    rMain_preGain = {1, 2, 3};
    rSub_preGain = {4, 5, 6};
    gAWB_init_flag = 1;
    g_rSyncWBSmoothBuf[2] = {9, 9, 9};
    gbInvCCMok = 1;
    // Both values differ from the 0 and 2 expected afterwards, so leaving either one untouched
    // would fail the test.
    m_vyrAWB = {5, 6};

    VyrAwbCoreInit(init.get());

    // Compares the stored record byte for byte, reserved ranges included, which the field checks
    // below do not reach.
    EXPECT_EQ(0, std::memcmp(&gSyncAwbInitInfo, init.get(), sizeof(gSyncAwbInitInfo)));
    EXPECT_EQ(gPPTuningParam.u4EnhanceChangeGain, 300u);
    EXPECT_EQ(gPPTuningParam.u4PPExtra[1], 9u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(BlendingTh[i], 0);
    EXPECT_EQ(gWPTuningParam.GB_ratio_th_sub[1], 77u);
    EXPECT_EQ(gWPTuningParam.PP_ratio_table[1], 250);
    EXPECT_EQ(gSyncWBSmoothParam.u4SyncAWBSmoothParam[2], 2u);
    EXPECT_EQ(gSyncWBPreferParam.Shade_prefer.u4B, 600u);
    // The flat index is 3 * group + channel. Shade_prefer starts at byte 60, so it is group 5, and
    // blue is channel 2: 3 * 5 + 2 = 17.
    EXPECT_EQ(SyncAwbPreferFlat(gSyncWBPreferParam, 17), 600u);
    EXPECT_EQ(gSyncWBPreferParam_lv.LV_TH_HIGH, 120);
    EXPECT_EQ(gSyncWBPreferParam_lv.rLvPrefer[20].u4HighLV, 700u);

    for (const AWB_GAIN_T* g : {&rMain_preGain, &rSub_preGain}) {
        EXPECT_EQ(g->i4R, 512);
        EXPECT_EQ(g->i4G, 512);
        EXPECT_EQ(g->i4B, 512);
    }
    EXPECT_EQ(gAWB_init_flag, 0);
    for (const auto& e : g_rSyncWBSmoothBuf) EXPECT_EQ(e.i4R | e.i4G | e.i4B, 0);
    EXPECT_EQ(gbInvCCMok, 1u) << "initialisation never clears it";
    EXPECT_EQ(m_vyrAWB.i4ForceAwb, 0);
    EXPECT_EQ(m_vyrAWB.i4AwbMode, 2) << "re-read from the property default";
    // With forcing off, the method comes from the record's SyncMode of 1, not from the mode
    // property's default of 2.
    EXPECT_EQ(gAWBSyncMethod, 1u);
}

// One row sets the tuned mode and the three properties, then names the expected method and whether
// an error line appears.
struct MethodCase {
    const char* name;
    u32 syncMode;
    const char* forceawb;  // nullptr: unset
    const char* awbmode;
    const char* enable;
    u32 wantMethod;
    bool wantErrorLine;
};

TEST(AwbState, MethodChoice) {
    // Unforced, a tuned mode of 0 to 3 is used as it is and a larger one becomes 3, with an error
    // line only when debug is on. Forced, the mode property wins without a range check: 7 stays 7,
    // -1 becomes 0xFFFFFFFF, and an unset mode gives 2. The force values 1 and 3 both switch
    // forcing on, while 0 and the non-numeric "x" leave it off.
    const MethodCase cases[] = {
        {"tuned 0", 0, nullptr, nullptr, nullptr, 0, false},
        {"tuned 3", 3, nullptr, nullptr, "1", 3, false},
        {"tuned 5, debug off", 5, nullptr, nullptr, nullptr, 3, false},
        {"tuned 5, debug on", 5, nullptr, nullptr, "1", 3, true},
        {"tuned huge", 0xFFFFFFFFu, nullptr, nullptr, "1", 3, true},
        {"forced, mode unset", 0, "1", nullptr, nullptr, 2, false},
        {"forced 7 over tuned 5", 5, "1", "7", "1", 7, false},
        {"forced -1", 1, "3", "-1", nullptr, 0xFFFFFFFFu, false},
        {"not forced, mode ignored", 1, "0", "0", nullptr, 1, false},
        {"non-numeric force", 1, "x", "0", nullptr, 1, false},
    };
    for (const auto& c : cases) {
        // Created anew for each case, because a nullptr entry is simply not set and relies on no
        // property being left over from the case before.
        ScopedProperties props;
        if (c.forceawb) props.set("debug.sync2a.forceawb", c.forceawb);
        if (c.awbmode) props.set("debug.sync2a.awbmode", c.awbmode);
        if (c.enable) props.set("debug.sync2a.enable", c.enable);
        // The method choice reads SyncMode from the stored record, so writing it here exercises
        // the choice without a full initialisation.
        gSyncAwbInitInfo.SyncMode = c.syncMode;
        LogCapture log;
        GetAwbSyncDebugConfig();
        EXPECT_EQ(gAWBSyncMethod, c.wantMethod) << c.name;
        // The mode is printed as a signed number, so the tuned value 0xFFFFFFFF appears as -1.
        const std::string err = "[GetAwbSyncDebugConfig]Error init tuning parameters : isMasterSlaveMode = " +
                                std::to_string(static_cast<int>(c.syncMode));
        std::vector<std::string> want;
        if (c.wantErrorLine) want.push_back(err);
        // Comparing the whole list also catches unexpected lines; where no error is wanted, the
        // call must log nothing under this tag.
        EXPECT_EQ(log.messages("VYRSyncAwbCore"), want) << c.name;
    }
}

TEST(AwbState, PropertyOverrideTakesEffectAtTheNextRead) {
    auto init = MakeAwbInit();
    init->SyncMode = 0;
    // Runs before the properties are set, so the tuned mode 0 is in force first. The later method
    // 1 matches neither that nor the default 2, so it can only come from the override.
    VyrAwbCoreInit(init.get());
    EXPECT_EQ(gAWBSyncMethod, 0u);
    ScopedProperties props({{"debug.sync2a.forceawb", "1"}, {"debug.sync2a.awbmode", "1"}});
    GetAwbSyncDebugConfig();
    EXPECT_EQ(gAWBSyncMethod, 1u);
    EXPECT_EQ(m_vyrAWB.i4ForceAwb, 1);
}

// The runs of spaces are part of the exact match, since the numbers are padded to a fixed width.
// The values are those DumpRecord puts into rSmoothTuning.
const char kSmoothLine[] =
    "[VyrAwbCoreInit] Init SyncWBsmoothParam: bEnSyncWBSmooth 1 u4SyncAWBSmoothParam[0]    1 "
    "u4SyncAWBSmoothParam[1]    1  u4SyncAWBSmoothParam[2]    2";

// Builds the record for both log tests and hands ownership to the caller. Nearly all dumped values
// differ, so a line that prints the wrong field is noticed.
std::unique_ptr<SYNC_AWB_INIT_INFO_STRUCT> DumpRecord() {
    auto init = MakeAwbInit();
    init->SyncMode = 2;
    init->isFixMapRatio = 1;
    init->CamFovRatio = 40;
    init->rPPTuning = {1, 129, 230, 101, {7, 9}, 300};
    // The negative entry checks that thresholds are printed signed.
    const i32 blend[4] = {8, -10, 5, 100};
    std::memcpy(init->BlendTh, blend, sizeof(blend));
    // 200 and 251 do not fit a signed byte, so they check that the byte fields are printed as
    // unsigned numbers; 251 would otherwise come out as -5. The lone {0} fills the member between
    // PP_ratio_table and WP_Y_th.
    init->rWPTuning = {{11, 12}, {13, 14}, {15, 16}, {17, 18}, 200, {3, 251}, {0}, {21, 22}};
    init->rSmoothTuning = {1, {1, 1, 2}};
    return init;
}

TEST(AwbState, InitLogLinesDebugOff) {
    auto init = DumpRecord();
    LogCapture log;
    VyrAwbCoreInit(init.get());
    const std::vector<std::string> want = {
        "[VyrAwbCoreInit] Enter VyrAwbCoreInit",
        kSmoothLine,
        "AWB Sync Debug 0  Mode 2",
    };
    EXPECT_EQ(log.messages("VYRSyncAwbCore"), want);
    // messages() picks lines by tag, so the total count is needed to show that nothing was logged
    // under another tag.
    EXPECT_EQ(log.lines().size(), want.size());
}

TEST(AwbState, InitLogLinesDebugOnDumpTheTuning) {
    auto init = DumpRecord();
    // The properties must be set before VyrAwbCoreInit, which reads them itself. Forcing mode 0
    // over the tuned 2 shows that the "Mode" line reports the chosen method and not SyncMode.
    ScopedProperties props(
        {{"debug.sync2a.enable", "1"}, {"debug.sync2a.forceawb", "1"}, {"debug.sync2a.awbmode", "0"}});
    LogCapture log;
    VyrAwbCoreInit(init.get());
    // The order matters as well as the text: the smoothing line comes before the dump header, and
    // the debug and mode line after it.
    const std::vector<std::string> want = {
        "[VyrAwbCoreInit] Enter VyrAwbCoreInit",
        kSmoothLine,
        "=====Sync AWB Tuning Parameters =====",
        "AWB Sync Debug 1  Mode 0",
        "FixMapLocation = 1",
        "FixMapLocation = 40",
        "PP tuning param : consider ccm = 1",
        "PP tuning param : Y low threshold = 129",
        "PP tuning param : Y high threshold = 230",
        "PP tuning param : valid block num ratio = 101",
        "Blend tuning param : BlendTh[0] = 8",
        "Blend tuning param : BlendTh[1] = -10",
        "Blend tuning param : BlendTh[2] = 5",
        "Blend tuning param : BlendTh[3] = 100",
        "WP tuning param : GR_ratio_main[0] = 11",
        "WP tuning param : GR_ratio_main[1] = 12",
        "WP tuning param : GB_ratio_main[0] = 13",
        "WP tuning param : GB_ratio_main[1] = 14",
        "WP tuning param : GR_ratio_th_sub[0] = 15",
        "WP tuning param : GR_ratio_th_sub[1] = 16",
        "WP tuning param : GB_ratio_th_sub[0] = 17",
        "WP tuning param : GB_ratio_th_sub[1] = 18",
        "WP tuning param : WP_area_hit_ratio = 200",
        "WP tuning param : PP_ratio_table[0] = 3",
        "WP tuning param : PP_ratio_table[1] = 251",
        "WP tuning param : WP_PP_gain_ratio_tbl[0] = 3",
        "WP tuning param : WP_PP_gain_ratio_tbl[1] = 251",
        "WP tuning param : WP_Y_th[0] = 21",
        "WP tuning param : WP_Y_th[1] = 22",
    };
    EXPECT_EQ(log.messages("VYRSyncAwbCore"), want);
    EXPECT_EQ(gAWBSyncMethod, 0u);
}

TEST(AwbState, PreferFlatIndexing) {
    SYNC_AWB_PREFER_TUNING_STRUCT t;
    std::memset(&t, 0, sizeof(t));
    // The helper returns a reference, so it can be assigned through. Each slot gets 100 plus its
    // index, which lets the named fields reveal their flat position: CWF_prefer is group 3 and
    // green is channel 1, so 3 * 3 + 1 = 10 holds 110.
    for (u32 k = 0; k < 21; ++k) SyncAwbPreferFlat(t, k) = 100 + k;
    EXPECT_EQ(t.Tungsten_prefer.u4R, 100u);
    EXPECT_EQ(t.WarmFL_prefer.u4R, 103u);
    EXPECT_EQ(t.CWF_prefer.u4G, 110u);
    EXPECT_EQ(t.DayFL_prefer.u4B, 120u);
    // Stepping a plain pointer over the record reaches the same slots because its 84 bytes are
    // exactly 21 values of 4 bytes, with no padding between the groups.
    const u32* flat = &t.Tungsten_prefer.u4R;
    for (u32 k = 0; k < 21; ++k) EXPECT_EQ(flat[k], 100 + k);
}

}  // namespace
