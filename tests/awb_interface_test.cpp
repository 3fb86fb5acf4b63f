// The AWB interface: singleton and lifecycle status, initialisation checks and their log lines,
// the latched mapping values written into every input record, feature control, the base
// class, and an end-to-end pass through XelSyncAwb::createInstance().
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/awb_input.h"
#include "support/log_capture.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/sync_awb.h"

namespace {

using vyr3a_test::Gain;
using vyr3a_test::InputBuilder;

// The fixture sets up a pass whose result can be worked out by hand. Both cameras get identical
// parent statistics, so blending carries main's gain ratios over to the sub camera, and a
// preference of 512 divided by 512 leaves them unscaled.
class AwbInterface : public ::testing::Test {
protected:
    void SetUp() override {
        // Destroying writes 4 to gSyncAwbState, so it has to come before the reset and not after
        // it.
        AppSyncAwb::getInstance()->destroyInstance();
        vyr3a_test::ResetAwbState();
        init = vyr3a_test::MakeInit();
        init->SyncMode = 1;
        init->isFixMapRatio = 1;
        init->CamFovRatio = 32;
        const i32 blend[4] = {8, 10, 5, 100};
        // The length is that of the destination, so the local array must be at least as large as
        // BlendTh.
        std::memcpy(init->BlendTh, blend, sizeof(blend));
        vyr3a_test::SetAllPrefer(init->rPreferTuning, 512);
        // One light source carries the whole weight, so the bias is 100 * 512 / 100 = 512 and has
        // no effect on the gains.
        in.cam(0).u4LightSourceProb[4] = 100;
        for (int c = 0; c < 2; ++c) {
            in.cam(c).i4LightModeP0[1] = 50;
            in.parents(c, 25600, 51200, 12800, 100, 1);
            SYNC_AWB_AAO_CONFIG_STRUCT& cfg = c == 0 ? in.get()->rLocationTrans.rMainAaoCfg
                                                     : in.get()->rLocationTrans.rMain2AaoCfg;
            cfg = SYNC_AWB_AAO_CONFIG_STRUCT{640, 480, 0, 0, 32, 24, 20, 20};
        }
        in.cam(0).rAwbGain = Gain(600, 512, 700);
        // Main2's gains differ from main's in every channel, so a sub result of 600, 512, 700
        // cannot be main2's own gain passed through.
        in.cam(1).rAwbGain = Gain(800, 600, 900);
        in.cam(0).i4CCT = 5100;
    }
    // The instance is process-wide, so one left alive here would be handed to the next test.
    void TearDown() override { AppSyncAwb::getInstance()->destroyInstance(); }
    std::unique_ptr<SYNC_AWB_INIT_INFO_STRUCT> init;
    InputBuilder in;
};

TEST_F(AwbInterface, SingletonAndLifecycleStatus) {
    // 9 is a marker: the 0 expected next can only come from createInstance() writing it.
    gSyncAwbState = 9;
    XelSyncAwb* a = XelSyncAwb::createInstance();
    EXPECT_EQ(gSyncAwbState, 0u);
    EXPECT_EQ(XelSyncAwb::createInstance(), a);
    EXPECT_EQ(AppSyncAwb::getInstance(), a);
    a->destroyInstance();
    EXPECT_EQ(gSyncAwbState, 4u);
    AppSyncAwb::getInstance()->destroyInstance();  // a fresh one, destroyed again
    EXPECT_EQ(gSyncAwbState, 4u);
    // Creation after a destroy has to bring the status back from 4 to 0, otherwise a second
    // session would start as a destroyed one.
    XelSyncAwb* b = XelSyncAwb::createInstance();
    EXPECT_EQ(gSyncAwbState, 0u);
    ASSERT_NE(b, nullptr);
}

TEST_F(AwbInterface, InitialisationChecks) {
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    struct Case {
        const char* enable;
        bool null_record;
        u32 scenario;
        u32 expected;
        const char* line;  // logged only with the switch on
    };
    // Each failure runs with the switch off and on, because the return code must not depend on
    // logging. The scenario is unsigned, so 0xFFFFFFFF has to be refused as too large and not
    // accepted as -1.
    const Case cases[] = {
        {"0", true, 0, E_SYNC_NULL_INIT, nullptr},
        {"1", true, 0, E_SYNC_NULL_INIT, "[SyncAwbInit] NULL init parameter"},
        {"0", false, 2, E_SYNC_BAD_SCENARIO, nullptr},
        {"1", false, 2, E_SYNC_BAD_SCENARIO, "[SyncAwbInit] Error init parameter : SyncScenario"},
        {"1", false, 0xFFFFFFFFu, E_SYNC_BAD_SCENARIO, "[SyncAwbInit] Error init parameter : SyncScenario"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        vyr3a_test::ScopedProperties props;
        props.set("debug.sync2a.enable", c.enable);
        init->SyncScenario = c.scenario;
        // 3 and 5 are markers that a refused initialisation must leave alone, which shows that the
        // status and the latched values are written only after the checks pass.
        gSyncAwbState = 3;
        gIsFixMapRatio = 5;
        vyr3a_test::LogCapture log;
        EXPECT_EQ(awb->SyncAwbInit(c.null_record ? nullptr : init.get()), c.expected);
        EXPECT_EQ(gSyncAwbState, 3u);
        EXPECT_EQ(gIsFixMapRatio, 5u);
        // The debug switch is the exception: it is latched even when initialisation fails, since
        // the error lines themselves depend on it.
        EXPECT_EQ(bDbgAppSyncAwb, c.enable[0] == '1' ? 1u : 0u);
        if (c.line) {
            EXPECT_EQ(log.messages(), std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
    init->SyncScenario = 1;
    // The same object accepts a good record after five refusals, so a failure leaves nothing
    // behind that blocks a retry.
    EXPECT_EQ(awb->SyncAwbInit(init.get()), S_SYNC_OK);
    EXPECT_EQ(gSyncAwbState, 1u);
    EXPECT_EQ(gIsFixMapRatio, 1u);
    EXPECT_EQ(gCamFovRatio, 32u);
}

TEST_F(AwbInterface, TuningValuesAreReportedNotRefused) {
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    // Both strings are compared character by character, so wording, spacing and the trailing blank
    // belong to the expectation.
    const std::string y_line = "[SyncAwbInit] Error tuning paramete : PP_method_Y_threhold = 200";
    const std::string r_line = "[SyncAwbInit] Error tuning paramete =101 ";
    init->rPPTuning.u4YLowTh = 200;
    init->rPPTuning.u4ValidBlkNumRatio = 101;
    {
        vyr3a_test::LogCapture log;
        EXPECT_EQ(awb->SyncAwbInit(init.get()), S_SYNC_OK);
        // The capture also holds the core's lines, so the comparison is limited to the interface's
        // tag.
        std::vector<std::string> app = log.messages("AppSyncAwb");
        EXPECT_EQ(app, std::vector<std::string>{"AppSyncAwb SyncMode = 1"});
        // The reported value is stored as given, not clamped, although initialisation returns
        // success.
        EXPECT_EQ(gPPTuningParam.u4YLowTh, 200u);
    }
    vyr3a_test::ScopedProperties props;
    props.set("debug.sync2a.enable", "1");
    {
        vyr3a_test::LogCapture log;
        EXPECT_EQ(awb->SyncAwbInit(init.get()), S_SYNC_OK);
        const std::vector<std::string> expected = {y_line, r_line, "AppSyncAwb SyncMode = 1"};
        EXPECT_EQ(log.messages("AppSyncAwb"), expected);
    }
    // 128 and 100 are quiet while 200 and 101 were reported. The switch is still on here, so the
    // missing lines are due to the values and not to disabled logging.
    init->rPPTuning.u4YLowTh = 128;
    init->rPPTuning.u4ValidBlkNumRatio = 100;
    vyr3a_test::LogCapture log;
    awb->SyncAwbInit(init.get());
    EXPECT_EQ(log.messages("AppSyncAwb"), std::vector<std::string>{"AppSyncAwb SyncMode = 1"});
}

// Records gSyncAwbState whenever the AWB core writes a line.
struct StateProbe {
    std::vector<u32> core_states;
    // The sink is a plain function pointer with a context argument, so this is static and gets its
    // object back through ctx.
    static void sink(void* ctx, const char* tag, const char*) {
        if (std::string(tag) == "VYRSyncAwbCore") static_cast<StateProbe*>(ctx)->core_states.push_back(gSyncAwbState);
    }
};

TEST_F(AwbInterface, EndToEnd) {
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    EXPECT_EQ(gSyncAwbState, 0u);
    StateProbe probe;
    vyr3a::platform::set_log_sink(&StateProbe::sink, &probe);
    EXPECT_EQ(awb->SyncAwbInit(init.get()), S_SYNC_OK);
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(probe.core_states.empty());
    for (u32 s : probe.core_states) EXPECT_EQ(s, 1u);  // set just before the core initialisation
    // Clearing separates the states seen during initialisation (1) from those seen during the pass
    // (2).
    probe.core_states.clear();

    // Whatever the caller writes at input offsets 112 and 116 is replaced by the latched values.
    in.get()->rLocationTrans.isFixMapRatio = 0;
    in.get()->rLocationTrans.CamFovRatio = 99;
    SYNC_AWB_OUTPUT_INFO_STRUCT out;
    // The fill makes any output field the pass fails to write stand out from the expected values.
    std::memset(&out, 0xEE, sizeof(out));
    EXPECT_EQ(awb->SyncAwbMain(in.get(), &out), S_SYNC_OK);
    // The sink holds a pointer to the local probe, so it is removed before the probe goes out of
    // scope.
    vyr3a::platform::set_log_sink(nullptr, nullptr);
    ASSERT_FALSE(probe.core_states.empty());
    for (u32 s : probe.core_states) EXPECT_EQ(s, 2u);
    EXPECT_EQ(gSyncAwbState, 3u);
    // Reading raw bytes at fixed offsets checks the record's layout as well as its values; going
    // through the field names would still pass if the fields moved.
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(in.get());
    u32 fix = 0, fov = 0;
    std::memcpy(&fix, raw + 112, 4);
    std::memcpy(&fov, raw + 116, 4);
    EXPECT_EQ(fix, 1u);
    EXPECT_EQ(fov, 32u);
    // The module copy shows 32 too, so the core works with the replaced value and not with the
    // caller's 99.
    EXPECT_EQ(gSyncAwbInputInfo.rLocationTrans.CamFovRatio, 32u);
    EXPECT_EQ(out.rMainAwbGain.i4R, 600);
    EXPECT_EQ(out.rSubAwbGain.i4R, 600);
    EXPECT_EQ(out.rSubAwbGain.i4G, 512);
    EXPECT_EQ(out.rSubAwbGain.i4B, 700);
    // The sub camera reports main's colour temperature along with main's gains.
    EXPECT_EQ(out.i4SubCCT, 5100);

    // Feature control 0 fills the debug record from this pass; other commands touch nothing.
    std::unique_ptr<dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T> dbg(new dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T);
    std::memset(dbg.get(), 0x77, sizeof(*dbg));
    // A writable record is passed in both positions, so the intact 0x77 pattern shows that the
    // command was ignored and not that it lacked a buffer.
    EXPECT_EQ(awb->SyncAwbFeatureCtrl(1, dbg.get(), dbg.get()), S_SYNC_OK);
    EXPECT_EQ(dbg->Tag[0].u4FieldID, 0x77777777u);
    EXPECT_EQ(awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, dbg.get(), nullptr), S_SYNC_OK);
    EXPECT_EQ(dbg->Tag[0].u4FieldID, 0u);
    EXPECT_EQ(dbg->Tag[25].u4FieldValue, 2u);
    EXPECT_EQ(dbg->Tag[238].u4FieldValue, 1u);
    EXPECT_EQ(dbg->Tag[204].u4FieldValue, 600u);

    awb->destroyInstance();
    EXPECT_EQ(gSyncAwbState, 4u);
    // Core state survives the instance.
    EXPECT_EQ(gSyncAwbOutputInfo.rSubAwbGain.i4B, 700);
}

TEST_F(AwbInterface, LatchedValuesWinOverTheCallersAndSelectTheMappingPath) {
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    // This is the reverse of the end-to-end case: 0 is latched and the caller writes 1, so a
    // caller can switch the mapping path in neither direction.
    init->isFixMapRatio = 0;
    awb->SyncAwbInit(init.get());
    in.get()->rLocationTrans.isFixMapRatio = 1;
    in.get()->rLocationTrans.M33 = 1;
    SYNC_AWB_OUTPUT_INFO_STRUCT out;
    vyr3a_test::LogCapture log;
    awb->SyncAwbMain(in.get(), &out);
    EXPECT_EQ(in.get()->rLocationTrans.isFixMapRatio, 0u);
    EXPECT_TRUE(log.contains("calAAO_AWB_Mapping_Info"));  // the matrix path's first line
}

TEST_F(AwbInterface, MainLogLinesWithTheSwitchOn) {
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    vyr3a_test::ScopedProperties props;
    props.set("debug.sync2a.enable", "1");
    awb->SyncAwbInit(init.get());
    SYNC_AWB_OUTPUT_INFO_STRUCT out;
    // Capture starts after initialisation, so the first interface line in it belongs to the pass.
    vyr3a_test::LogCapture log;
    awb->SyncAwbMain(in.get(), &out);
    const std::vector<std::string> app = log.messages("AppSyncAwb");
    const std::vector<std::string> head = {
        "[SyncAwbMain] Enter VyrAwbCoreMain ",  "Before SyncAwbMain Main Rgain = 600",
        "Before SyncAwbMain Main Ggain = 512",  "Before SyncAwbMain Main Bgain = 700",
        "Before SyncAwbMain Main2 Rgain = 800", "Before SyncAwbMain Main2 Ggain = 600",
        "Before SyncAwbMain Main2 Bgain = 900",
    };
    const std::vector<std::string> tail = {
        "After SyncAwbMain Main Rgain = 600", "After SyncAwbMain Main Ggain = 512",
        "After SyncAwbMain Main Bgain = 700", "After SyncAwbMain Sub Rgain = 600",
        "After SyncAwbMain Sub Ggain = 512",  "After SyncAwbMain Sub Bgain = 700",
    };
    // The iterator arithmetic below needs at least 7 + 6 lines; with fewer it would step outside
    // the vector, so the test stops here.
    ASSERT_GE(app.size(), head.size() + tail.size());
    EXPECT_EQ(std::vector<std::string>(app.begin(), app.begin() + head.size()), head);
    EXPECT_EQ(std::vector<std::string>(app.end() - tail.size(), app.end()), tail);
    // The "After" lines follow the core's last line.
    const auto lines = log.lines();
    // Zero doubles as "not found" for first_after. That works because the opening lines come
    // before any "After" line, and a missing one makes the final comparison fail, as no index is
    // below 0.
    size_t last_core = 0, first_after = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].tag == "VYRSyncAwbCore") last_core = i;
        if (first_after == 0 && lines[i].message == tail[0]) first_after = i;
    }
    EXPECT_LT(last_core, first_after);

    // With the switch off at initialisation, no interface line of the pass.
    props.set("debug.sync2a.enable", "0");
    // The interface samples the switch during initialisation, so changing the property takes
    // effect only after this call.
    awb->SyncAwbInit(init.get());
    // Initialisation writes its own SyncMode line whatever the switch says, so it is dropped
    // before the pass.
    log.clear();
    awb->SyncAwbMain(in.get(), &out);
    for (const auto& m : log.messages("AppSyncAwb")) {
        // The opening and closing lines of a pass all contain this text, so one search covers
        // them.
        EXPECT_EQ(m.find("SyncAwbMain"), std::string::npos) << m;
    }
}

TEST_F(AwbInterface, NullRecordsDoNothing) {
    XelSyncAwb* awb = XelSyncAwb::createInstance();
    awb->SyncAwbInit(init.get());
    SYNC_AWB_OUTPUT_INFO_STRUCT out;
    std::memset(&out, 0x11, sizeof(out));
    vyr3a_test::LogCapture log;
    EXPECT_EQ(awb->SyncAwbMain(nullptr, &out), S_SYNC_OK);
    EXPECT_EQ(awb->SyncAwbMain(in.get(), nullptr), S_SYNC_OK);
    EXPECT_EQ(awb->SyncAwbFeatureCtrl(0, nullptr, nullptr), S_SYNC_OK);
    // The status stays at 1, so the null checks come before the change to 2.
    EXPECT_EQ(gSyncAwbState, 1u);
    EXPECT_EQ(out.i4MainCCT, 0x11111111);
    // The latched 32 was not written into the input either: a null output stops the call before it
    // touches the other record.
    EXPECT_EQ(in.get()->rLocationTrans.CamFovRatio, 0u);
    EXPECT_TRUE(log.lines().empty());
}

// Adds only a public default constructor, so the test can create an object that still runs the
// base class's own operations.
class BaseOnly : public XelSyncAwb {
public:
    BaseOnly() = default;
};

TEST_F(AwbInterface, BaseClassOperationsAreNotImplemented) {
    BaseOnly base;
    // A valid record is passed, so the error comes from the base class and not from a parameter
    // check.
    EXPECT_EQ(base.SyncAwbInit(init.get()), E_SYNC_NOT_IMPLEMENTED);
    EXPECT_EQ(base.SyncAwbMain(in.get(), nullptr), E_SYNC_NOT_IMPLEMENTED);
    EXPECT_EQ(base.SyncAwbFeatureCtrl(0, nullptr, nullptr), E_SYNC_NOT_IMPLEMENTED);
    // 6 is a marker; the base destroyInstance() must not write the 4 that the real implementation
    // does.
    gSyncAwbState = 6;
    base.destroyInstance();
    EXPECT_EQ(gSyncAwbState, 6u);
}

}  // namespace
